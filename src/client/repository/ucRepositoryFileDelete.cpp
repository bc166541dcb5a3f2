/*
 * Removes a template's rows from the file table by table, with code and version in the condition
 * of every delete. DeleteAll lists the templates and hands each to DeleteOne, which runs
 * DeleteParallelLinks and DeleteTemplate in one file transaction and turns an EVxError into false.
 * Called directly, those two methods open no transaction of their own.
 */
#include "client/repository/ucRepositoryFileDelete.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

void TRepositoryFileDelete::execOnTemplate(const QString &sql, double iMainCode, double iVerNum)
{
    RunStatement(file_.db(), sql, {{"iMainCode", qint64(iMainCode)}, {"iVerNum", qint64(iVerNum)}});
}

void TRepositoryFileDelete::DeleteParallelLinks(double iMainCode, double iVerNum)
{
    if (file_.bIMP_MAIN_PRL)
        execOnTemplate("delete from IMP_MAIN_PRL where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM ", iMainCode, iVerNum);
}

void TRepositoryFileDelete::DeleteTemplate(double iMainCode, double iVerNum)
{
    // The rules go by sequence; the template's code narrows them too, because a file may gather
    // templates from several repositories whose sequence codes meet.
    QVariantList sequences;
    {
        // The sequence codes must be read before the Imp_Cfg rows go, since the rules are deleted
        // by them. The inner block ends this select before the first delete runs.
        auto cfg = RunStatement(file_.db(), "select * from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum",
                                {{"iMainCode", qint64(iMainCode)}, {"iVerNum", qint64(iVerNum)}});
        while (cfg->next())
            sequences << cfg->value(QStringLiteral("iCfgCode"));
    }
    for (const QVariant &code : sequences)
        RunStatement(file_.db(),
                     "delete from Imp_Rules  where iCfgCode = :iCfgCode and iVerNum = :iVerNum and iMainCode = :iMainCode",
                     {{"iCfgCode", code}, {"iVerNum", qint64(iVerNum)}, {"iMainCode", qint64(iMainCode)}});
    // Each name ends in a space because the where clause is joined straight on: "Imp_Src " gives
    // "delete from Imp_Src where ...".
    for (const char *table : {"Imp_Src ", "Imp_Dest ", "Imp_Cfg ", "Imp_Src_Fld ", "Imp_Dest_Tbl ", "Imp_Dest_Fld ",
                              "Xml_List  ", "Imp_Main "})
        execOnTemplate("delete from " + QString::fromLatin1(table) +
                           "where iMainCode = :iMainCode and iVerNum = :iVerNum ",
                       iMainCode, iVerNum);
    dm_.InsertTemplateLog(QStringLiteral("Local Delete"), iMainCode, iVerNum);
}

bool TRepositoryFileDelete::DeleteOne(double iMainCode, double iVerNum)
{
    try {
        // The log call at the end of DeleteTemplate runs in here too, so an EVxError from it also
        // yields false. Other exceptions pass through to the caller.
        file_.db().inOwnTransaction([&] {
            DeleteParallelLinks(iMainCode, iVerNum);
            DeleteTemplate(iMainCode, iVerNum);
        });
        return true;
    } catch (const EVxError &) {
        return false;
    }
}

int TRepositoryFileDelete::DeleteAll()
{
    // A snapshot of the list: a template that cannot be deleted stays in the file and must not
    // be met again.
    std::vector<std::pair<double, double>> templates;
    {
        auto q = RunStatement(file_.db(), "select iMainCode, iVerNum from Imp_Main", {});
        while (q->next())
            templates.emplace_back(q->numberValue(0), q->numberValue(1));
    }
    int deleted = 0;
    // With three templates listed and the second failing, the sum is 1 + 0 + 1 = 2.
    for (const auto &[code, version] : templates)
        deleted += DeleteOne(code, version) ? 1 : 0;
    return deleted;
}

} // namespace vx::client
