/*
 * Decides from the name alone whether a table belongs to the repository, using a fixed list and
 * one name pattern and never asking the database. A new schema table is therefore recognised only
 * once its name is in the list.
 */
#include "ucRepositoryTables.h"

#include <QRegularExpression>

namespace vx {

const QStringList &RepositoryTableNames()
{
    // Built on first use and kept from then on, so the returned reference stays valid. The entries
    // mix cases ("Sys_Info", "SYS_PARAMS"), so comparisons should ignore case.
    static const QStringList names{
        "Imp_Security", "Imp_Main", "Imp_Src", "Imp_Dest", "Xml_List", "Imp_Cfg", "Imp_Src_Fld", "Imp_Dest_Tbl",
        "Imp_Dest_Fld", "Imp_Rules", "Sys_ErrorsSet", "Sys_Errors", "Sys_Grp_Hdr", "Sys_Grp_Det", "Sys_Dic_Hdr",
        "Sys_Dic_Det", "Sys_Pattrn_Grp", "Sys_Pattrn_Det", "Sys_Jobs_Que", "Sys_Jobs_Que_Ryl", "Sys_Jobs_Jnl",
        "Sys_Proc_Jnl", "Sys_Cfg_Jnl", "Sys_DestTbl_Jnl", "Sys_Resume_Jobs", "Sys_Suspend_Job", "Sys_Jobs_SrcCnt",
        "Sys_Jobs_DstCnt", "Sys_Imp_Log", "Sys_Log", "Sys_Events_Log", "Sys_Audit_Trail", "Sys_Rejected",
        "Sequences", "User_Sequences", "Sys_Region", "Sys_msg", "Sys_Proc_Svr", "Sys_Proc_Broker",
        "Sys_Proc_Svr_Email", "Sys_DBConfig", "Sys_LkUp_Tbl", "Sys_LkUp_Fld", "Sys_LkUps", "Sys_Dir",
        "Sys_Temp_Grps", "Sys_Temp_Grps_Det", "Sys_Temp_Act_Log", "Sys_Info", "Sys_Act_Log", "Sys_ISO_Country",
        "Sys_State", "Sys_PCode", "Sys_Localities", "Sys_Street", "SysResumeJobsSeq", "SYS_ENG_CFG", "sys_DB_Reg",
        "IMP_MAIN_PRL", "Sys_Jobs_Que_Prl", "Sys_DB_Rejected", "SYS_PARAMS", "Imp_BulkDB",
    };
    return names;
}

bool IsRepositoryTable(QStringView name)
{
    // Without a dot the index is -1 and mid(0) keeps the whole name; in "dbo.Imp_Main" the dot is
    // at 3 and "Imp_Main" remains.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString table = name.mid(dot + 1).toString();
    // Anchored at both ends: "qv_t12_v3" matches, "QV_T12_V3_old" does not.
    static const QRegularExpression runLog(QStringLiteral("^QV_T\\d+_V\\d+$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return RepositoryTableNames().contains(table, Qt::CaseInsensitive) || runLog.match(table).hasMatch();
}

} // namespace vx
