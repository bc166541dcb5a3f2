/*
 * Maintains the source columns of the current sequence: adds and deletes virtual ones, moves,
 * finds, checks and saves them, and takes in generated ones. The free functions hold the rules by
 * kind and type and work without a TSourceColumns object. The methods work on the session's own
 * column dataset, so moving its cursor is felt by everything else that uses it. NewVirtual leaves
 * a row in insert, and SaveColumn later checks and posts it. DeleteVirtual and WriteGenerated
 * change the edit buffer beneath the dataset, so they reopen it and rebuild lstDuplicates from its
 * rows.
 */
#include "ucSourceColumns.h"

#include "ucConfigSession.h"
#include "client/templates/ucRowValues.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTableRowWriter.h"
#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "platform/vxError.h"
#include "platform/vxFileInsideFolder.h"
#include "platform/vxPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vx::client {

namespace {

// True while the row has changes that a Post could still store; SaveColumn writes to the row only
// in these two states.
bool Editing(const TQueryDataSet &ds)
{
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

// Blank or unreadable text counts as 0, so a half-filled length box does not stop the caller.
int NumberOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A number in the program-wide decimal separator.
bool ReadNumber(QString text, double &value)
{
    text = text.trimmed();
    const QChar separator = FormatSettingsDefaults().DecimalSeparator;
    if (separator != u'.') {
        if (text.contains(u'.'))
            return false;
        text.replace(separator, u'.');
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

} // namespace

// current is a row index from 0; a value outside the list means no current row, which leaves
// delete and the moves off. While viewing, the buttons are returned untouched.
TSrcColumnButtons SourceColumnButtons(TMyTemplateType type, bool viewing, const QList<bool> &virtualRows, int current)
{
    TSrcColumnButtons b;
    if (viewing)
        return b;
    const int rows = int(virtualRows.size());
    const bool hasRow = current >= 0 && current < rows;
    const bool isVirtual = hasRow && virtualRows[current];
    b.edit = rows > 0;
    b.add = true;
    if (type == myTtDB_DB || type == myTtDB_File) {
        // Virtual columns stay below the generated ones and move only among themselves.
        if (isVirtual) {
            // With two generated rows followed by two virtual ones, row 2 can move down but not
            // up, since row 1 is generated, and row 3 can move up but not down.
            b.del = true;
            b.up = current > 0 && virtualRows[current - 1];
            b.down = current < rows - 1;
        }
        return b;
    }
    // In the other template kinds any row may move, generated or virtual, but still only a virtual
    // one can be deleted.
    b.del = isVirtual;
    b.up = hasRow && current > 0;
    b.down = hasRow && current < rows - 1;
    return b;
}

TSrcTypeRule SourceTypeRule(const QString &type)
{
    if (type == QLatin1String("STRING"))
        return {-1, 0, true, false};
    if (type == QLatin1String("FLOAT"))
        return {-1, -1, true, true};
    if (type == QLatin1String("CURRENCY"))
        return {-1, 2, true, false};
    // Every type not named above ends here, so a new type with a length or decimals of its own
    // needs a branch.
    return {0, 0, false, false};
}

QStringList SourceColumnTypes(bool isVirtual)
{
    QStringList types{"STRING", "INTEGER", "DATE_TIME", "DATE_TIME2", "DATE", "TIME",
                      "FLOAT",  "CURRENCY", "MEMO",     "BLOB",       "AUTO_INC", "BYTE"};
    // Takes off "BYTE", which therefore has to stay the last entry of the list above.
    if (isVirtual)
        types.removeLast();
    return types;
}

int TestValueMaxLength(const QString &type, const QString &lenText, const QString &decText)
{
    if (type == QLatin1String("STRING"))
        return NumberOf(lenText);
    if (type == QLatin1String("FLOAT"))
        return NumberOf(lenText) + NumberOf(decText) + 1;
    if (type == QLatin1String("INTEGER"))
        return 20;
    if (type == QLatin1String("MEMO"))
        return 100;
    if (type == QLatin1String("DATE_TIME"))
        return 30;
    return 50;
}

// An empty result means the value can be read. Types without a branch here, such as STRING and
// MEMO, accept anything.
QString TestValueError(const QString &type, const QString &value)
{
    const TFormatSettings fs = FormatSettingsDefaults();
    const QString quoted = QLatin1Char('\'') + value + QLatin1Char('\'');
    double number = 0;
    if (type == QLatin1String("NUMERIC") || type == QLatin1String("FLOAT") || type == QLatin1String("CURRENCY"))
        return ReadNumber(value, number) ? QString() : quoted + QStringLiteral(" is not a valid floating point value");
    if (type == QLatin1String("INTEGER")) {
        bool ok = false;
        // Reads a 64-bit integer, so "12.5" and a number beyond that range are both refused.
        value.trimmed().toLongLong(&ok);
        return ok ? QString() : quoted + QStringLiteral(" is not a valid integer value");
    }
    const auto readable = [&](const QString &pattern) {
        // A result of 0 is taken as unreadable. TIME below does not use this helper and goes by
        // the success flag of TryEncodeTime instead, so the value 0 for midnight does not count
        // against it.
        return StrToDateTimeByFormat(value, pattern, fs) != 0;
    };
    if (type == QLatin1String("DATE_TIME"))
        return readable(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat)
                   ? QString()
                   : quoted + QStringLiteral(" is not a valid date and time");
    if (type == QLatin1String("DATE"))
        return readable(fs.ShortDateFormat) ? QString() : quoted + QStringLiteral(" is not a valid date");
    if (type == QLatin1String("TIME")) {
        static const QRegularExpression time(QStringLiteral("^\\s*\\d{1,2}:\\d{1,2}(:\\d{1,2}(\\.\\d{1,3})?)?\\s*$"));
        // The configured time separator becomes a colon first, so one pattern serves all settings.
        // The pattern checks only the shape; the ranges are left to TryEncodeTime.
        const auto m = time.match(QString(value).replace(fs.TimeSeparator, u':'));
        bool valid = m.hasMatch();
        if (valid) {
            // "12:30:05.250" splits into 12, 30, 05 and 250; for "12:30" the missing seconds and
            // milliseconds are passed as 0. The pattern guarantees at least two parts, so the
            // first two can be read without a test.
            const QStringList parts = m.captured(0).trimmed().split(QRegularExpression(QStringLiteral("[:.]")));
            TDateTime t = 0;
            valid = TryEncodeTime(parts[0].toInt(), parts[1].toInt(), parts.size() > 2 ? parts[2].toInt() : 0,
                                  parts.size() > 3 ? parts[3].toInt() : 0, t);
        }
        return valid ? QString() : quoted + QStringLiteral(" is not a valid time");
    }
    return {};
}

// Builds the rules dataset on the edit buffer without opening it; OpenColumnRules binds the keys
// and opens it. The handler keeps plain pointers to the session and the columns, so both must
// outlive the returned dataset.
std::unique_ptr<TQueryDataSet> MakeColumnRules(TConfigSession &session, TQueryDataSet &columns, int ruleType)
{
    auto rules = std::make_unique<TQueryDataSet>(session.EditBuffer());
    rules->SetSQL(QStringLiteral("select * from IMP_RULES\nwhere\nICFGCODE = :ICFGCODE \nand\n"
                                 "IFLDCODE =:IFLDCODE \nand\nIVERNUM  =:IVERNUM"));
    BindTableRowWriter(*rules, QStringLiteral("Imp_Rules"));
    // A new rule takes its code and the current column's keys; the rule dialog fills the rest.
    TConfigSession *owner = &session;
    TQueryDataSet *fields = &columns;
    rules->BeforePost = [owner, fields, ruleType](TQueryDataSet &ds) {
        // Only a new rule gets its code and keys. An edited one keeps its own, or it would take a
        // fresh number with each Post.
        if (ds.State() != TDataSetState::Insert)
            return;
        PutValue(ds, "iRuleCode", qint64(owner->dm().get_sequence(QStringLiteral("SEQ_ImpRulCode"))));
        // The keys come from the column that is current at the moment of the Post, so the cursor
        // must still be on the rule's column then.
        PutValue(ds, "ICFGCODE", fields->Value(QStringLiteral("iCfgCode")));
        PutValue(ds, "IFLDCODE", fields->Value(QStringLiteral("iFldCode")));
        PutValue(ds, "IMAINCODE", fields->Value(QStringLiteral("iMainCode")));
        PutValue(ds, "iVerNum", fields->Value(QStringLiteral("iVerNum")));
        // A type already chosen for the rule is kept; ruleType only fills the gap.
        if (ds.IsNull(QStringLiteral("iRuleType")))
            PutValue(ds, "iRuleType", ruleType);
    };
    return rules;
}

// Has to run again after the current column changes, as the keys are bound once at opening.
// Without a current row all three keys are bound as -1, so the dataset is still open for its
// users.
void OpenColumnRules(TQueryDataSet &rules, const TQueryDataSet &fields)
{
    const bool row = fields.Active() && !fields.IsEmpty() && !fields.Eof();
    rules.Close();
    rules.SetParam(QStringLiteral("ICFGCODE"), row ? fields.Value(QStringLiteral("iCfgCode")) : QVariant(-1));
    rules.SetParam(QStringLiteral("IFLDCODE"), row ? fields.Value(QStringLiteral("iFldCode")) : QVariant(-1));
    rules.SetParam(QStringLiteral("IVERNUM"), row ? fields.Value(QStringLiteral("iVerNum")) : QVariant(-1));
    rules.Open();
}

TSourceColumns::TSourceColumns(TConfigSession &session)
    : session_(session), rules_(MakeColumnRules(session, session.qry_Imp_Src_Fld(), 0))
{
}

TSourceColumns::~TSourceColumns() = default;

TQueryDataSet &TSourceColumns::Columns() const { return session_.qry_Imp_Src_Fld(); }

void TSourceColumns::OpenRules() { OpenColumnRules(*rules_, Columns()); }

// Reads the flags by row number, so the cursor stays where it is.
TSrcColumnButtons TSourceColumns::Buttons(TMyTemplateType type) const
{
    const TQueryDataSet &fields = Columns();
    QList<bool> virtualRows;
    if (fields.Active()) {
        const int column = fields.FieldIndex(QStringLiteral("iVertual"));
        for (int row = 0; row < fields.RecordCount(); ++row)
            virtualRows.append(fields.RowValue(row, column).toInt() == 1);
    }
    // Behind the last row the last one counts as current. With no rows that gives -1, which
    // SourceColumnButtons takes as no row.
    return SourceColumnButtons(type, session_.Open_type == mytView, virtualRows,
                               fields.Eof() ? int(virtualRows.size()) - 1 : fields.RecNo());
}

// Each entry is the name, an equals sign and the row's place counted from 1: "ID" in the third row
// gives "ID=3". The place is that in the dataset, not the stored iFldPosInFile.
void TSourceColumns::RebuildNameList()
{
    lstDuplicates.clear();
    const TQueryDataSet &fields = Columns();
    const int column = fields.FieldIndex(QStringLiteral("sFldName"));
    for (int row = 0; row < fields.RecordCount(); ++row)
        lstDuplicates.append(fields.RowValue(row, column).toString() + QLatin1Char('=') + QString::number(row + 1));
}

// The sequence code is read from the current row of the sequence dataset, so the result changes
// when another sequence becomes current.
TSourceColumnKeys TSourceColumns::Keys() const
{
    const Tuc_Config &store = session_.uc_Config();
    return {session_.qry_Imp_Cfg().Integer(QStringLiteral("iCfgCode")), store.iMainCode, store.iVerNum_Current};
}

// Opens a new virtual row at the end and leaves it unposted, for the name, type and mapping still
// to be entered.
void TSourceColumns::NewVirtual()
{
    TQueryDataSet &ds = Columns();
    // Counted before the insert, so the new row's position is count + 1: after four rows it gets
    // 5.
    const int count = ds.RecordCount();
    const TSourceColumnKeys keys = Keys();
    // Insert puts a row at the cursor, so the cursor goes one step past the last row to make the
    // new one follow it.
    ds.Last();
    if (!ds.IsEmpty())
        ds.Next();
    ds.Insert();
    PutValue(ds, "iFldCode", qint64(session_.dm().get_sequence(QStringLiteral("SEQ_ImpFldCode"))));
    PutValue(ds, "iCfgCode", keys.iCfgCode);
    PutValue(ds, "iMainCode", keys.iMainCode);
    PutValue(ds, "iVerNum", keys.iVerNum);
    PutValue(ds, "iFldPosInFile", count + 1);
    PutValue(ds, "iVertual", 1);
}

// Refuses a generated column, an empty dataset and a cursor behind the last row, and changes
// nothing then.
bool TSourceColumns::DeleteVirtual()
{
    TQueryDataSet &ds = Columns();
    if (ds.IsEmpty() || ds.Eof() || ds.Integer(QStringLiteral("iVertual")) != 1)
        return false;
    // Position and keys are read before the delete, as the reopened dataset no longer has the row.
    const int position = int(ds.Integer(QStringLiteral("iFldPosInFile")));
    const TSourceColumnKeys keys = Keys();
    session_.uc_Config().Delete_DBSrcFld(keys.iMainCode, keys.iVerNum, keys.iCfgCode, ds.Integer(QStringLiteral("iFldCode")));
    ds.Close();
    ds.Open();
    // Close the gap: the rows after the deleted one take its place and the following ones.
    int next = position;
    // With positions 1 to 5 and 3 deleted, 4 becomes 3 and 5 becomes 4. The numbers are handed out
    // in walking order, so the rows must arrive sorted by position.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (ds.Integer(QStringLiteral("iFldPosInFile")) > position) {
            PutValue(ds, "iFldPosInFile", next++);
            ds.Post();
        }
    }
    // The second reopening reads the new positions back. The rules come after First, because they
    // are bound to the column that is current then.
    ds.Close();
    ds.Open();
    ds.First();
    OpenRules();
    RebuildNameList();
    return true;
}

bool TSourceColumns::MoveUp()
{
    // The test for an empty dataset comes first, so the store is not asked to move a row that does
    // not exist.
    return !Columns().IsEmpty() && session_.uc_Config().MoveRecUp(Columns(), QStringLiteral("iFldPosInFile"));
}

bool TSourceColumns::MoveDown()
{
    return !Columns().IsEmpty() && session_.uc_Config().MoveRecDown(Columns(), QStringLiteral("iFldPosInFile"));
}

// Ignores case and stops at the first match. When no name fits, the cursor has not moved.
bool TSourceColumns::Locate(const QString &name)
{
    TQueryDataSet &ds = Columns();
    const int column = ds.FieldIndex(QStringLiteral("sFldName"));
    for (int row = 0; row < ds.RecordCount(); ++row) {
        if (ds.RowValue(row, column).toString().compare(name, Qt::CaseInsensitive) == 0) {
            ds.MoveTo(row);
            return true;
        }
    }
    return false;
}

// Counts in the edit buffer and not in the dataset, so a virtual row still in insert is not
// included until it is posted.
int TSourceColumns::VirtualCount() const
{
    const TSourceColumnKeys keys = Keys();
    SqlStatement q(session_.EditBuffer());
    q.setSql(QStringLiteral("select Count(*) as VFldCnt from Imp_Src_Fld where iCfgCode = :iCfgCode and iVerNum = :iVerNum"
                            "\n and iMainCode = :iMainCode\n and iVertual = 1"));
    q.setValue(u"iCfgCode", keys.iCfgCode);
    q.setValue(u"iVerNum", keys.iVerNum);
    q.setValue(u"iMainCode", keys.iMainCode);
    q.exec();
    return q.next() ? int(q.numberValue(0)) : 0;
}

// Reports the first fault and posts nothing then, so the row stays in edit for correction. The
// tests run in the order name, type, length, mapping, duplicate.
TSrcColumnFault TSourceColumns::SaveColumn(const QString &lengthText, bool plugInSource)
{
    TQueryDataSet &ds = Columns();
    const QString name = ds.Text(QStringLiteral("sFldName")).trimmed();
    const QString type = ds.Text(QStringLiteral("sFldType")).trimmed();
    if (name.isEmpty())
        return TSrcColumnFault::Name;
    if (type.isEmpty())
        return TSrcColumnFault::Type;
    // Both the stored length and the text of its box must be filled: a box just emptied may not
    // have reached the row yet. A length of 0 or less fails as well.
    if (type == QLatin1String("STRING")
        && (ds.Text(QStringLiteral("iFldLen")).trimmed().isEmpty() || lengthText.trimmed().isEmpty()
            || ds.Number(QStringLiteral("iFldLen")) <= 0))
        return TSrcColumnFault::Length;
    if (!plugInSource && ds.Text(QStringLiteral("sFldMap")).trimmed().isEmpty())
        return TSrcColumnFault::Mapping;
    // A plug-in column has no mapping to choose, so its own name is stored as the mapping.
    if (plugInSource && Editing(ds))
        PutValue(ds, "sFldMap", name);
    // A row that is not being edited is neither compared nor posted; it passes once the tests
    // above have passed.
    if (Editing(ds)) {
        const int nameColumn = ds.FieldIndex(QStringLiteral("sFldName"));
        for (int row = 0; row < ds.RecordCount(); ++row) {
            // The row itself is skipped, or each column would be a duplicate of itself. Case is
            // ignored, so "id" clashes with "ID".
            if (row != ds.RecNo() && ds.RowValue(row, nameColumn).toString().compare(name, Qt::CaseInsensitive) == 0)
                return TSrcColumnFault::Duplicate;
        }
        // RecNo counts from 0, so 1 is added to give the same form as in RebuildNameList.
        lstDuplicates.append(name + QLatin1Char('=') + QString::number(ds.RecNo() + 1));
        ds.Post();
    }
    return TSrcColumnFault::None;
}

// Without a file name the folder alone is returned, and it may be empty. A file name without a
// folder raises, and FileInsideFolder decides on the path of a named file.
QString TSourceColumns::PlugInFile(QString *missing) const
{
    const QString file = session_.qry_Imp_Cfg().Text(QStringLiteral("sSrcFileName")).trimmed();
    QString folder = platform::toLocalPath(
        session_.dm().GetClientDir(session_.qry_IMP_SRC().Number(QStringLiteral("iSrcDirCode"))));
    // An unregistered folder comes back as "/": no folder at all, not the root.
    if (folder == QLatin1String("/"))
        folder.clear();
    if (!file.isEmpty() && folder.isEmpty())
        throw EVxError("No folder is set for the plug-in file " + file);
    // The name is a row's value: a library is loaded only from inside the chosen folder.
    const QString path = file.isEmpty() ? folder : platform::FileInsideFolder(folder, file, QStringLiteral("plug-in"));
    // A file that is not there does not raise: its path is handed back through missing for the
    // caller to report. Otherwise missing is emptied, so an old value cannot remain.
    if (missing)
        *missing = !file.isEmpty() && !QFileInfo::exists(path) ? QDir::toNativeSeparators(path) : QString();
    return path;
}

// The callback draws a code from SEQ_ImpFldCode whenever the generator asks, the same sequence
// NewVirtual uses, so generated and virtual columns share one range of codes.
void TSourceColumns::WriteGenerated(const QList<TGeneratedColumn> &columns, bool removeVirtual)
{
    TSourceColumnsGenerator::Write(session_.EditBuffer(), Keys(), columns, removeVirtual, [this] {
        return qint64(session_.dm().get_sequence(QStringLiteral("SEQ_ImpFldCode")));
    });
    TQueryDataSet &ds = Columns();
    // The generator writes to the edit buffer directly, so the open dataset would go on showing
    // the old rows without this.
    ds.Close();
    ds.Open();
    ds.First();
    RebuildNameList();
}

} // namespace vx::client
