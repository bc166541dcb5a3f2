#pragma once
// The source columns windows' work without widgets: the button rules of the column list, the
// column editor's type and test-value rules, and the list's commands on the template window's
// session (new virtual column, delete with the gap closed, moves, the selected column's rules,
// the save checks and the generation steps around TSourceColumnsGenerator).
#include "client/templates/ucSourceColumnsGenerator.h"
#include "common/ucAppConstants.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace vx::client {

class TConfigSession;
class TQueryDataSet;

// The list's buttons after RefreshColumnState.
struct TSrcColumnButtons {
    bool edit = false, add = false, del = false, up = false, down = false;
};
// `virtualRows` holds iVertual of each row in list order, `current` the selected row.
TSrcColumnButtons SourceColumnButtons(TMyTemplateType type, bool viewing, const QList<bool> &virtualRows, int current);

// The column editor's boxes for a type: the length and decimals written (-1 keeps the value)
// and which of the two boxes can be edited.
struct TSrcTypeRule {
    int len = -1, decimals = -1;
    bool lengthEnabled = false, decimalsEnabled = false;
};
TSrcTypeRule SourceTypeRule(const QString &type);
// The editor's type list ("BYTE" left out for a virtual column).
QStringList SourceColumnTypes(bool isVirtual);
// The test value's longest text for the type and the length and decimals texts (a text that is
// no number counts as 0).
int TestValueMaxLength(const QString &type, const QString &lenText, const QString &decText);
// Why the test value does not convert to the type with the program-wide formats; empty when it
// does (or the type takes any text).
QString TestValueError(const QString &type, const QString &value);

// The validation rules of a column list's current column, on the session's edit buffer: a new
// rule takes its code and the current column's keys (rule type `ruleType` unless given).
std::unique_ptr<TQueryDataSet> MakeColumnRules(TConfigSession &session, TQueryDataSet &columns, int ruleType);
// Reopens the rules of the current column (none without one).
void OpenColumnRules(TQueryDataSet &rules, const TQueryDataSet &columns);

// What SaveColumn refused; the editor shows the message and focuses the box.
enum class TSrcColumnFault { None, Name, Type, Length, Mapping, Duplicate };

class TSourceColumns {
public:
    explicit TSourceColumns(TConfigSession &session);
    ~TSourceColumns();

    TQueryDataSet &Columns() const;          // the template window's qry_Imp_Src_Fld
    TQueryDataSet &qry_IMP_RULES() const { return *rules_; }  // the selected column's rules

    // Reopens the rules of the selected column.
    void OpenRules();
    // Button rules for the list as it stands.
    TSrcColumnButtons Buttons(TMyTemplateType type) const;
    // lstDuplicates: each column name with its 1-based place.
    void RebuildNameList();
    QStringList lstDuplicates;

    // Appends a virtual column (in insert state, not posted).
    void NewVirtual();
    // Deletes the selected virtual column and its rules and closes the gap; false when the
    // selected column is not virtual.
    bool DeleteVirtual();
    bool MoveUp();
    bool MoveDown();
    // Selects the column by name (case-insensitive); false when it is not in the list.
    bool Locate(const QString &name);

    // The number of the sequence's virtual columns.
    int VirtualCount() const;
    // The row checks of SaveColumn in their order (the box texts passed in for length);
    // on None the row is posted when it is being edited or inserted.
    TSrcColumnFault SaveColumn(const QString &lengthText, bool plugInSource);

    // The sequence's key.
    TSourceColumnKeys Keys() const;
    // The plug-in file of the sequence; `missing` is set to the full path when a named file does
    // not exist. Raises EVxError for a named file outside the source's folder, or without one.
    QString PlugInFile(QString *missing) const;
    // Writes the columns in place of the sequence's (see TSourceColumnsGenerator::Write) and
    // reopens the list on its first row.
    void WriteGenerated(const QList<TGeneratedColumn> &columns, bool removeVirtual);

private:
    TConfigSession &session_;
    std::unique_ptr<TQueryDataSet> rules_;
};

} // namespace vx::client
