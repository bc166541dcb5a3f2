/*
 * Finds the folders that hold a given template version and takes the main window to one of them.
 * TemplateShortcutsSql builds a single query that brings each folder together with its ancestors'
 * names, ReadTemplateShortcuts turns the rows into paths, and GoToShortcut uses a folder code from
 * that list.
 */
#include "ucTemplateShortcuts.h"

#include "ucMainWindowTemplates.h"

#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

constexpr int kParentLevels = 10;

} // namespace

QString TemplateShortcutsSql()
{
    QString select = QStringLiteral("select X.*,Y.STEMPGRPNAME");
    QString inner = QStringLiteral("SELECT A.ITEMPGRPCODE,A.STEMPGRPNAME");
    QString joins;
    QString previous = QStringLiteral("A");
    for (int level = 1; level <= kParentLevels; ++level) {
        // Levels 1 to 10 give the aliases B to K, each joined to the one before it, so they stay
        // clear of the outer X and Y.
        const QString alias = QChar(u'A' + level);
        select += QStringLiteral(",Y.ParentName%1").arg(level);
        inner += QStringLiteral(",%1.ITEMPGRPCODE as ITEMPGRPCODE_%2,%1.STEMPGRPNAME as ParentName%2").arg(alias).arg(level);
        joins += QStringLiteral(" left join Sys_Temp_Grps %1 on %1.ITEMPGRPCODE = %2.IPARENTCODE").arg(alias, previous);
        previous = alias;
    }
    return select + "\nfrom Sys_Temp_Grps_det X inner join (" + inner + " FROM Sys_Temp_Grps A" + joins +
           ") Y on X.ITEMPGRPCODE = Y.ITEMPGRPCODE\nwhere X.imainCode =:imainCode and X.iVerNum =:iVerNum";
}

QList<TTemplateShortcut> ReadTemplateShortcuts(DbConnection &db, double imainCode, double iVerNum)
{
    SqlStatement q(db);
    q.setSql(TemplateShortcutsSql());
    q.setValue(u"imainCode", imainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
    QList<TTemplateShortcut> out;
    while (q.next()) {
        QString path;
        // Level 10 is the furthest ancestor, so counting down puts the top first. Missing levels
        // come back empty from the left joins and are skipped: parents Sales and Europe of Orders
        // give "Europe | Sales | Orders".
        for (int level = kParentLevels; level >= 1; --level) {
            const QString name = q.value(QStringLiteral("ParentName%1").arg(level)).toString();
            if (!name.isEmpty())
                path += name + " | ";
        }
        path += q.value(QStringLiteral("STEMPGRPNAME")).toString();
        out.append({path, q.numberValue(QStringLiteral("ITEMPGRPCODE"))});
    }
    return out;
}

bool GoToShortcut(TMainWindowTemplates &main, double iTempGrpCode, double imainCode, double iVerNum)
{
    // The folder must come first, because selecting it fills the list that LocateTemplate
    // searches.
    if (!main.SelectFolder(iTempGrpCode))
        return false;
    main.LocateTemplate(imainCode, iVerNum);
    return true;
}

} // namespace vx::client
