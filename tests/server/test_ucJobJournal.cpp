// The job journal row a completed job leaves: its counts are the totals of every sequence of
// the run, also when the run failed part-way and was resumed. Whole jobs on the engine thread,
// on SQLite and PostgreSQL.
#include "ServerTestRepo.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Builds a two-sequence import template in a fresh repository, runs it as a whole job and compares
// the job journal with the counts worked out by hand. The template function writes the source
// data, the definition rows and the queue row; runJob then carries out that queued job. The test
// does this once without trouble and once with a planted duplicate, where a second runJob call
// resumes the failed job. Both ways must end in the same totals.
constexpr qint64 Job = 700;

// Template 1 version 1: two sequences read SRC (IDs 1 to 20, then 21 to 30) into DST_A and
// DST_B. A source rule refuses IDs divisible by 7, a column rule on NAME refuses IDs divisible
// by 5; a commit every 4 records.
//   sequence 1: 18 accepted, 2 refused (7, 14); 14 written, 4 refused (5, 10, 15, 20)
//   sequence 2:  8 accepted, 2 refused (21, 28); 6 written, 2 refused (25, 30)
void addTwoSequenceTemplate(ServerRepo &repo)
{
    const QString conn = repo.backend.connectString();
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    // Groups the 30 source inserts in one transaction. NAME carries the ID (N1 to N30), so a
    // single record can be singled out by its name later.
    repo.dm->Main().inOwnTransaction([&] {
        for (int i = 1; i <= 30; ++i)
            repo.insert("SRC", {{"ID", i}, {"NAME", "N" + QString::number(i)}});
    });
    repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Journal test"}, {"sCreatedBy", "TEST"},
                             {"iErrorSetCode", 0}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}});
    repo.insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn}});
    // The commit interval of 4 is smaller than either sequence, so a failure late in sequence 2
    // comes after earlier commits. With sStopDBErr on Yes, a duplicate key ends the run in Error
    // instead of counting as one more refused record.
    repo.insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn},
                             {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", 4}});
    struct Sequence {
        int cfg;
        const char *where;
        const char *table;
    } sequences[] = {{1, "ID <= 20", "DST_A"}, {2, "ID > 20", "DST_B"}};
    for (const Sequence &s : sequences) {
        // Keeps the codes of the two sequences apart: sequence 1 uses 101 and 102 for source
        // fields and 111 and 112 for destination fields, sequence 2 uses 201, 202, 211 and 212.
        const int base = s.cfg * 100;
        repo.insert("IMP_CFG", {{"iCfgCode", s.cfg}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", s.cfg},
                                {"sSrcSqlQry", QString("select ID, NAME from SRC where %1 order by ID").arg(s.where)},
                                {"sSrcKey1", "ID"}});
        const char *names[] = {"ID", "NAME"};
        const char *types[] = {"INTEGER", "STRING"};
        for (int f = 0; f < 2; ++f) {
            repo.insert("IMP_SRC_FLD", {{"iFldCode", base + 1 + f}, {"iCfgCode", s.cfg}, {"iMainCode", 1},
                                        {"iVerNum", 1}, {"sFldName", names[f]}, {"sFldType", types[f]},
                                        {"iFldPosInFile", f + 1}, {"iVertual", 0}});
            repo.insert("IMP_DEST_FLD", {{"iFldCode", base + 11 + f}, {"iTblCode", s.cfg}, {"iCfgCode", s.cfg},
                                         {"iMainCode", 1}, {"iVerNum", 1}, {"sFldName", names[f]},
                                         {"sFldType", types[f]}, {"sFldMap", names[f]}, {"iFldPosInFile", f + 1}});
        }
        repo.exec(QString("create table %1 (ID integer primary key, NAME varchar(40))").arg(s.table));
        repo.insert("IMP_DEST_TBL", {{"iTblCode", s.cfg}, {"iCfgCode", s.cfg}, {"iMainCode", 1}, {"iVerNum", 1},
                                     {"iTblSeq", 1}, {"sTblName", s.table}, {"sMethod", "Insert"}, {"sLog", "Yes"},
                                     {"sPrmyKey", "ID"}});
        // Field code base + 1 is the source field ID, so this rule refuses the record before it
        // counts as accepted from the source.
        repo.insert("IMP_RULES", {{"iRuleCode", base + 1}, {"iCfgCode", s.cfg}, {"iFldCode", base + 1},
                                  {"iMainCode", 1}, {"iVerNum", 1}, {"iErrorNum", 1}, {"sRulZiv", "ID mod 7 = 0"}});
        // Field code base + 12 is the destination field NAME (f = 1), so a refusal here counts on
        // the destination side, although the condition tests ID.
        repo.insert("IMP_RULES", {{"iRuleCode", base + 2}, {"iCfgCode", s.cfg}, {"iFldCode", base + 12},
                                  {"iMainCode", 1}, {"iVerNum", 1}, {"iErrorNum", 1}, {"sRulZiv", "ID mod 5 = 0"}});
    }
    // The run number starts at 0; the first run makes it 1.
    repo.insert("Sys_Jobs_Que", {{"iJobCode", Job}, {"iMainCode", 1}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                                 {"sSubmitedBy", "T"}, {"sStatus", "Submitted"}, {"iLocked", 1}, {"iJobType", 0},
                                 {"iCallerJobCode", 0}, {"iJobRunSeq", 0}, {"iStage", 1}});
}

void runJob(ServerRepo &repo) { repo.runEngineJob(Job, 1, 1, "JNLTEST"); }

// The fixture holds nothing, because each case needs a repository of its own.
class JobJournalTest : public ::testing::TestWithParam<Backend> {};

TEST_P(JobJournalTest, JournalRowHoldsTheTotalsOfEverySequence)
{
    struct Case {
        const char *what;
        bool failInSecondSequence;  // a row in DST_B makes record 27 fail; the job is then resumed
    } cases[] = {{"one clean run", false}, {"failed in the second sequence, then resumed", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServerRepo repo(GetParam());
        addTwoSequenceTemplate(repo);
        if (c.failInSecondSequence) {
            // The planted row has ID 1000, which clashes with no source ID, so the primary key
            // alone would let record 27 in. The unique index on NAME makes it fail.
            repo.exec("create unique index IDX_DST_B_NAME on DST_B (NAME)");
            repo.insert("DST_B", {{"ID", 1000}, {"NAME", "N27"}});
            runJob(repo);
            ASSERT_EQ(repo.rows(QString("select sStatus, iJobRunSeq from Sys_Jobs_Que where iJobCode=%1").arg(Job)),
                      QStringList{"Error|1"});
            // A failed run leaves no journal row; only completion writes one.
            EXPECT_EQ(repo.count("Sys_Jobs_Jnl"), 0);
            // Without this the resumed run would hit the same duplicate, and DST_B would count one
            // row too many.
            repo.exec("delete from DST_B where ID = 1000");
        }
        runJob(repo);
        EXPECT_EQ(repo.count("Sys_Jobs_Que"), 0) << repo.rows("select sMsg from Sys_Log").join("\n").toStdString();
        EXPECT_EQ(repo.count("DST_A"), 14);
        EXPECT_EQ(repo.count("DST_B"), 6);
        EXPECT_EQ(repo.count("Sys_Imp_Log", "sActivity = 'Resume'"), c.failInSecondSequence ? 1 : 0);
        // 4 source refusals plus 6 column refusals. A record that is handled again after the
        // resume must not leave a second row.
        EXPECT_EQ(repo.count("Sys_Rejected"), 10);
        EXPECT_EQ(repo.rows("select iCfgCode, iSourceCnt, iRejcted from Sys_Jobs_SrcCnt order by iCfgCode"),
                  (QStringList{"1|18|2", "2|8|2"}));
        // 18+8 accepted and 2+2 refused at the source, 14+6 written and 4+2 refused at the
        // destination. The run number stays 1 after a resume, since a job in Error keeps its
        // number.
        EXPECT_EQ(repo.rows("select iJobRunSeq, sStatus, iSrcAccCnt, iSrcRejCnt, iDestAccCnt, iDestRejCnt "
                            "from Sys_Jobs_Jnl"),
                  QStringList{"1|Completed|26|4|20|6"});
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, JobJournalTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
