#pragma once
// The import of one CSV file into one reference list ("Import From CSV"). The opener says which
// list and where: the current translation table, business group or pattern table, the countries,
// the localities of a country (with its states and postcodes rebuilt), or the streets of a
// country's state. The loader runs on the connection it is given (the wait form's worker's).
#include "ucRefOutcome.h"

#include "client/foundation/dmMain.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <functional>

namespace vx::client {

class TCsvListFile;

enum class TCsvListKind { TransItems, GroupItems, Patterns, Countries, Localities, Streets };

// The kind by the name the opener hands over ("TransItems", ...); raises for another name.
TCsvListKind CsvListKindByName(const QString &name);
QString CsvListKindName(TCsvListKind kind);
// The column layout the import window shows ("From, To", ...).
QString CsvFormatText(TCsvListKind kind);
// The action log entry of an import ("Import Translation Tables", ...).
QString CsvActionType(TCsvListKind kind);
// The family of lists the rule editor reloads after the import.
TReferenceList CsvReferenceList(TCsvListKind kind);

struct TCsvListTarget {
    double listCode = 0;   // translation table, business group or pattern table
    QString sCountryCode;  // localities and streets
    QString sState;        // streets
};

// "%32%" becomes a blank and "%34%" a double quote, whatever their case.
QString DecodePatternFieldValue(const QString &value);

class TCsvListImport {
public:
    TCsvListImport(DbConnection &db, TCsvListKind kind, const TCsvListTarget &target);

    // Called with the rows read so far, once per row (the caller throttles its repaint).
    std::function<void(int)> ShowRecordCount;
    int iRecordCount = 0;

    // Loads the file. A file that cannot be opened raises EVxError with CsvOpenErrorText and
    // changes nothing. What the person is shown afterwards is returned: done, the error of the
    // row that ended a business-group load, or "[a,b] " and message 59 for an address row.
    TRefOutcome Run(const QString &path, bool hasHeader);

private:
    TRefOutcome loadTransItems(TCsvListFile &file, bool groups);
    TRefOutcome loadPatterns(TCsvListFile &file);
    TRefOutcome loadCountries(TCsvListFile &file);
    TRefOutcome loadLocalities(TCsvListFile &file);
    TRefOutcome loadStreets(TCsvListFile &file);
    // Every line into the insert, the first `columns` values upper-cased as :v0, :v1, ...
    void insertUpperRows(TCsvListFile &file, SqlStatement &insert, int columns);
    void counted();

    DbConnection &db_;
    TCsvListKind kind_;
    TCsvListTarget target_;
};

// Adds the patterns of a file to a pattern table after its last one (positions go on from the
// table's highest); a row that cannot be stored (a repeated or invalid expression) is dropped.
// Shared by the import window and the folder import.
void LoadPatternRows(DbConnection &db, TCsvListFile &file, double patternCode, const std::function<void()> &rowRead);

} // namespace vx::client
