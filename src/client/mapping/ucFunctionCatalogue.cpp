/*
 * Supplies the function entries offered to the rule and script editors and turns a chosen one into
 * text for the editor. ChooseCatalogueEntry decides between direct insertion and the parameter
 * dialog, with the help of IsDirectEntry and SplitFunctionParams; FillReferencePlaceholders or
 * ScriptEntryText fills reference placeholders still in a text, and InsertIntoRule splices text in
 * at the caret. Entries are recognised by literal pieces of their text, so a placeholder respelled
 * in a list must be respelled in these tests and replacements too.
 */
#include "ucFunctionCatalogue.h"

namespace vx::client {

namespace {

// Matches inside longer names as well, so where one placeholder begins another, callers must
// replace the longer one first.
void ReplaceAll(QString &text, const QString &placeholder, const QString &value)
{
    text.replace(placeholder, value, Qt::CaseInsensitive);
}

} // namespace

// Built on the first call and kept for the rest of the run, so callers may hold the reference;
// ScriptFunctionCatalogue derives its own lists from it.
const std::vector<TCatalogueList> &FunctionCatalogue()
{
    static const std::vector<TCatalogueList> lists = {
#include "ucFunctionCatalogueLists.inc"
    };
    return lists;
}

QStringList BusinessGroupMenuEntries()
{
    // SplitFunctionParams looks for the InGroup text exactly as spelled here, blank and quotes
    // included.
    return {QStringLiteral(R"(ClassifyString(var%Field,"var%BusGrp"))"),
            QStringLiteral(R"(var%Field InGroup ["var%BusGrp_1"])"),
            QStringLiteral(R"(GroupItemCount("var%BusGrp"))"),
            QStringLiteral(R"(GetRandGroupItem("var%BusGrp"))"),
            QStringLiteral(R"(GetGroupItem("var%BusGrp",i%ItemIndex))"),
            QStringLiteral(R"(GetMaskedGroupItem(var%Field,"var%BusGrp",i%Key))"),
            QStringLiteral(R"(GetPattern(var%Field,"var%BusGrp",b%Ignore_Length,"s%Include_Chars"))")};
}

QStringList TranslationTableMenuEntries()
{
    return {QStringLiteral(R"(Trans("var%TrnsTbl",var%Field,b%RetainValue))")};
}

QStringList PatternTableMenuEntries()
{
    return {QStringLiteral("Regexp_ReplaceTbl(var%PatternGrp,var%Field,b%CaseSensitive)"),
            QStringLiteral("Regexp_ReplaceTbls(var%PatternGrps,var%Field,b%CaseSensitive)")};
}

// Three leading dashes are enough, so a heading such as "--- Dates ---" counts as a separator too.
bool IsSeparatorEntry(const QString &entry)
{
    const QString t = entry.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1String("---"));
}

// The marks and constants are found anywhere in the entry and with exact case. A function entry
// that has, say, _TRUE among its arguments therefore also skips the parameter dialog.
bool IsDirectEntry(const QString &entry)
{
    static const char *const marks[] = {"var%PatternGrp", "var%PatternGrps", "Like \"%%\"", "Wildcard \"*?\"",
                                        "[\"s%Item_1\",\"s%Item_N\"]"};
    for (const char *m : marks) {
        if (entry.contains(QLatin1String(m)))
            return true;
    }
    static const char *const constants[] = {"_LF", "_TRUE", "_FALSE", "_TAB", "_PI", "_NOW", "_DATE", "_TIME",
                                            "_CR", "_CRLF", "_SYSDATE", "_JOBID", "_PHRASE_LENGTH", "_JOB_RUN_SEQ",
                                            "_USER_NAME", "_MACHINE_NAME"};
    for (const char *c : constants) {
        if (entry.contains(QLatin1String(c)))
            return true;
    }
    return entry.contains(QLatin1String("QV_Address."), Qt::CaseInsensitive)
        || entry.contains(QLatin1String("QV_Pattern."), Qt::CaseInsensitive);
}

QStringList SplitFunctionParams(const QString &entry)
{
    QString e = entry.trimmed();
    if (e.startsWith(QLatin1Char('&')))
        e.remove(0, 1);
    QString text;
    // This entry has no parentheses to cut at, so its two names are supplied as fixed text and
    // separated at the blank below.
    if (e.contains(QLatin1String("InGroup [\"var%BusGrp_1\"]"))) {
        text = QStringLiteral("var%Field var%BusGrp_1");
    } else {
        const int open = e.indexOf(QLatin1Char('('));
        if (open < 0)
            return {};
        // Drops the last character as the closing parenthesis: in Trim(var%Field), with 15
        // characters and "(" at 4, the 9 characters of var%Field remain. Text after the
        // parenthesis would break this; outer blanks are already trimmed.
        text = e.mid(open + 1, e.size() - open - 2);
    }
    if (text.startsWith(QLatin1Char('&')))
        text.remove(0, 1);
    // Split at commas and blanks; a double-quoted piece keeps its blanks and loses its quotes.
    QStringList params;
    QString piece;
    bool quoted = false;
    for (const QChar c : text) {
        // Quotes only switch the state and are not copied, so "a, b",c gives the two parameters a,
        // b and c.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(' '))) {
            // Empty pieces are skipped: a comma followed by a blank separates once, and an empty
            // pair of quotes yields no parameter.
            if (!piece.isEmpty())
                params << piece;
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.isEmpty())
        params << piece;
    return params;
}

namespace {

QString Quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The placeholders both editors fill; the script editor also fills the options of its group
// and pattern functions.
QString FillPlaceholders(const QString &text, const TReferenceNames &refs, bool scriptOptions)
{
    QString t = text;
    // Each block runs only when its reference name is not blank; otherwise its placeholders stay
    // in the text, unless a later block fills them.
    if (!refs.transTable.trimmed().isEmpty()) {
        ReplaceAll(t, QStringLiteral("var%TrnsTbl"), refs.transTable);
        ReplaceAll(t, QStringLiteral("b%RetainValue"), QStringLiteral("_TRUE"));
    }
    if (!refs.busGroup.trimmed().isEmpty()) {
        // The longer placeholder goes first. Otherwise, with the group Cities, var%BusGrp_1 would
        // turn into Cities_1.
        ReplaceAll(t, QStringLiteral("var%BusGrp_1"), refs.busGroup);
        ReplaceAll(t, QStringLiteral("var%BusGrp"), refs.busGroup);
        if (scriptOptions) {
            ReplaceAll(t, QStringLiteral("s%Inc_Chr"), QString());
            ReplaceAll(t, QStringLiteral("b%Ign_Len"), QStringLiteral("_TRUE"));
        }
    }
    if (!refs.patternGroup.trimmed().isEmpty()) {
        const QString quoted = Quoted(refs.patternGroup);
        // Again the longer name first, or an "s" would be left behind the quoted group.
        ReplaceAll(t, QStringLiteral("var%PatternGrps"), quoted);
        ReplaceAll(t, QStringLiteral("var%PatternGrp"), quoted);
        ReplaceAll(t, QStringLiteral("var%BusGrp"), Quoted(refs.busGroup));
        if (scriptOptions)
            ReplaceAll(t, QStringLiteral("b%IgnoreLength"), QStringLiteral("_TRUE"));
        ReplaceAll(t, QStringLiteral("b%CaseSensitive"), QStringLiteral("_FALSE"));
        ReplaceAll(t, QStringLiteral("b%RetainValue"), QStringLiteral("_TRUE"));
        ReplaceAll(t, QStringLiteral("i%ItemIndex"), QStringLiteral("1"));
    }
    return t;
}

} // namespace

QString FillReferencePlaceholders(const QString &text, const TReferenceNames &refs)
{
    return FillPlaceholders(text, refs, false);
}

const std::vector<TCatalogueList> &ScriptFunctionCatalogue()
{
    // The lambda runs once, on the first call, and copies the items it keeps, so the rule editor's
    // lists stay unchanged.
    static const std::vector<TCatalogueList> lists = [] {
        // Entries of the rule editor's lists that the script editor does not offer.
        static const char *const dropped[] = {
            "StripNonAscii(", "StripCRLF(", "StripControlChar(", "AddSecond(", "AddMinute(", "AddHour(", "AddDay(",
            "AddMonth(", "AddYear(", "DateTimeToJulianDate(", "JulianDateToDateTime(", "GetGUID(", "DecodeBase64(",
            "EncodeBase64(", "EncodeBase64File(", "SaveToFile(", "ColumnToHex("};
        const auto keep = [](const TCatalogueList &list, const QString &item) {
            for (const char *d : dropped) {
                // Compared from the start of the name up to its "(", so EncodeBase64( does not
                // cover EncodeBase64File( and each needs its own line above.
                if (item.trimmed().startsWith(QLatin1String(d)))
                    return false;
            }
            // The regular expressions lose their pattern counts, the address list its separator.
            if (list.name == QLatin1String("cmboMiscFunctions"))
                return !IsSeparatorEntry(item) && !item.contains(QLatin1String("QV_Pattern."));
            if (list.name == QLatin1String("ComboBox1"))
                return !IsSeparatorEntry(item);
            return true;
        };
        const char *const order[] = {"cmboStringFunctions", "cmboDateFunctions", "cmboMathFunctions",
                                     "cmbCommon",           "cmboLogicalFunctions", "cmboMiscFunctions",
                                     "ComboBox6",           "ComboBox1",        "ComboBox7"};
        std::vector<TCatalogueList> result;
        // The outer loop runs over the names, which gives the result the order above rather than
        // the catalogue's. A name without a matching list is passed over silently.
        for (const char *name : order) {
            for (const TCatalogueList &l : FunctionCatalogue()) {
                if (l.name != QLatin1String(name))
                    continue;
                TCatalogueList script{l.name, l.title, {}, l.helpFile};
                for (const QString &item : l.items) {
                    // Items get one leading blank unless they already have one; separators are
                    // left as they are.
                    if (keep(l, item))
                        script.items << (item.startsWith(QLatin1Char(' ')) || IsSeparatorEntry(item)
                                             ? item
                                             : QLatin1Char(' ') + item);
                }
                script.items << QString();
                result.push_back(script);
            }
        }
        return result;
    }();
    return lists;
}

// Group names are filled only when refs.busGroup is not blank, even if groups are selected. For
// F(var%Group_Name_1,var%Group_Name_N), fewer than two selected groups give F("A") with A taken
// from refs.busGroup, not from the selection; the selected groups A and B give F("A","B"). The
// closing " ;" is added in every case.
QString ScriptEntryText(const QString &text, const TReferenceNames &refs, const QStringList &selectedGroups)
{
    QString t = FillPlaceholders(text, refs, true);
    if (!refs.busGroup.trimmed().isEmpty()) {
        if (selectedGroups.size() < 2) {
            ReplaceAll(t, QStringLiteral("var%Group_Name_1"), Quoted(refs.busGroup));
            ReplaceAll(t, QStringLiteral(",var%Group_Name_N"), QString());
        } else {
            QStringList quoted;
            for (const QString &g : selectedGroups)
                quoted << Quoted(g);
            // The first placeholder goes together with its comma, since the joined list takes the
            // place of both.
            ReplaceAll(t, QStringLiteral("var%Group_Name_1,"), QString());
            ReplaceAll(t, QStringLiteral("var%Group_Name_N"), quoted.join(QLatin1Char(',')));
        }
    }
    return t + QStringLiteral(" ;");
}

TCatalogueChoice ChooseCatalogueEntry(const QString &entry, const QString &sColumnName)
{
    TCatalogueChoice choice;
    if (entry.trimmed().isEmpty() || sColumnName.trimmed().isEmpty() || IsSeparatorEntry(entry))
        return choice;
    const bool direct = IsDirectEntry(entry);
    const QStringList params = SplitFunctionParams(entry);
    // An entry whose single parameter is the field needs no dialog: with the column City,
    // Trim(var%Field) becomes Trim(City). Direct entries take the same path, whatever their
    // parameters.
    if (direct || (entry.contains(QLatin1String("var%Field")) && params.size() == 1)) {
        choice.action = TCatalogueChoice::Insert;
        choice.text = entry;
        ReplaceAll(choice.text, QStringLiteral("var%Field"), sColumnName);
        return choice;
    }
    // Without parameters there is nothing to ask, so the entry is inserted unchanged; otherwise
    // the dialog receives it with its placeholders still in place.
    choice.action = params.isEmpty() ? TCatalogueChoice::Insert : TCatalogueChoice::AskParameters;
    choice.text = entry;
    return choice;
}

QString InsertIntoRule(const QString &text, int selStart, int selLength, const QString &inserted, int *caretAfter)
{
    // The start is bounded first because the permitted length depends on it; a selection reaching
    // past the end is cut to the text.
    selStart = qBound(0, selStart, int(text.size()));
    selLength = qBound(0, selLength, int(text.size()) - selStart);
    QString result = text.left(selStart) + inserted + text.mid(selStart + selLength);
    int caret = selStart + int(inserted.size());
    int lead = 0;
    // Counted over the whole result, so blanks that were there before the insertion go too.
    // Inserting C at position 4 of a text with two blanks and AB gives ABC, and the caret moves
    // from 5 to 3.
    while (lead < result.size() && result.at(lead) == QLatin1Char(' '))
        ++lead;
    result.remove(0, lead);
    // The caret can lie within the removed blanks, for example after an empty insertion at
    // position 0 of an indented text; the lower bound then keeps it at 0.
    if (caretAfter)
        *caretAfter = qMax(0, caret - lead);
    return result;
}

} // namespace vx::client
