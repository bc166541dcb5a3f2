/*
 * Builds an RTF document section by section: rows() and versionRow() read the data, T2 turns
 * values into labelled lines, GridOf turns row sets into grids, and one TReport receives them.
 * WriteTemplateReport sets the order: the document is opened, four section methods fill it, and it
 * is released whether they succeed or raise. Those methods dereference OReport, so they work only
 * while the document is open. Opening also reads destType_, which later shapes the
 * destination-table grid. For each sequence, ReportSourceRules and ReportDestTables add to the
 * section already in progress rather than starting their own.
 */
#include "ucTemplateReport.h"
#include "ucTemplateCommandRules.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/ucReport.h"
#include "client/foundation/ucRtfText.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

// A labelled line: "\tab\tab \ul " + label + "\ul0  " + the escaped value, each of its line
// ends a paragraph.
QString T2(const QString &label, const QString &value)
{
    return "\\tab\\tab \\ul " + label + "\\ul0  " + RtfParagraphs(value);
}

// The comparison is exact and case-sensitive: "Oracle" matches but "ORACLE" does not, so the lists
// must spell a type just as the rows store it.
bool In(const QString &type, std::initializer_list<const char *> types)
{
    for (const char *t : types)
        if (type == QLatin1String(t))
            return true;
    return false;
}

bool Present(const QString &value) { return !value.trimmed().isEmpty(); }

// A null value, or one that ReadDateTime can't read, is printed as its plain text instead of being
// dropped. A readable one is day first on a 24-hour clock: 2 March 2024, five past two in the
// afternoon, gives "02/03/2024 14:05:00".
QString DateText(const QVariant &value)
{
    QDateTime dt;
    if (value.isNull() || !ReadDateTime(value, dt))
        return TRowSet::VariantText(value);
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// A grid of the template window as the report prints it: its columns (title, field, width) and
// the rows of a statement.
struct TGridColumn {
    // Only the pointer is kept, so it must outlive the column list; the string literals used in
    // this code do.
    const char *field;
    QString title;
    int width;
};

// Copies the chosen fields into a grid that no longer depends on the row set. Every data row gets
// one text per shown column, in the same order, which keeps cells under their titles.
TPrintGridTable GridOf(const TRowSet &rows, const std::vector<TGridColumn> &shown, int maxRows)
{
    std::vector<TPrintGridColumn> columns;
    for (const TGridColumn &c : shown) {
        TPrintGridColumn column;
        column.Title = c.title;
        column.FieldName = QString::fromLatin1(c.field);
        column.Width = c.width;
        columns.push_back(column);
    }
    std::vector<QStringList> data;
    // A maxRows of zero or less means no limit. With 1500 rows and a maxRows of 1000 the loop
    // stops after row index 999; with 0 it copies all 1500.
    for (int row = 0; row < rows.RecordCount() && (maxRows <= 0 || row < maxRows); ++row) {
        QStringList texts;
        for (const TGridColumn &c : shown) {
            const int index = rows.FieldIndex(QString::fromLatin1(c.field));
            // A field the row set doesn't have gives an empty cell, not a skipped one; skipping it
            // would shift the later cells of the row one column to the left.
            texts << (index < 0 ? QString() : TRowSet::VariantText(rows.RowValue(row, index)));
        }
        data.push_back(texts);
    }
    return TPrintGridTable(std::move(columns), std::move(data));
}

// Starts with a space because it is joined straight after a table name. Further conditions can
// follow with " and ...", and rows() binds both parameters.
const QString kByVersion = QStringLiteral(" where iMainCode = :IMAINCODE and iVerNum = :IVERNUM");

} // namespace

QString TemplateReportFileName(const QString &name, qint64 iMainCode, qint64 iVerNum)
{
    return "VRT-RPT-QV101-TMP_NM [" + name + "]-" + "TMP_ID [" + QString::number(iMainCode) + "]-TMP_VR [" +
           QString::number(iVerNum) + "]-v1.0";
}

// The connection is held by reference, so it must stay alive as long as this object does.
TTemplateReport::TTemplateReport(DbConnection &rows, qint64 iMainCode, qint64 iVerNum, TTemplateReportView view)
    : db_(rows), iMainCode_(iMainCode), iVerNum_(iVerNum), view_(std::move(view))
{
}

// Defined here and not in the header, where TReport is only declared: destroying the unique_ptr
// needs the complete type.
TTemplateReport::~TTemplateReport() = default;

// Runs a statement for this template version. Both version parameters are bound on every call, so
// each statement passed in names :IMAINCODE and :IVERNUM.
TRowSet TTemplateReport::rows(const QString &sql, qint64 cfg, qint64 tbl)
{
    SqlStatement q(db_);
    q.setSql(sql);
    q.setValue(u"IMAINCODE", iMainCode_);
    q.setValue(u"IVERNUM", iVerNum_);
    // A negative code, the default, means the statement has no such parameter. Zero counts as a
    // real code and is bound, so a statement with :ICFGCODE or :ITBLCODE must be given the
    // matching argument.
    if (cfg >= 0)
        q.setValue(u"ICFGCODE", cfg);
    if (tbl >= 0)
        q.setValue(u"ITBLCODE", tbl);
    TRowSet set;
    set.Open(q);
    return set;
}

// The table name becomes part of the SQL text and is not a bound value, so callers pass fixed
// names only.
TRowSet TTemplateReport::versionRow(const QString &table)
{
    return rows("select * from " + table + kByVersion);
}

void TTemplateReport::WriteTemplateReport(const QString &definitionFile, const QString &destFile)
{
    BeginTemplateReport(definitionFile, destFile);
    try {
        ReportDetails();
        ReportSource();
        ReportDestination();
        ReportSequences();
    } catch (...) {
        // The document is released before the error goes on, so OReport is not left open after a
        // failed section. The bare throw then passes on the section's own error, unless the
        // release itself raises.
        EndTemplateReport();
        throw;
    }
    EndTemplateReport();
}

void TTemplateReport::BeginTemplateReport(const QString &definitionFile, const QString &destFile)
{
    OReport = std::make_unique<TReport>(definitionFile, QStringLiteral("RTF"));
    OReport->DestFileName = destFile;
    // The print engine gets the same row limit that GridOf applies when it copies the rows. Change
    // iRowsPerGrid before WriteTemplateReport is called, as it is read here and again for each
    // grid.
    OReport->MaxDBGridRec = iRowsPerGrid;
    const TRowSet main = versionRow(QStringLiteral("IMP_MAIN"));
    // The name is escaped by itself and "\ql", the left-alignment control word, is added
    // afterwards; escaping the joined text would print the control word as text.
    OReport->PrintHeader("Verantix Template: " + RtfEscape(main.Text(QStringLiteral("sName"))) + "\\ql");
    OReport->PrintHeader(QStringLiteral(" "));
    OReport->FHeaderImageFile = view_.headerImageFile;
    try {
        OReport->OutputToRtf(true);
    } catch (...) {
        // When the output can't be started, the engine is dropped at once, so a later
        // EndTemplateReport finds nothing to release.
        OReport.reset();
        throw;
    }
    // Kept for ReportSequences, which needs the destination type for the purge column's title and
    // the file name column.
    destType_ = versionRow(QStringLiteral("IMP_DEST")).Text(QStringLiteral("sDBType"));
}

void TTemplateReport::EndTemplateReport()
{
    // Does nothing when no document is open, so a second call is harmless.
    if (!OReport)
        return;
    try {
        OReport->ReleaseReport();
    } catch (...) {
        // The pointer is cleared on the failing path too, so the same document can't be released
        // twice.
        OReport.reset();
        throw;
    }
    OReport.reset();
}

void TTemplateReport::ReportDetails()
{
    TReport &r = *OReport;
    // Each section begins with Clear and hands over its content with OutputToRtfSubsequent; lines
    // printed between the two belong to that section.
    r.Clear();
    const TRowSet m = versionRow(QStringLiteral("IMP_MAIN"));
    // The existence check for the whole report: a version without an IMP_MAIN row stops here, and
    // WriteTemplateReport closes the document and passes the error on.
    if (m.Eof())
        throw EVxError(QStringLiteral("Template [ %1 : %2 ] not found").arg(iMainCode_).arg(iVerNum_));
    const auto text = [&m](const char *field) { return m.Text(QString::fromLatin1(field)); };
    r.PrintText(QStringLiteral(" "));
    r.PrintHeading1(RtfEscape(text("sName")));
    r.PrintText("Template ID: [" + QString::number(iMainCode_) + "] Version [" + QString::number(iVerNum_) + "]\\qc");
    r.PrintHeading2(QStringLiteral("Details"));
    r.PrintText(T2(QStringLiteral("Status:"), text("sStatus")));
    if (Present(text("SREVIEWERS")))
        r.PrintText(T2(QStringLiteral("Reviewers:"), text("SREVIEWERS")));
    r.PrintText(T2(QStringLiteral("Created By:"), text("sCreatedBy")));
    // The rule set, security level and caveat come from the window's view and not from the row,
    // because they are shown as display texts.
    r.PrintText(T2(QStringLiteral("Validation Rules:"), view_.validationRuleSet));
    r.PrintText(T2(QStringLiteral("Date Created:"), DateText(m.Value(QStringLiteral("dtCreated")))));
    r.PrintText(T2(QStringLiteral("Security Level:"), view_.securityLevel));
    if (Present(view_.securityCaveat))
        r.PrintText(T2(QStringLiteral("Security Caveat:"), view_.securityCaveat));
    r.PrintText(T2(QStringLiteral("Last Action By:"), text("SAPPROVEDBY")));
    r.PrintText(T2(QStringLiteral("Last Action Date:"), DateText(m.Value(QStringLiteral("dtApproved")))));
    if (Present(text("sCustFld3")))
        r.PrintText(T2(QStringLiteral("Processing Server:"), text("sCustFld3")));
    if (Present(text("SDATASTKHLDR")))
        r.PrintText(T2(QStringLiteral("Data Stakeholder:"), text("SDATASTKHLDR")));
    // Printed only for a code above zero. Code 12 with version 3 gives "[ 12 : 3 ]".
    if (m.Number(QStringLiteral("INEXTIIMPCODE")) > 0)
        r.PrintText(T2(QStringLiteral("After Completion Invoke Template:"),
                       "[ " + text("INEXTIIMPCODE") + " : " + text("INEXTVERNUM") + " ]"));
    if (text("sRulesTrgOn") == QLatin1String("1"))
        r.PrintText(QStringLiteral("\\tab\\tab \\ul Record rejected when rule result is:\\ul0  TRUE"));
    else
        r.PrintText(QStringLiteral("\\tab\\tab \\ul ecord rejected when rule result is:\\ul0  FALSE"));
    // The names become one line: templates A and B are shown as "A || B".
    if (!view_.invokedBy.isEmpty())
        r.PrintText(T2(QStringLiteral("Invoked By:"), view_.invokedBy.join(QStringLiteral(" || "))));
    if (Present(text("sDescription"))) {
        r.PrintHeading3(QStringLiteral("\\tab Description"));
        r.PrintText("\\tab\\tab " + RtfParagraphs(text("sDescription")));
    }
    r.OutputToRtfSubsequent();
}

// Prints the procedures run before and after execution, for a source or a destination row. The
// caller passes the label for the parameter names because the two sections word it differently.
void TTemplateReport::ReportProcedures(const TRowSet &row, const char *parameterNamesLabel)
{
    TReport &r = *OReport;
    // Each entry ties a procedure's column to its parameter columns and its label, so both
    // procedures go through the same steps and the before one is printed first.
    const struct {
        const char *proc, *names, *types, *label;
    } procs[] = {{"sBeforeProc", "sBeforeParamName", "sBeforeParamType", "Before Execution Procedure Name:"},
                 {"SAFTERPROC", "sAfterParamName", "sAfterParamType", "After Execution Procedure Name:"}};
    for (const auto &p : procs) {
        // A row set without the column is treated like an empty name, and the procedure is
        // skipped.
        const QString name = row.HasField(QString::fromLatin1(p.proc)) ? row.Text(QString::fromLatin1(p.proc)) : QString();
        if (!Present(name))
            continue;
        r.PrintText(QStringLiteral(" "));
        r.PrintText(T2(QString::fromLatin1(p.label), name));
        const QString names = row.HasField(QString::fromLatin1(p.names)) ? row.Text(QString::fromLatin1(p.names)) : QString();
        // The types are printed only together with the names; a procedure without parameters gets
        // its name line alone.
        if (Present(names)) {
            r.PrintText(T2(QString::fromLatin1(parameterNamesLabel), names));
            r.PrintText(T2(QStringLiteral("Parameter Types:"), row.Text(QString::fromLatin1(p.types))));
        }
    }
}

// Prints nothing for a type outside its lists, so both sections call it without testing the type
// first. Oracle gets the database and user lines but no server line.
void TTemplateReport::ReportServerLines(const TRowSet &row, const QString &type)
{
    if (In(type, {"DB2", "SQL Server", "SQL Server Native", "Oracle"})) {
        OReport->PrintText(T2(QStringLiteral("Database:"), row.Text(QStringLiteral("SDBSCHEMA"))));
        OReport->PrintText(T2(QStringLiteral("User Name:"), row.Text(QStringLiteral("SDBUSERNAME"))));
    }
    // The escape doubles the backslash of an instance name, so the document shows one.
    if (In(type, {"DB2", "SQL Server", "SQL Server Native"}) && Present(row.Text(QStringLiteral("SDBSERVER"))))
        OReport->PrintText(T2(QStringLiteral("DB Server:"), row.Text(QStringLiteral("SDBSERVER"))));
}

void TTemplateReport::ReportDsnLines(const TRowSet &row, const QString &type)
{
    if (!In(type, {"ODBC", "BigQuery"}))
        return;
    // SDBSCHEMA depends on the type: here it is the DSN, for the server kinds the database, and
    // for Microsoft Access the database file.
    OReport->PrintText(T2(QStringLiteral("DSN:"), row.Text(QStringLiteral("SDBSCHEMA"))));
    OReport->PrintText(T2(QStringLiteral("User Name:"), row.Text(QStringLiteral("SDBUSERNAME"))));
}

// Every type gets the heading and the type line. The tests that follow add only the lines that
// apply to it, so a new type needs its own branch or a place in one of the lists.
void TTemplateReport::ReportSource()
{
    TReport &r = *OReport;
    r.Clear();
    const TRowSet s = versionRow(QStringLiteral("IMP_SRC"));
    const auto text = [&s](const char *field) { return s.Text(QString::fromLatin1(field)); };
    const QString type = text("SDBTYPE");
    r.PrintHeading2(QStringLiteral("Source"));
    r.PrintText(T2(QStringLiteral("Type:"), type));
    const bool server = In(type, {"DB2", "SQL Server", "SQL Server Native", "Oracle"});
    ReportServerLines(s, type);
    // The schema's column: a row switched to DB2 still holds the connection string it had.
    if (type == QLatin1String("DB2") && Present(text("sDBConnStr")))
        r.PrintText(T2(QStringLiteral("Table Schema:"), ConnectionStringWithoutPassword(text("sDBConnStr"))));
    ReportDsnLines(s, type);
    if (type == QLatin1String("Microsoft Access")) {
        r.PrintText(T2(QStringLiteral("Source Folder:"), view_.srcFolder));
        r.PrintText(T2(QStringLiteral("Database File:"), text("SDBSCHEMA")));
    }
    if (In(type, {"Delimited", "Fixed-Length"})) {
        r.PrintText(T2(QStringLiteral("Has Header:"), text("sSrcFieldHdr")));
        r.PrintText(T2(QStringLiteral("Source Folder:"), view_.srcFolder));
    }
    if (type == QLatin1String("Plug-in"))
        r.PrintText(T2(QStringLiteral("Source Folder:"), view_.srcFolder));
    // The connection string passes through ConnectionStringWithoutPassword before it is formatted;
    // any new line that prints sDBConnStr must do the same.
    if (type == QLatin1String("OLE DB") && Present(text("sDBConnStr")))
        r.PrintText(T2(QStringLiteral("Connection String:"), ConnectionStringWithoutPassword(text("sDBConnStr"))));
    if (In(type, {"XML-ADO-RS", "XML-RS"})) {
        r.PrintText(T2(QStringLiteral("Source Folder:"), view_.srcFolder));
        r.PrintText(QStringLiteral(" "));
        // Both XML kinds list their files and table names; only "XML-RS" has the element column
        // added.
        const bool elements = type == QLatin1String("XML-RS");
        std::vector<TGridColumn> shown{{"sXmlFile", QStringLiteral("XML File"), 200},
                                       {"sTableName", QStringLiteral("XML Table Name"), 200}};
        if (elements)
            shown.push_back({"sXmlElement", QStringLiteral("XML Element"), 200});
        TPrintGridTable grid = GridOf(versionRow(QStringLiteral("Xml_List")), shown, iRowsPerGrid);
        r.PrintDBGrid(grid, QString());
        r.PrintText(QStringLiteral(" "));
    }
    // Procedures are reported for the four server kinds only; for another type their columns are
    // ignored even when filled.
    if (server)
        ReportProcedures(s, "Parameter Names:");
    r.OutputToRtfSubsequent();
}

// Follows the source section but has no branches for text or XML files. A destination of type
// "File" therefore shows just its type here; its file names appear with the destination tables.
void TTemplateReport::ReportDestination()
{
    TReport &r = *OReport;
    r.Clear();
    const TRowSet d = versionRow(QStringLiteral("IMP_DEST"));
    const auto text = [&d](const char *field) { return d.Text(QString::fromLatin1(field)); };
    const QString type = text("SDBTYPE");
    r.PrintHeading2(QStringLiteral("Destination"));
    r.PrintText(T2(QStringLiteral("Type:"), type));
    if (type == QLatin1String("DB2") && Present(text("sDBConnStr")))
        r.PrintText(T2(QStringLiteral("Table Schema:"), ConnectionStringWithoutPassword(text("sDBConnStr"))));
    const bool server = In(type, {"DB2", "SQL Server", "SQL Server Native", "Oracle"});
    ReportServerLines(d, type);
    ReportDsnLines(d, type);
    if (type == QLatin1String("Microsoft Access")) {
        r.PrintText(T2(QStringLiteral("Database File:"), text("SDBSCHEMA")));
        r.PrintText(T2(QStringLiteral("Destination Folder:"), view_.destFolder));
    }
    if (type == QLatin1String("Plug-in"))
        r.PrintText(T2(QStringLiteral("Destination Folder:"), view_.destFolder));
    if (type == QLatin1String("OLE DB") && Present(text("sDBConnStr")))
        r.PrintText(T2(QStringLiteral("Connection String:"), ConnectionStringWithoutPassword(text("sDBConnStr"))));
    if (server)
        ReportProcedures(d, "Parameter names:");
    r.OutputToRtfSubsequent();
}

// Writes a summary grid of all sequences as one section, then a section for each sequence in
// iCfgSeq order. The same row set serves both, so the numbering and order agree.
void TTemplateReport::ReportSequences()
{
    TReport &r = *OReport;
    r.Clear();
    r.RTFNewPag();
    r.PrintHeading2(QStringLiteral("Processing Sequences"));
    r.OutputToRtfSubsequent();
    r.Clear();
    const TRowSet cfg = rows("select * from Imp_Cfg" + kByVersion + " order by iCfgSeq");
    TPrintGridTable all = GridOf(cfg,
                                 {{"iCfgSeq", QStringLiteral("#"), 30},
                                  {"sDescription", QStringLiteral("Processing Sequence"), 300},
                                  {"sSrcKey1", QStringLiteral("Source First Key"), 110},
                                  {"sSrcKey2", QStringLiteral("Source Second Key"), 120},
                                  {"sSrcKey3", QStringLiteral("Source Third Key"), 110},
                                  {"sSrcAcceptedTbl", QStringLiteral("Source Processed Records Table"), 190}},
                                 iRowsPerGrid);
    r.PrintDBGrid(all, QString());
    r.PrintText(QStringLiteral(" "));
    r.OutputToRtfSubsequent();

    // The row limit cuts the summary grid, not this loop: with 1200 sequences and a limit of 1000,
    // the grid lists 1000 and the details still cover 1200.
    for (int row = 0; row < cfg.RecordCount(); ++row) {
        const auto text = [&cfg, row](const char *field) {
            return TRowSet::VariantText(cfg.RowValue(row, cfg.FieldIndex(QString::fromLatin1(field))));
        };
        // This code ties the sequence to its columns, tables and rules. It is passed to rows() as
        // cfg, whose sign decides whether :ICFGCODE is bound.
        const qint64 cfgCode = text("ICFGCODE").toLongLong();
        r.Clear();
        // The first sequence follows the summary grid without a break; each later one starts a new
        // page.
        if (row > 0)
            r.RTFNewPag();
        if (Present(text("SDESCRIPTION"))) {
            r.PrintHeading2("Sequence #: " + text("ICFGSEQ"));
            r.PrintText(QStringLiteral(" "));
            r.PrintHeading3(QStringLiteral("\\tab Sequence Name:"));
            r.PrintText("\\tab\\tab " + RtfParagraphs(text("SDESCRIPTION")));
            r.PrintText(QStringLiteral(" "));
        }
        // Every line end of the value is a paragraph: the SQL editor stores bare line feeds.
        const auto block = [&r](const QString &heading, const QString &value) {
            if (!Present(value))
                return;
            r.PrintHeading3(heading);
            r.PrintText("\\tab\\tab " + RtfParagraphs(value));
            r.PrintText(QStringLiteral(" "));
        };
        block(QStringLiteral("\\tab Source SQL Query"), text("sSrcSqlQry"));
        if (Present(text("sSrcKey1"))) {
            r.PrintHeading3(QStringLiteral("\\tab Source Record Identifier"));
            r.PrintText(T2(QStringLiteral("First Key:"), text("sSrcKey1")));
            r.PrintText(QStringLiteral(" "));
        }
        // The second and third keys are tested separately from the first, so they are printed even
        // when the first is empty.
        if (Present(text("sSrcKey2")))
            r.PrintText(T2(QStringLiteral("Second Key:"), text("sSrcKey2")));
        if (Present(text("sSrcKey3")))
            r.PrintText(T2(QStringLiteral("Third Key:"), text("sSrcKey3")));
        block(QStringLiteral("\\tab Output File - Header SQL Query"), text("sSqlHeader"));
        block(QStringLiteral("\\tab Output File - Footer SQL Query"), text("sSqlFooter"));
        block(QStringLiteral("\\tab Before Record Processing Scripts"), text("sAftLdRecScpts"));
        if (Present(text("sSrcAcceptedTbl"))) {
            r.PrintText(T2(QStringLiteral("Source Accepted Table:"), text("sSrcAcceptedTbl")));
            r.PrintText(QStringLiteral(" "));
        }
        if (Present(text("sIncFieldName"))) {
            r.PrintHeading3(QStringLiteral("\\tab Source Data Incremental Column"));
            r.PrintText(T2(QStringLiteral("Column Name:"), text("sIncFieldName")));
            r.PrintText(T2(QStringLiteral("Column Type:"), text("sIncFieldType")));
            r.PrintText(T2(QStringLiteral("Column Initial Value:"), text("sIncFieldLastValue")));
            r.PrintText(QStringLiteral(" "));
        }
        r.PrintHeading3(QStringLiteral("\\tab Run Counter"));
        r.PrintText(T2(QStringLiteral("Minimum Value:"), text("iMinCounter")));
        r.PrintText(T2(QStringLiteral("Maximum Value:"), text("iMaxCounter")));
        r.PrintText(T2(QStringLiteral("Current Value:"), text("iCurrentCounter")));
        r.PrintText(QStringLiteral(" "));

        r.PrintHeading3(QStringLiteral("Source Columns"));
        // The source-column grid without its "Length" column.
        TPrintGridTable src = GridOf(
            rows("select * from Imp_Src_Fld" + kByVersion + " and iCfgCode = :ICFGCODE order by iFldPosInFile", cfgCode),
            {{"iFldPosInFile", QStringLiteral("#"), 30},
             {"sFldName", QStringLiteral("Source Column Name"), 150},
             {"sFldType", QStringLiteral("Data Type"), 75},
             {"sFldMap", QStringLiteral("Mapping Rule"), 120},
             {"sFldDefValue", QStringLiteral("Test Value"), 90},
             {"iDecimals", QStringLiteral("Decimal"), 50}},
            iRowsPerGrid);
        r.PrintDBGrid(src, QString());
        r.PrintText(QStringLiteral(" "));
        r.PrintHeading3(QStringLiteral("Destination Tables"));
        // The title of the purge column depends on the destination type, so it is asked for here
        // and not fixed in the list.
        const QString purge = TTemplateCommandRules::PurgeColumnTitle(destType_);
        std::vector<TGridColumn> tableColumns{{"sTblName", QStringLiteral("Destination Table"), 200},
                                              {"sMethod", QStringLiteral("Method"), 90},
                                              {"sPurge", purge, 45},
                                              {"sPrmyKey", QStringLiteral("First Key"), 150},
                                              {"sKey2", QStringLiteral("Second Key"), 100},
                                              {"sKey3", QStringLiteral("Third Key"), 100}};
        // The file name column is added before the processing rule column, which keeps the
        // processing rule last for every destination type.
        if (destType_ == QLatin1String("File"))
            tableColumns.push_back({"sSqlFileName", QStringLiteral("File Name"), 170});
        tableColumns.push_back({"sActionTrg", QStringLiteral("Processing Rule"), 150});
        TPrintGridTable tables = GridOf(
            rows("select * from Imp_Dest_Tbl" + kByVersion + " and iCfgCode = :ICFGCODE order by iTblSeq", cfgCode),
            tableColumns, iRowsPerGrid);
        r.PrintDBGrid(tables, QString());
        r.PrintText(QStringLiteral(" "));
        // Both calls print into the section still being built, so they must come before
        // OutputToRtfSubsequent below.
        ReportSourceRules(cfgCode);
        ReportDestTables(cfgCode);
        // A rule of 133 underscores, closed by its own paragraph mark, ends each sequence.
        r.PrintText(QString(133, u'_') + "\\par ");
        r.OutputToRtfSubsequent();
    }
}

namespace {
// Shared by the source and destination rule grids. Both queries return the rule's own columns plus
// sFldName from the joined column table, so both must keep selecting these fields.
const std::vector<TGridColumn> kRuleColumns{{"sFldName", QStringLiteral("Field Name"), 150},
                                            {"iErrorNum", QStringLiteral("Rule ID"), 60},
                                            {"sRuleName", QStringLiteral("Rule Name"), 150},
                                            {"sRulZiv", QStringLiteral("Validation Rule"), 400}};
}

// A rule belongs to its own column of its own sequence: clones and version copies keep the
// column codes, so the code alone would also match a twin's column.
void TTemplateReport::ReportSourceRules(qint64 cfg)
{
    // IRULETYPE 0 selects source rules and 1 destination rules. The join compares template,
    // version and sequence as well as iFldCode: if versions 1 and 2 both hold column code 7, a
    // rule of version 2 finds only version 2's column.
    const TRowSet rules = rows(QStringLiteral("select distinct A.*,B.sFldName from IMP_RULES A, Imp_src_fld B\n"
                                              "where A.ICFGCODE =:ICFGCODE and IRULETYPE = 0 and A.IVERNUM =:IVERNUM \n"
                                              "and A.iFldCode=B.iFldCode and A.iMainCode = :IMAINCODE\n"
                                              "and B.iMainCode = A.iMainCode and B.iVerNum = A.iVerNum "
                                              "and B.iCfgCode = A.iCfgCode order by  A.iFldCode"),
                               cfg);
    // Without rules neither the grid nor its title is printed.
    if (rules.IsEmpty())
        return;
    TPrintGridTable grid = GridOf(rules, kRuleColumns, iRowsPerGrid);
    OReport->PrintDBGrid(grid, QStringLiteral("Source Validation Rules"));
}

// Prints a block for each destination table of one sequence: its keys, file name and condition,
// then its columns, then its validation rules. The tables come in iTblSeq order, as in the grid
// printed before them.
void TTemplateReport::ReportDestTables(qint64 cfg)
{
    TReport &r = *OReport;
    const TRowSet tables =
        rows("select * from Imp_Dest_Tbl" + kByVersion + " and iCfgCode = :ICFGCODE order by iTblSeq", cfg);
    for (int row = 0; row < tables.RecordCount(); ++row) {
        const auto text = [&tables, row](const char *field) {
            return TRowSet::VariantText(tables.RowValue(row, tables.FieldIndex(QString::fromLatin1(field))));
        };
        const QString name = text("sTblName");
        // The heading is joined by hand, so the name is escaped here; the lines built with T2
        // escape their own values.
        r.PrintHeading2("Destination Table: " + RtfEscape(name));
        if (Present(text("sPrmyKey"))) {
            r.PrintHeading3(QStringLiteral("\\tab Destination Record Identifier"));
            r.PrintText(T2(QStringLiteral("First Key:"), text("sPrmyKey")));
        }
        if (Present(text("sKey2")))
            r.PrintText(T2(QStringLiteral("Second Key:"), text("sKey2")));
        if (Present(text("sKey3")))
            r.PrintText(T2(QStringLiteral("Third Key:"), text("sKey3")));
        if (Present(text("SSQLFILENAME")))
            r.PrintText(T2(QStringLiteral("Destination File Name:"), text("SSQLFILENAME")));
        if (Present(text("sActionTrg")))
            r.PrintText(T2(QStringLiteral("Process IF:"), text("sActionTrg")));
        r.PrintHeading3(QStringLiteral("Destination Columns"));
        // Column codes are looked up within one table, so this code goes with the sequence code to
        // both the column query and the rule query.
        const qint64 tbl = text("iTblCode").toLongLong();
        // The destination-column grid without its "Decimal" column.
        TPrintGridTable columns = GridOf(rows("select * from Imp_Dest_Fld" + kByVersion +
                                                  " and iCfgCode = :ICFGCODE and iTblCode = :ITBLCODE order by iFldPosInFile",
                                              cfg, tbl),
                                         {{"iFldPosInFile", QStringLiteral("#"), 30},
                                          {"sFldName", QStringLiteral("Destination Column Name"), 200},
                                          {"sFldType", QStringLiteral("Data Type"), 75},
                                          {"iFldLen", QStringLiteral("Length"), 50},
                                          {"sFldMap", QStringLiteral("Mapping Rule"), 150},
                                          {"sFldDefValue", QStringLiteral("Default Value"), 90},
                                          {"sFldIsMand", QStringLiteral("Mandatory"), 65},
                                          {"sMapResult", QStringLiteral("Test Result"), 90}},
                                         iRowsPerGrid);
        r.PrintDBGrid(columns, QString());
        // The name is passed unescaped because ReportTableRules escapes it for its title. Escaping
        // it here too would show extra backslashes for a name that contains a brace.
        ReportTableRules(cfg, tbl, name);
    }
}

void TTemplateReport::ReportTableRules(qint64 cfg, qint64 tbl, const QString &tableName)
{
    // The table is matched through the joined column, B.iTblCode, so a rule is listed under the
    // table that owns its column. Both codes are passed because the statement names :ICFGCODE and
    // :ITBLCODE.
    const TRowSet rules = rows(QStringLiteral("select distinct A.*,B.sFldName from IMP_RULES A, Imp_Dest_fld B\n"
                                              "where A.ICFGCODE = :ICFGCODE and IRULETYPE = 1 and A.IVERNUM =:IVERNUM \n"
                                              "and A.iFldCode=B.iFldCode and B.iTblCode =:ITBLCODE and A.iMainCode = :IMAINCODE\n"
                                              "and B.iMainCode = A.iMainCode and B.iVerNum = A.iVerNum "
                                              "and B.iCfgCode = A.iCfgCode order by  A.iFldCode"),
                               cfg, tbl);
    if (rules.IsEmpty())
        return;
    TPrintGridTable grid = GridOf(rules, kRuleColumns, iRowsPerGrid);
    OReport->PrintDBGrid(grid, "[" + RtfEscape(tableName) + "] Table Validation Rules");
}

} // namespace vx::client
