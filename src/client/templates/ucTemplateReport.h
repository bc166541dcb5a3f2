#pragma once
// The template report: an RTF document describing one template version (details, source,
// destination and every processing sequence with its columns, destination tables and validation
// rules), written with the client's print engine from a report definition file. The rows are
// read from the template window's edit buffer, so the report shows edits not saved yet. Every
// value is escaped for RTF before it is joined to the report's control words, and the password
// of a connection string is left out: the document is made to be passed on.
#include "common/ucRowSet.h"
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx::client {

class TReport;

// What the template window shows beside the rows.
struct TTemplateReportView {
    QString validationRuleSet;   // the displayed name of the chosen validation message set
    QString securityLevel;       // the classification box's text
    QString securityCaveat;      // the caveat box's text
    QStringList invokedBy;       // the Details page's list of templates that invoke this one
    QString srcFolder;           // the displayed names of the source and destination folders
    QString destFolder;
    QString headerImageFile;     // the header picture
};

// The proposed file name: "VRT-RPT-QV101-TMP_NM [<name>]-TMP_ID [<code>]-TMP_VR [<version>]-v1.0".
QString TemplateReportFileName(const QString &name, qint64 iMainCode, qint64 iVerNum);

class TTemplateReport {
public:
    // rows: the template's rows (the edit buffer, or a sibling connection of it).
    TTemplateReport(DbConnection &rows, qint64 iMainCode, qint64 iVerNum, TTemplateReportView view);
    ~TTemplateReport();

    // Rows printed from each grid at most.
    int iRowsPerGrid = 1000;

    // Writes the document; raises with the error text (the document is released either way).
    void WriteTemplateReport(const QString &definitionFile, const QString &destFile);

private:
    void BeginTemplateReport(const QString &definitionFile, const QString &destFile);
    void ReportDetails();
    void ReportSource();
    void ReportDestination();
    void ReportSequences();
    void ReportSourceRules(qint64 cfg);
    void ReportDestTables(qint64 cfg);
    void ReportTableRules(qint64 cfg, qint64 tbl, const QString &tableName);
    void ReportProcedures(const TRowSet &row, const char *parameterNamesLabel);
    // Database, user and server of the server kinds; DSN and user of ODBC and BigQuery.
    void ReportServerLines(const TRowSet &row, const QString &type);
    void ReportDsnLines(const TRowSet &row, const QString &type);
    void EndTemplateReport();

    TRowSet rows(const QString &sql, qint64 cfg = -1, qint64 tbl = -1);
    TRowSet versionRow(const QString &table);

    DbConnection &db_;
    qint64 iMainCode_, iVerNum_;
    TTemplateReportView view_;
    QString destType_;
    std::unique_ptr<TReport> OReport;
};

} // namespace vx::client
