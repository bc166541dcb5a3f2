#pragma once
// Generation of processing sequences from the tables the sibling exploration product profiled:
// one sequence per chosen table, with its source SELECT, its source columns, one destination
// table and its destination columns, written into a template's edit buffer. Four variants: data
// migration (destination method "Insert", "Copy" or "File"), BigQuery (seven fixed destination
// columns), plug-in (two fixed columns handed to a destination plug-in), and data masking (one
// sequence per masked table and key list, updating the masked columns through the rule
// language's masking functions).
//
// The profile database (`Pathmere`) is only read, and only through the statements below. Codes
// come from the repository's counters; the sequence number and the destination-table count from
// the buffer, so sequences already generated in this run are counted. Rows written before a
// failure stay in the buffer, as rows the editor posted would.
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace vx::client {

// The variant of a table-by-table generation, chosen by the template's destination type.
enum class TGenerationRunType { Migration = 0, BigQuery = 1, PlugIn = 2 };

// What the generation window's controls give a run.
struct TGenerationOptions {
    QString sStatement = QStringLiteral("SELECT * FROM _TableName_");  // "_TableName_": the marker
    QString sWhere;            // " Where ": appended to every generated SELECT
    QString sScripts;          // " Database-Scripts   ": the destination server-side scripts
    bool bCopy = false;        // " Method ": " Copy" (else " Insert")
    QString sFolderCode = QStringLiteral("0");  // " Folder Code  " of file destinations
    QString sPlugInName = QStringLiteral("Run_PowerShell.dll");
    QString sDestType;         // the template's destination database type (IMP_DEST.sDBType)
    QString sDestDateFmt, sDestTimeFmt;  // the editor's destination date and time formats
};

class TProfileGeneration {
public:
    // pathmere: the profile database (read); buffer: the template's edit buffer (written);
    // counters: the repository connection the codes are drawn on.
    TProfileGeneration(DbConnection &pathmere, DbConnection &buffer, DbConnection &counters, qint64 iMainCode,
                       qint64 iVerNum);

    static TGenerationRunType RunTypeOf(const QString &destType);
    // The profile list's statement: registrations of the type, newest first, within the user's
    // classification level and caveats (checked, then written into the text).
    static QString ProfileListSql(const QString &maxClassViewLevel, const QString &caveats);
    // The chosen tables in the order they are generated: case-insensitive by name (b, A, c gives
    // A, b, c).
    static QStringList SortedTables(QStringList tables);
    // The available tables the range selection moves: 1-based positions From to To. An empty
    // From is 1, an empty To the number of tables; From beyond the list or after To moves none;
    // a text that is no number moves none.
    static QStringList TablesInRange(const QStringList &available, const QString &from, const QString &to);
    // The statement with every "_TableName_" (in any case) replaced by the name.
    static QString WithTableName(const QString &statement, const QString &tableName);

    // The profiled tables of a registration by name.
    static QStringList ProfileTables(DbConnection &pathmere, double iSourceDBCode);

    // One sequence per chosen table (in SortedTables order) by the variant of the destination
    // type; a table the profile no longer holds is skipped. The number of sequences written.
    int GenerateConfiguration(double iSourceDBCode, const QStringList &tables, const TGenerationOptions &options);
    // One masking sequence per table, prefix and key list recorded for the profile; the number of
    // sequences written.
    int GenerateMaskingConfiguration(double iSourceDBCode);

    void AddConfiguration(const QString &tableName);
    void AddConfigurationBQ(const QString &tableName);
    void AddConfigurationPS(const QString &tableName);
    void AddMaskingConfiguration(const QString &prefix, const QString &tableName);

    // The fixed destination columns of the BigQuery variant (index 0 to 6) and the two columns of
    // the plug-in variant (index 0 and 1).
    static QString GetGoogleColName(int index);
    static QString GetGoogleColType(int index);
    static int GetGoogleColLen(int index);
    static QString GetGoogleColMap(int index);
    static QString GetPowerShellMap(int index);

    // The masking expression of a destination column; empty for a masking type the generation
    // does not know, which the template's validation then refuses. The key must be a whole
    // number and the column a plain name, or EVxError; the group name is quoted.
    static QString MaskingMap(const QString &maskingType, const QString &column, const QString &list,
                              const QString &key);

    // Filled for every masked table: the columns a masking sequence reads (keys and masked
    // columns), and the key names of the recorded key list.
    QStringList lstTemp, lstKeys;

private:
    struct TProfiledTable;
    bool findTable(const QString &tableName, TProfiledTable &table);
    qint64 draw(const QString &counter);
    qint64 nextCfgSeq();
    qint64 nextTblSeq(qint64 cfgCode);
    // Appends the IMP_CFG row; keys as given.
    qint64 addSequence(const QString &description, const QString &sql, const QString &header,
                       const QList<std::pair<QString, QString>> &keys);
    qint64 addDestTable(qint64 cfgCode, const QString &name, const QString &method, const TProfiledTable &table,
                        const QString &dateFmt, const QString &timeFmt, bool file);
    void addSrcField(qint64 cfgCode, const QString &name, const QString &type, const QVariant &len,
                     const QVariant &decimals, const QVariant &position, const QString &map);
    void addDestField(qint64 cfgCode, qint64 tblCode, const QString &name, const QString &type, const QVariant &len,
                      const QVariant &decimals, const QVariant &position, const QString &map, const QString &mandatory);
    // Source keys of the table: the first three key columns with their types; else the first
    // column's name alone.
    static QList<std::pair<QString, QString>> keysOf(const TProfiledTable &table);

    DbConnection &pathmere_;
    DbConnection &buffer_;
    DbConnection &counters_;
    qint64 iMainCode_, iVerNum_;
    double iSourceDBCode_ = 0;
    TGenerationOptions options_;
};

} // namespace vx::client
