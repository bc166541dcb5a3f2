#pragma once
// The repository schema as data: tables with their columns, keys and unique constraints, the
// indexes, the Oracle sequences, the SQL Server counter procedure, the seed rows and the order
// in which each script creates them. The renderers turn this one model into the SQL Server and
// Oracle scripts and into the PostgreSQL and SQLite forms; nothing else spells CREATE TABLE.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace vx::setup {

enum class DefaultKind { None, Number, Text, Now };

struct ColumnDef {
    QString name;
    // The type as the SQL Server script declares it: numeric(p) or numeric(p,s), nvarchar(n),
    // ntext, datetime or varbinary(n). The other dialects map it.
    QString type;
    bool notNull = false;
    DefaultKind defaultKind = DefaultKind::None;
    QString defaultValue;      // the number, or the text without quotes
    QString oracleType;        // Oracle's own type where the mapping rule does not give it
    bool oracleOnly = false;   // a column only the Oracle script has
    // A column the programs added after the delivered scripts: only the PostgreSQL and SQLite
    // forms create it; the programs that use it add it to a repository that lacks it.
    bool latestOnly = false;
    // Holds a stored password: new values are sealed there, and sealed values are longer than
    // the legacy widths, so the PostgreSQL and SQLite forms widen it.
    bool sealedSecret = false;
    // A text the programs fill wider than the delivered scripts declare it: the PostgreSQL and
    // SQLite forms give it this many characters (0: as declared).
    int latestWidth = 0;
};

// A primary key or unique constraint. An empty name: the key is declared on its one column.
struct KeyDef {
    QString name;
    QStringList columns;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    std::optional<KeyDef> primaryKey;
    std::vector<KeyDef> uniques;
    // Oracle names a key that the SQL Server script declares on the column.
    QString oraclePrimaryKeyName = {};
};

struct IndexDef {
    QString name;
    QString table;        // spelled as the definition spells it (some use upper case)
    QStringList columns;  // likewise
};

struct SequenceDef {
    QString name;
    qint64 minValue = 1;
    qint64 startWith = 1;
};

struct SeedRow {
    QString table;
    QStringList columns;
    QVariantList values;  // numbers as qint64, texts as QString
};

// What a script creates at one place of its order.
enum class StepKind { Procedure, Table, Index, Sequences, SeedRows };
struct ScriptStep {
    StepKind kind;
    QString name;  // table or index name; empty for Sequences, SeedRows and Procedure
};

// Repository versions recorded in Sys_Info by a new repository. The two delivered scripts
// keep their own; a PostgreSQL or SQLite repository starts at the level the programs check.
constexpr int kSqlServerScriptVersion = 210;
constexpr int kOracleScriptVersion = 300;
constexpr int kLatestRepositoryVersion = 940;
// The client's schema-upgrade level that the latest form already includes.
constexpr int kLatestUpgradeLevel = 921;
// Sealed passwords need this many characters (a 30-character password seals to about 90).
constexpr int kSealedSecretWidth = 256;

class RepositorySchema {
public:
    static const RepositorySchema &instance();

    // The 63 tables in the order the SQL Server script creates them.
    const std::vector<TableDef> &tables() const { return tables_; }
    const std::vector<IndexDef> &indexes() const { return indexes_; }
    const std::vector<SequenceDef> &oracleSequences() const { return sequences_; }
    const TableDef &table(const QString &name) const;
    const IndexDef &index(const QString &name) const;

    // The objects the client's upgrade steps add, which a PostgreSQL or SQLite repository has
    // from the start: the suspend/resume window table, the street table in its upgraded form
    // (street type and suffix, the wider key) and the recorded upgrade level.
    const TableDef &jobsQueueWindows() const { return jobsQueMgt_; }
    const TableDef &upgradedStreet() const { return street2_; }
    SeedRow upgradeLevelRow() const;

    // The delivered rows: counters, poll interval, messages, version row, engine parameters.
    std::vector<SeedRow> seedRows(int repositoryVersion) const;

    const std::vector<ScriptStep> &sqlServerOrder() const { return sqlServerOrder_; }
    const std::vector<ScriptStep> &oracleOrder() const { return oracleOrder_; }
    // PostgreSQL and SQLite: the SQL Server order without the procedure, the upgrade table
    // after the last table.
    const std::vector<ScriptStep> &latestOrder() const { return latestOrder_; }

private:
    RepositorySchema();
    std::vector<TableDef> tables_;
    std::vector<IndexDef> indexes_;
    std::vector<SequenceDef> sequences_;
    std::vector<std::pair<int, QString>> messages_;
    TableDef jobsQueMgt_;
    TableDef street2_;
    std::vector<ScriptStep> sqlServerOrder_, oracleOrder_, latestOrder_;
};

// Defined in the data files.
std::vector<TableDef> RepositoryTableDefs();
std::vector<IndexDef> RepositoryIndexDefs();
std::vector<std::pair<int, QString>> RepositoryMessages();

} // namespace vx::setup
