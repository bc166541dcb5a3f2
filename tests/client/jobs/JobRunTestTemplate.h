#pragma once
// A template the built engine runs in the job tests: template 1 version 1, one sequence reading
// SRC (IDs 1 to 10) into DST on the repository itself, and its job 700 in the queue.
#include "ServerTestRepo.h"

namespace vxtest {

constexpr qint64 Job = 700;

// Template 1 version 1: one sequence reads SRC (IDs 1 to 10) into DST, committing every 4
// records; with `failAt7` a row already in DST makes record 7 fail, so the run ends in "Error"
// with resume rows.
inline void addTemplate(ServerRepo &repo, const QString &srcType, const QString &destType, bool failAt7)
{
    const QString conn = repo.backend.connectString();
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    for (int i = 1; i <= 10; ++i)
        repo.insert("SRC", {{"ID", i}, {"NAME", "N" + QString::number(i)}});
    repo.exec("create table DST (ID integer primary key, NAME varchar(40) unique)");
    if (failAt7)
        repo.insert("DST", {{"ID", 1000}, {"NAME", "N7"}});
    repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Details test"}, {"sCreatedBy", "TEST"},
                             {"iErrorSetCode", 0}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}});
    repo.insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", srcType}, {"sDBConnStr", conn}});
    repo.insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", destType}, {"sDBConnStr", conn},
                             {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", 4}});
    repo.insert("IMP_CFG", {{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1},
                            {"sDescription", "Load DST"}, {"sSrcSqlQry", "select ID, NAME from SRC order by ID"},
                            {"sSrcKey1", "ID"}});
    const char *names[] = {"ID", "NAME"};
    const char *types[] = {"INTEGER", "STRING"};
    for (int f = 0; f < 2; ++f) {
        repo.insert("IMP_SRC_FLD", {{"iFldCode", 101 + f}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                    {"sFldName", names[f]}, {"sFldType", types[f]}, {"iFldPosInFile", f + 1},
                                    {"iVertual", 0}});
        repo.insert("IMP_DEST_FLD", {{"iFldCode", 111 + f}, {"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1},
                                     {"iVerNum", 1}, {"sFldName", names[f]}, {"sFldType", types[f]},
                                     {"sFldMap", names[f]}, {"iFldPosInFile", f + 1}});
    }
    repo.insert("IMP_DEST_TBL", {{"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iTblSeq", 1},
                                 {"sTblName", "DST"}, {"sMethod", "Insert"}, {"sLog", "Yes"}, {"sPrmyKey", "ID"}});
}

inline void queueJob(ServerRepo &repo, const QString &status, int locked, int runSeq = 0, int jobType = 0)
{
    repo.insert("Sys_Jobs_Que", {{"iJobCode", Job}, {"iMainCode", 1}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                                 {"sSubmitedBy", "T"}, {"sStatus", status}, {"iLocked", locked},
                                 {"iJobType", jobType}, {"iCallerJobCode", 0}, {"iJobRunSeq", runSeq}, {"iStage", 1}});
}


} // namespace vxtest
