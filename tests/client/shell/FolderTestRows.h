#pragma once
// A business folder written straight into the repository, as another client would have.
#include "common/vxDbConnection.h"

#include <QString>

namespace shelltest {

inline void InsertFolderRow(vx::DbConnection &db, int code, const QString &name, int parent, int level)
{
    db.exec(QString("insert into Sys_Temp_Grps (iTempGrpCode, sTempGrpName, iParentCode, iNodeLevel) "
                    "values (%1, '%2', %3, %4)")
                .arg(code)
                .arg(name)
                .arg(parent)
                .arg(level));
}

} // namespace shelltest
