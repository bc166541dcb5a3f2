#pragma once
// The parameter values one run used: the stored-procedure values of its Sys_Proc_Jnl row and,
// per sequence of the template, the SQL parameter names with the values the journal of that
// sequence recorded. A sequence whose last value was empty holds one value fewer than names
// (an empty last piece is not split off): that parameter reads empty.
#include <QString>
#include <QStringList>
#include <vector>

namespace vx {
class DbConnection;
}

namespace vx::client {

struct TProcedureValues {
    bool found = false;  // the job has a Sys_Proc_Jnl row
    QString srcBefore, srcAfter, destBefore, destAfter;
};

struct TSequenceParameters {
    qint64 iCfgCode = 0;
    QString iCfgSeq;
    QStringList names;   // without their two-character section prefix
    QStringList values;  // as many as names
};

class TRunParameters {
public:
    static TProcedureValues ReadProcedureValues(DbConnection &db, qint64 iJobCode);
    // The template's sequences in order, each with its parameters (none for a sequence without
    // parameter names).
    static std::vector<TSequenceParameters> ReadSequences(DbConnection &db, qint64 iMainCode, qint64 iVerNum,
                                                         qint64 iJobCode);
    // The Parameters grid: a row (sequence, name, value) per parameter, at most `maxRows`.
    static std::vector<QStringList> GridRows(const std::vector<TSequenceParameters> &sequences, int maxRows = 49);
};

} // namespace vx::client
