#pragma once
// A design-time query's text prepared as a run would prepare it: the suite's system variables
// take test values, written as quoted literals by the statement's own dialect so that a quote in
// a description cannot end the literal early; the incremental-field parameter is bound; the
// template's global variables are put in as they stand.
#include "common/ucDateRoutines.h"
#include "common/vxSqlStatement.h"

#include <QString>
#include <QStringList>

namespace vx::client {

// The values the test run takes from the source row and the current sequence.
struct TDesignQueryValues {
    QString sSrcDateFmt, sSrcTimeFmt, sSrcDBType;
    qint64 iCurrentCounter = 0;
    QString sDescription;
    QString sIncFieldLastValue, sIncFieldType;
    TDateTime now = 0;  // 0: the current time
};

// The system variables by their test values, "@_SYSDATETIME" before "@_SYSDATE". Answers true.
bool BindDumySystemVariables(SqlStatement &query, const TDesignQueryValues &values);
// Each "name=value" entry's name replaced by its value (letter case ignored), in order.
void BindGlobalVariables(SqlStatement &query, const QStringList &lstGlobalVars);

} // namespace vx::client
