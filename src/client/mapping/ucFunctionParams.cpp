/*
 * Turns a catalogue entry's placeholders into dialog rows, and the filled rows back into call
 * text. LayoutParamRows splits the entry and looks up a label in a fixed rule table, where the
 * first matching rule supplies the items and the starting text and decides whether source columns
 * are added. FocusParamRow picks the row to edit first from those texts, and ComposeParamEntry
 * puts the edited values into the entry. The table is built once and shared, so data that varies
 * per call reaches it only through TParamSources.
 */
#include "ucFunctionParams.h"

#include "ucFunctionCatalogue.h"

#include <functional>

namespace vx::client {

namespace {

// Both ends are included: NumberItems(-5, 10) gives 16 items, and a start above the end gives
// none.
QStringList NumberItems(int from, int to)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << QString::number(i);
    return items;
}

// One test of the table: the first whose label test matches prepares the row.
struct RowRule {
    std::function<bool(const QString &)> matches;
    // Items and text are functions of the sources because the rules outlive one dialog, while the
    // columns, tables and groups can differ between calls.
    std::function<QStringList(const TParamSources &)> items;
    std::function<QString(const TParamSources &)> text;
    bool offerColumns = false;
};

bool HasAny(const QString &label, std::initializer_list<const char *> marks)
{
    for (const char *m : marks) {
        if (label.contains(QLatin1String(m)))
            return true;
    }
    return false;
}

// The label test is a case-sensitive substring test, so a short mark also takes longer labels that
// contain it.
RowRule Contains(std::initializer_list<const char *> marks, const char *text, bool offerColumns = false)
{
    // The marks are copied into a list the lambda owns, because the initializer_list's array ends
    // with the calling expression while the rule is kept.
    QStringList list;
    for (const char *m : marks)
        list << QString::fromLatin1(m);
    const QString t = QString::fromLatin1(text);
    return {[list](const QString &l) {
                for (const QString &m : list) {
                    if (l.contains(m))
                        return true;
                }
                return false;
            },
            [](const TParamSources &) { return QStringList(); }, [t](const TParamSources &) { return t; },
            offerColumns};
}

RowRule Offers(std::initializer_list<const char *> marks, QStringList items)
{
    RowRule r = Contains(marks, "");
    r.items = [items](const TParamSources &) { return items; };
    return r;
}

// Order decides: a mark that is part of a longer one must stand after it. "i%KeyBit" comes before
// "i%Key", "i%Total_length" and "i%ToYear" before "i%To", and "f%Number3" before "f%Number";
// swapped, the longer label would get the shorter one's row.
const std::vector<RowRule> &RowRules()
{
    static const std::vector<RowRule> rules = [] {
        std::vector<RowRule> r;
        RowRule field = Contains({"var%Field"}, "", true);
        field.text = [](const TParamSources &s) { return s.sDataField; };
        r.push_back(field);
        // No marks are given because the substring test is replaced by an exact one: only the
        // label "dt%Format" itself gets the date formats.
        RowRule format = Offers({}, DateFormatItems());
        format.matches = [](const QString &l) { return l == QLatin1String("dt%Format"); };
        r.push_back(format);
        r.push_back(Offers({"i%KeyBit"}, {"128", "192", "256"}));
        r.push_back(Contains({"s%Sub_String"}, "Enter a sub string"));
        r.push_back(Contains({"c%Prefix_Char"}, "Enter a prefix caracter"));
        r.push_back(Contains({"c%Suffix_Char"}, "Enter a suffix caracter"));
        r.push_back(Contains({"i%Total_length"}, "Enter max length"));
        r.push_back(Contains({"s%Replace_String"}, "Enter replacement string"));
        r.push_back(Contains({"s%Value"}, "Enter a value"));
        r.push_back(Contains({"s%Insert_String"}, "Enter a string value"));
        r.push_back(Offers({"i%Section_Num"}, NumberItems(1, 10)));
        r.push_back(Offers({"var%Day"}, NumberItems(1, 31)));
        r.push_back(Offers({"var%Month"}, NumberItems(1, 12)));
        r.push_back(Offers({"var%Year", "i%FromYear", "i%ToYear"}, NumberItems(1950, 2030)));
        r.push_back(Contains({"f%Number3"}, "Enter third number"));
        r.push_back(Contains({"f%Number2"}, "Enter second number"));
        r.push_back(Contains({"f%Number1"}, "Enter first number"));
        r.push_back(Contains({"f%Number"}, "Enter a number"));
        r.push_back(Contains({"i%Number"}, "Enter an integer"));
        r.push_back(Contains({"f%Min_Number"}, "Enter minimum number value"));
        r.push_back(Contains({"f%Max_Number"}, "Enter maximum number value"));
        r.push_back(Offers({"i%Base"}, {"2", "8", "16"}));
        r.push_back(Offers({"i%Round_Digit"}, NumberItems(-5, 10)));
        RowRule sequence = Contains({"s%Sequence_Name"}, "Select user sequence name");
        sequence.items = [](const TParamSources &s) { return s.sequences; };
        r.push_back(sequence);
        r.push_back(Offers({"i%Position"}, NumberItems(1, 100)));
        r.push_back(Offers({"i%Soundex_Length"}, NumberItems(1, 15)));
        r.push_back(Offers({"i%Count", "i%Length", "i%From", "i%To", "i%Insert_Position"}, NumberItems(1, 100)));
        r.push_back(Offers({"f%Degree"}, NumberItems(0, 360)));
        r.push_back(Contains({"s%Password"}, "Enter password"));
        r.push_back(Contains({"i%ItemIndex"}, "Enter item index from the selected business group"));
        r.push_back(Contains({"i%Key"}, "Enter a numeric key"));
        r.push_back(Contains({"s%Pattern"}, "Enter Pattern"));
        r.push_back(Contains({"i%Occurrence"}, "Enter a number of occurrence"));
        RowRule trans = Contains({"var%TrnsTbl"}, "");
        trans.items = [](const TParamSources &s) { return s.tranTbls; };
        trans.text = [](const TParamSources &s) { return s.currentTransTable; };
        r.push_back(trans);
        RowRule group = Contains({"var%BusGrp"}, "");
        group.items = [](const TParamSources &s) { return s.busGrps; };
        group.text = [](const TParamSources &s) { return s.currentBusGroup; };
        r.push_back(group);
        // Only the starting value is set here; LayoutParamRows adds "_TRUE" and "_FALSE" to the
        // items of a "b%" label.
        r.push_back(Contains({"b%RetainValue"}, "_TRUE"));
        r.push_back(Contains({"i%Sequence_prefix"}, "0000000000"));
        r.push_back(Contains({"var%Expression"}, "Enter Expression", true));
        r.push_back(Contains({"s%Item"}, "Enter item", true));
        r.push_back(Contains({"s%Variable_Name"}, "Enter variable name", true));
        r.push_back(Contains({"s%Include_Chars"}, "Enter Include characters"));
        r.push_back(Contains({"s%VarValue"}, "Enter variable value", true));
        r.push_back(Contains({"b%Boolean"}, "(X = Y)", true));
        r.push_back(Contains({"var%True"}, "Enter when true", true));
        r.push_back(Contains({"var%False"}, "Enter when false", true));
        return r;
    }();
    return rules;
}

} // namespace

QStringList DateFormatItems()
{
    return {"ddmmyy", "d/m/yyyy", "dd-mm-yy", "ddmmyyyy", "dd-mm-yyyy", "dd/mm/yyyy", "dd/mm/yyyy hh:nn:ss",
            "dd/mm/yyyy hh:nn:ss.zzz", "dd/mm/yyyy hh:nn:ss ampm", "dd/mm/yyyy hh:nn:ss.zzz ampm", "", "m/d/yy",
            "m-d-yy", "m/d/yyyy", "m-d-yyyy", "mmddyyyy", "mm/dd/yyyy", "mm-dd-yyyy", "", "yymmdd", "yy/mm/dd",
            "yy-mm-dd", "yyyymmdd", "yyyy-mm-dd", "", "hh:nn:ss", "hh:nn:ss.zzz"};
}

std::vector<TParamRow> LayoutParamRows(const QString &entry, const TParamSources &sources)
{
    std::vector<TParamRow> rows;
    for (const QString &param : SplitFunctionParams(entry)) {
        // A sixth parameter gets no row, so its placeholder stays in the composed text unless
        // another row's label also matches it.
        if (int(rows.size()) == kMaxParamRows)
            break;
        TParamRow row;
        row.label = param;
        bool offerColumns = false;
        // A label that no rule matches keeps its empty items and text and becomes a plain edit
        // field, unless it holds "b%".
        for (const RowRule &rule : RowRules()) {
            if (!rule.matches(param))
                continue;
            row.items = rule.items(sources);
            row.text = rule.text(sources);
            offerColumns = rule.offerColumns;
            break;
        }
        // Added after the rule's items and before the columns: "b%Boolean" lists "_TRUE", "_FALSE"
        // and then the source columns.
        if (param.contains(QLatin1String("b%")))
            row.items << QStringLiteral("_TRUE") << QStringLiteral("_FALSE");
        if (offerColumns)
            row.items << sources.srcFields;
        rows.push_back(row);
    }
    return rows;
}

// The rule table's prompts are recognised by the word "Enter", case-sensitively. Texts "Select
// user sequence name" and "" give 1: neither holds "Enter", and the second is empty. When neither
// pass finds a row the answer is 0, and -1 means there are no rows.
int FocusParamRow(const std::vector<TParamRow> &rows)
{
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[size_t(i)].text.contains(QLatin1String("Enter")))
            return i;
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[size_t(i)].text.isEmpty())
            return i;
    }
    return rows.empty() ? -1 : 0;
}

// Each replacement runs on the text the earlier rows left, so row order counts. Labels s%Value and
// i%Count with the values NAME and 3 turn F(s%Value, i%Count) into F(NAME, 3).
QString ComposeParamEntry(const QString &entry, const std::vector<TParamRow> &rows)
{
    QString text = entry;
    for (const TParamRow &row : rows) {
        if (!row.text.isEmpty())
            text.replace(row.label, row.text, Qt::CaseInsensitive);
    }
    return text;
}

} // namespace vx::client
