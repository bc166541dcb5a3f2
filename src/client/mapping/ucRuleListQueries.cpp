/*
 * Lists validation rules together with the name of the column they belong to. One private builder
 * makes the statement for both the source and the destination column table, and the two Open
 * functions load it into the caller's data set, fill in its parameters and open it. The parameters
 * set there have to match the placeholders the builder wrote.
 */
#include "ucRuleListQueries.h"

#include "client/common/ucQueryDataSet.h"

namespace vx::client {

namespace {

QString RuleListSql(const QString &columnTable, bool oneTable)
{
    // The column table's name is put into the text through %1 because a table name cannot be a
    // bound parameter; the codes are bound.
    QString sql = QStringLiteral("select distinct A.*,B.SFLDNAME from IMP_RULES A, %1 B\n"
                                 "where A.ICFGCODE = :ICFGCODE\n"
                                 "and A.IVERNUM = :IVERNUM\n"
                                 "and A.IMAINCODE = :IMAINCODE\n"
                                 "and A.IFLDCODE = B.IFLDCODE\n"
                                 "and A.ICFGCODE = B.ICFGCODE\n"
                                 "and A.IVERNUM = B.IVERNUM\n"
                                 "and A.IMAINCODE = B.IMAINCODE\n")
                      .arg(columnTable);
    // Only the destination list is narrowed to one table, so ITBLCODE exists as a parameter in
    // that statement alone.
    if (oneTable)
        sql += QStringLiteral("and B.ITBLCODE = :ITBLCODE\n");
    sql += QStringLiteral("Order By B.SFLDNAME");
    return sql;
}

} // namespace

QString SourceRuleListSql()
{
    return RuleListSql(QStringLiteral("IMP_SRC_FLD"), false);
}

QString DestinationRuleListSql()
{
    return RuleListSql(QStringLiteral("IMP_DEST_FLD"), true);
}

void OpenSourceRuleList(TQueryDataSet &ds, double iCfgCode, double iVerNum, double iMainCode)
{
    ds.Close();
    ds.SetSQL(SourceRuleListSql());
    ds.SetParam(QStringLiteral("ICFGCODE"), iCfgCode);
    ds.SetParam(QStringLiteral("IVERNUM"), iVerNum);
    ds.SetParam(QStringLiteral("IMAINCODE"), iMainCode);
    // Opening comes last, as the query needs every parameter value by then.
    ds.Open();
}

void OpenDestinationRuleList(TQueryDataSet &ds, double iCfgCode, double iVerNum, double iMainCode, double iTblCode)
{
    ds.Close();
    ds.SetSQL(DestinationRuleListSql());
    ds.SetParam(QStringLiteral("ICFGCODE"), iCfgCode);
    ds.SetParam(QStringLiteral("IVERNUM"), iVerNum);
    ds.SetParam(QStringLiteral("IMAINCODE"), iMainCode);
    ds.SetParam(QStringLiteral("ITBLCODE"), iTblCode);
    ds.Open();
}

} // namespace vx::client
