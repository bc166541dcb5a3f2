#include "client/repository/ucRepositoryFileDelete.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

void TRepositoryFileDelete::execOnTemplate(const QString &sql, double iMainCode, double iVerNum)
{
    SqlStatement q(file_.db());
    q.setSql(sql);
    if (q.hasParam(u"iMainCode"))
        q.setValue(u"iMainCode", qint64(iMainCode));
    q.setValue(u"iVerNum", qint64(iVerNum));
    q.exec();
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
    SqlStatement cfg(file_.db());
    cfg.setSql("select * from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum");
    cfg.setValue(u"iMainCode", qint64(iMainCode));
    cfg.setValue(u"iVerNum", qint64(iVerNum));
    cfg.exec();
    QVariantList sequences;
    while (cfg.next())
        sequences << cfg.value(QStringLiteral("iCfgCode"));
    cfg.close();
    SqlStatement rules(file_.db());
    rules.setSql("delete from Imp_Rules  where iCfgCode = :iCfgCode and iVerNum = :iVerNum and iMainCode = :iMainCode");
    for (const QVariant &code : sequences) {
        rules.setValue(u"iCfgCode", code);
        rules.setValue(u"iVerNum", qint64(iVerNum));
        rules.setValue(u"iMainCode", qint64(iMainCode));
        rules.exec();
    }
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
        SqlStatement q(file_.db());
        q.setSql("select iMainCode, iVerNum from Imp_Main");
        q.exec();
        while (q.next())
            templates.emplace_back(q.numberValue(0), q.numberValue(1));
    }
    int deleted = 0;
    for (const auto &[code, version] : templates)
        deleted += DeleteOne(code, version) ? 1 : 0;
    return deleted;
}

} // namespace vx::client
