#pragma once
// The destination tables window's Generate: the current table's columns replaced by those of
// what the table is written to (an outbound plug-in's field definitions, the Oracle catalogue
// with the RDF triple columns, the fixed BigQuery load columns, the destination table as its
// database describes it, or for a "File" destination the sequence's source columns), then the
// placeholder rules of the table's method. Works on the template window's datasets; questions
// and errors go through the prompter.
#include "common/vxDbConnection.h"

#include <QList>
#include <QPair>
#include <QString>

namespace vx::client {

class TDestTables;

// One column as a generator found it, before it becomes a row.
struct TDestCandidate {
    QString name;
    QString typeText;  // a type word and a length joined by "="
    int decimals = 0;
    QString mandatory = QStringLiteral("No");
    QString rule;      // sFldMap; empty: none
};

// A row of Oracle's user_tab_columns as the generators read it.
struct TOracleColumnRow {
    QString column_name, data_type, data_length, data_scale, nullable;
};

class TDestColumnGenerator {
public:
    // `destination` is the template's destination connection; null when none could be opened
    // (the generators that need it then find no table).
    TDestColumnGenerator(TDestTables &window, DbConnection *destination);

    // Runs the generator of the destination kind and method, then the method's default rules.
    void Generate();

    // ---- pieces ----
    // The suite's type of a candidate's type text for the destination kind.
    static QString CandidateType(const QString &typeText, const QString &destKind);
    static int CandidateLength(const QString &typeText);
    // Oracle rows in their order; with `rdf` a TRIPLE column gives the four RDF columns.
    static QList<TDestCandidate> OracleCandidates(const QList<TOracleColumnRow> &rows, bool rdf);
    // The Oracle catalogue's rows of a table (bound name) on the destination.
    static QList<TOracleColumnRow> ReadOracleColumns(DbConnection &destination, const QString &table);
    static QList<TDestCandidate> BigQueryCandidates();
    // The destination table's columns through "select * from <name> where 1=2"; a name that is
    // no identifier or a table that cannot be read gives none and `missing` is set.
    static QList<TDestCandidate> CatalogueCandidates(DbConnection &destination, const QString &destKind,
                                                     const QString &table, bool *missing);
    // The placeholder rules of a method: upper-case column name and rule.
    static QList<QPair<QString, QString>> DefaultRules(const QString &method);

    // Deletes the table's columns and their destination rules (of this sequence only), and
    // reopens the column list.
    void ClearTable();
    // Appends the candidates as rows at positions 1, 2, ...; names upper-cased unless `keepNames`.
    void WriteCandidates(const QList<TDestCandidate> &candidates, bool keepNames);
    void WriteDefaultRules();

private:
    void generatePlugIn();
    void generateOracleRdf();
    void generateBigQuery();
    void generateFromCatalogue();
    void generateFromSource();
    void finish();
    bool tableHasColumns() const;
    // Message 15 with "Destination Columns"; true on "Yes".
    bool askGenerate();

    TDestTables &window_;
    DbConnection *destination_;
    QString kind_;
};

} // namespace vx::client
