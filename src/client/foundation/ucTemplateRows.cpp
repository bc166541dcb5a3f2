/*
 * Builds and runs the delete statements for a template version's rows. Most deletes hand a base
 * text and their optional codes to run(), which adds a condition for each code given. The deletes
 * for a single sequence, table or column then call the narrower deletes for what belongs to it,
 * down to Delete_FldRule and Delete_CfgRule. Nothing here opens a transaction, so a cascade that
 * fails halfway is undone only if the caller has one open.
 */
#include "ucTemplateRows.h"

#include "common/vxSqlStatement.h"

#include <vector>

namespace vx::client {

void TTemplateRows::run(const QString &base, qint64 iMainCode, qint64 iVerNum, std::initializer_list<Filter> filters)
{
    // Each base text ends in a space because the filter lines start directly with "and". Sequence
    // 15 with column kAllCodes adds only "and iCfgCode = :iCfgCode ".
    QString sql = base;
    for (const Filter &f : filters) {
        if (f.value != kAllCodes)
            sql += QLatin1String(f.line);
    }
    SqlStatement q(db_);
    q.setSql(sql);
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    // The test must match the one that built the text, so that exactly the parameters named there
    // are bound.
    for (const Filter &f : filters) {
        if (f.value != kAllCodes)
            q.setValue(QString::fromLatin1(f.param), f.value);
    }
    q.exec();
}

void TTemplateRows::Delete_DBSource(qint64 iMainCode, qint64 iVerNum)
{
    run("delete from Imp_Src where iMainCode = :iMainCode and iVerNum = :iVerNum ", iMainCode, iVerNum, {});
}

void TTemplateRows::Delete_DBDestination(qint64 iMainCode, qint64 iVerNum)
{
    run("delete from Imp_Dest where iMainCode = :iMainCode and iVerNum = :iVerNum ", iMainCode, iVerNum, {});
}

void TTemplateRows::Delete_DBConfiguration(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode)
{
    run("delete from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum ", iMainCode, iVerNum,
        {{"and iCfgCode = :iCfgCode ", "iCfgCode", iCfgCode}});
    // With kAllCodes only the sequence rows go; the caller deletes the lower tables itself, as
    // Delete_Template does.
    if (iCfgCode == kAllCodes)
        return;
    Delete_DBSrcFld(iMainCode, iVerNum, iCfgCode, kAllCodes);
    Delete_DBDestTabl(iMainCode, iVerNum, iCfgCode, kAllCodes);
    Delete_DBDestFld(iMainCode, iVerNum, iCfgCode, kAllCodes, kAllCodes);
    // The column deletes above ran with kAllCodes and so left the rules alone; this removes them
    // for the whole sequence.
    Delete_CfgRule(iVerNum, iCfgCode);
}

void TTemplateRows::Delete_DBSrcFld(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iFldCode)
{
    run("delete from Imp_Src_Fld where iMainCode = :iMainCode and iVerNum = :iVerNum ", iMainCode, iVerNum,
        {{"and iCfgCode = :iCfgCode ", "iCfgCode", iCfgCode}, {"and iFldCode = :iFldCode ", "iFldCode", iFldCode}});
    if (iFldCode != kAllCodes)
        Delete_FldRule(iMainCode, iVerNum, iCfgCode, iFldCode);
}

void TTemplateRows::Delete_DBDestTabl(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iTblCode)
{
    run("delete from Imp_Dest_Tbl where iMainCode = :iMainCode and iVerNum = :iVerNum ", iMainCode, iVerNum,
        {{"and iCfgCode = :iCfgCode ", "iCfgCode", iCfgCode}, {"and iTblCode = :iTblCode ", "iTblCode", iTblCode}});
    if (iTblCode == kAllCodes)
        return;
    // The table's columns are looked up within the sequence where one is given, so that a
    // cloned sequence's table of the same code keeps its columns' rules.
    QString sql = "select iFldCode from Imp_Dest_Fld where iMainCode = :iMainCode and iVerNum = :iVerNum "
                  "and iTblCode = :iTblCode ";
    if (iCfgCode != kAllCodes)
        sql += "and iCfgCode = :iCfgCode ";
    SqlStatement q(db_);
    q.setSql(sql);
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.setValue(u"iTblCode", iTblCode);
    if (iCfgCode != kAllCodes)
        q.setValue(u"iCfgCode", iCfgCode);
    q.exec();
    // The codes are collected and the query closed before the first delete runs on the same
    // connection.
    std::vector<qint64> fields;
    while (q.next())
        fields.push_back(qint64(q.numberValue(0)));
    q.close();
    for (qint64 field : fields)
        Delete_FldRule(iMainCode, iVerNum, iCfgCode, field);
    // Must come last: these rows are the source of the column codes read above, and with kAllCodes
    // this call deletes no rules itself.
    Delete_DBDestFld(iMainCode, iVerNum, iCfgCode, iTblCode, kAllCodes);
}

void TTemplateRows::Delete_DBDestFld(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iTblCode,
                                     qint64 iFldCode)
{
    run("delete from Imp_Dest_Fld where iMainCode =:iMainCode and iVerNum =:iVerNum ", iMainCode, iVerNum,
        {{"and iCfgCode =:iCfgCode ", "iCfgCode", iCfgCode},
         {"and iTblCode =:iTblCode ", "iTblCode", iTblCode},
         {"and iFldCode =:iFldCode ", "iFldCode", iFldCode}});
    if (iFldCode != kAllCodes)
        Delete_FldRule(iMainCode, iVerNum, iCfgCode, iFldCode);
}

void TTemplateRows::Delete_FldRule(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iFldCode)
{
    // No column has the code kAllCodes: nothing to delete (never all the version's rules).
    if (iFldCode == kAllCodes)
        return;
    run("delete from Imp_Rules  where iVerNum = :iVerNum and iMainCode = :iMainCode ", iMainCode, iVerNum,
        {{"and iFldCode = :iFldCode ", "iFldCode", iFldCode}, {"and iCfgCode = :iCfgCode ", "iCfgCode", iCfgCode}});
}

void TTemplateRows::Delete_CfgRule(qint64 iVerNum, qint64 iCfgCode)
{
    // The version filter matters because a version copy keeps its sequence codes: without it, the
    // same sequence's rules in other versions would go too.
    SqlStatement q(db_);
    q.setSql("delete from Imp_Rules  where iCfgCode = :iCfgCode and iVerNum = :iVerNum ");
    q.setValue(u"iCfgCode", iCfgCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
}

void TTemplateRows::Delete_XML_List(qint64 iMainCode, qint64 iVerNum)
{
    run("delete from Xml_List  where iMainCode = :iMainCode and iVerNum = :iVerNum ", iMainCode, iVerNum, {});
}

} // namespace vx::client
