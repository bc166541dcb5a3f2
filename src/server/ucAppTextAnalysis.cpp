// TucApplication: the text-analysis population methods, which turn one source record into
// several destination rows: a word dictionary with counts, a word index with positions, q-grams,
// attribute pairs and ontology rows.
#include "ucApplication.h"

#include "common/ucTextRoutines.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/dmMain.h"

namespace vx::server {

namespace {

// Looks a field up in the "name=value" lines that WordPass collects. Names compare without regard
// to case, and the first match wins. The split is at the first '=', so a value may hold more of
// them: "NOTE=a=b" gives "a=b" for "note". A name that is not in the list gives a null string.
QString tempValue(const QStringList &list, const QString &name)
{
    for (const QString &line : list) {
        const qsizetype eq = line.indexOf('=');
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace

// Evaluates each mapping once for the record and leaves two results in members: lstTemp with the
// "name=value" lines and lstWordList with the words. Both are cleared first, so nothing of the
// previous record remains. Without a WORD_VALUE field the word list stays empty, and the callers
// then write no rows.
bool TucApplication::WordPass(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                              const QString &k3, int &count)
{
    count = 1;
    lstTemp.clear();
    lstWordList.clear();
    bool fired = false;
    for (const auto &fp : t->doaImp_Dest_Fld) {
        TdcImp_Dest_Fld *f = fp.get();
        const QString value = Eval(f->sFldMap, bsDestValueIsNull);
        if (f->sFldName.toUpper() == "WORD_VALUE")
            lstWordList = SplitDelimitedText(value, ' ', '"');
        // The loop goes on after a rule has fired, so the rules of the remaining columns run too
        // and can record their own rejections.
        if (RunRules(t, f, value, job, k1, k2, k3, count))
            fired = true;
        lstTemp << f->sFldName + "=" + value;
    }
    return fired;
}

// Tries an update for each word and inserts the word when no row was changed. The table's
// statement must therefore be the update whenever a word begins, and the insert branch puts it
// back before the next one. A rule that fires rejects the whole record before any word is written.
void TucApplication::Dictionary(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                const QString &k3, int &count, bool &ok)
{
    if (WordPass(t, job, k1, k2, k3, count))
        return RejectRecord(t, ok);
    for (const QString &word : std::as_const(lstWordList)) {
        int rows = 0;
        if (bSimulation) {
            t->iUpdated += 1;
        } else {
            for (const auto &fp : t->doaImp_Dest_Fld) {
                TdcImp_Dest_Fld *f = fp.get();
                const QString upper = f->sFldName.toUpper();
                // No mapped value is bound for the count, here or in the insert below; the
                // mapping's text must not reach that column.
                if (upper == "WORD_COUNT")
                    continue;
                if (upper == "WORD_VALUE") {
                    t->Set_DBDestParamValue(f->sFldName, f->ftFldType, word, bIsNull, f);
                    // For the update, the word and the source table and field are bound a second
                    // time under a name with a leading underscore. The insert below binds the
                    // plain names alone.
                    t->Set_DBDestParamValue("_WORD_VALUE", f->ftFldType, word, bIsNull, f);
                    continue;
                }
                const QString value = tempValue(lstTemp, f->sFldName);
                t->Set_DBDestParamValue(f->sFldName, f->ftFldType, value, bIsNull, f);
                if (upper == "SOURCE_TABLE" || upper == "SOURCE_FIELD")
                    t->Set_DBDestParamValue("_" + upper, f->ftFldType, value, bIsNull, f);
            }
            rows = t->ExecDest();
            t->iUpdated += rows;
        }
        if (rows > 0)
            continue;
        if (bSimulation) {
            t->iInserted += 1;
            continue;
        }
        // The table now runs another statement, so the values are bound again, from the same
        // lstTemp. The mappings are not evaluated a second time, and a mapping that draws a number
        // keeps the one it drew in WordPass.
        t->Set_InsertDictionary();
        for (const auto &fp : t->doaImp_Dest_Fld) {
            TdcImp_Dest_Fld *f = fp.get();
            const QString upper = f->sFldName.toUpper();
            if (upper == "WORD_COUNT")
                continue;
            t->Set_DBDestParamValue(f->sFldName, f->ftFldType,
                                    upper == "WORD_VALUE" ? word : tempValue(lstTemp, f->sFldName), bIsNull, f);
        }
        const int inserted = t->ExecDest();
        // Goes back to the update before the next word, whose first ExecDest expects it.
        t->Set_UpdateDictionary();
        t->iInserted += inserted;
    }
}

// Writes one row per word, repeated words included, numbered from 1: "a b a" gives a at 1, b at 2
// and a at 3. WordPass has already evaluated the mappings once for the rules, so three words mean
// four evaluations of each mapping, or one in a simulation.
void TucApplication::Word_Source(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                 const QString &k3, int &count, bool &ok)
{
    if (WordPass(t, job, k1, k2, k3, count))
        return RejectRecord(t, ok);
    int position = 0;
    for (const QString &word : std::as_const(lstWordList)) {
        ++position;
        if (bSimulation) {
            t->iInserted += 1;
            continue;
        }
        for (const auto &fp : t->doaImp_Dest_Fld) {
            TdcImp_Dest_Fld *f = fp.get();
            // Mappings are evaluated again for every word, so a mapping that draws a number
            // draws one per word.
            const QString value = Eval(f->sFldMap, bsDestValueIsNull);
            const QString upper = f->sFldName.toUpper();
            // The position and the word replace whatever their mappings gave. Other columns go
            // with bsDestValueIsNull, which the Eval just above has set for this field; another
            // Eval in between would overwrite it.
            if (upper == "WORD_POSITION")
                t->Set_DBDestParamValue("WORD_POSITION", ftQVInt, QString::number(position), bIsNull, f);
            else if (upper == "WORD_VALUE")
                t->Set_DBDestParamValue(f->sFldName, f->ftFldType, word, bIsNull, f);
            else
                t->Set_DBDestParamValue(f->sFldName, f->ftFldType, value, bsDestValueIsNull, f);
        }
        t->iInserted += t->ExecDest();
    }
}

// Pads the value with q-1 start and q-1 end characters and slides a window of q over it, which
// gives length + q - 1 grams. "AB" with q 2, '#' and '$' becomes "#AB$" and yields "#A", "AB" and
// "B$". The result replaces lstQ_Grams.
void TucApplication::Greate_Q_Grams(int q, const QString &value, QChar start, QChar end)
{
    lstQ_Grams.clear();
    if (q < 1)
        q = 1;
    if (value.isEmpty()) {
        // An empty value still yields one entry, made of start characters alone: "##" for q 3, or
        // an empty string for q 1.
        lstQ_Grams << QString(q - 1, start);
        return;
    }
    const QString padded = QString(q - 1, start) + value + QString(q - 1, end);
    for (int i = 0; i + q <= padded.size(); ++i)
        lstQ_Grams << padded.mid(i, q);
}

// Reads the settings and the text from the field mappings, runs the rules, then writes one row per
// gram. The QGRAM_VALUE mapping supplies the start and end characters and the QGRAM_POSITION
// mapping the gram length; the rows themselves carry the grams and their positions in these
// columns.
void TucApplication::Q_Grams(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                             const QString &k3, int &count, bool &ok)
{
    count = 1;
    QString tableName, columnName, columnValue, fill;
    int q = 2;
    QString last;
    bool fired = false;
    for (const auto &fp : t->doaImp_Dest_Fld) {
        TdcImp_Dest_Fld *f = fp.get();
        const QString upper = f->sFldName.toUpper();
        if (upper == "TABLE_NAME") {
            last = tableName = Eval(f->sFldMap, bsDestValueIsNull).toUpper();
        } else if (upper == "COLUMN_NAME") {
            last = columnName = Eval(f->sFldMap, bsDestValueIsNull).toUpper();
        } else if (upper == "COLUMN_VALUE") {
            last = columnValue = Eval(f->sFldMap, bsDestValueIsNull).toUpper();
        } else if (upper == "QGRAM_VALUE") {
            last = fill = Eval(f->sFldMap, bsDestValueIsNull);
            if (fill.size() < 2)
                throw EVxError("Two characters must be provide for Q-Grams start and end");
        } else if (upper == "QGRAM_POSITION") {
            last = Eval(f->sFldMap, bsDestValueIsNull);
            bool isInt = false;
            // Spaces around the number are accepted, so " 3 " gives 3. Text that is no integer
            // throws before any row of the record is written.
            q = last.trimmed().toInt(&isInt);
            if (!isInt)
                throw EConvertError(QString("'%1' is not a valid integer value").arg(last));
            // Lengths below 2 are raised to 2, and the rules then see "2" rather than the mapped
            // text.
            if (q < 2) {
                q = 2;
                last = "2";
            }
        }
        if (RunRules(t, f, last, job, k1, k2, k3, count))
            fired = true;
    }
    if (fired)
        return RejectRecord(t, ok);
    if (bSimulation) {
        t->iInserted += 1;
        return;
    }
    // Grams are cut from the trimmed, upper-cased text, while the COLUMN_VALUE bound below keeps
    // its outer spaces. '#' and '$' apply when the table has no QGRAM_VALUE field.
    Greate_Q_Grams(q, columnValue.trimmed(), fill.size() > 0 ? fill[0] : QChar('#'), fill.size() > 1 ? fill[1] : QChar('$'));
    int position = 0;
    for (const QString &gram : std::as_const(lstQ_Grams)) {
        ++position;
        t->Set_DBDestParamValue("TABLE_NAME", ftQVString, tableName, bIsNull, nullptr);
        t->Set_DBDestParamValue("COLUMN_NAME", ftQVString, columnName, bIsNull, nullptr);
        t->Set_DBDestParamValue("COLUMN_VALUE", ftQVString, columnValue, bIsNull, nullptr);
        t->Set_DBDestParamValue("QGRAM_POSITION", ftQVInt, QString::number(position), bIsNull, nullptr);
        t->Set_DBDestParamValue("QGRAM_VALUE", ftQVString, gram, bIsNull, nullptr);
        t->ExecDest();
        t->iInserted += 1;
    }
}

// Splits the text mapped to ATTRIBUTE_VALUE into name=value items and writes one row per item
// under the same SOURCE_ID. The ATTRIBUTE_NAME mapping is evaluated for its rules; the names
// written come from the items.
void TucApplication::Classification(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                    const QString &k3, int &count, bool &ok)
{
    count = 1;
    QString sourceId, attributes, last;
    bool fired = false;
    for (const auto &fp : t->doaImp_Dest_Fld) {
        TdcImp_Dest_Fld *f = fp.get();
        const QString upper = f->sFldName.toUpper();
        if (upper == "SOURCE_ID") {
            last = sourceId = Eval(f->sFldMap, bIsNull);
            if (!bSimulation)
                t->Set_DBDestParamValue(f->sFldName, f->ftFldType, sourceId, bIsNull, f);
        } else if (upper == "ATTRIBUTE_NAME") {
            last = Eval(f->sFldMap, bsDestValueIsNull);
        } else if (upper == "ATTRIBUTE_VALUE") {
            last = attributes = Eval(f->sFldMap, bsDestValueIsNull);
        }
        if (RunRules(t, f, last, job, k1, k2, k3, count))
            fired = true;
    }
    if (fired)
        return RejectRecord(t, ok);
    if (bSimulation) {
        t->iInserted += 1;
        return;
    }
    lstClassification = SplitDelimitedText(attributes, QChar(8), QChar(166));
    for (const QString &item : std::as_const(lstClassification)) {
        const qsizetype eq = item.indexOf('=');
        // The first '=' divides the item: "Size=a=b" gives the name "Size" and the value "a=b". An
        // item without '=' is still written, with name and value both empty.
        const QString name = eq < 0 ? QString() : item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        t->Set_DBDestParamValue("SOURCE_ID", ftQVString, sourceId, bIsNull, nullptr);
        t->Set_DBDestParamValue("ATTRIBUTE_NAME", ftQVString, name, bIsNull, nullptr);
        t->Set_DBDestParamValue("ATTRIBUTE_VALUE", ftQVString, value, bIsNull, nullptr);
        t->ExecDest();
        t->iInserted += 1;
    }
}

// Splits each field's value at commas and writes one row per item. The first field stays bound
// while the others are emptied after each row, so X, "a,b" and "c" in three fields give the rows
// (X), (X, a), (X, b) and (X, third field c).
void TucApplication::Ontology(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                              const QString &k3, int &count, bool &ok)
{
    // The lists run parallel to the fields and are indexed by field below, so both must have the
    // same size.
    if (t->lstOntology.size() != t->doaImp_Dest_Fld.size())
        t->SetOntologyLists();
    for (size_t i = 0; i < t->doaImp_Dest_Fld.size(); ++i) {
        TdcImp_Dest_Fld *f = t->doaImp_Dest_Fld[i].get();
        t->lstOntology[i].second = SplitDelimitedText(Eval(f->sFldMap, bsDestValueIsNull), ',', '|');
    }
    count = 1;
    bool fired = false;
    // Empties all fields but the first, or the first row would carry values still bound from the
    // previous record.
    if (!bSimulation)
        for (size_t j = 1; j < t->doaImp_Dest_Fld.size(); ++j) {
            TdcImp_Dest_Fld *g = t->doaImp_Dest_Fld[j].get();
            t->Set_DBDestParamValue(g->sFldName, g->ftFldType, QString(), bIsNull, g);
        }
    for (size_t i = 0; i < t->doaImp_Dest_Fld.size(); ++i) {
        TdcImp_Dest_Fld *f = t->doaImp_Dest_Fld[i].get();
        const QStringList items = t->lstOntology[i].second;
        for (const QString &item : items) {
            // A single item takes the mapping's whole text instead of the split piece, which
            // evaluates the mapping a second time.
            QString value = items.size() == 1 ? Eval(f->sFldMap, bsDestValueIsNull) : item;
            if (IsBlank(value) && IsNotBlank(f->sFldDefValue))
                value = f->sFldDefValue;
            if (RunRules(t, f, value, job, k1, k2, k3, count))
                fired = true;
            if (!bSimulation)
                t->Set_DBDestParamValue(f->sFldName, f->ftFldType, value, bIsNull, f);
            // fired is not reset within the record: after the first rule that fires, later items
            // go to RejectRecord as well. Rows executed before it are not taken back here.
            if (fired) {
                RejectRecord(t, ok);
            } else if (bSimulation) {
                t->iInserted += 1;
            } else {
                iRowsAffected = t->ExecDest();
                t->iInserted += iRowsAffected;
                for (size_t j = 1; j < t->doaImp_Dest_Fld.size(); ++j) {
                    TdcImp_Dest_Fld *g = t->doaImp_Dest_Fld[j].get();
                    t->Set_DBDestParamValue(g->sFldName, g->ftFldType, QString(), bIsNull, g);
                }
            }
        }
    }
}

} // namespace vx::server
