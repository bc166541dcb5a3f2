/*
 * Does the editor's text work as plain string functions and two small state holders, with no
 * access to the database. TMemoEditText remembers the text last shown and tells whether another
 * differs from it. TSectionParams splits the row's two parameter lists with Load, lets Add and
 * Delete change one section's entries, and joins everything again in StoredLists, so Load has to
 * come first. The remaining functions build SQL or script fragments and return them, leaving their
 * arguments unchanged.
 */
#include "ucMemoEditText.h"

#include "ucMappingEngine.h"
#include "ucTextCRC32.h"

#include <algorithm>

namespace vx::client {

namespace {
const QString kLineBreak = QStringLiteral("\r\n");
}

bool IsSqlSection(const QString &prefix)
{
    return prefix == kSourceSqlPrefix || prefix == kHeaderSqlPrefix || prefix == kFooterSqlPrefix;
}

QStringList SqlParameterTypes()
{
    return {QStringLiteral("INTEGER"), QStringLiteral("STRING"), QStringLiteral("DATE_TIME"), QStringLiteral("DATE"),
            QStringLiteral("TIME"),    QStringLiteral("FLOAT"),  QStringLiteral("CURRENCY")};
}

void TMemoEditText::Shown(const QString &text)
{
    sOrigValue_ = text;
    iCRC_ = TextCRC32(text);
}

bool TMemoEditText::Changed(const QString &text) const
{
    return TextCRC32(text) != iCRC_ || text != sOrigValue_;
}

void TSectionParams::Load(const QString &prefix, const QString &sParamListName, const QString &sParamListType)
{
    prefix_ = prefix;
    section_.clear();
    otherNames_.clear();
    otherTypes_.clear();
    changed_ = false;
    const QStringList names = sParamListName.split(u',', Qt::SkipEmptyParts);
    // Empty types are kept in the split, so with the types "INTEGER,,DATE" the third name still
    // gets DATE.
    const QStringList types = sParamListType.split(u',');
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names.at(i);
        // Beyond the end of a shorter type list, value() gives an empty type instead of failing.
        const QString type = types.value(i);
        // With the prefix "B_", the name "B_ID" of type INTEGER becomes the entry "ID=INTEGER",
        // while "H_ID" goes aside with its prefix intact. An empty prefix puts every name aside.
        if (!prefix.isEmpty() && name.startsWith(prefix)) {
            section_ << name.mid(prefix.size()) + u'=' + type;
        } else {
            otherNames_ << name;
            otherTypes_ << type;
        }
    }
}

bool TSectionParams::InText(const QString &name, const QString &text)
{
    // An "@" name stands in the text as itself, any other after a colon; case does not matter
    // for either, as the database does not tell them apart.
    if (name.startsWith(u'@'))
        return text.contains(name, Qt::CaseInsensitive);
    return text.toUpper().contains(u':' + name.toUpper());
}

// The checks run in a fixed order and the first that fails decides the result. Only Added alters
// the list and sets the changed flag.
TSectionParams::TAddResult TSectionParams::Add(const QString &rawName, const QString &rawType, const QString &text)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return BlankName;
    if (!InText(name, text))
        return NotInText;
    // The type passed in is ignored for an "@" name, so a blank one cannot lead to InvalidType
    // there.
    const QString type = name.startsWith(u'@') ? QStringLiteral("STRING") : rawType.trimmed();
    if (type.isEmpty())
        return InvalidType;
    for (const QString &entry : section_) {
        // Only the part before "=" is compared, so the same name with a different type is also
        // refused; to change a type, the entry has to be deleted first.
        if (entry.section(u'=', 0, 0) == name)
            return AlreadyListed;
    }
    section_ << name + u'=' + type;
    changed_ = true;
    return Added;
}

bool TSectionParams::Delete(int row)
{
    if (row < 0 || row >= section_.size() || section_.at(row).isEmpty())
        return false;
    // The grid row is the index into section_, so the entries after the removed one move up by
    // one.
    section_.removeAt(row);
    changed_ = true;
    return true;
}

QString TSectionParams::MissingParameter(const QString &text) const
{
    // Add has already looked for the name, but the text may have been edited since, so the entries
    // are checked again against the text given now.
    for (const QString &entry : section_) {
        const QString name = entry.section(u'=', 0, 0);
        if (!InText(name, text))
            return name;
    }
    return QString();
}

void TSectionParams::StoredLists(QString &sParamListName, QString &sParamListType) const
{
    QStringList names, types;
    for (const QString &entry : section_) {
        const QString name = entry.section(u'=', 0, 0);
        // The prefix is not added twice: under "B_", the name "ID" is stored as "B_ID", and "B_ID"
        // stays as it is.
        names << (name.startsWith(prefix_) ? name : prefix_ + name);
        types << entry.section(u'=', 1);
    }
    // The caller replaces both row columns whole, so leaving out the other sections' entries would
    // erase their parameters. Names and types are appended in the same order to keep the pairs
    // together.
    names << otherNames_;
    types << otherTypes_;
    sParamListName = names.join(u',');
    sParamListType = types.join(u',');
}

QString TSectionParams::AddResultText(TAddResult result)
{
    switch (result) {
    case NotInText:
        return QStringLiteral("Parameter does not exist");
    case InvalidType:
        return QStringLiteral("Invalid parameter type ");
    // BlankName and AlreadyListed give an empty text just as Added does, so an empty text does not
    // prove that the parameter was added.
    default:
        return QString();
    }
}

QString AddIncrementalCondition(const QString &sql, const QString &incColumn)
{
    // The result of this function holds the marker itself, so a second call returns it unchanged
    // instead of adding the condition twice.
    if (sql.contains(kIncFieldValue))
        return sql;
    // For "select * from T" and the column ID, the added lines are " WHERE (ID > :_INC_FLD_VAL)"
    // and " Order By ID". Had the text held a WHERE, the first would begin with " AND (".
    const QString condition = kLineBreak
                              + (sql.toUpper().contains(QStringLiteral("WHERE")) ? QStringLiteral(" AND (")
                                                                                   : QStringLiteral(" WHERE ("))
                              + incColumn + QStringLiteral(" > :_INC_FLD_VAL)");
    return sql + condition + kLineBreak + QStringLiteral(" Order By ") + incColumn;
}

QString GenerateInsertIntoText(const QString &table, const QStringList &columns, const QString &sourceSql)
{
    QString text = QStringLiteral("INSERT INTO ") + table + kLineBreak + u'(' + kLineBreak + QStringLiteral("  ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        text += columns.at(i);
        // Counting from one, of 12 columns the tenth is followed by a comma and a line break, the
        // twelfth by nothing, and the others by a comma and a space.
        if (i + 1 < columns.size())
            text += (i + 1) % 10 == 0 ? QStringLiteral(",") + kLineBreak + QStringLiteral("  ") : QStringLiteral(", ");
    }
    text += kLineBreak + u')' + kLineBreak + u'(' + kLineBreak + sourceSql + kLineBreak + u')' + kLineBreak;
    return text;
}

QStringList ColumnNamesByPosition(const QList<TSourceColumnValue> &columns)
{
    // A copy is sorted, so the caller's list keeps its own order.
    QList<TSourceColumnValue> sorted = columns;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TSourceColumnValue &a, const TSourceColumnValue &b) {
        return a.iFldPosInFile < b.iFldPosInFile;
    });
    QStringList names;
    for (const TSourceColumnValue &c : sorted)
        names << c.sFldName;
    return names;
}

QString ScriptTerminatorError(const QString &script)
{
    // Letter case is ignored, so "end." passes as well, and an empty script needs no terminator.
    if (script.isEmpty() || script.toUpper().contains(QStringLiteral("END.")))
        return QString();
    return QStringLiteral("Scripts terminator \u201C End. \u201D is missing, please add \u201C End. \u201D at the end");
}

QStringList ValidationRunCounts()
{
    return {QStringLiteral("1"), QStringLiteral("1000"), QStringLiteral("10000"), QStringLiteral("50000"),
            QStringLiteral("100000")};
}

QString NextRunCount(const QString &current)
{
    const QStringList counts = ValidationRunCounts();
    const qsizetype at = counts.indexOf(current);
    // The last count is at index 4, and (4 + 1) % 5 = 0 leads back to "1". A text that is not in
    // the list has index -1, which also gives 0 and so "1".
    return counts.at((at + 1) % counts.size());
}

QList<TOperatorButton> OperatorButtons()
{
    // Each pair is the inserted text and its hint. Both are read as Latin-1 below, so characters
    // outside that set cannot be entered here directly.
    const char *const buttons[][2] = {
        {"(", ""},        {" + ", ""},   {")", ""},     {" - ", ""},    {" * ", ""},     {" / ", ""},
        {" <= ", ""},     {" < ", ""},   {" > ", ""},   {" >= ", ""},   {" = ", ""},     {" <> ", ""},
        {"\"", ""},       {"^", ""},     {" || ", "Concat"}, {"\"|\"", ""}, {"[", ""},   {"]", ""},
        {" Not ", ""},    {" Mod ", ""}, {" And ", ""}, {"Sep", "Ontology field separator"},
        {" Div ", ""},    {" Or ", ""},  {" := ", ""},
    };
    QList<TOperatorButton> list;
    for (const auto &b : buttons)
        list.append({QString::fromLatin1(b[0]), QString::fromLatin1(b[1])});
    return list;
}

QString StatementText(const QString &button)
{
    static const QString block = QStringLiteral("\r\n{ \r\n\r\n}");
    // Captions are matched exactly, including case and the spaces around the dots, so a button
    // renamed elsewhere would insert nothing.
    if (button == u"If")
        return QStringLiteral("\r\nif (%Var = %Var) then") + block;
    if (button == u"If .. Else")
        return QStringLiteral("\r\nif (%Var = %Var) then") + block + QStringLiteral("\r\n else ") + block;
    if (button == u"While .. Do")
        return QStringLiteral("\r\nWhile (%Var = %Var) do") + block;
    return QString();
}

QString AppendScriptEnd(const QString &text)
{
    QString result = text;
    // A break is added only where the last line is still open: "x" becomes "x", a line break and
    // "End.", while an empty text gets no blank line before it.
    if (!result.isEmpty() && !result.endsWith(u'\n'))
        result += QStringLiteral("\r\n");
    return result + QStringLiteral("End.\r\n");
}

QString SourceColumnsSelectText(const QStringList &names)
{
    QStringList quoted;
    // The quotes make each name a string constant: ID and NAME give SELECT 'ID', 'NAME', which
    // returns the names themselves and not the columns' values.
    for (const QString &name : names)
        quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
    return QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", "));
}

} // namespace vx::client
