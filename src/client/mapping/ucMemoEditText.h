#pragma once
// The SQL and script editor's work on its text without widgets: the changed-text test, the
// section's SQL parameters, the incremental condition, the generated INSERT INTO, the script
// terminator check and the run-count list.
#include <QString>
#include <QList>
#include <QStringList>

namespace vx::client {

struct TSourceColumnValue;

// The sections of a sequence's texts, by the editor's prefix.
inline const QString kSourceSqlPrefix = QStringLiteral("B_");
inline const QString kHeaderSqlPrefix = QStringLiteral("H_");
inline const QString kFooterSqlPrefix = QStringLiteral("F_");
inline const QString kServerSideScripts = QStringLiteral("Server-side Scripts");
inline const QString kIncFieldValue = QStringLiteral(":_INC_FLD_VAL");

bool IsSqlSection(const QString &prefix);
QStringList SqlParameterTypes();

// The text as shown and its checksum. The checksum is kept, but a text counts as changed when it
// differs from the text shown at all: an edit in a character's high byte (A to Ł) leaves the
// checksum as it was and must still be saved.
class TMemoEditText {
public:
    void Shown(const QString &text);
    bool Changed(const QString &text) const;
    quint32 iCRC() const { return iCRC_; }
    const QString &sOrigValue() const { return sOrigValue_; }

private:
    quint32 iCRC_ = 0;
    QString sOrigValue_;
};

// The named parameters of one SQL section. The sequence row stores every section's parameters in
// two parallel comma lists (names with their section prefix, types); the editor holds its own
// section's as "name=type" without the prefix and keeps the others aside.
class TSectionParams {
public:
    enum TAddResult { Added, BlankName, NotInText, InvalidType, AlreadyListed };

    void Load(const QString &prefix, const QString &sParamListName, const QString &sParamListType);
    const QStringList &lstSectionNamesTypes() const { return section_; }
    bool bParamChanged() const { return changed_; }

    // The "@" names are always of type "STRING".
    TAddResult Add(const QString &name, const QString &type, const QString &text);
    // Removes the entry of the grid row; false for an empty row.
    bool Delete(int row);
    // The first parameter of the section the text does not hold, or empty when all are there.
    QString MissingParameter(const QString &text) const;
    // The two stored lists: this section's entries with their prefix, then the other sections'.
    void StoredLists(QString &sParamListName, QString &sParamListType) const;

    static QString AddResultText(TAddResult result);

private:
    static bool InText(const QString &name, const QString &text);

    QString prefix_;
    QStringList section_;
    QStringList otherNames_, otherTypes_;
    bool changed_ = false;
};

// The source SQL with the incremental column's condition and ordering added; unchanged when the
// text already holds ":_INC_FLD_VAL".
QString AddIncrementalCondition(const QString &sql, const QString &incColumn);

// INSERT INTO the table of the source columns (a line break after every tenth) from the source SQL.
QString GenerateInsertIntoText(const QString &table, const QStringList &columns, const QString &sourceSql);
// The source columns' names in their order in the source (the INSERT INTO's column order, which
// must match the source SQL's); columns at one position keep the order they came in.
QStringList ColumnNamesByPosition(const QList<TSourceColumnValue> &columns);

// The message of a script without its "End." terminator; empty when the script is fine.
QString ScriptTerminatorError(const QString &script);

// The operator buttons of the script editor: the text each inserts at the caret, and its hint.
struct TOperatorButton {
    QString text;
    QString hint;
};
QList<TOperatorButton> OperatorButtons();
// The text a statement button ("If", "If .. Else", "While .. Do") inserts at the caret; empty for
// any other caption.
QString StatementText(const QString &button);
// "End." appended at the end of the text as a line of its own.
QString AppendScriptEnd(const QString &text);
// "Source Columns" of the header SQL: SELECT and every source column's name in single quotes.
QString SourceColumnsSelectText(const QStringList &names);

// The run counts of "Validation times", and the one after a count (back to "1" after the last).
QStringList ValidationRunCounts();
QString NextRunCount(const QString &current);

} // namespace vx::client
