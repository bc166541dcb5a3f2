#pragma once
// The Job Details report: an RTF document about one run written by the print engine from the
// report definition's section "RTF": the template and job keys, the run's header fields, the
// source and destination statistics with the count grids, the stored-procedure and SQL
// parameters the run used, the resume information of an unfinished run, the output files and the
// rejection matrix. The grids come as snapshots of the window's rows, taken on the window's
// thread; the report reads the rest on the connection it is given (the wait form's worker).
// Every value is escaped before it joins a text, so braces and backslashes print as they are.
#include "ucJobRunReference.h"

#include "client/foundation/ucPrintGridSource.h"

#include <QMap>
#include <QString>

namespace vx {
class DbConnection;
}

namespace vx::client {

class TReport;

struct TJobDetailsReportInput {
    TJobRunReference run;
    QString sStatus;                 // the run's status when the window opened
    QMap<QString, QString> header;   // display texts of the run's row by upper-case field name
    TPrintGridTable sourceCounts, destinationCounts, resumeInformation;
    QString definitionFile;          // Reports/VerantixJobReport.rep
    QString headerImage;             // Reports/quorvale.jpg
    QString reportFile;
};

class TJobDetailsReport {
public:
    explicit TJobDetailsReport(TJobDetailsReportInput input);
    ~TJobDetailsReport();

    // "JOB-RPT-QV100-JOBID [j]-RSQ [r]-TMP_NM [name]-v1.0"
    static QString ProposedFileName(qint64 iJobCode, qint64 iJobRunSeq, const QString &sName);
    // A copy of the grid's columns and rows (every field, shown or not) for another thread.
    static TPrintGridTable Snapshot(TPrintGridSource &grid);

    // Writes the document. A failing section still closes the document with what was written,
    // then its error is raised; so is an error while the document is begun.
    void Build(DbConnection &db);

private:
    void startReport();
    void printJobSection(DbConnection &db);
    void printStatisticsSections(DbConnection &db);
    void printProcedureParameters(DbConnection &db, bool destination);
    void printQueryParameters(DbConnection &db);
    void printOutputFiles(DbConnection &db);
    void printRejectionMatrix(DbConnection &db);
    void append();

    TJobDetailsReportInput in_;
    std::unique_ptr<TReport> report_;
};

} // namespace vx::client
