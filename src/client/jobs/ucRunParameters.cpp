/*
 * Reads back the parameter values a job was submitted with and lays them out as grid rows.
 * ReadSequences takes the parameter names from the template's Imp_Cfg rows and the values from the
 * job's journal, and pairs them by position. GridRows relies on that pairing.
 */
#include "ucRunParameters.h"

#include "common/ucDBRoutines.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

TProcedureValues TRunParameters::ReadProcedureValues(DbConnection &db, qint64 iJobCode)
{
    SqlStatement q(db);
    q.setSql(QStringLiteral("select * from Sys_Proc_Jnl where ijobcode=:ijobcode "));
    q.setValue(u"ijobcode", iJobCode);
    q.exec();
    TProcedureValues v;
    // A job without a journal row gives found = false and empty texts, not an error.
    if (!q.next())
        return v;
    v.found = true;
    v.srcBefore = SqlValueText(q.value(QStringLiteral("SSRCBEFOREVALUE")));
    v.srcAfter = SqlValueText(q.value(QStringLiteral("SSRCAFTERVALUE")));
    v.destBefore = SqlValueText(q.value(QStringLiteral("SDESTBEFOREVALUE")));
    v.destAfter = SqlValueText(q.value(QStringLiteral("SDESTAFTERVALUE")));
    return v;
}

std::vector<TSequenceParameters> TRunParameters::ReadSequences(DbConnection &db, qint64 iMainCode, qint64 iVerNum,
                                                               qint64 iJobCode)
{
    std::vector<TSequenceParameters> out;
    {
        // The inner block ends this statement before the journal is queried, so the two results
        // are never open together.
        SqlStatement cfg(db);
        cfg.setSql(QStringLiteral("select * from Imp_Cfg where iMainCode=:iMainCode and iVerNum=:iVerNum order by iCfgSeq"));
        cfg.setValue(u"iMainCode", iMainCode);
        cfg.setValue(u"iVerNum", iVerNum);
        cfg.exec();
        while (cfg.next()) {
            TSequenceParameters s;
            s.iCfgCode = qint64(cfg.numberValue(QStringLiteral("iCfgCode")));
            s.iCfgSeq = SqlValueText(cfg.value(QStringLiteral("iCfgSeq")));
            SplitText(SqlValueText(cfg.value(QStringLiteral("sParamListName"))), u',', s.names);
            out.push_back(s);
        }
    }
    SqlStatement jnl(db);
    jnl.setSql(QStringLiteral("Select * from Sys_Cfg_Jnl where ijobcode=:ijobcode  and iCfgCode =:iCfgCode order by iCfgCode"));
    for (TSequenceParameters &s : out) {
        jnl.setValue(u"ijobcode", iJobCode);
        jnl.setValue(u"iCfgCode", s.iCfgCode);
        jnl.exec();
        QStringList values;
        if (jnl.next())
            SplitText(SqlValueText(jnl.value(QStringLiteral("sParamListValue"))), u'|', values);
        jnl.close();
        // Names decide the length: missing values become empty and surplus ones are dropped. The
        // two-character section prefix is cut off, so "B_CUSTNO,H_TITLE" with the value text "105"
        // gives CUSTNO = "105" and TITLE = "".
        for (int i = 0; i < s.names.size(); ++i) {
            s.values << values.value(i);
            s.names[i] = s.names[i].mid(2);
        }
    }
    return out;
}

std::vector<QStringList> TRunParameters::GridRows(const std::vector<TSequenceParameters> &sequences, int maxRows)
{
    std::vector<QStringList> rows;
    // The values are indexed without a check, so each sequence must hold at least as many values
    // as names, as ReadSequences ensures. The limit counts rows over all sequences: with maxRows
    // 3, two sequences of two parameters give both rows of the first and one of the second.
    for (const TSequenceParameters &s : sequences)
        for (int i = 0; i < s.names.size() && int(rows.size()) < maxRows; ++i)
            rows.push_back({s.iCfgSeq, s.names[i], s.values[i]});
    return rows;
}

} // namespace vx::client
