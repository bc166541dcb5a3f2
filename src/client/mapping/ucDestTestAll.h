#pragma once
// Test All of the destination tables window: every column's mapping rule evaluated on the
// sequence's test values by a rule engine set up as a job's, and its result checked against the
// column's type. The set-up is copied from the datasets on the window's thread; the evaluation
// needs only a repository connection, so it can run on the wait form's worker with its own.
#include "ucMappingEngine.h"

#include <vector>

namespace vx::client {

class TDestTables;

struct TDestTestColumn {
    QString sFldName, sFldType, sFldMap, sFldDefValue;
};

struct TDestTestSetup {
    QString userName;
    QString sSrcDateFmt, sSrcTimeFmt;      // the source's formats
    QString sDestDateFmt, sDestTimeFmt;    // the current table's formats
    QString globalVariables;               // IMP_MAIN.sCustFld2
    bool bFileOutput = false;              // the destination is "File"
    QString afterLoadScripts;              // the sequence's sAftLdRecScpts
    std::vector<TSourceColumnValue> sourceColumns;
    std::vector<TDestTestColumn> columns;  // the table's columns in list order

    // Read from the window's datasets (source columns from the edit buffer).
    static TDestTestSetup FromWindow(const TDestTables &window, const QString &userName);
};

// The text one column's rule gives: the result, the type check's message, or "< Error > " and
// the engine's error text.
QString TestColumnRule(TMappingEngine &engine, const TDestTestColumn &column);

// Every column's stored result, in the order of the set-up's columns. Errors while the engine
// is set up or a list is loaded raise.
QStringList RunTestAll(DbConnection &repository, const TDestTestSetup &setup);

// Writes the results into the columns' sMapResult (list order), each row posted, and goes to
// the first column.
void StoreTestResults(TDestTables &window, const QStringList &results);

} // namespace vx::client
