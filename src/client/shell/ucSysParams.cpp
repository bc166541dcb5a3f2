/*
 * Reads, checks and stores one SYS_PARAMS row, found by a fixed name and category. Load notes in
 * bRecordExist whether the row is there, and Save picks update or insert by that flag, so Load
 * comes first. Save does not call Check; the caller does that before it.
 */
#include "client/shell/ucSysParams.h"

#include "common/vxSqlStatement.h"
#include "platform/vxPaths.h"

#include <QDir>
#include <QFileInfo>

namespace vx::client {

namespace {

const QString kName = QStringLiteral("SW_UPDATE_PATH");
const QString kCategory = QStringLiteral("SW_UPDATE_CAT");

void bindKey(SqlStatement &q)
{
    q.setValue(u"SPARAM_NAME", kName);
    q.setValue(u"SPARAM_CAT", kCategory);
}

} // namespace

QString TSoftwareUpdateFolder::Load()
{
    SqlStatement q(db_);
    q.setSql("select * from SYS_PARAMS where SPARAM_NAME=:SPARAM_NAME and SPARAM_CAT=:SPARAM_CAT ");
    bindKey(q);
    q.exec();
    bRecordExist = q.next();
    return bRecordExist ? q.value(QStringLiteral("SPARAM_VAL")).toString() : QString();
}

QString TSoftwareUpdateFolder::Check(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("Software update folder must be entered!");
    // The folder is tested under its converted local form, while the message shows the path as
    // typed.
    if (!QFileInfo(platform::toLocalPath(path)).isDir())
        return path + " does not exist";
    return {};
}

void TSoftwareUpdateFolder::Save(const QString &path)
{
    const auto insert = [&] {
        SqlStatement q(db_);
        q.setSql("Insert into SYS_PARAMS (SPARAM_NAME,ISEQ,SPARAM_CAT,SPARAM_VAL) "
                 "Values(:SPARAM_NAME,:ISEQ,:SPARAM_CAT,:SPARAM_VAL)");
        bindKey(q);
        q.setValue(u"ISEQ", 1);
        q.setValue(u"SPARAM_VAL", path);
        q.exec();
    };
    db_.inOwnTransaction([&] {
        if (bRecordExist) {
            SqlStatement q(db_);
            q.setSql("Update SYS_PARAMS set SPARAM_VAL=:SPARAM_VAL "
                     "where SPARAM_NAME=:SPARAM_NAME and  SPARAM_CAT=:SPARAM_CAT ");
            bindKey(q);
            q.setValue(u"SPARAM_VAL", path);
            q.exec();
            // An update that matches no row falls through to the insert inside the same
            // transaction; this return leaves just the lambda, so bRecordExist is still set below.
            if (q.rowsAffected() > 0)
                return;
        }
        insert();
    });
    bRecordExist = true;
}

} // namespace vx::client
