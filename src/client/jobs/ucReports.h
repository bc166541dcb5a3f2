#pragma once
// TucReports: the job summary report. A report definition file (an INI file) names constants,
// statements to run first, statements whose first row gives single values, statements whose
// rows fill tables at bookmarks of a .docx template, running sums, row counts and calculated
// fields; the template holds the layout and "#name" placeholders. The report fills a copy of the
// template for one job run and saves it as a new document; what was filled before an error is
// saved too, and the error is given back.
#include "ucFormulaCalc.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx {
class DbConnection;
class SqlStatement;
class Tuc_IniFile;
namespace platform {
class TDocxDocument;
}
} // namespace vx

namespace vx::client {

struct TSummaryResult {
    QString document;  // the saved document; empty when none was made
    QString error;     // the text of the error that stopped the filling; empty when none did
};

class TucReports {
public:
    explicit TucReports(DbConnection &db);
    ~TucReports();

    // Runs the whole report for the run and saves the document as `outputFile`. A missing
    // definition file gives "Report definition file:" + path + " not found" and no document.
    TSummaryResult PrintReport(const QString &sReportName, const QString &sDefinitionFile, qint64 iJobCode,
                               qint64 iJobRunSeq, const QString &outputFile);

    // The value store of the last run (tests read the fields back).
    const TUcFormula &Formula() const { return formula_; }

    // A name's type marker ("%" first, then "$"; "" for none) and the name without any marker.
    static QString MarkerOf(const QString &name);
    static QString WithoutMarkers(QString name);
    // The client's report folder: the reporting path the main window set, else "Reports/"
    // beside the configured program.
    static QString ReportsFolder(const QString &sReportingPath, const QString &sProgramPath);
    // A name that is new in the user's documents folder for the run's document.
    static QString NewDocumentName(const QString &folder, qint64 iJobCode, qint64 iJobRunSeq);

private:
    void fill(Tuc_IniFile &ini, platform::TDocxDocument &doc);
    void prepare(SqlStatement &q, const QString &sql);
    void runProcedure(const QString &name);
    void replace(platform::TDocxDocument &doc, const QString &name, const QString &value);

    DbConnection &db_;
    qint64 iJobCode_ = 0, iJobRunSeq_ = 0;
    TUcFormula formula_;
    QStringList sumTargets_;
};

} // namespace vx::client
