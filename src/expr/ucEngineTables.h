#pragma once
// The reference tables and working state an engine keeps besides its variables and business
// groups: translation tables, pattern tables, the regular-expression object, the open record
// files with the roots they may lie in, the key counters, the current source record, the address
// parser and the working lists of pattern discovery. A master engine owns one; its nested
// evaluations reach the same one, so everything here is shared by them. One thread at a time.
#include "expr/ucAddresParsing.h"
#include "expr/ucRegExpr.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

class QSqlQuery;
class QVariant;

namespace vx {

class DbConnection;
class TExpression;
class TExprRun;
class TSequence;
class TSystemFile;

// Named key counters, names compared without regard to case. The owner (a job or an editor
// window) may give several engines one list; freeing a counter gives back its unused block.
class TSequenceList {
public:
    TSequence *Find(const QString &name) const;
    TSequence *Add(const QString &name, std::unique_ptr<TSequence> sequence);
    void Clear();
    ~TSequenceList();

private:
    std::unordered_map<QString, std::unique_ptr<TSequence>> items_;
};

// One translation table: item -> value, items folded for case; the first entry of an item wins.
struct TTranslationTable {
    QHash<QString, QString> values;
};

// One pattern table: replacements in the order of their sequence numbers.
struct TPatternEntry {
    QString pattern;
    QString replacement;  // of the first entry with the same pattern
    int32_t terminate = 0;
};
struct TPatternTable {
    std::vector<TPatternEntry> entries;
    QHash<QString, QString> firstReplacement;  // folded pattern -> replacement of its first entry
    bool compiled[2] = {false, false};         // every pattern compiled, per case mode (1: sensitive)
};

// The current source record as the column functions read it.
class TSourceRecord {
public:
    virtual ~TSourceRecord() = default;
    // The named column's value (names compare without regard to case); false when there is no
    // current record or no such column.
    virtual bool ColumnValue(const QString &name, QVariant &value) const = 0;
};

// The current row of a QtSql query as a source record.
class TQuerySourceRecord final : public TSourceRecord {
public:
    explicit TQuerySourceRecord(const QSqlQuery &query) : query_(query) {}
    bool ColumnValue(const QString &name, QVariant &value) const override;

private:
    const QSqlQuery &query_;
};

class TEngineTables {
public:
    explicit TEngineTables(TExpression &engine);
    ~TEngineTables();
    TEngineTables(const TEngineTables &) = delete;
    TEngineTables &operator=(const TEngineTables &) = delete;

    // Translation tables. Errors are EExprError "[ZIV-...]" texts (raised through run while a
    // rule evaluates).
    void AddDictionary(const QString &sDicName);
    void AddDicItem(const QString &sDicName, const QString &sItemName, const QString &sItemValue);
    void DeleteDictionary(const QString &sDicName);
    QString GetDictionaryItem(TExprRun &run, const QString &sDicName, const QString &sItemName,
                              int32_t pi_iRetainValue);

    // Pattern tables; a table's patterns compile when a rule first uses it, so a bad one fails
    // only the rules (and jobs) that use that table.
    void AddPatternsTable(const QString &sPatternName);
    void AddPatternItem(const QString &sPatternName, const QString &sItemName,
                        const QString &sItemValue, int32_t pi_iTerminate);
    void DeletePattern(const QString &sPatternName);
    QString GetPatternItem(TExprRun &run, const QString &sPatternName, const QString &sItemName);
    QString regexp_replacetbl(TExprRun &run, const QString &sPatternName, const QString &InputString,
                              int32_t pi_iCaseSensitive);
    QString regexp_replacetbls(TExprRun &run, const QString &pi_sPatternNames, const QString &pi_InputString,
                               int32_t pi_iCaseSensitive);

    TRegExpr &RegExpr() { return regExpr_; }
    TAddressParsing &AddressParsing() { return addressParsing_; }

    // Key counters: the list (the owner's, or the engine's own) and the repository connection
    // through which they reserve blocks.
    void SetSequenceList(TSequenceList *list) { sequences_ = list ? list : &ownSequences_; }
    TSequenceList &Sequences() { return *sequences_; }
    void SetSequenceConnection(DbConnection *connection) { dbQuery_ = connection; }
    DbConnection *SequenceConnection() const { return dbQuery_; }

    // Record files: the folders rule-named paths must lie in (canonical, symbolic links resolved).
    void SetFileRoots(const QStringList &roots);
    const QStringList &FileRoots() const { return fileRoots_; }
    // The canonical local form of a rule-named path inside a root; EInOutError otherwise.
    QString ConfinedPath(const QString &path) const;
    QHash<QString, std::shared_ptr<TSystemFile>> &Files() { return files_; }

    // The record the column functions read (not owned; null: no record).
    void SetSourceRecord(const TSourceRecord *record) { sourceRecord_ = record; }
    const TSourceRecord *SourceRecord() const { return sourceRecord_; }

    // Pattern discovery: the words of the last getpattern( call, and its working lists.
    QStringList fDiscoverPatterns;
    QStringList fPatternWodrds;
    QStringList fExcludeWords;

private:
    static QString key(const QString &name) { return name.toCaseFolded(); }
    TExpression &engine_;
    QHash<QString, TTranslationTable> dicts_;
    QHash<QString, TPatternTable> patterns_;
    TRegExpr regExpr_;
    TAddressParsing addressParsing_;
    TSequenceList ownSequences_;
    TSequenceList *sequences_ = &ownSequences_;
    DbConnection *dbQuery_ = nullptr;
    QStringList fileRoots_;
    QHash<QString, std::shared_ptr<TSystemFile>> files_;
    const TSourceRecord *sourceRecord_ = nullptr;
};

} // namespace vx
