/*
 * Turns the values of one processing sequence into decisions for the window to apply: a layout,
 * enabled states, a text button, a failed check, a script. The functions share no state and hand
 * back plain values, so each can be called alone. CfgColumnLists and SourceFieldType are the two
 * that walk a dataset, and both put its cursor back. The column lists travel on to CheckSequence
 * inside TCfgValues, and the size of the incremental list decides the first block of KeyControls.
 */
#include "ucSequenceEditor.h"

#include "client/foundation/dmMain.h"
#include "common/vxScriptNames.h"
#include "ucTemplateKinds.h"

namespace vx::client {

namespace {
// Spaces alone count as blank, so a name of three spaces fails Save just as an empty one does.
bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}
bool isDatabaseSource(TMyTemplateType t)
{
    return t == myTtDB_DB || t == myTtDB_File || t == myTtDB_PI;
}
bool isFileSource(TMyTemplateType t)
{
    return t == myTtFile_DB || t == myTtFile_File || t == myTtFile_PI;
}
bool isPluginSource(TMyTemplateType t)
{
    return t == myTtPI_DB || t == myTtPI_File || t == myTtPI_PI;
}
} // namespace

// Starts from the struct's defaults and changes what the kind calls for, source side and output
// side judged separately. For myTtFile_DB the SQL text and the incremental column go off and the
// file name panel comes on, while the height stays 0.
TCfgLayout CfgLayout(TMyTemplateType type, const QString &srcDBType, bool serverSideButtonOn)
{
    TCfgLayout l;
    if (isDatabaseSource(type)) {
        l.height = 380;
        // The group is hidden here on its own account; processedEnabled is still worked out from
        // the source type at the end.
        if (IsSourceIsFile(srcDBType))
            l.processedGroupVisible = false;
    }
    if (isFileSource(type)) {
        l.sqlEnabled = false;
        l.incrementalEnabled = false;
    }
    if (isPluginSource(type)) {
        l.height = 410;
        l.sqlEnabled = true;
        l.fileNamePanel = true;
        l.fileNameLabel = QStringLiteral("DLL Plug-in");
        l.incrementalEnabled = false;
    }
    // A file output gets header and footer texts and no server-side scripts, even when the
    // template window's button is on. For the other outputs that button decides.
    if (IsFileOutputType(type)) {
        l.headerEnabled = l.footerEnabled = true;
        l.serverSideEnabled = false;
    } else {
        l.serverSideEnabled = serverSideButtonOn;
    }
    if (isFileSource(type)) {
        l.fileNamePanel = true;
        l.fileNameLabel = QStringLiteral("Source File Name");
    }
    l.processedEnabled = ProcessedTableAllowed(srcDBType);
    return l;
}

bool ProcessedTableAllowed(const QString &srcDBType)
{
    static const QStringList types = {"Oracle", "SQL Server", "SQL Server Native", "Microsoft Access",
                                      "ODBC", "DB2", "OLE DB"};
    // The match is exact, case included, so "oracle" is refused. A new source type stays without
    // the table until it is listed here.
    return types.contains(srcDBType);
}

TCfgColumnLists CfgColumnLists(TQueryDataSet &srcFields)
{
    static const QStringList incrementalTypes = {"INTEGER", "FLOAT", "AUTO_INC", "DATE_TIME", "DATE"};
    TCfgColumnLists lists;
    // A closed dataset gives two empty lists, and CheckSequence then finds no filled key or
    // incremental name in them.
    if (!srcFields.Active())
        return lists;
    // The walk ends behind the last row, so the row is remembered first and restored before the
    // controls are enabled again; otherwise the grids would show a different current row.
    const int here = srcFields.RecNo();
    srcFields.DisableControls();
    for (srcFields.First(); !srcFields.Eof(); srcFields.Next()) {
        const QString name = srcFields.Text(QStringLiteral("sFldName"));
        lists.keys << name;
        // A virtual column is kept out of the incremental list but stays a possible key, since its
        // name was added to the keys before this test.
        if (incrementalTypes.contains(srcFields.Text(QStringLiteral("sFldType")))
            && srcFields.Integer(QStringLiteral("iVertual")) == 0)
            lists.incremental << name;
    }
    srcFields.MoveTo(here);
    srcFields.EnableControls();
    return lists;
}

QString SourceFieldType(TQueryDataSet &srcFields, const QString &name, Qt::CaseSensitivity cs)
{
    if (!srcFields.Active())
        return {};
    const int here = srcFields.RecNo();
    QString type;
    srcFields.DisableControls();
    for (srcFields.First(); !srcFields.Eof(); srcFields.Next()) {
        if (srcFields.Text(QStringLiteral("sFldName")).compare(name, cs) == 0) {
            type = srcFields.Text(QStringLiteral("sFldType"));
            // Leaves the loop rather than the function, so that MoveTo and EnableControls below
            // still run.
            break;
        }
    }
    srcFields.MoveTo(here);
    srcFields.EnableControls();
    return type;
}

// The blocks run from key 1 to key 3, and a later one overrides an earlier one. With "ID" and two
// blanks, keys 1 and 2 are enabled and key 3 stays off; with "ID", "NO" and a blank, key 3 and the
// clearing of key 2 come on as well.
TKeyControls KeyControls(const std::array<QString, 3> &keys, const QString &incField, int incListCount,
                         bool hasSourceColumns)
{
    TKeyControls c;
    if (incListCount > 0) {
        c.incList = c.incValue = true;
        c.clearIncValue = blank(incField);
    } else {
        // No column can serve as the incremental one, so a stored choice has to go; its list and
        // value box keep their false defaults.
        c.clearIncremental = true;
    }
    if (!blank(keys[0])) {
        c.key1 = c.key2 = true;
        c.clearKey2 = false;
    } else {
        c.key2 = c.clearKey2 = false;
    }
    if (!blank(keys[1])) {
        c.key2 = c.key3 = c.clearKey2 = true;
        c.clearKey3 = false;
    } else {
        c.clearKey2 = c.key3 = c.clearKey3 = false;
    }
    // A filled third key keeps its box and its clearing usable even when the second key is blank
    // and the block above has just turned both off.
    if (!blank(keys[2]))
        c.key3 = c.clearKey3 = true;
    // The first key must be reachable while all three are blank, or no key could be chosen at all.
    if (hasSourceColumns)
        c.key1 = true;
    return c;
}

QString IncrementalStartValue(const QString &fldType, const QString &srcDateFmt, const QString &srcTimeFmt,
                              TDateTime now, const TFormatSettings &settings)
{
    if (fldType == QLatin1String("DATE_TIME"))
        return FormatDateAndTime(srcDateFmt, srcTimeFmt, now, settings);
    if (fldType == QLatin1String("DATE"))
        return FormatDateText(settings.ShortDateFormat, now, settings);
    if (fldType == QLatin1String("TIME"))
        return FormatTimeText(settings.LongTimeFormat, now, settings);
    return QStringLiteral("0");
}

const TCfgTextButton &SqlStatementButton()
{
    static const TCfgTextButton b{"SQL Statement", "SSRCSQLQRY", "B_"};
    return b;
}
const TCfgTextButton &EventScriptsButton()
{
    static const TCfgTextButton b{"Before Record Processing Scripts", "SAFTLDRECSCPTS", ""};
    return b;
}
const TCfgTextButton &ServerSideButton()
{
    // Uses the same field as the file header. That works because CfgLayout enables either the
    // header or the server-side scripts for a template kind, not both.
    static const TCfgTextButton b{"Database Server-Side Scripts ", "sSqlHeader", "Server-side Scripts"};
    return b;
}
const TCfgTextButton &FileHeaderButton()
{
    static const TCfgTextButton b{"File Header Scripts", "sSqlHeader", "H_"};
    return b;
}
const TCfgTextButton &FileFooterButton()
{
    static const TCfgTextButton b{"File Footer Scripts", "sSqlFooter", "F_"};
    return b;
}

TCfgTextButton TextButtonFor(TCFG_OpenType type)
{
    // Without a default label the compiler can warn about a launcher type that has no case.
    // opNormal falls out of the switch and gets a button with empty texts.
    switch (type) {
    case opSourceQry: return SqlStatementButton();
    case opFileHeader: return FileHeaderButton();
    case opFileFooter: return FileFooterButton();
    case opServerSideScrpts: return ServerSideButton();
    case opEventProcess: return EventScriptsButton();
    case opNormal: break;
    }
    return {};
}

TTextButtonLook TextButtonLook(bool hasText, bool enabled, bool underlineOnlyWhileEnabled)
{
    if (!hasText)
        return {QColor(34, 34, 34), false};
    // The colour depends on the text alone; only the underline can depend on enabled. A disabled
    // button with a text is blue and plain when underlineOnlyWhileEnabled is set.
    return {QColor(0, 123, 183), !underlineOnlyWhileEnabled || enabled};
}

bool HeaderIsQuery(const QString &header)
{
    qsizetype i = 0;
    while (i < header.size() && (header[i] == u' ' || header[i] == u'\t' || header[i] == u'\r' || header[i] == u'\n'))
        ++i;
    // The blank after the word is part of the test: a header of a line break and "select * from T"
    // is a query, one that begins with "SELECTED" is not.
    return header.mid(i).toUpper().startsWith(QLatin1String("SELECT "));
}

// Returns at the first failure, so the order of the tests decides which message the person sees
// and which box gets the focus.
TCfgCheck CheckSequence(Tdm_main &dm, const TCfgValues &v)
{
    if (blank(v.name))
        return {dm.Get_Message(11, QStringLiteral("Processing Sequence Name")), TCfgBox::Name};
    if (v.fileSource && blank(v.fileName))
        return {dm.Get_Message(11, QStringLiteral("Source File Name")), TCfgBox::FileName};
    if (v.pluginSource && blank(v.fileName))
        return {dm.Get_Message(11, QStringLiteral("DLL File Name")), TCfgBox::FileName};
    // Without source columns a sequence may go without a key. With them one of the three is
    // enough, and it need not be the first.
    if (blank(v.keys[0]) && blank(v.keys[1]) && blank(v.keys[2]) && v.hasSourceColumns)
        return {QStringLiteral("At least one source \"Key\" must be selected to Identify the record !"), TCfgBox::Key1};
    const std::array<std::pair<const QString *, TCfgBox>, 4> named = {{{&v.keys[0], TCfgBox::Key1},
                                                                       {&v.keys[1], TCfgBox::Key2},
                                                                       {&v.keys[2], TCfgBox::Key3},
                                                                       {&v.incField, TCfgBox::IncField}}};
    // A filled box can hold a name that is not among the columns, so each is compared with its
    // list, ignoring case. The incremental field faces the narrower list: a STRING column is
    // refused there though it may be a key.
    for (const auto &[text, box] : named) {
        const QStringList &list = box == TCfgBox::IncField ? v.lists.incremental : v.lists.keys;
        if (!blank(*text) && !list.contains(*text, Qt::CaseInsensitive))
            return {QStringLiteral("\"%1\" does not exist").arg(*text), box};
    }
    if (!blank(v.incField) && blank(v.incValue))
        return {dm.Get_Message(6, QStringLiteral("Initial Value")), TCfgBox::IncValue};
    if (v.minCounter < 0)
        return {dm.Get_Message(40, QStringLiteral("Run counter \"Min\" value "), QStringLiteral("-1")), TCfgBox::None};
    // Max is compared with 0 before it is compared with Min, so 0 and 0 reports the limit "0"
    // while 5 and 5 reports "Min". The smallest pair that passes is 0 and 1.
    if (v.maxCounter <= 0)
        return {dm.Get_Message(40, QStringLiteral("Run counter \"Max\" value "), QStringLiteral("0")), TCfgBox::None};
    if (v.minCounter >= v.maxCounter)
        return {dm.Get_Message(40, QStringLiteral("Run counter \"Max\" value "), QStringLiteral("\"Min\" value")),
                TCfgBox::None};
    return {};
}

TCfgCloseStep CfgCloseStep(bool rowEditing, bool textsBlank, bool nameBlank)
{
    // A row in edit asks first, whether or not it has a name; the name test concerns a row that is
    // no longer in edit.
    if (rowEditing)
        return TCfgCloseStep::AskSave;
    if (!textsBlank && nameBlank)
        return TCfgCloseStep::NeedName;
    return TCfgCloseStep::Close;
}

namespace {
QString acceptedColumnType(const QString &srcDBType, const QString &fldType)
{
    // The enumerators index the rows below, so each row must list its types in this order:
    // integer, date, float, other.
    enum { Int, Date, Float, Other };
    int kind = Other;
    if (fldType == QLatin1String("INTEGER"))
        kind = Int;
    else if (fldType == QLatin1String("DATE_TIME") || fldType == QLatin1String("DATE") || fldType == QLatin1String("TIME"))
        kind = Date;
    else if (fldType == QLatin1String("FLOAT"))
        kind = Float;
    using Row = std::array<const char *, 4>;
    // ODBC, OLE DB and source types not named below keep this row and store every key as text. For
    // the named ones a field type such as STRING takes the last column.
    Row row = {" VARCHAR(50)", " VARCHAR(50)", " VARCHAR(50)", " VARCHAR(50)"};
    if (srcDBType == QLatin1String("Oracle"))
        row = {" Numeric(19) ", " Date ", " Numeric(19,4) ", " VARCHAR2(50)"};
    else if (srcDBType == QLatin1String("SQL Server") || srcDBType == QLatin1String("SQL Server Native"))
        row = {" Numeric(19) ", " datetime ", " Numeric(19,4) ", " VARCHAR(50)"};
    else if (srcDBType == QLatin1String("Microsoft Access"))
        row = {" Numeric(19) ", " datetime ", " Numeric(19,4) ", " Text(50)"};
    else if (srcDBType == QLatin1String("DB2"))
        row = {" DECIMAL(19) ", " DATE ", " DECIMAL(19,4) ", " VARCHAR(50)"};
    return QString::fromLatin1(row[size_t(kind)]);
}
} // namespace

QStringList AcceptedTableScript(const QString &srcDBType, const QString &tableName,
                                const std::array<TAcceptedKey, 3> &keys, const SqlDialect *dialect)
{
    // All names are checked before the first line is built, because they go into the script
    // unquoted; a refused name raises and no partial script comes back.
    CheckScriptTableName(tableName, dialect, ScriptTableUse::NamesItsIndex);
    for (const TAcceptedKey &key : keys)
        if (!blank(key.name))
            CheckScriptColumnName(key.name, dialect);
    QStringList lines = {"create table " + tableName, "("};
    lines << (srcDBType == QLatin1String("DB2") ? QStringLiteral("JobID DECIMAL(19) ") : QStringLiteral("JobID\tNumeric(19)"));
    for (const TAcceptedKey &key : keys) {
        if (blank(key.name))
            continue;
        // The comma is added to the line before once another column is certain, so the last column
        // has none. On SQL Server with one INTEGER key ID, the JobID line gains the comma and "ID
        // Numeric(19) " follows without one.
        lines.last() += u',';
        lines << key.name + acceptedColumnType(srcDBType, key.fldType);
    }
    lines << QStringLiteral(");") << QString();
    lines << "CREATE INDEX " + ScriptIndexName(tableName, 1) + " ON " + tableName + " (JobID);";
    return lines;
}

QString AcceptedTableCaption(const QString &tableName)
{
    return " Table \"" + tableName + "\" Create Scripts";
}

} // namespace vx::client
