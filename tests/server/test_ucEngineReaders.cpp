// The record work of a job's configurations, driven as the engine thread drives it: query,
// file and plug-in sources, validation rules, commit points with suspension and failures,
// resumption, incremental extraction over several runs, and XML staging and XML files.
#include "ServerTestRepo.h"

#include "client/common/ucVisualLib.h"
#include "common/ucConnector.h"
#include "common/ucDBRoutines.h"
#include "common/vxSqliteStatement.h"
#include "server/ucDestCommitPoint.h"
#include "server/ucEngineContext.h"
#include "server/ucEngineInternal.h"
#include "server/ucIncrementalField.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace vx;
using namespace vx::server;
using namespace vxtest;

namespace {

// One run of job `job` (what one engine thread does for stage 3), on its own data module.
class EngineRun {
public:
    EngineRun(ServerRepo &repo, double job, int runSeq)
        : dm(repo.backend.dbType(), repo.backend.connectString(), true,
             [path = repo.schema](DbConnection &conn) {
                 if (!path.isEmpty())
                     conn.exec("set search_path to " + path);
             }),
          log(&dm, 1, 1, false), app(&expr, &resume, &dm, &srcFields, &sequences, &log, 50000, 50)
    {
        ctx.ldm_Main = &dm;
        ctx.uoApplication = &app;
        ctx.OExpression = &expr;
        ctx.doJobResumeInfo = &resume;
        ctx.doJobStats = &stats;
        ctx.doRejected = &rejected;
        ctx.doJobLog = &log;
        ctx.lstSrcFld = &srcFields;
        ctx.lstDestTbl = &destTables;
        ctx.iJobCode = job;
        ctx.iMainCode = 1;
        ctx.iVerNum = 1;
        ctx.iJobRunSeq = runSeq;
        ctx.sRulesTrgOn = "1";
        ctx.sLogPath = QDir::tempPath();
        ctx.ProcessThreadMessages = [this] {
            if (++commits == suspendAtCommit)
                throw EVxError("Suspended");
        };
        resume.iJobCode = job;
        resume.iJobRunSeq = runSeq;
        app.iJobRunSeq = runSeq;
        app.sRulesTrgOn = "1";
        log.iJobCode = job;
        log.SetJobRunSeq(runSeq);
    }
    ~EngineRun()
    {
        ClearSourceFields(ctx);
        ClearDestTables(ctx);
        ctx.CloseSourceQueries();
    }

    // Runs every configuration; the error text, or empty.
    QString Run()
    {
        try {
            dm.Open_tables(1, 1);
            if (!dm.Set_Src_DB(ctx.iJobCode, ctx.iJobRunSeq, QString()) || !dm.Set_Dest_DB(ctx.iJobCode, ctx.iJobRunSeq))
                return "no connection";
            ctx.iCommitEvery = int(dm.qry_IMP_DEST.Integer("iCommitEvery"));
            ctx.sSrcDBType = dm.qry_IMP_SRC.Text("sDBType");
            SetSourceType(ctx);
            if (app.isResume()) {
                ctx.bFirstAftResume = ctx.bResumed = true;
            } else {
                app.Insert_Resume_Job(ctx.iJobCode, 0, 0);
            }
            CreateXmlSourceTables(ctx);
            TRowSet &cfg = dm.qry_Imp_Cfg;
            for (cfg.First(); !cfg.Eof(); cfg.Next()) {
                PrepareConfigurationState(ctx);
                const int seq = int(cfg.Integer("iCfgSeq"));
                const int code = int(cfg.Integer("iCfgCode"));
                if (seq < resume.iCfgSeq)
                    continue;
                resume.iCfgSeq = seq;
                resume.iCfgCode = ctx.bFirstAftResume ? code : 0;
                app.Update_Resume_Job();
                ctx.bCFGHasScripts = bool(ctx.RunAfterLoadScript);
                dm.RefershCFGTables();
                ClearSourceFields(ctx);
                ClearDestTables(ctx);
                LoadSourceFields(ctx);
                journal = LoadCfgJournal(ctx, code, ctx.bFirstAftResume);
                ctx.do_Cfg_Jnl = journal.get();
                LoadDestTables(ctx, journal.get());
                OpenJobCountQueries(ctx, code);
                if (ctx.bFirstAftResume)
                    app.Load_Jobs_Stats(ctx.iJobCode, destTables);
                else
                    app.ResetResumeInfo();
                switch (ctx.TemplateType) {
                case myTtDB_DB:
                case myTtDB_File:
                case myTtDB_PI:
                    SetParameterLists(ctx);
                    OpenSourceQuery(ctx);
                    PrepareAcceptedInsert(ctx);
                    PopulateFromDB(ctx, code);
                    break;
                case myTtFile_DB:
                case myTtFile_File:
                case myTtFile_PI: PopulateFromFile(ctx, code); break;
                default: PopulateFromPlugIn(ctx, code); break;
                }
                UpdateCfgSequence(ctx);
                app.ResetResumeInfo();
            }
            DropXmlSourceTables(ctx);
            return {};
        } catch (const std::exception &e) {
            DropXmlSourceTables(ctx);
            return ErrorText(e);
        }
    }

    Tdm_Main dm;
    TExpression expr;
    TdcJobResume resume;
    TdcJobStats stats;
    TdcRejected rejected;
    TSequenceList sequences;
    TdcJobLog log;
    TSrcFieldList srcFields;
    TDestTableList destTables;
    TucApplication app;
    TEngineJobContext ctx;
    std::unique_ptr<Tdc_Cfg_Jnl> journal;
    int commits = 0;
    int suspendAtCommit = -1;
};

// One run of job 100, suspended at the given commit point (none: -1); setup adjusts the run.
QString runJob(ServerRepo &repo, int suspendAtCommit = -1, const std::function<void(EngineRun &)> &setup = {})
{
    EngineRun run(repo, 100, 1);
    run.suspendAtCommit = suspendAtCommit;
    if (setup)
        setup(run);
    return run.Run();
}

struct TemplateSpec {
    QVariantMap src, dest, cfg;
};

void addTemplate(ServerRepo &repo, const TemplateSpec &t)
{
    repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Reader test"}, {"sCreatedBy", "TEST"},
                             {"iErrorSetCode", 0}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}});
    QVariantMap src{{"iMainCode", 1}, {"iVerNum", 1}};
    src.insert(t.src);
    repo.insert("IMP_SRC", src);
    QVariantMap dest{{"iMainCode", 1}, {"iVerNum", 1}, {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"},
                     {"iCommitEvery", 100}, {"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}};
    dest.insert(t.dest);
    repo.insert("IMP_DEST", dest);
    QVariantMap cfg{{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1}};
    cfg.insert(t.cfg);
    repo.insert("IMP_CFG", cfg);
}

void addSourceField(ServerRepo &repo, int code, const QString &name, const QString &type, int virt = 0,
                    const QString &map = QString())
{
    repo.insert("IMP_SRC_FLD", {{"iFldCode", code}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                {"sFldName", name}, {"sFldType", type}, {"iFldPosInFile", code}, {"iVertual", virt},
                                {"sFldMap", map}});
}

void addDir(ServerRepo &repo, int code, const QString &path)
{
    repo.insert("Sys_Dir", {{"iDirCode", code}, {"sDirName", "D" + QString::number(code)}, {"sPath", path},
                            {"sClientPath", path}, {"sProcSvr", "TEST"}});
}

// A destination table T(ID, NAME) written by insert, its columns mapped from ID and NAME.
void addIdNameDest(ServerRepo &repo, const QString &table, const QString &idMap = "ID",
                   const QString &nameMap = "NAME")
{
    repo.exec("create table " + table + " (ID integer primary key, NAME varchar(40))");
    repo.addDestTable(1, table, "Insert", "ID");
    repo.addDestField(1, 1, "ID", "INTEGER", idMap);
    repo.addDestField(1, 2, "NAME", "STRING", nameMap);
}

class ReaderTest : public ::testing::TestWithParam<Backend> {};

// 250 source rows, a rule that rejects every 25th, a commit every 100 records.
void addQueryTemplate(ServerRepo &repo)
{
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    DbConnection &c = repo.dm->Main();
    c.inOwnTransaction([&] {
        for (int i = 1; i <= 250; ++i)
            repo.insert("SRC", {{"ID", i}, {"NAME", "N" + QString::number(i)}});
    });
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from SRC order by ID"}, {"sSrcKey1", "ID"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
    repo.addRule(101, 7, "ID mod 25 = 0");
    addIdNameDest(repo, "DST");
}

TEST_P(ReaderTest, QuerySourceRejectsByRuleAndCounts)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.count("DST"), 240);
    EXPECT_EQ(repo.count("Sys_Rejected", "iJobCode = 100 and iFrom = 0 and sParam1 = 'ID'"), 10);
    EXPECT_EQ(repo.rows("select sParam2, skey1 from Sys_Rejected where sParam2 = '50'"), QStringList{"50|50"});
    EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"240|10"});
    EXPECT_EQ(repo.rows("select iInserted from Sys_Jobs_DstCnt"), QStringList{"240"});
}

TEST_P(ReaderTest, QuerySourceSuspendedAndResumedWritesEveryRowOnce)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    // The table is purged when the configuration starts, but not when it resumes.
    repo.exec("update Imp_Dest_Tbl set sPurge = 'Yes'");
    repo.insert("DST", {{"ID", 999}, {"NAME", "stale"}});
    EXPECT_EQ(runJob(repo, 2), "Suspended");  // requested while records 101 to 200 ran
    EXPECT_EQ(repo.count("DST"), 192);
    EXPECT_EQ(repo.rows("select iResumeSrcCnt, iSrcAccCnt, iSrcRejCnt from Sys_Resume_Jobs"),
              QStringList{"201|192|8"});
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(repo.count("DST"), 240);
    EXPECT_EQ(repo.scalar("select min(ID) from DST where ID > 200").toInt(), 201);
    EXPECT_EQ(repo.count("Sys_Rejected"), 10);
    EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"240|10"});
}

TEST_P(ReaderTest, DatabaseErrorMidBatchRollsTheBatchBackAndResumeWritesEveryRowOnce)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    // Record 149 meets a row holding its name: the insert fails in the second batch.
    repo.exec("create unique index IDX_DST_NAME on DST (NAME)");
    repo.insert("DST", {{"ID", 1000}, {"NAME", "N149"}});
    EXPECT_NE(runJob(repo), QString());
    // Records 101 to 148 went back with the batch; the resume point stays at the last commit.
    EXPECT_EQ(repo.count("DST", "ID < 1000"), 96);
    EXPECT_EQ(repo.count("Sys_Rejected"), 4);
    EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{"101"});
    repo.exec("delete from DST where ID = 1000");
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(repo.count("DST"), 240);
    EXPECT_EQ(repo.count("Sys_Rejected"), 10);
}

TEST_P(ReaderTest, PlaceholderValuesAreQuotedAndParametersBound)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    repo.insert("SRC", {{"ID", 1}, {"NAME", "O'Brien"}});
    repo.insert("SRC", {{"ID", 2}, {"NAME", "Smith"}});
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from SRC where NAME = @_description or ID = :MINID"},
                        {"sDescription", "O'Brien"},
                        {"sParamListName", "B_MINID"},
                        {"sParamListType", "INTEGER"}}});
    repo.insert("Sys_Cfg_Jnl", {{"iJobCode", 100}, {"iCfgCode", 1}, {"iCurrentCounter", 0}, {"sParamListValue", "2"}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
    addIdNameDest(repo, "DST");
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.rows("select ID, NAME from DST order by ID"), (QStringList{"1|O'Brien", "2|Smith"}));
}

// Incremental extraction: three separately submitted jobs, and one repeating job run three
// times on the journal row of its submission.
TEST_P(ReaderTest, IncrementalRunsReadOnlyNewRows)
{
    for (const bool repeating : {false, true}) {
        SCOPED_TRACE(repeating ? "repeating job" : "three submissions");
        ServerRepo repo(GetParam());
        repo.exec("create table SRC (ID integer, NAME varchar(40))");
        addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                           {},
                           {{"sSrcSqlQry", "select ID, NAME from SRC where ID > :_INC_FLD_VAL order by ID"},
                            {"sIncFieldName", "id"},
                            {"sIncFieldType", "INTEGER"},
                            {"sIncFieldLastValue", "0"},
                            {"iMinCounter", 1},
                            {"iMaxCounter", 2},
                            {"iCurrentCounter", 1}}});
        addSourceField(repo, 101, "ID", "INTEGER");
        addSourceField(repo, 102, "NAME", "STRING");
        repo.exec("create table DST (ID integer, NAME varchar(40))");
        repo.addDestTable(1, "DST", "Insert");
        repo.addDestField(1, 1, "ID", "INTEGER", "ID");
        repo.addDestField(1, 2, "NAME", "STRING", "NAME");
        int next = 1;
        for (int runNo = 1; runNo <= 3; ++runNo) {
            for (int i = 0; i < 5; ++i, ++next)
                repo.insert("SRC", {{"ID", next}, {"NAME", "N" + QString::number(next)}});
            const double job = repeating ? 100 : 100 + runNo;
            if (!repeating || runNo == 1)
                repo.insert("Sys_Cfg_Jnl", {{"iJobCode", job}, {"iCfgCode", 1}, {"iCurrentCounter", 0},
                                            {"sIncFieldLastValue", repo.scalar("select sIncFieldLastValue from "
                                                                               "Imp_Cfg").toString()}});
            EngineRun run(repo, job, runNo);
            EXPECT_EQ(run.Run(), QString());
            EXPECT_EQ(repo.count("DST"), 5 * runNo) << "run " << runNo;
            EXPECT_EQ(repo.scalar("select sIncFieldLastValue from Imp_Cfg").toString(), QString::number(5 * runNo));
        }
        // No row twice; the counter ran 1 -> 2 -> 1 (back to the minimum) -> 2.
        EXPECT_EQ(repo.count("DST"), repo.scalar("select count(distinct ID) from DST").toInt());
        EXPECT_EQ(repo.scalar("select iCurrentCounter from Imp_Cfg").toInt(), 2);
    }
}

TEST_P(ReaderTest, IncrementalLastValueNeverMovesBack)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    for (int id : {3, 9, 4})
        repo.insert("SRC", {{"ID", id}, {"NAME", "x"}});
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from SRC"},
                        {"sIncFieldName", "ID"},
                        {"sIncFieldType", "INTEGER"},
                        {"sIncFieldLastValue", "20"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    repo.exec("create table DST (ID integer, NAME varchar(40))");
    repo.addDestTable(1, "DST", "Insert");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.count("DST"), 3);
    EXPECT_EQ(repo.scalar("select sIncFieldLastValue from Imp_Cfg").toString(), "20");
}

// Each kind of incremental field over three submitted runs: every run reads exactly the rows
// added since the last one (a time of day, a 19-digit integer a double would round, a number
// with decimals, a date-time under a compact source date pattern), its lower bound given in the
// form the column holds (dates, texts, or compact dates as numbers), whatever the template
// declares the column.
TEST_P(ReaderTest, IncrementalFieldKindsReadExactlyTheNewRows)
{
    struct Case {
        const char *type, *columnType, *dateFmt, *initial;
        const char *values[3][2];
        const char *last;  // the configuration's last value after the third run
        const char *declared = nullptr;  // the source column's type, where the template declares it
    };
    const Case cases[] = {
        {"TIME", "time", "dd/mm/yyyy", "00:00:00",
         {{"'00:00:01'", "'01:30:00'"}, {"'02:00:00'", "'09:15:00'"}, {"'10:00:00'", "'23:59:59'"}}, "23:59:59"},
        {"INTEGER", "bigint", "dd/mm/yyyy", "1234567890123456780",
         {{"1234567890123456781", "1234567890123456782"},
          {"1234567890123456783", "1234567890123456784"},
          {"1234567890123456785", "1234567890123456789"}},
         "1234567890123456789"},
        {"FLOAT", "double precision", "dd/mm/yyyy", "0",
         {{"12.5", "12.7"}, {"12.9", "13.25"}, {"13.5", "14.75"}}, "14.75"},
        // Exact decimals: 19 digits in a whole-number field, 16 significant digits in a number field.
        {"INTEGER", "numeric(19,0)", "dd/mm/yyyy", "1234567890123456780",
         {{"1234567890123456781", "1234567890123456782"},
          {"1234567890123456783", "1234567890123456784"},
          {"1234567890123456785", "1234567890123456789"}},
         "1234567890123456789"},
        {"FLOAT", "numeric(20,4)", "dd/mm/yyyy", "0",
         {{"12.5", "12.7"}, {"123456789012.3456", "123456789012.3457"}, {"123456789012.3458", "123456789013.5"}},
         "123456789013.5"},
        // Doubles a text of 15 digits cannot tell apart.
        {"FLOAT", "double precision", "dd/mm/yyyy", "0",
         {{"1.5", "2.5"}, {"2.5000000000000004", "2.5000000000000009"}, {"2.5000000000000013", "3"}}, "3"},
        {"DATE_TIME", "timestamp", "yyyymmdd", "20240101 00:00:00",
         {{"'2024-01-15 10:00:00'", "'2024-01-15 11:30:00'"},
          {"'2024-01-16 00:00:00'", "'2024-02-01 08:00:00'"},
          {"'2024-02-01 08:00:01'", "'2025-12-31 23:59:59'"}},
         "2025-12-31 23:59:59"},
        // Compact dates kept in a column the template declares a text compare as its texts.
        {"DATE_TIME", "varchar(20)", "yyyymmdd", "20240101 00:00:00",
         {{"'20240115'", "'20240116'"}, {"'20240201'", "'20240202'"}, {"'20250101'", "'20251231'"}},
         "2025-12-31 00:00:00", "STRING"},
        {"DATE", "varchar(20)", "yyyymmdd", "20240101",
         {{"'20240115'", "'20240116'"}, {"'20240201'", "'20240202'"}, {"'20250101'", "'20251231'"}},
         "2025-12-31", "STRING"},
        // The form the column holds decides, not the declared type: compact dates in a text
        // column declared a date, dates in a date column declared a text.
        {"DATE_TIME", "varchar(20)", "yyyymmdd", "20240101 00:00:00",
         {{"'20240115'", "'20240116'"}, {"'20240201'", "'20240202'"}, {"'20250101'", "'20251231'"}},
         "2025-12-31 00:00:00", "DATE_TIME"},
        {"DATE", "varchar(20)", "yyyymmdd", "20240101",
         {{"'20240115'", "'20240116'"}, {"'20240201'", "'20240202'"}, {"'20250101'", "'20251231'"}},
         "2025-12-31", "DATE"},
        // Texts that sort below the date's own text form: only the texts tell the new rows.
        {"DATE_TIME", "varchar(20)", "yymmdd", "190101 00:00:00",
         {{"'190115'", "'190116'"}, {"'190201'", "'190202'"}, {"'191001'", "'191231'"}},
         "2019-12-31 00:00:00", "DATE_TIME"},
        {"DATE_TIME", "timestamp", "dd/mm/yyyy", "01/01/2024 00:00:00",
         {{"'2024-01-15 10:00:00'", "'2024-01-15 11:30:00'"},
          {"'2024-01-16 00:00:00'", "'2024-02-01 08:00:00'"},
          {"'2024-02-01 08:00:01'", "'2025-12-31 23:59:59'"}},
         "2025-12-31 23:59:59", "STRING"},
        {"DATE", "date", "dd/mm/yyyy", "01/01/2024",
         {{"'2024-01-15'", "'2024-01-16'"}, {"'2024-02-01'", "'2024-02-02'"}, {"'2025-01-01'", "'2025-12-31'"}},
         "2025-12-31", "DATE"},
        // Compact dates written into a date column: PostgreSQL holds dates, SQLite the numbers.
        {"DATE_TIME", "date", "yyyymmdd", "20240101 00:00:00",
         {{"'20240115'", "'20240116'"}, {"'20240201'", "'20240202'"}, {"'20250101'", "'20251231'"}},
         "2025-12-31 00:00:00", "DATE_TIME"},
        {"DATE", "date", "yyyymmdd", "20240101",
         {{"'20240115'", "'20240116'"}, {"'20240201'", "'20240202'"}, {"'20250101'", "'20251231'"}},
         "2025-12-31", "DATE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " in a " + c.columnType + " column declared "
                     + (c.declared ? c.declared : "nothing") + ", " + c.dateFmt);
        ServerRepo repo(GetParam());
        repo.exec(QString("create table SRC (K %1, NAME varchar(40))").arg(c.columnType));
        addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                           {},
                           {{"sSrcSqlQry", "select K, NAME from SRC where K > :_INC_FLD_VAL order by K"},
                            {"sIncFieldName", "K"},
                            {"sIncFieldType", c.type},
                            {"sIncFieldLastValue", c.initial}}});
        addSourceField(repo, 101, "NAME", "STRING");
        if (c.declared)
            addSourceField(repo, 102, "K", c.declared);
        repo.exec("create table DST (NAME varchar(40))");
        repo.addDestTable(1, "DST", "Insert");
        repo.addDestField(1, 1, "NAME", "STRING", "NAME");
        QStringList expected;
        for (int runNo = 1; runNo <= 3; ++runNo) {
            for (int i = 0; i < 2; ++i) {
                const QString name = QString("R%1_%2").arg(runNo).arg(i);
                repo.exec(QString("insert into SRC (K, NAME) values (%1, '%2')").arg(c.values[runNo - 1][i], name));
                expected << name;
            }
            const double job = 100 + runNo;
            repo.insert("Sys_Cfg_Jnl", {{"iJobCode", job}, {"iCfgCode", 1}, {"iCurrentCounter", 0},
                                        {"sIncFieldLastValue", repo.scalar("select sIncFieldLastValue from "
                                                                           "Imp_Cfg").toString()}});
            EngineRun run(repo, job, runNo);
            run.ctx.sSrcDateFmt = c.dateFmt;
            run.ctx.sSourceDateTimeFormat = QString(c.dateFmt) + " hh:nn:ss";
            EXPECT_EQ(run.Run(), QString()) << "run " << runNo;
            EXPECT_EQ(repo.rows("select NAME from DST order by NAME"), expected) << "run " << runNo;
        }
        EXPECT_EQ(repo.scalar("select sIncFieldLastValue from Imp_Cfg").toString(), c.last);
    }
}

// A configuration without an incremental field after one with it: its lower bound (what
// ":_INC_FLD_VAL" would get) is none, not the other configuration's last value.
TEST_P(ReaderTest, IncrementalValueBelongsToItsConfiguration)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    for (int id : {1, 5, 9})
        repo.insert("SRC", {{"ID", id}, {"NAME", "N" + QString::number(id)}});
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from SRC where ID > :_INC_FLD_VAL"},
                        {"sIncFieldName", "ID"},
                        {"sIncFieldType", "INTEGER"},
                        {"sIncFieldLastValue", "4"}}});
    repo.insert("IMP_CFG", {{"iCfgCode", 2}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 2},
                            {"sSrcSqlQry", "select ID, NAME from SRC"}});
    addSourceField(repo, 101, "ID", "INTEGER");
    repo.exec("create table DST (ID integer, NAME varchar(40))");
    repo.addDestTable(1, "DST", "Insert");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.rows("select ID from DST order by ID"), (QStringList{"5", "9"}));
    ASSERT_TRUE(run.journal);
    EXPECT_EQ(run.journal->iCfgCode, 2);
    EXPECT_EQ(run.journal->sMinIncFieldValue, QString());
}

// A text and a binary file source read through " Record_ " (an after-load script stands in for
// the columns that cut values out of the record).
struct FileCase {
    const char *what;
    const char *type;
    QByteArray content;
    int recLen;
    int skip;
    QStringList expected;
};

TEST_P(ReaderTest, FileSourcesReadRecordByRecord)
{
    const FileCase cases[] = {
        {"text: the first line is passed over", "Text", "header\r\nalpha\nbeta\r\ngamma", 0, 0,
         {"1|alpha", "2|beta", "3|gamma"}},
        {"text: one more skipped line", "Text", "h1\nh2\nalpha\n", 0, 1, {"1|alpha"}},
        {"text: nothing skipped below 0", "Text", "alpha\nbeta\n", 0, -1, {"1|alpha", "2|beta"}},
        {"text: only the header", "Text", "header\n", 0, 0, {}},
        {"binary: fixed length, short last record", "Binary", "AAAABBBBCCCCDD", 4, -1,
         {"1|AAAA", "2|BBBB", "3|CCCC", "4|DD"}},
        {"binary: the first record is skipped", "Binary", "AAAABBBB", 4, 0, {"1|BBBB"}},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.what);
        ServerRepo repo(GetParam());
        const QString folder = repo.backend.tempFile("in");
        QDir().mkpath(folder);
        QFile f(folder + "/data.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        addDir(repo, 5, folder);
        addTemplate(repo, {{{"sDBType", c.type}, {"iSrcDirCode", 5}},
                           {},
                           {{"sSrcFileName", "data.txt"}, {"iSrcFileRecLen", c.recLen}, {"iFileSkipRecs", c.skip}}});
        addIdNameDest(repo, "DST", "N", "REC");
        EngineRun run(repo, 100, 1);
        int n = 0;
        run.ctx.RunAfterLoadScript = [&] {
            bool isNull = false;
            TFieldType t = ftUnknown;
            run.expr.SetVariable("REC", run.expr.GetVariable(" Record_ ", isNull, t), ftWideString, false);
            run.expr.SetVariable("N", QString::number(++n), ftInteger, false);
        };
        EXPECT_EQ(run.Run(), QString());
        EXPECT_EQ(repo.rows("select ID, NAME from DST order by ID"), c.expected);
    }
}

// A Text file source of a header line and the records 1 to 250, with the configuration values
// given; the destination table DST takes each record whole as ID and NAME.
void addNumberedFileTemplate(ServerRepo &repo, const QVariantMap &cfg = {})
{
    const QString folder = repo.backend.tempFile("in");
    QDir().mkpath(folder);
    QFile f(folder + "/data.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("header\n");
    for (int i = 1; i <= 250; ++i)
        f.write(QByteArray::number(i) + "\n");
    f.close();
    addDir(repo, 5, folder);
    QVariantMap c{{"sSrcFileName", "data.txt"}};
    c.insert(cfg);
    addTemplate(repo, {{{"sDBType", "Text"}, {"iSrcDirCode", 5}}, {}, c});
    addIdNameDest(repo, "DST", "REC", "REC");
}

// The after-load script stands in for columns that cut the record: REC is the whole record.
void copyRecordToRec(EngineRun &run)
{
    run.ctx.RunAfterLoadScript = [&run] {
        bool isNull = false;
        TFieldType t = ftUnknown;
        run.expr.SetVariable("REC", run.expr.GetVariable(" Record_ ", isNull, t), ftWideString, false);
    };
}

TEST_P(ReaderTest, TextFileSourceResumesAfterTheLastCommit)
{
    ServerRepo repo(GetParam());
    addNumberedFileTemplate(repo);
    EXPECT_EQ(runJob(repo, 2, copyRecordToRec), "Suspended");
    EXPECT_EQ(repo.count("DST"), 200);
    EXPECT_EQ(runJob(repo, -1, copyRecordToRec), QString());
    EXPECT_EQ(repo.count("DST"), 250);
    EXPECT_EQ(repo.scalar("select max(ID) from DST").toInt(), 250);
}

// The inbound plug-in's 500 records (ID, NAME) into DST.
void addPlugInTemplate(ServerRepo &repo)
{
    const QFileInfo plugIn(VX_INBOUND_PLUGIN);
    addDir(repo, 5, plugIn.absolutePath());
    addTemplate(repo, {{{"sDBType", "Plug-in"}, {"iSrcDirCode", 5}},
                       {},
                       {{"sSrcFileName", plugIn.fileName()}, {"sSrcSqlQry", "all"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
    addIdNameDest(repo, "DST");
}

TEST_P(ReaderTest, PlugInSourceSuspendedAt200ResumesAt201)
{
    ServerRepo repo(GetParam());
    addPlugInTemplate(repo);
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(repo.count("DST"), 200);
    EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{"201"});
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(repo.count("DST"), 500);
    EXPECT_EQ(repo.scalar("select min(ID) from DST where ID > 200").toInt(), 201);
    EXPECT_EQ(repo.scalar("select NAME from DST where ID = 201").toString(), QString::fromUtf8("Caf\u00e9 201"));
}

TEST_P(ReaderTest, XmlRsSourceIsStagedPerJob)
{
    ServerRepo repo(GetParam());
    const QString folder = repo.backend.tempFile("xml");
    QDir().mkpath(folder);
    QFile f(folder + "/orders.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Orders><Order><ID>1</ID><NAME>one</NAME></Order><Order><ID>2</ID><NAME>two</NAME></Order></Orders>");
    f.close();
    addDir(repo, 5, folder);
    addTemplate(repo, {{{"sDBType", "XML-RS"}, {"iSrcDirCode", 5}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from orders order by ID"}}});
    repo.insert("Xml_List", {{"iMainCode", 1}, {"iVerNum", 1}, {"sXmlElement", "Order"}, {"sXmlFile", "orders.xml"},
                             {"sTableName", "ORDERS"}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
    addIdNameDest(repo, "DST");
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.rows("select ID, NAME from DST order by ID"), (QStringList{"1|one", "2|two"}));
    // Dropped after the stages.
    SqlStatement q(repo.dm->Main());
    EXPECT_FALSE(TableExists(q, "ORDERS_100", repo.backend.dbType()));
}

// The query template's destination made the XML file dst.xml in a folder of its own; the file.
QString makeXmlFileDest(ServerRepo &repo)
{
    const QString out = repo.backend.tempFile("out");
    QDir().mkpath(out);
    addDir(repo, 6, out);
    repo.exec("update IMP_DEST set sDBType = 'File', iDestDirCode = 6");
    repo.exec("update Imp_Dest_Tbl set sMethod = 'File', sDestFileType = 'XML-RS', sSqlFileName = 'dst.xml', "
              "iDestDirCode = 6");
    return out + "/dst.xml";
}

TEST_P(ReaderTest, XmlFileDestinationIsWellFormed)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    const QString file = makeXmlFileDest(repo);
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The document is the root element alone: no XML declaration before it.
    EXPECT_TRUE(xml.startsWith("<XML_DOC>")) << xml.left(60).toStdString();
    EXPECT_EQ(xml.count("<DST>"), 240);
    QProcess lint;
    lint.start("xmllint", {"--noout", file});
    if (lint.waitForStarted()) {
        lint.waitForFinished();
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
    SqlStatement q(repo.dm->Main());
    EXPECT_FALSE(TableExists(q, "xml1_1_1_100", repo.backend.dbType()));
}

// A resume that leaves out the rows the accepted-keys table holds keeps the per-job table of an
// XML destination, so the file holds the rows written before the stop as well.
TEST_P(ReaderTest, XmlFileDestinationKeepsItsRowsOnAResumeThroughTheAcceptedTable)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    const QString file = makeXmlFileDest(repo);
    repo.exec("create table ACC (JobID integer, ID integer)");
    repo.exec("update Imp_Cfg set sSrcAcceptedTbl = 'ACC', sSrcKey1Type = 'INTEGER'");
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(runJob(repo), QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_EQ(xml.count("<DST>"), 240);
    // Column elements are named as the database gives the column names.
    EXPECT_EQ(xml.toLower().count("<id>1</id>"), 1);
    EXPECT_EQ(xml.toLower().count("<id>249</id>"), 1);
}

struct XmlColumn {
    const char *name, *sourceType, *destType;
};

// Runs the job that writes the rows of `query` to the XML file dst.xml of the given kind, one
// destination column per source column, and returns the file's text. `foldedNames`: the
// collecting table's column names come back in lower case (PostgreSQL) and are given back their
// case.
QString runXmlFileJob(ServerRepo &repo, const char *fileType, const QString &query,
                      const QList<XmlColumn> &columns, bool foldedNames)
{
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}}, {}, {{"sSrcSqlQry", query}}});
    const QString out = repo.backend.tempFile("out");
    QDir().mkpath(out);
    addDir(repo, 6, out);
    repo.exec("update IMP_DEST set sDBType = 'File', iDestDirCode = 6");
    repo.addDestTable(1, "DST", "File", "", "Yes",
                      {{"sDestFileType", fileType}, {"sSqlFileName", "dst.xml"}, {"iDestDirCode", 6}});
    for (int i = 0; i < columns.size(); ++i) {
        addSourceField(repo, 101 + i, columns[i].name, columns[i].sourceType);
        repo.addDestField(1, 1 + i, columns[i].name, columns[i].destType, columns[i].name);
    }
    EngineRun run(repo, 100, 1);
    const QString error = run.Run();
    QFile f(out + "/dst.xml");
    if (!error.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << fileType << ": " << error.toStdString();
        return {};
    }
    QString xml = QString::fromUtf8(f.readAll());
    if (foldedNames)
        for (const XmlColumn &c : columns)
            for (const QString &form : {QString("<%1>"), QString("</%1>"), QString("\"%1\""), QString(" %1=\"")})
                xml.replace(form.arg(QString(c.name).toLower()), form.arg(c.name));
    return xml;
}

// An XML file kind and the parts its file holds, in order.
struct XmlFileCase {
    const char *fileType;
    QStringList expected;
};

void expectInOrder(const QString &text, const QStringList &parts, const char *label)
{
    qsizetype from = 0;
    for (const QString &part : parts) {
        const qsizetype at = text.indexOf(part, from);
        EXPECT_GE(at, 0) << label << ": " << part.toStdString() << "\n" << text.toStdString();
        if (at >= 0)
            from = at + part.size();
    }
}

// The values of XML destination files are written by the types of the destination's columns,
// whatever type the database driver reports for the collecting table's columns.
TEST_P(ReaderTest, XmlFileValuesFollowTheDestinationColumnTypes)
{
    const bool lite = GetParam() == Backend::Sqlite;
    const XmlFileCase cases[] = {
        {"XML-RS",
         {"<XML_DOC><DST><ID>1</ID><DT>03/02/2024 04:05:06</DT><TXT>a</TXT></DST>"
          "<DST><ID>5000000000</ID><DT>01/01/1800 00:00:00</DT><TXT>null</TXT></DST></XML_DOC>"}},
        {"XML-ADO-RS",
         {"name=\"ID\"", "dt:type=\"i8\"", "dt:maxLength=\"8\"", "name=\"DT\"", "dt:type=\"dateTime\"",
          "name=\"TXT\"", "dt:type=\"string\"", "<z:row ID=\"1\" DT=\"2024-02-03T04:05:06\" TXT=\"a\"/>",
          "<z:row ID=\"5000000000\"/>"}},
    };
    for (const XmlFileCase &c : cases) {
        ServerRepo repo(GetParam());
        repo.exec(QString("create table SRC (ID %1, DT %2, TXT varchar(20))")
                      .arg(lite ? "integer" : "bigint", lite ? "datetime" : "timestamp"));
        repo.exec("insert into SRC values (1, '2024-02-03 04:05:06', 'a')");
        repo.exec("insert into SRC values (5000000000, null, null)");
        const QString xml = runXmlFileJob(repo, c.fileType, "select ID, DT, TXT from SRC order by ID",
                                          {{"ID", "INTEGER", "INTEGER"}, {"DT", "DATE_TIME", "DATE_TIME"},
                                           {"TXT", "STRING", "STRING"}},
                                          !lite);
        expectInOrder(xml, c.expected, c.fileType);
        // A STRING column holds wide text: no narrow "str" type, which a reader would take to
        // the code page.
        EXPECT_FALSE(xml.contains("rs:dbtype=\"str\"")) << c.fileType;
    }
}

// Dates, times and numbers of XML destination files, with values and with nulls: each column by
// its destination type, in the destination's date and time formats.
TEST_P(ReaderTest, XmlFileDatesTimesAndNumbersFollowTheDestinationColumnTypes)
{
    const bool lite = GetParam() == Backend::Sqlite;
    const XmlFileCase cases[] = {
        {"XML-RS",
         {"<DST><ID>1</ID><D>03/02/2024</D><T>04:05:06</T><F>2.5</F><C>12.75</C></DST>",
          "<DST><ID>2</ID><D>31/12/9999</D><T>00:00:00</T><F>0</F><C>0</C></DST>"}},
        {"XML-ADO-RS",
         {"name=\"D\"", "dt:type=\"date\"", "name=\"T\"", "dt:type=\"time\"", "name=\"F\"", "dt:type=\"float\"",
          "name=\"C\"", "dt:type=\"number\"", "rs:dbtype=\"currency\"",
          "<z:row ID=\"1\" D=\"2024-02-03\" T=\"04:05:06\" F=\"2.5\" C=\"12.75\"/>", "<z:row ID=\"2\"/>"}},
    };
    for (const XmlFileCase &c : cases) {
        ServerRepo repo(GetParam());
        // The time comes as text: the destination column gives it its type.
        repo.exec(QString("create table SRC (ID integer, D %1, T varchar(8), F %2, C %2)")
                      .arg(lite ? "datetime" : "date", lite ? "real" : "numeric(12,2)"));
        repo.exec("insert into SRC values (1, '2024-02-03', '04:05:06', 2.5, 12.75)");
        repo.exec("insert into SRC values (2, null, null, null, null)");
        const QString xml = runXmlFileJob(repo, c.fileType, "select ID, D, T, F, C from SRC order by ID",
                                          {{"ID", "INTEGER", "INTEGER"}, {"D", "DATE", "DATE"}, {"T", "STRING", "TIME"},
                                           {"F", "FLOAT", "FLOAT"}, {"C", "CURRENCY", "CURRENCY"}},
                                          !lite);
        expectInOrder(xml, c.expected, c.fileType);
    }
}

// The repository refuses one commit of a job's batches: the first that writes the rejection row
// of the source value `value`, either at its COMMIT (a deferred trigger; on SQLite a commit hook
// that such a row arms) or at that row's own statement. It refuses once: the same writes go
// through when they come again, as after an outage or a lock that passed. What remembers the
// refusal outlives the refused transaction: on PostgreSQL a sequence, on SQLite the state of
// functions and hooks given to the job's own connection (Install), whose trigger goes (Remove)
// before another connection writes to the table.
class CommitRefusal {
public:
    enum Kind { AtCommit, AtStatement };
    CommitRefusal(Kind kind, QString value) : kind_(kind), value_(std::move(value)) {}

    void Install(ServerRepo &repo, EngineRun &run);
    void Remove(ServerRepo &repo);
    bool Happened(ServerRepo &repo);

private:
    struct State {
        bool armed = false;
        bool used = false;
    };
    static void arm(sqlite3_context *ctx, int, sqlite3_value **)
    {
        auto *s = static_cast<State *>(sqlite3_user_data(ctx));
        s->armed = !s->used;
        sqlite3_result_int(ctx, 0);
    }
    static void refuseOnce(sqlite3_context *ctx, int, sqlite3_value **)
    {
        auto *s = static_cast<State *>(sqlite3_user_data(ctx));
        sqlite3_result_int(ctx, s->used ? 0 : 1);
        s->used = true;
    }
    static int onCommit(void *state)
    {
        auto *s = static_cast<State *>(state);
        if (!s->armed)
            return 0;
        s->armed = false;
        s->used = true;
        return 1;  // the COMMIT becomes a ROLLBACK
    }
    static void onRollback(void *state) { static_cast<State *>(state)->armed = false; }

    Kind kind_;
    QString value_;
    bool lite_ = false;
    State state_;
};

void CommitRefusal::Install(ServerRepo &repo, EngineRun &run)
{
    const QString when = "new.sParam2 = '" + value_ + "'";
    sqlite3 *db = SqliteHandleOf(run.dm.Main());
    lite_ = db != nullptr;
    if (lite_) {
        if (kind_ == AtCommit) {
            sqlite3_create_function_v2(db, "arm_refusal", 0, SQLITE_UTF8, &state_, arm, nullptr, nullptr, nullptr);
            sqlite3_commit_hook(db, onCommit, &state_);
            sqlite3_rollback_hook(db, onRollback, &state_);
            repo.exec("create trigger refusal after insert on Sys_Rejected when " + when
                      + " begin select arm_refusal(); end");
        } else {
            sqlite3_create_function_v2(db, "refuse_once", 0, SQLITE_UTF8, &state_, refuseOnce, nullptr, nullptr,
                                       nullptr);
            repo.exec("create trigger refusal before insert on Sys_Rejected when " + when
                      + " and refuse_once() begin select raise(abort, 'row " + value_ + " refused'); end");
        }
        return;
    }
    repo.exec("create sequence refusals");
    repo.exec("create function refuse_once() returns trigger language plpgsql as $$ begin "
              "if nextval('refusals') = 1 then raise exception 'row "
              + value_ + " refused'; end if; return new; end $$");
    if (kind_ == AtCommit)
        repo.exec("create constraint trigger refusal after insert on Sys_Rejected deferrable initially deferred "
                  "for each row when (" + when + ") execute function refuse_once()");
    else
        repo.exec("create trigger refusal before insert on Sys_Rejected for each row when (" + when
                  + ") execute function refuse_once()");
}

void CommitRefusal::Remove(ServerRepo &repo)
{
    if (lite_)
        repo.exec("drop trigger if exists refusal");
}

bool CommitRefusal::Happened(ServerRepo &repo)
{
    if (lite_)
        return state_.used;
    return repo.scalar("select is_called from refusals").toBool();
}

// Reaching the rejection cap fails the batch and rolls its destination rows back, but the
// rejection or database-error row that explains the failure stays, and no row of a later record.
TEST_P(ReaderTest, RowsThatReachTheCapOutliveTheRolledBackBatch)
{
    struct Case {
        const char *name;
        const char *error;
        const char *logTable;
        int destinationRows;
        int cap = 1;
    } cases[] = {
        {"rule", "[Business-Rules]:Maximum number of business validation rules has been reached", "Sys_Rejected", 0},
        {"database", "Maximum number of database errors has been reached", "Sys_DB_Rejected", 1},
        // Record 3's database error comes before record 25's rejection by the table's own rule.
        {"database, then a rule", "Maximum number of database errors has been reached", "Sys_DB_Rejected", 1},
        // Records 25, 50 and 75 in the first batch.
        {"rule", "[Business-Rules]:Maximum number of business validation rules has been reached", "Sys_Rejected", 0, 3},
        // Four rows in the committed first batch, the fifth (record 125) in the failing second.
        {"rule", "[Business-Rules]:Maximum number of business validation rules has been reached", "Sys_Rejected", 96, 5},
    };
    for (const Case &c : cases) {
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        if (QString(c.name).startsWith("database")) {
            // Record 3 meets a row of that key; the write error is logged, not fatal. No rule
            // of the source rejects first.
            repo.exec("insert into DST (ID, NAME) values (3, 'there')");
            repo.exec("update IMP_DEST set sStopDBErr = 'No'");
            repo.exec("delete from IMP_RULES");
            if (QString(c.name).endsWith("rule"))
                repo.addRule(1, 8, "ID mod 25 = 0");
        }
        const QString error = runJob(repo, -1, [&c](EngineRun &run) { run.app.iMaxLogErrors = c.cap; });
        EXPECT_TRUE(error.contains(c.error)) << c.name << " " << c.cap << ": " << error.toStdString();
        EXPECT_EQ(repo.count(c.logTable), c.cap) << c.name << " " << c.cap;
        EXPECT_EQ(repo.count("Sys_Rejected") + repo.count("Sys_DB_Rejected"), c.cap) << c.name << " " << c.cap;
        EXPECT_EQ(repo.count("DST"), c.destinationRows) << c.name << " " << c.cap;
    }
}

// However a job stops (the rejection cap, the database-error cap, an error, a suspension, a
// repository commit refused) and is resumed with the cap raised, its rejection log and
// database-error log end as an uninterrupted run's: the rows that ended the job are in the log
// after the stop, and the resumed run, which repeats the rolled-back batch, does not write them
// again. So do the journal's counts (sequence, table and check-point counts).
TEST_P(ReaderTest, StoppedAndResumedJobLogsEachRejectionOnce)
{
    struct Refusal {
        CommitRefusal::Kind kind;
        const char *value;  // the source value whose rejection row the refused commit writes
        size_t inRun = 0;   // of the runs that stop
    };
    // The readers: 250 rows of a query, 250 lines of a text file, 500 records of an inbound
    // plug-in; a rule rejects every 25th record (on the file, the table's rule).
    enum class Source { Query, File, PlugIn };
    struct Case {
        const char *name;
        std::function<void(ServerRepo &)> setup;
        std::vector<int> caps;   // of the runs that stop, in turn; the last run's is raised
        const char *capLog = "";  // the log whose cap the first run reaches
        int suspendAtCommit = -1;
        // What made the job fail, taken away before the resume (and from the uninterrupted run).
        std::function<void(ServerRepo &)> remedy = {};
        // Done after the first stop, before the runs that follow it.
        std::function<void(ServerRepo &)> afterFirstStop = {};
        std::optional<Refusal> refusal = {};
        Source source = Source::Query;
    };
    // Rows of DST that records 20, 30, 40, 110 and 120 meet: their inserts fail with a database
    // error that is logged, not fatal.
    const auto databaseErrors = [](ServerRepo &repo) {
        for (int id : {20, 30, 40, 110, 120})
            repo.insert("DST", {{"ID", id}, {"NAME", "there"}});
        repo.exec("update IMP_DEST set sStopDBErr = 'No'");
    };
    const auto noTransactions = [](ServerRepo &repo) { repo.exec("update IMP_DEST set sTransControl = 'No'"); };
    const auto noTransactionsDatabaseErrors = [&](ServerRepo &repo) {
        databaseErrors(repo);
        noTransactions(repo);
    };
    // The repository refuses the rejection row of record 100, the first the resumed run writes
    // after the rows the cap stop left: the commit of the batch fails in the repository.
    const bool lite = GetParam() == Backend::Sqlite;
    const auto refuseRow100 = [lite](ServerRepo &repo) {
        if (lite) {
            repo.exec("create trigger refuse_100 before insert on Sys_Rejected when new.sParam2 = '100' "
                      "begin select raise(abort, 'row 100 refused'); end");
            return;
        }
        repo.exec("create function refuse_100() returns trigger language plpgsql as $$ begin "
                  "if new.sParam2 = '100' then raise exception 'row 100 refused'; end if; return new; end $$");
        repo.exec("create trigger refuse_100 before insert on Sys_Rejected for each row execute function refuse_100()");
    };
    const auto acceptRow100 = [lite](ServerRepo &repo) {
        repo.exec(lite ? "drop trigger if exists refuse_100" : "drop trigger if exists refuse_100 on Sys_Rejected");
    };
    const Case cases[] = {
        {"rule cap in the first batch", {}, {3}, "Sys_Rejected"},
        {"rule cap in a later batch", {}, {5}, "Sys_Rejected"},
        // Record 50 fires both rules: the cap comes between its two rows.
        {"rule cap between two rows of one record",
         [](ServerRepo &repo) { repo.addRule(101, 8, "ID mod 50 = 0"); }, {2}, "Sys_Rejected"},
        // Resumed with the cap unchanged, the job stops at the same row again; raised a little, a
        // few rows further on.
        {"rule cap reached again, then further on", {}, {3, 3, 6}, "Sys_Rejected"},
        // Records 20 (database), 25 (rule), 30 (database): the third row ends the job.
        {"database-error cap", databaseErrors, {2}, "Sys_DB_Rejected"},
        // Records 110 and 120 in the second batch (the fourth rule row came at record 100).
        {"database-error cap in a later batch", databaseErrors, {5}, "Sys_DB_Rejected"},
        // Without transaction control the batch stays and the job resumes at the record that
        // stopped it.
        {"rule cap without transaction control", noTransactions, {5}, "Sys_Rejected"},
        {"database-error cap without transaction control", noTransactionsDatabaseErrors, {2}, "Sys_DB_Rejected"},
        {"an error in a later batch", [](ServerRepo &repo) { repo.insert("DST", {{"ID", 130}, {"NAME", "there"}}); },
         {1000000}, "", -1, [](ServerRepo &repo) { repo.exec("delete from DST where ID = 130"); }},
        {"suspended", databaseErrors, {1000000}, "", 2},
        {"rule cap, then the repository refusing the next commit", {}, {3, 1000000}, "Sys_Rejected", -1, acceptRow100,
         refuseRow100},
        // A record whose table rule reaches the cap: the table had counted it rejected.
        {"table rule cap without transaction control",
         [&](ServerRepo &repo) {
             noTransactions(repo);
             repo.exec("update IMP_DEST set sStopDBErr = 'No'");
             repo.exec("delete from IMP_RULES");
             repo.addRule(1, 8, "ID mod 25 = 0");
         },
         {5}, "Sys_Rejected"},
        // The repository refuses a batch's commit once, with rejection and database-error rows in
        // the batch: the job stops with it and resumes.
        {.name = "a batch's commit refused", .setup = databaseErrors, .caps = {1000000},
         .refusal = Refusal{CommitRefusal::AtCommit, "100"}},
        {.name = "a statement of a batch's commit refused", .setup = databaseErrors, .caps = {1000000},
         .refusal = Refusal{CommitRefusal::AtStatement, "100"}},
        {.name = "a batch's commit refused without transaction control", .setup = noTransactionsDatabaseErrors,
         .caps = {1000000}, .refusal = Refusal{CommitRefusal::AtCommit, "100"}},
        {.name = "a statement of a batch's commit refused without transaction control",
         .setup = noTransactionsDatabaseErrors, .caps = {1000000},
         .refusal = Refusal{CommitRefusal::AtStatement, "100"}},
        {.name = "the last commit refused without transaction control", .setup = noTransactionsDatabaseErrors,
         .caps = {1000000}, .refusal = Refusal{CommitRefusal::AtStatement, "250"}},
        {.name = "the last commit refused", .setup = databaseErrors, .caps = {1000000},
         .refusal = Refusal{CommitRefusal::AtCommit, "250"}},
        // The resumed run's first commit, with a row the stop had left ahead of its point.
        {.name = "database-error cap without transaction control, then the next commit refused",
         .setup = noTransactionsDatabaseErrors, .caps = {2, 1000000}, .capLog = "Sys_DB_Rejected",
         .refusal = Refusal{CommitRefusal::AtCommit, "100", 1}},
        // The file and plug-in readers stop and commit through the same steps.
        {.name = "database-error cap without transaction control, file", .setup = noTransactionsDatabaseErrors,
         .caps = {2}, .capLog = "Sys_DB_Rejected", .source = Source::File},
        {.name = "a batch's commit refused without transaction control, file", .setup = noTransactionsDatabaseErrors,
         .caps = {1000000}, .refusal = Refusal{CommitRefusal::AtCommit, "100"}, .source = Source::File},
        {.name = "database-error cap without transaction control, plug-in", .setup = noTransactionsDatabaseErrors,
         .caps = {2}, .capLog = "Sys_DB_Rejected", .source = Source::PlugIn},
        {.name = "a batch's commit refused without transaction control, plug-in",
         .setup = noTransactionsDatabaseErrors, .caps = {1000000}, .refusal = Refusal{CommitRefusal::AtCommit, "100"},
         .source = Source::PlugIn},
    };
    const auto logs = [](ServerRepo &repo) {
        QStringList rejected = repo.rows("select iJobCode, iJobRunSeq, iRuleCode, iFrom, sParam1, sParam2, sParam3, "
                                         "skey1, skey2, skey3 from Sys_Rejected");
        QStringList dbRejected = repo.rows("select iJobCode, iJobRunSeq, sTableName, sAction, sKey1_Name, sKey1_Val, "
                                           "sError from Sys_DB_Rejected");
        rejected.sort();
        dbRejected.sort();
        return std::make_pair(rejected, dbRejected);
    };
    // The journal's counts: of the sequence, of each table, and of the check-point.
    const auto counts = [](ServerRepo &repo) {
        return QStringList{
            repo.rows("select iJobCode, iJobRunSeq, iCfgCode, iSourceCnt, iRejcted from Sys_Jobs_SrcCnt "
                      "order by iCfgCode")
                .join(';'),
            repo.rows("select iJobCode, iJobRunSeq, iCfgCode, sTblName, iInserted, iUpdated, iDeleted, iRejcted "
                      "from Sys_Jobs_DstCnt order by iCfgCode, sTblName")
                .join(';'),
            repo.rows("select iCfgSeq, iSrcRejCnt, iSrcAccCnt, iDestRejCnt, iDestAccCnt, iResumeSrcCnt "
                      "from Sys_Resume_Jobs")
                .join(';')};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&](ServerRepo &repo) {
            if (c.source == Source::Query) {
                addQueryTemplate(repo);
            } else if (c.source == Source::File) {
                addNumberedFileTemplate(repo);
                repo.addRule(1, 7, "REC mod 25 = 0");
            } else {
                addPlugInTemplate(repo);
                repo.addRule(101, 7, "ID mod 25 = 0");
            }
            if (c.setup)
                c.setup(repo);
        };
        const auto configure = [&c](EngineRun &run, int cap) {
            run.app.iMaxLogErrors = cap;
            if (c.source == Source::File)
                copyRecordToRec(run);
        };
        ServerRepo uninterrupted(GetParam());
        prepare(uninterrupted);
        if (c.remedy)
            c.remedy(uninterrupted);
        ASSERT_EQ(runJob(uninterrupted, -1, [&](EngineRun &run) { configure(run, 1000000); }), QString());
        const auto expected = logs(uninterrupted);
        ASSERT_FALSE(expected.first.isEmpty());
        const QStringList expectedCounts = counts(uninterrupted);

        ServerRepo repo(GetParam());
        prepare(repo);
        std::optional<CommitRefusal> refusal;
        if (c.refusal)
            refusal.emplace(c.refusal->kind, c.refusal->value);
        for (size_t i = 0; i < c.caps.size(); ++i) {
            const int cap = c.caps[i];
            const bool refusing = refusal && c.refusal->inRun == i;
            const QString error = runJob(repo, c.suspendAtCommit, [&](EngineRun &run) {
                configure(run, cap);
                if (refusing)
                    refusal->Install(repo, run);
            });
            if (refusing) {
                refusal->Remove(repo);
                EXPECT_TRUE(refusal->Happened(repo)) << error.toStdString();
            }
            EXPECT_NE(error, QString()) << "run " << i;
            if (i == 0 && *c.capLog) {
                EXPECT_TRUE(error.contains("Maximum number of")) << error.toStdString();
                // The N-th counted row is in the log.
                EXPECT_EQ(repo.count(c.capLog), cap);
            }
            if (i == 0 && c.afterFirstStop)
                c.afterFirstStop(repo);
        }
        if (c.remedy)
            c.remedy(repo);
        EXPECT_EQ(runJob(repo, -1, [&](EngineRun &run) { configure(run, 1000000); }), QString());
        const auto got = logs(repo);
        EXPECT_EQ(got.first, expected.first);
        EXPECT_EQ(got.second, expected.second);
        EXPECT_EQ(counts(repo), expectedCounts);
        EXPECT_EQ(repo.rows("select ID, NAME from DST order by ID"),
                  uninterrupted.rows("select ID, NAME from DST order by ID"));
    }
}

// A crash between a batch's two commits with database errors in the lost batch: the resume takes
// the destination's commit point and writes the batch's database-error rows, which the lost
// repository commit had taken with it, into the log once.
TEST_P(ReaderTest, DatabaseErrorRowsOfTheBatchTheDestinationKeptAreLoggedOnResume)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    const QString destFile = repo.backend.tempFile("dest.db");
    {
        auto d = DbConnection::openSqliteFile(destFile);
        d->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
        for (int id : {20, 130, 160, 230})
            d->exec(QString("insert into DST2 (ID, NAME) values (%1, 'there')").arg(id));
    }
    repo.exec("update IMP_DEST set sStopDBErr = 'No', sDBConnStr = 'Provider=QSQLITE;Data Source=" + destFile + "'");
    repo.exec("update Imp_Dest_Tbl set sTblName = 'DST2'");
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(repo.rows("select sKey1_Val from Sys_DB_Rejected order by sKey1_Val"),
              QStringList({"130", "160", "20"}));
    // The repository's commit of the second batch is lost.
    repo.exec("update Sys_Resume_Jobs set iResumeSrcCnt = 101, iSrcAccCnt = 96, iSrcRejCnt = 4, iDestAccCnt = 95, "
              "iDestRejCnt = 1");
    repo.exec("update Sys_Jobs_SrcCnt set iSourceCnt = 96, iRejcted = 4");
    repo.exec("update Sys_Jobs_DstCnt set iInserted = 95, iRejcted = 1");
    repo.exec("delete from Sys_Rejected where sParam2 in ('125', '150', '175', '200')");
    repo.exec("delete from Sys_DB_Rejected where sKey1_Val in ('130', '160')");

    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(repo.rows("select sTableName, sAction, sKey1_Name, sKey1_Val from Sys_DB_Rejected order by sKey1_Val"),
              QStringList({"DST2|Insert|ID|130", "DST2|Insert|ID|160", "DST2|Insert|ID|20", "DST2|Insert|ID|230"}));
    EXPECT_EQ(repo.count("Sys_DB_Rejected", "sError is null or sError = ''"), 0);
    EXPECT_EQ(repo.rows("select count(*), count(distinct skey1) from Sys_Rejected"), QStringList{"10|10"});
    auto d = DbConnection::openSqliteFile(destFile);
    EXPECT_EQ(ServerRepo::rowsOf(*d, "select count(*) from DST2"), QStringList{"240"});
}

// A job stopped at the rejection cap, resumed, and then interrupted between the destination's
// commit of the batch the stop had rolled back and the repository's: the resume takes the
// destination's point, which lies past the row the stop had left in the log, so the count of such
// rows goes with the repository's point and every rejection has one row.
TEST_P(ReaderTest, ACapStopThenALostRepositoryCommitLogsEachRejectionOnce)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    const QString destFile = repo.backend.tempFile("dest.db");
    DbConnection::openSqliteFile(destFile)->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
    repo.exec("update IMP_DEST set sDBConnStr = 'Provider=QSQLITE;Data Source=" + destFile + "'");
    repo.exec("update Imp_Dest_Tbl set sTblName = 'DST2'");
    const auto capRaised = [](EngineRun &run) { run.app.iMaxLogErrors = 1000000; };
    // Rows of records 25 to 100 in the first batch; 125 ends the job in the second.
    EXPECT_NE(runJob(repo, -1, [](EngineRun &run) { run.app.iMaxLogErrors = 5; }), QString());
    EXPECT_EQ(repo.count("Sys_Rejected"), 5);
    EXPECT_EQ(repo.count("SysResumeJobsSeq", "sSequenceName = '<Sys_Rejected rows logged>'"), 1);
    // The repository as the stop left it: brought back after the next commit of the destination,
    // it is where a crash before the repository's commit leaves it.
    const QStringList tables = {"Sys_Resume_Jobs", "SysResumeJobsSeq", "Sys_Jobs_SrcCnt",
                                "Sys_Jobs_DstCnt", "Sys_Rejected",     "Sys_DB_Rejected"};
    std::map<QString, std::vector<QVariantMap>> saved;
    for (const QString &table : tables) {
        SqlStatement q(repo.dm->Main());
        q.setSql("select * from " + table);
        q.exec();
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
            saved[table].push_back(row);
        }
    }
    EXPECT_EQ(runJob(repo, 1, capRaised), "Suspended");
    for (const QString &table : tables) {
        repo.exec("delete from " + table);
        for (const QVariantMap &row : saved[table])
            repo.insert(table, row);
    }

    EXPECT_EQ(runJob(repo, -1, capRaised), QString());
    EXPECT_EQ(repo.rows("select count(*), count(distinct sParam2) from Sys_Rejected"), QStringList{"10|10"});
    EXPECT_EQ(ServerRepo::rowsOf(*DbConnection::openSqliteFile(destFile), "select count(*), count(distinct ID) from DST2"),
              QStringList{"240|240"});
}

TEST_P(ReaderTest, ResumeLeavesOutRowsTheAcceptedTableHolds)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    repo.exec("create table ACC (JobID integer, ID integer)");
    repo.exec("update Imp_Cfg set sSrcAcceptedTbl = 'ACC', sSrcKey1Type = 'INTEGER'");
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(repo.count("ACC", "JobID = 100"), 192);
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(repo.count("DST"), 240);
    EXPECT_EQ(repo.count("ACC"), 240);
    EXPECT_EQ(repo.scalar("select count(distinct ID) from ACC").toInt(), 240);
}

// A destination of its own takes more rows than the writer's batches hold between commit points:
// a suspend resumes to each row once, and a row refused in the second batch ends the job with
// the first batch's rows and counts only.
TEST_P(ReaderTest, WriterBatchesBetweenCommitPointsResumeToTheExactRows)
{
    struct Case {
        const char *name;
        int suspendAtCommit;
        int refusedId;  // in the destination already; 0: none
        QString error;
        int rows;  // in the destination after the first run
    } cases[] = {
        {"suspended", 1, 0, "Suspended", 480},
        {"refused in the second batch", -1, 777, "UNIQUE constraint failed", 481},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        repo.dm->Main().inOwnTransaction([&] {
            for (int i = 251; i <= 1200; ++i)
                repo.insert("SRC", {{"ID", i}, {"NAME", "N" + QString::number(i)}});
        });
        const QString destFile = repo.backend.tempFile("dest.db");
        auto d = DbConnection::openSqliteFile(destFile);
        d->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
        if (c.refusedId)
            d->exec(QString("insert into DST2 (ID, NAME) values (%1, 'there')").arg(c.refusedId));
        repo.exec("update IMP_DEST set iCommitEvery = 500, sDBConnStr = 'Provider=QSQLITE;Data Source=" + destFile
                  + "'");
        repo.exec("update Imp_Dest_Tbl set sTblName = 'DST2'");
        const QString error = runJob(repo, c.suspendAtCommit);
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(ServerRepo::rowsOf(*d, "select count(*) from DST2"), QStringList{QString::number(c.rows)});
        EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"480|20"});
        EXPECT_EQ(repo.rows("select iInserted from Sys_Jobs_DstCnt"), QStringList{"480"});
        if (c.refusedId)
            d->exec(QString("delete from DST2 where ID = %1").arg(c.refusedId));
        EXPECT_EQ(runJob(repo), QString());
        EXPECT_EQ(ServerRepo::rowsOf(*d, "select count(*), count(distinct ID), min(ID), max(ID) from DST2"),
                  QStringList{"1152|1152|1|1199"});
        EXPECT_EQ(repo.rows("select sum(iInserted) from Sys_Jobs_DstCnt"), QStringList{"1152"});
    }
}

// The source is read from its own database while the destination is another one: the keys of
// accepted records go to the source database beside the streamed source query.
TEST_P(ReaderTest, AcceptedKeysGoToASourceApartFromTheDestination)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    repo.exec("create table ACC (JobID integer, ID integer)");
    repo.exec("update Imp_Cfg set sSrcAcceptedTbl = 'ACC', sSrcKey1Type = 'INTEGER'");
    const QString destFile = repo.backend.tempFile("dest.db");
    {
        auto d = DbConnection::openSqliteFile(destFile);
        d->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
    }
    repo.exec("update IMP_DEST set sDBConnStr = 'Provider=QSQLITE;Data Source=" + destFile + "'");
    repo.exec("update Imp_Dest_Tbl set sTblName = 'DST2'");
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(repo.count("ACC", "JobID = 100"), 192);
    EXPECT_EQ(runJob(repo), QString());
    auto d = DbConnection::openSqliteFile(destFile);
    SqlStatement q(*d);
    q.setSql("select count(*), count(distinct ID) from DST2");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 240);
    EXPECT_EQ(q.value(1).toInt(), 240);
    EXPECT_EQ(repo.count("ACC"), 240);
}

// A crash between a batch's two commits: the destination (another database) holds the second
// batch and its commit point, the repository still the first. The resume takes the
// destination's point, repairs the repository's counts and the batch's rejection rows, and
// writes no row twice; resumed again after the configuration's last commit, it reads nothing
// more.
TEST_P(ReaderTest, DestinationCommitPointAheadOfTheRepositoryWinsOnResume)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    const QString destFile = repo.backend.tempFile("dest.db");
    {
        auto d = DbConnection::openSqliteFile(destFile);
        d->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
    }
    repo.exec("update IMP_DEST set sDBConnStr = 'Provider=QSQLITE;Data Source=" + destFile + "'");
    repo.exec("update Imp_Dest_Tbl set sTblName = 'DST2'");
    const auto destRows = [&](const QString &sql) {
        auto d = DbConnection::openSqliteFile(destFile);
        return ServerRepo::rowsOf(*d, sql);
    };
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(destRows("select iJobCode, iJobRunSeq, iCfgSeq, iResumeSrcCnt, iSrcAccCnt, iSrcRejCnt, iDestAccCnt, "
                       "sTblCounts from Sys_Commit_Point"),
              QStringList{"100|1|1|201|192|8|192|[[\"DST2\",192,0,0,0]]"});
    // The repository's commit of the second batch is lost.
    repo.exec("update Sys_Resume_Jobs set iResumeSrcCnt = 101, iSrcAccCnt = 96, iSrcRejCnt = 4, iDestAccCnt = 96");
    repo.exec("update Sys_Jobs_SrcCnt set iSourceCnt = 96, iRejcted = 4");
    repo.exec("update Sys_Jobs_DstCnt set iInserted = 96");
    repo.exec("delete from Sys_Rejected where iJobCode = 100 and iRuleCode = 7 and sParam2 in ('125', '150', "
              "'175', '200')");
    ASSERT_EQ(repo.count("Sys_Rejected"), 4);

    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(destRows("select count(*), count(distinct ID) from DST2"), QStringList{"240|240"});
    EXPECT_EQ(repo.rows("select count(*), count(distinct skey1), min(iJobRunSeq), max(iJobRunSeq) from Sys_Rejected "
                        "where iJobCode = 100 and iRuleCode = 7 and iFrom = 0 and sParam1 = 'ID'"),
              QStringList{"10|10|1|1"});
    EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"240|10"});
    EXPECT_EQ(repo.rows("select iInserted from Sys_Jobs_DstCnt"), QStringList{"240"});
    EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{"251"});
    EXPECT_EQ(destRows("select iResumeSrcCnt from Sys_Commit_Point"), QStringList{"251"});

    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(destRows("select count(*) from DST2"), QStringList{"240"});
}

// A PostgreSQL destination whose user may not create tables, or may not write the rejection
// rows' table: the commit point still goes with each batch (without the batch's rejection rows),
// the job runs, and a crash between the two commits repeats no batch. Each log's table stands on
// its own: where only the database-error rows' table is missing (made by an earlier version), the
// rejection rows still go with the point.
TEST(DestinationCommitPoint, KeptWhereTheRejectionRowsCannotBe)
{
    struct Case {
        const char *name;
        bool rejectedTable;    // an administrator created the rejection rows' table too
        const char *rejectedRight;  // the user's right to it
        bool dbRejectedTable = true;  // and the database-error rows' table, out of the user's reach
        int rejectedRows = 6;  // after the resume: the lost batch's 4 rows are missing
    };
    const Case cases[] = {
        {"the point's table alone made, no right to create another", false, ""},
        {"the rejection rows' table readable only", true, "select"},
        {"the rejection rows' table out of reach", true, ""},
        {"the rejection rows' table writable but not readable", true, "insert, update, delete"},
        {"the rejection rows' table alone made and writable", true, "select, insert, update, delete", false, 10},
        {"the rejection rows' table writable, the database-error rows' out of reach", true,
         "select, insert, update, delete", true, 10},
    };
    const PgServer pg = pgServer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerRepo repo(Backend::Sqlite);
        addQueryTemplate(repo);
        DbBackend destDb(Backend::Postgres);
        const QString role = destDb.schema() + "_u";
        {
            auto admin = destDb.open();
            admin->exec("drop role if exists " + role);
            admin->exec("create role " + role + " login password 'pw'");
            admin->exec("alter role " + role + " set search_path to " + destDb.schema());
            admin->exec("grant usage on schema " + destDb.schema() + " to " + role);
            admin->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
            TDestCommitPoint::EnsureTable(*admin);
            if (!c.dbRejectedTable)
                admin->exec("drop table " + TDestCommitPoint::DBRejectedTableName);
            if (!c.rejectedTable)
                admin->exec("drop table " + TDestCommitPoint::RejectedTableName);
            else if (*c.rejectedRight)
                admin->exec(QString("grant %1 on %2 to %3").arg(c.rejectedRight, TDestCommitPoint::RejectedTableName, role));
            admin->exec("grant select, insert, update, delete on DST2, " + TDestCommitPoint::TableName + " to " + role);
        }
        const QString destConn = QString("Provider=QPSQL;Password=pw;Persist Security Info=True;User ID=%1;"
                                         "Data Source=%2:%3;Initial Catalog=%4")
                                     .arg(role, pg.host, QString::number(pg.port), pg.database);
        repo.exec("update IMP_DEST set sDBType = 'OLE DB', sDBConnStr = '" + destConn + "'");
        repo.exec("update Imp_Dest_Tbl set sTblName = 'DST2'");
        const auto destRows = [&](const QString &sql) { return ServerRepo::rowsOf(*destDb.open(), sql); };
        EXPECT_EQ(runJob(repo, 2), "Suspended");
        EXPECT_EQ(destRows("select iResumeSrcCnt from Sys_Commit_Point"), QStringList{"201"});
        // The repository's commit of the second batch is lost.
        repo.exec("update Sys_Resume_Jobs set iResumeSrcCnt = 101, iSrcAccCnt = 96, iSrcRejCnt = 4, iDestAccCnt = 96");
        repo.exec("update Sys_Jobs_SrcCnt set iSourceCnt = 96, iRejcted = 4");
        repo.exec("update Sys_Jobs_DstCnt set iInserted = 96");
        repo.exec("delete from Sys_Rejected where iJobCode = 100 and iRuleCode = 7 and sParam2 in ('125', '150', "
                  "'175', '200')");
        EXPECT_EQ(runJob(repo), QString());
        EXPECT_EQ(destRows("select count(*), count(distinct ID) from DST2"), QStringList{"240|240"});
        EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"240|10"});
        // Only the lost batch's rejection rows are missing, as before they went with the point.
        const QString rejected = QString::number(c.rejectedRows);
        EXPECT_EQ(repo.rows("select count(*), count(distinct skey1) from Sys_Rejected where iJobCode = 100 and "
                            "iRuleCode = 7"),
                  QStringList{rejected + "|" + rejected});
        auto admin = destDb.open();
        admin->exec("drop schema " + destDb.schema() + " cascade");
        admin->exec("drop role " + role);
    }
}

// The counts of many destination tables with long names are longer than the row's column: the
// point is left unwritten (the batch commits without it, as where the destination cannot hold
// it), never a failure of the batch; the row already there stays behind the repository's point.
TEST_P(ReaderTest, CommitPointLongerThanItsRowIsLeftUnwritten)
{
    ServerRepo repo(GetParam());
    auto dest = repo.backend.open();
    TDestCommitPoint::EnsureTable(*dest);
    TCommitPoint p;
    p.iJobCode = 100;
    p.iJobRunSeq = 1;
    p.iCfgSeq = 1;
    p.iResumeSrcCnt = 101;
    dest->inOwnTransaction([&] { TDestCommitPoint::Write(*dest, p); });
    for (int i = 0; i < 40; ++i)
        p.tables.push_back({QString("TABLE_%1_").arg(i) + QString(60, 'X'), 1000000, 0, 0, 0});
    p.iResumeSrcCnt = 201;
    EXPECT_NO_THROW(dest->inOwnTransaction([&] { TDestCommitPoint::Write(*dest, p); }));
    const std::optional<TCommitPoint> kept = TDestCommitPoint::Read(*dest, 100, 1);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->iResumeSrcCnt, 101);
}

// Real columns of the source row, a date-time column in the source format, a null column and a
// virtual column computed from the real ones.
TEST_P(ReaderTest, RecordColumnsBecomeVariables)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, D timestamp, N varchar(10))");
    repo.insert("SRC", {{"ID", 4}, {"D", QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30))}, {"N", QVariant()}});
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()},
                        {"sSrcDateFmt", "yyyy/mm/dd"}},
                       {},
                       {{"sSrcSqlQry", "select ID, D, N from SRC"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "D", "DATE_TIME");
    addSourceField(repo, 103, "N", "STRING");
    addSourceField(repo, 104, "V", "STRING", 1, "ID * 2");
    repo.exec("create table DST (ID integer, A varchar(40), B varchar(40), C varchar(40))");
    repo.addDestTable(1, "DST", "Insert");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "A", "STRING", "D");
    repo.addDestField(1, 3, "B", "STRING", "N");
    repo.addDestField(1, 4, "C", "STRING", "V");
    EngineRun run(repo, 100, 1);
    run.ctx.sSrcDateFmt = "yyyy/mm/dd";
    run.ctx.sSourceDateTimeFormat = "yyyy/mm/dd hh:nn:ss";
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.rows("select ID, A, B, C from DST"), QStringList{"4|2026/12/13 10:20:30||8"});
    bool isNull = false;
    TFieldType type = ftUnknown;
    EXPECT_EQ(run.expr.GetVariable("N", isNull, type), QString());
    EXPECT_TRUE(isNull);
    EXPECT_EQ(run.expr.GetVariable(" JOBID_ ", isNull, type), "100");
}

// Time columns, read as a time or as a time-only text (SQLite, text files), midnight included,
// reach the record as times in the source's time format.
TEST_P(ReaderTest, TimeColumnsReachTheRecordAsTimes)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, T time, S varchar(12))");
    repo.exec("insert into SRC (ID, T, S) values (1, '10:30:00', '10:30:00')");
    repo.exec("insert into SRC (ID, T, S) values (2, '00:00:00', '00:00:00')");
    repo.exec("insert into SRC (ID, T, S) values (3, '23:59:58', '23:59:58.250')");
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, T, S from SRC order by ID"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "T", "TIME");
    addSourceField(repo, 103, "S", "TIME");
    repo.exec("create table DST (ID integer, A varchar(40), B varchar(40))");
    repo.addDestTable(1, "DST", "Insert");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "A", "STRING", "T");
    repo.addDestField(1, 3, "B", "STRING", "S");
    EngineRun run(repo, 100, 1);
    run.ctx.sSourceDateTimeFormat = "yyyy/mm/dd hh:nn:ss";
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.rows("select ID, A, B from DST order by ID"),
              (QStringList{"1|10:30:00|10:30:00", "2|00:00:00|00:00:00", "3|23:59:58|23:59:58"}));
}

// A date value reaches its destination column as the date it is: midnight and 30/12/1899 are
// values like any other, blanks are no date, a time column stays a time of day on its way through
// the rules, and a compact date pattern reads with or without a time. From a column of the source
// database and from a delimited file, into time, date-time, date and text columns.
TEST_P(ReaderTest, DatesTimesAndBlanksReachTheirDestinationColumns)
{
    struct Case {
        const char *source;      // "query" or "file"
        const char *srcType;     // the source column's type
        const char *value;       // the source value (a text in the source table or file)
        const char *destType;    // the destination column's type
        const char *dateFmt;     // the source date pattern
        const char *stored;      // what the destination column holds, or ...
        const char *error;       // ... what the job ends with
    };
    const Case cases[] = {
        {"query", "STRING", "00:00:00", "TIME", "dd/mm/yyyy", "00:00:00", nullptr},
        {"query", "STRING", "00:00:01", "TIME", "dd/mm/yyyy", "00:00:01", nullptr},
        {"query", "STRING", "30/12/1899 00:00:00", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "30/12/1899", "DATE", "dd/mm/yyyy", "1899-12-30", nullptr},
        {"query", "STRING", "   ", "TIME", "dd/mm/yyyy", nullptr, "'   ' is not a valid time"},
        {"query", "STRING", "   ", "DATE_TIME", "dd/mm/yyyy", nullptr, "'   ' is not a valid date and time"},
        {"query", "STRING", "   ", "DATE", "dd/mm/yyyy", nullptr, "'   ' is not a valid date"},
        {"query", "STRING", "20261213", "DATE", "yyyymmdd", "2026-12-13", nullptr},
        {"query", "STRING", "20261213 10:30:00", "DATE_TIME", "yyyymmdd", "2026-12-13 10:30:00", nullptr},
        {"query", "TIME", "10:30:00", "TIME", "dd/mm/yyyy", "10:30:00", nullptr},
        {"query", "TIME", "00:00:00", "TIME", "dd/mm/yyyy", "00:00:00", nullptr},
        {"query", "TIME", "10:30:00", "STRING", "dd/mm/yyyy", "10:30:00", nullptr},
        {"query", "TIME", "10:30:00", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 10:30:00", nullptr},
        {"query", "TIME", "00:00:00", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "DATE", "2026-12-13", "STRING", "dd/mm/yyyy", "13/12/2026", nullptr},
        {"query", "DATE", "2026-12-13", "DATE", "dd/mm/yyyy", "2026-12-13", nullptr},
        {"query", "DATE_TIME", "2026-12-13 00:00:00", "DATE", "dd/mm/yyyy", "2026-12-13", nullptr},
        {"query", "DATE_TIME", "1899-12-30 00:00:00", "DATE", "dd/mm/yyyy", "1899-12-30", nullptr},
        {"file", "TIME", "10:30:00", "TIME", "dd/mm/yyyy", "10:30:00", nullptr},
        {"file", "TIME", "00:00:00", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"file", "TIME", "10:30:00", "STRING", "dd/mm/yyyy", "10:30:00", nullptr},
        {"file", "STRING", "  ", "DATE", "dd/mm/yyyy", nullptr, "'  ' is not a valid date"},
        // A compact date fills its pattern exactly, digits where digits stand; nothing is cut off.
        {"query", "STRING", "20240115", "DATE_TIME", "yyyymmdd", "2024-01-15 00:00:00", nullptr},
        {"query", "STRING", "20240115103000", "DATE_TIME", "yyyymmdd", nullptr,
         "'20240115103000' is not a valid date and time"},
        {"query", "STRING", "20240115xyz", "DATE_TIME", "yyyymmdd", nullptr, "'20240115xyz' is not a valid date and time"},
        {"query", "STRING", "2024011599", "DATE_TIME", "yyyymmdd", nullptr, "'2024011599' is not a valid date and time"},
        {"query", "STRING", "2024011", "DATE_TIME", "yyyymmdd", nullptr, "'2024011' is not a valid date and time"},
        {"query", "STRING", "2024O115", "DATE_TIME", "yyyymmdd", nullptr, "'2024O115' is not a valid date and time"},
        {"query", "STRING", "2024011599 10:30:00", "DATE_TIME", "yyyymmdd", nullptr,
         "'2024011599 10:30:00' is not a valid date and time"},
        {"file", "STRING", "20240115103000", "DATE_TIME", "yyyymmdd", nullptr,
         "'20240115103000' is not a valid date and time"},
        {"file", "DATE_TIME", "20240115103000", "DATE_TIME", "yyyymmdd", nullptr,
         "'20240115103000' is not a valid date and time"},
        {"file", "DATE_TIME", "20240115", "DATE_TIME", "yyyymmdd", "2024-01-15 00:00:00", nullptr},
        {"query", "STRING", "20240115103000", "DATE_TIME", "yyyymmddhhnnss", nullptr,
         "'20240115103000' is not a valid date and time"},
        {"query", "STRING", "15012024", "DATE_TIME", "ddmmyyyy", "2024-01-15 00:00:00", nullptr},
        {"query", "STRING", "150120241030", "DATE_TIME", "ddmmyyyy", nullptr,
         "'150120241030' is not a valid date and time"},
        {"query", "STRING", "150124", "DATE_TIME", "ddmmyy", "2024-01-15 00:00:00", nullptr},
        {"query", "STRING", "1501249", "DATE_TIME", "ddmmyy", nullptr, "'1501249' is not a valid date and time"},
        {"query", "STRING", "01152024x", "DATE_TIME", "mmddyyyy", nullptr, "'01152024x' is not a valid date and time"},
        {"query", "STRING", "240115", "DATE_TIME", "yymmdd", "2024-01-15 00:00:00", nullptr},
        {"query", "STRING", "24011500", "DATE_TIME", "yymmdd", nullptr, "'24011500' is not a valid date and time"},
        {"query", "STRING", "20240115", "DATE", "yyyymmdd", "2024-01-15", nullptr},
        {"query", "STRING", "20240115000000", "DATE", "yyyymmdd", nullptr, "'20240115000000' is not a valid date"},
        // Midnight in every form a time is read in, with or without its date; a finer fraction
        // is cut to milliseconds, as at the other end of the day.
        {"query", "STRING", "12:00:00 AM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "12:00 AM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "12:00:00 am", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "00:00:00.0005", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "00:00:00.000", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "0:00", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "30/12/1899 12:00:00 AM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "30/12/1899 00:00:00.0005", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "30/12/1899 0:00", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "15/01/2024 12:00 AM", "DATE_TIME", "dd/mm/yyyy", "2024-01-15 00:00:00", nullptr},
        {"query", "STRING", "18991230 12:00:00 AM", "DATE_TIME", "yyyymmdd", "1899-12-30 00:00:00", nullptr},
        {"query", "STRING", "11:59:59 PM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 23:59:59", nullptr},
        {"query", "STRING", "23:59:59.9995", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 23:59:59.999", nullptr},
        {"query", "STRING", "12:00:00 PM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 12:00:00", nullptr},
        {"query", "STRING", "00:00 AM", "DATE_TIME", "dd/mm/yyyy", nullptr, "'00:00 AM' is not a valid date and time"},
        {"query", "STRING", "24:00:00", "DATE_TIME", "dd/mm/yyyy", nullptr, "'24:00:00' is not a valid date and time"},
        {"file", "STRING", "12:00:00 AM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"file", "STRING", "00:00:00.0005", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
        {"typed file", "DATE_TIME", "20240115103000", "DATE_TIME", "yyyymmdd", nullptr,
         "'20240115103000' is not a valid date and time"},
        {"typed file", "STRING", "20240115xyz", "DATE_TIME", "yyyymmdd", nullptr,
         "'20240115xyz' is not a valid date and time"},
        {"typed file", "DATE_TIME", "20240115", "DATE_TIME", "yyyymmdd", "2024-01-15 00:00:00", nullptr},
        {"typed file", "DATE_TIME", "12:00:00 AM", "DATE_TIME", "dd/mm/yyyy", "1899-12-30 00:00:00", nullptr},
    };
    const auto sqlType = [](const QString &type) {
        return type == "TIME" ? "time" : type == "DATE_TIME" ? "timestamp" : type == "DATE" ? "date" : "varchar(40)";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 '%3' into %4 (%5)").arg(c.source, c.srcType, c.value, c.destType, c.dateFmt)
                         .toStdString());
        ServerRepo repo(GetParam());
        if (QString(c.source) == "query") {
            repo.exec(QString("create table SRC (ID integer, V %1)").arg(sqlType(c.srcType)));
            repo.exec(QString("insert into SRC (ID, V) values (1, '%1')").arg(c.value));
            addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                               {},
                               {{"sSrcSqlQry", "select ID, V from SRC"}}});
        } else {
            const QString folder = repo.backend.tempFile("csv");
            QDir().mkpath(folder);
            QFile f(folder + "/in.csv");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("ID,V\n1,") + c.value + "\n");
            f.close();
            if (QString(c.source) == "typed file") {
                QFile ini(folder + "/Schema.ini");
                ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
                ini.write(QByteArray("[in.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nDateTimeFormat=")
                          + c.dateFmt + "\r\nCol1=ID Integer\r\nCol2=V DateTime\r\n");
            }
            addDir(repo, 5, folder);
            addTemplate(repo, {{{"sDBType", "Delimited"}, {"iSrcDirCode", 5}, {"sSrcFieldHdr", "Yes"},
                                {"sSrcFieldSep", ","}},
                               {},
                               {{"sSrcSqlQry", "select ID, V from [in.csv]"}}});
        }
        addSourceField(repo, 101, "ID", "INTEGER");
        addSourceField(repo, 102, "V", c.srcType);
        repo.exec(QString("create table DST (ID integer, V %1)").arg(sqlType(c.destType)));
        repo.addDestTable(1, "DST", "Insert");
        repo.addDestField(1, 1, "ID", "INTEGER", "ID");
        repo.addDestField(1, 2, "V", c.destType, "V");
        EngineRun run(repo, 100, 1);
        run.ctx.sSrcDateFmt = c.dateFmt;
        run.ctx.sSrcTimeFmt = "hh:nn:ss";
        run.ctx.sSourceDateTimeFormat = QString(c.dateFmt) + " hh:nn:ss";
        const QString error = run.Run();
        if (c.error) {
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            EXPECT_EQ(repo.count("DST"), 0);
            continue;
        }
        EXPECT_EQ(error, QString());
        // Each database writes its date kinds its own way; the value is what counts.
        QString stored = repo.scalar("select V from DST").toString().replace('T', ' ');
        stored.remove(QRegularExpression("\\.000$"));
        EXPECT_EQ(stored, c.stored);
    }
}

// A source column that the source query does not select ends the record load with an error;
// nothing is written.
TEST_P(ReaderTest, SourceColumnTheQueryDoesNotSelectEndsTheLoad)
{
    for (const char *type : {"STRING", "DATE_TIME", "BLOB"}) {
        SCOPED_TRACE(type);
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        addSourceField(repo, 103, "MISSING", type);
        EXPECT_EQ(runJob(repo), "[On load source record]: Field 'MISSING' not found");
        EXPECT_EQ(repo.count("DST"), 0);
    }
}

// The rule language's column functions read the record the source cursor stands on.
TEST_P(ReaderTest, ColumnFunctionsReadTheCurrentSourceRecord)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    repo.insert("SRC", {{"ID", 1}, {"NAME", "A"}});
    repo.insert("SRC", {{"ID", 2}, {"NAME", "N1"}});
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from SRC order by ID"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
    addSourceField(repo, 103, "V", "STRING", 1, "columntohex(\"NAME\")");
    addIdNameDest(repo, "DST", "ID", "V");
    EngineRun run(repo, 100, 1);
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(repo.rows("select ID, NAME from DST order by ID"), (QStringList{"1|4100", "2|4E003100"}));
}

// A resumed incremental run reads from the lower bound its first part read from, so that the
// resume position finds the same records.
TEST_P(ReaderTest, ResumedIncrementalRunKeepsItsLowerBound)
{
    ServerRepo repo(GetParam());
    repo.exec("create table SRC (ID integer, NAME varchar(40))");
    repo.dm->Main().inOwnTransaction([&] {
        for (int i = 1; i <= 255; ++i)
            repo.insert("SRC", {{"ID", i}, {"NAME", "N" + QString::number(i)}});
    });
    addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                       {},
                       {{"sSrcSqlQry", "select ID, NAME from SRC where ID > :_INC_FLD_VAL order by ID"},
                        {"sIncFieldName", "ID"},
                        {"sIncFieldType", "INTEGER"},
                        {"sIncFieldLastValue", "5"}}});
    repo.insert("Sys_Cfg_Jnl", {{"iJobCode", 100}, {"iCfgCode", 1}, {"iCurrentCounter", 0},
                                {"sIncFieldLastValue", "5"}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
    addIdNameDest(repo, "DST");
    EXPECT_EQ(runJob(repo, 2), "Suspended");
    EXPECT_EQ(repo.rows("select sMinIncFieldValue, sMaxIncFieldValue from Sys_Cfg_Jnl"), QStringList{"5|205"});
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(repo.count("DST"), 250);
    EXPECT_EQ(repo.scalar("select min(ID) from DST").toInt(), 6);
    EXPECT_EQ(repo.scalar("select sIncFieldLastValue from Imp_Cfg").toString(), "255");
}

// The query template's destination made the comma-separated text file dst.txt in a folder of
// its own; the folder.
QString makeTextFileDest(ServerRepo &repo)
{
    const QString out = repo.backend.tempFile("out");
    QDir().mkpath(out);
    addDir(repo, 6, out);
    repo.exec("update IMP_DEST set sDBType = 'File', iDestDirCode = 6");
    repo.exec("update Imp_Dest_Tbl set sMethod = 'File', sDestFileType = 'Text', sSqlFileName = 'dst.txt', "
              "iDestDirCode = 6, sBodySep = ','");
    return out;
}

// The lines of a text destination file: header, body and footer.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            lines << QString::fromLatin1(l.trimmed());
    return lines;
}

// A text destination file: a failure in the second batch, then a resume, which moves to the
// resume position or (with an accepted-keys table) leaves out the accepted rows; the body holds
// every record once, and the footer counts the lines of the body.
TEST_P(ReaderTest, TextFileBodyIsCutBackToTheLastCheckPointOnResume)
{
    for (const bool acceptedTable : {false, true}) {
        SCOPED_TRACE(acceptedTable ? "accepted-keys table" : "resume position");
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        const QString out = makeTextFileDest(repo);
        repo.exec("update Imp_Cfg set sSqlHeader = 'ID,NAME', sSqlFooter = 'select @_REC_COUNT as n from IMP_MAIN'");
        if (acceptedTable) {
            repo.exec("create table ACC (JobID integer, ID integer)");
            repo.exec("update Imp_Cfg set sSrcAcceptedTbl = 'ACC', sSrcKey1Type = 'INTEGER'");
        }
        const auto failAt149 = [](EngineRun &run) {
            run.ctx.RunAfterLoadScript = [&run] {
                bool isNull = false;
                TFieldType t = ftUnknown;
                if (run.expr.GetVariable("ID", isNull, t) == "149")
                    throw EVxError("record 149 cannot be read");
            };
        };
        EXPECT_EQ(runJob(repo, -1, failAt149), "[On load source record]: record 149 cannot be read");
        EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{"101"});
        EXPECT_EQ(runJob(repo), QString());
        const QStringList lines = fileLines(out + "/dst.txt");
        ASSERT_EQ(lines.size(), 242);
        EXPECT_EQ(lines.first(), "ID,NAME");
        EXPECT_EQ(lines.last(), "240");
        QStringList body = lines.mid(1, 240);
        EXPECT_EQ(body.removeDuplicates(), 0);
        EXPECT_EQ(body.first(), "1,N1");
        EXPECT_EQ(body.last(), "249,N249");
        EXPECT_EQ(repo.rows("select iBodyRecCount from Sys_DestTbl_Jnl"), QStringList{"240"});
        EXPECT_FALSE(QFile::exists(out + "/dst.txt_B.ckpt"));
    }
}

// A file source written into a text file, suspended after two batches and resumed: the footer
// and the journal count the body lines written.
TEST_P(ReaderTest, ResumedFileSourceCountsTheBodyLinesWritten)
{
    ServerRepo repo(GetParam());
    addNumberedFileTemplate(repo, {{"sSqlHeader", "ID,NAME"}, {"sSqlFooter", "select @_REC_COUNT as n from IMP_MAIN"}});
    const QString out = makeTextFileDest(repo);
    EXPECT_EQ(runJob(repo, 2, copyRecordToRec), "Suspended");
    EXPECT_EQ(runJob(repo, -1, copyRecordToRec), QString());
    const QStringList lines = fileLines(out + "/dst.txt");
    ASSERT_EQ(lines.size(), 252);
    EXPECT_EQ(lines.last(), "250");
    QStringList body = lines.mid(1, 250);
    EXPECT_EQ(body.removeDuplicates(), 0);
    EXPECT_EQ(body.last(), "250,250");
    EXPECT_EQ(repo.rows("select iBodyRecCount from Sys_DestTbl_Jnl"), QStringList{"250"});
}

// A purged file destination runs no statement, so its table name need not be an SQL name; a
// purged database table's name still must be one.
TEST_P(ReaderTest, PurgeChecksTheTableNameOnlyWhereItsStatementRuns)
{
    {
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        const QString out = makeTextFileDest(repo);
        repo.exec("update Imp_Dest_Tbl set sTblName = 'Customer Export', sPurge = 'Yes'");
        EXPECT_EQ(runJob(repo), QString());
        QFile f(out + "/dst.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().count('\n'), 240);
    }
    {
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        repo.exec("update Imp_Dest_Tbl set sTblName = 'DST where 1=1', sPurge = 'Yes'");
        const QString error = runJob(repo);
        EXPECT_TRUE(error.contains("Invalid table name")) << error.toStdString();
        EXPECT_EQ(repo.count("DST"), 0);
    }
}

// A text destination whose footer failed after the whole body was written (the state such a
// failure leaves: the resume point past the last record, marked as the footer's): the resumed
// run writes the footer only, and the footer's record count is the body's.
TEST_P(ReaderTest, FooterFailureResumeCountsTheBodyOnce)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    repo.exec("delete from IMP_RULES");
    const QString out = makeTextFileDest(repo);
    repo.exec("update Imp_Cfg set sSqlHeader = 'ID,NAME', sSqlFooter = 'select @_REC_COUNT as n from IMP_MAIN'");
    const auto footer = [&] {
        QFile f(out + "/dst.txt");
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll().trimmed().split('\n').last().trimmed();
    };
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(footer(), "250");
    repo.exec("update Sys_Resume_Jobs set sKey1 = '_File_Footer_', iResumeSrcCnt = 251");
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(footer(), "250");
    EXPECT_EQ(repo.rows("select distinct iBodyRecCount from Sys_DestTbl_Jnl"), QStringList{"250"});
}

// A footer that fails once the whole body is written (its statement overflows for the body's
// count): the resumed run writes the footer again, and it and the journal count the body lines
// written, the rejected records left out.
TEST_P(ReaderTest, FooterFailureResumeCountsTheLinesWrittenNotTheRecordsRead)
{
    ServerRepo repo(GetParam());
    addQueryTemplate(repo);
    const QString out = makeTextFileDest(repo);
    repo.exec("create table FOOT (v bigint)");
    repo.exec("insert into FOOT (v) values (-9223372036854775568)");  // the smallest bigint + 240
    repo.exec("update Imp_Cfg set sSqlHeader = 'ID,NAME', "
              "sSqlFooter = 'select @_REC_COUNT as n from FOOT where abs(v - @_REC_COUNT) > 0'");
    EXPECT_NE(runJob(repo), QString());
    // On PostgreSQL the failed footer statement aborts the batch's transaction, which then goes
    // back whole: that run resumes from the last commit instead.
    EXPECT_EQ(repo.rows("select iResumeSrcCnt, sKey1 from Sys_Resume_Jobs"),
              QStringList{GetParam() == Backend::Postgres ? "201|" : "251|_File_Footer_"});
    repo.exec("update FOOT set v = 0");
    EXPECT_EQ(runJob(repo), QString());
    const QStringList lines = fileLines(out + "/dst.txt");
    ASSERT_EQ(lines.size(), 242);
    EXPECT_EQ(lines.last(), "240");
    QStringList body = lines.mid(1, 240);
    EXPECT_EQ(body.removeDuplicates(), 0);
    EXPECT_EQ(repo.rows("select distinct iBodyRecCount from Sys_DestTbl_Jnl"), QStringList{"240"});
}

// A query with clauses runs on the text bridge; a plain select of columns streams the file.
TEST_P(ReaderTest, DelimitedSourceGoesThroughTheTextBridge)
{
    struct Case {
        const char *sql;
        QStringList rows;
    };
    const Case cases[] = {
        {"select ID, NAME from [people.csv] where ID > 1 order by ID", {"2|Bob", QString::fromUtf8("3|Caf\u00e9")}},
        {"select id, name from [people.csv]", {"1|Ann", "2|Bob", QString::fromUtf8("3|Caf\u00e9")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        ServerRepo repo(GetParam());
        const QString folder = repo.backend.tempFile("csv");
        QDir().mkpath(folder);
        QFile f(folder + "/people.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID,NAME\n1,Ann\n2,Bob\n3,Caf\xE9\n");
        f.close();
        addDir(repo, 5, folder);
        addTemplate(repo, {{{"sDBType", "Delimited"}, {"iSrcDirCode", 5}, {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}},
                           {},
                           {{"sSrcSqlQry", c.sql}}});
        addSourceField(repo, 101, "ID", "INTEGER");
        addSourceField(repo, 102, "NAME", "STRING");
        addSourceField(repo, 103, "V", "STRING", 1, "columntohex(\"NAME\")");
        addIdNameDest(repo, "DST");
        EngineRun run(repo, 100, 1);
        EXPECT_EQ(run.Run(), QString());
        EXPECT_EQ(repo.rows("select ID, NAME from DST order by ID"), c.rows);
        bool isNull = false;
        TFieldType type = ftUnknown;
        EXPECT_EQ(run.expr.GetVariable("V", isNull, type), "430061006600E900") << "the last record's name";
    }
}

// A file read straight from disk is parsed ahead of the records in work. A suspend while the
// parsed batches wait, and a file that breaks after its last record, both end the job at its
// last commit point with nothing written past it, the failure with the parser's own message; the
// resumed job then writes every record once.
TEST_P(ReaderTest, AFileParsedAheadStopsAtTheLastCommitPoint)
{
    constexpr int Records = 30500;
    QByteArray body = "ID,NAME\n";
    for (int i = 1; i <= Records; ++i)
        body += QByteArray::number(i) + ",name " + QByteArray::number(i) + QByteArray(28, 'x') + "\n";
    struct Case {
        const char *name;
        QByteArray tail;
        int suspendAtCommit;
        QString error;
        int written;
    };
    const Case cases[] = {
        // The first of the file's 256 kB chunks holds about 6,000 records.
        {"suspended", "", 10, "Suspended", 10000},
        {"broken", "30501,\"never closed\n", -1, "ends inside a quoted field", 30000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerRepo repo(GetParam());
        const QString folder = repo.backend.tempFile("csv");
        QDir().mkpath(folder);
        QFile f(folder + "/rows.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body + c.tail);
        f.close();
        addDir(repo, 5, folder);
        addTemplate(repo, {{{"sDBType", "Delimited"}, {"iSrcDirCode", 5}, {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}},
                           {{"iCommitEvery", 1000}},
                           {{"sSrcSqlQry", "select ID, NAME from [rows.csv]"}, {"sSrcKey1", "ID"}}});
        addSourceField(repo, 101, "ID", "INTEGER");
        addSourceField(repo, 102, "NAME", "STRING");
        addIdNameDest(repo, "DST");
        repo.addRule(101, 7, "ID mod 1000 = 1");

        const QString error = runJob(repo, c.suspendAtCommit);
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(repo.count("DST"), c.written - c.written / 1000);
        EXPECT_EQ(repo.scalar("select max(ID) from DST").toInt(), c.written);
        EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{QString::number(c.written + 1)});
        EXPECT_EQ(repo.count("Sys_Rejected"), c.written / 1000);

        f.open(QIODevice::WriteOnly);
        f.write(body);
        f.close();
        EXPECT_EQ(runJob(repo), QString());
        EXPECT_EQ(repo.count("DST"), Records - 31);
        EXPECT_EQ(repo.count("DST", "ID % 1000 = 1"), 0);
        EXPECT_EQ(repo.count("Sys_Rejected"), 31);
        EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"),
                  QStringList{QString::number(Records - 31) + "|31"});
    }
}

// Template 1 reading records 1 to records of a CSV file (ID, NAME) into the destination
// destConn; dest adds to or overrides the IMP_DEST values.
void addCsvIntoDestination(ServerRepo &repo, int records, const QString &destConn, const QVariantMap &dest)
{
    QByteArray body = "ID,NAME\n";
    for (int i = 1; i <= records; ++i)
        body += QByteArray::number(i) + ",name " + QByteArray::number(i) + "\n";
    const QString folder = repo.backend.tempFile("csv");
    QDir().mkpath(folder);
    QFile f(folder + "/rows.csv");
    if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
        ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
    f.close();
    addDir(repo, 5, folder);
    QVariantMap destValues{{"sDBConnStr", destConn}};
    destValues.insert(dest);
    addTemplate(repo, {{{"sDBType", "Delimited"}, {"iSrcDirCode", 5}, {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}},
                       destValues,
                       {{"sSrcSqlQry", "select ID, NAME from [rows.csv]"}, {"sSrcKey1", "ID"}}});
    addSourceField(repo, 101, "ID", "INTEGER");
    addSourceField(repo, 102, "NAME", "STRING");
}

// The writing stage: a row the destination refuses (a trigger raising for one record), a
// transaction the destination takes back and, on PostgreSQL, the destination's connection lost in
// the middle of a batch end the job with the database's message at its last commit point,
// nothing written past it; the resumed job then writes every record once. A write that can no
// longer go on ends the job even where database errors are only logged. The destination is a
// database of its own, as a warehouse is.
TEST_P(ReaderTest, ADestinationWriteFailureEndsTheJobAtTheLastCommitPoint)
{
    const bool postgres = GetParam() == Backend::Postgres;
    struct Case {
        const char *name;
        QString trigger;
        QString error;
        const char *stopOnDbError = "Yes";
        const char *method = "Insert";  // "Update/Insert" writes record by record on the engine thread
    };
    const QString pgTrigger = "create function REFUSE() returns trigger language plpgsql as $$ begin "
                              "if NEW.ID = 2500 then %1; end if; return NEW; end $$; "
                              "create trigger REFUSE before insert on DST for each row execute function REFUSE()";
    std::vector<Case> cases;
    if (postgres) {
        cases.push_back({"refused", pgTrigger.arg("raise exception 'record 2500 refused'"), "record 2500 refused"});
        cases.push_back({"connection lost", pgTrigger.arg("perform pg_terminate_backend(pg_backend_pid())"),
                         "connection"});
        cases.push_back({"connection lost, database errors logged",
                         pgTrigger.arg("perform pg_terminate_backend(pg_backend_pid())"), "connection", "No"});
    } else {
        cases.push_back({"refused",
                         "create trigger REFUSE before insert on DST when NEW.ID = 2500 "
                         "begin select raise(abort, 'record 2500 refused'); end",
                         "record 2500 refused"});
        cases.push_back({"transaction taken back, database errors logged",
                         "create trigger REFUSE before insert on DST when NEW.ID = 2500 "
                         "begin select raise(rollback, 'record 2500 took the transaction back'); end",
                         "record 2500 took the transaction back", "No"});
        cases.push_back({"transaction taken back record by record, database errors logged",
                         "create trigger REFUSE before insert on DST when NEW.ID = 2500 "
                         "begin select raise(rollback, 'record 2500 took the transaction back'); end",
                         "record 2500 took the transaction back", "No", "Update/Insert"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerRepo repo(GetParam());
        QString destConn;
        std::unique_ptr<DbConnection> admin;
        QString database;
        if (postgres) {
            const PgServer pg = pgServer();
            database = QString("vxt_dest_%1").arg(QCoreApplication::applicationPid());
            admin = repo.backend.open(false);
            admin->exec("drop database if exists " + database);
            admin->exec("create database " + database);
            destConn = QString(repo.backend.connectString()).replace("Initial Catalog=" + pg.database,
                                                                    "Initial Catalog=" + database);
        } else {
            destConn = "Provider=QSQLITE;Data Source=" + repo.backend.tempFile("dest.db");
        }
        {
            const TConnTarget target = ResolveConnTarget("OLE DB", destConn, -1, QString());
            auto dest = OpenTargetConnection(target, destConn);
            dest->exec("create table DST (ID integer primary key, NAME varchar(40))");
            dest->exec(c.trigger);
        }
        addCsvIntoDestination(repo, 5000, destConn, {{"iCommitEvery", 1000}, {"sStopDBErr", c.stopOnDbError}});
        repo.addDestTable(1, "DST", c.method, "ID");
        repo.addDestField(1, 1, "ID", "INTEGER", "ID");
        repo.addDestField(1, 2, "NAME", "STRING", "NAME");

        const QString error = runJob(repo);
        EXPECT_TRUE(error.contains(c.error, Qt::CaseInsensitive)) << error.toStdString();
        const TConnTarget target = ResolveConnTarget("OLE DB", destConn, -1, QString());
        auto dest = OpenTargetConnection(target, destConn);
        EXPECT_EQ(ServerRepo::rowsOf(*dest, "select count(*), max(ID) from DST"), QStringList{"2000|2000"});
        EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{"2001"});
        EXPECT_EQ(repo.count("Sys_DB_Rejected"), 0);

        dest->exec("drop trigger REFUSE" + QString(postgres ? " on DST" : ""));
        EXPECT_EQ(runJob(repo), QString());
        EXPECT_EQ(ServerRepo::rowsOf(*dest, "select count(*), count(distinct ID), max(ID) from DST"),
                  QStringList{"5000|5000|5000"});
        EXPECT_EQ(repo.rows("select iSourceCnt from Sys_Jobs_SrcCnt"), QStringList{"5000"});
        dest.reset();
        if (admin)
            admin->exec("drop database " + database);
    }
}

// A job ending between its records (the source file breaks off) while the destination's writer
// still holds an earlier record's refused row ends with that row's error, as record by record,
// where it stopped first; nothing is written past the last commit point either way.
TEST_P(ReaderTest, AHeldRowRefusedBeforeTheSourceBreaksOffEndsTheJobWithItsError)
{
    const bool postgres = GetParam() == Backend::Postgres;
    ServerRepo repo(GetParam());
    QString destConn;
    std::unique_ptr<DbConnection> admin;
    QString database;
    if (postgres) {
        const PgServer pg = pgServer();
        database = QString("vxt_held_%1").arg(QCoreApplication::applicationPid());
        admin = repo.backend.open(false);
        admin->exec("drop database if exists " + database);
        admin->exec("create database " + database);
        destConn = QString(repo.backend.connectString())
                       .replace("Initial Catalog=" + pg.database, "Initial Catalog=" + database);
    } else {
        destConn = "Provider=QSQLITE;Data Source=" + repo.backend.tempFile("dest.db");
    }
    const TConnTarget target = ResolveConnTarget("OLE DB", destConn, -1, QString());
    {
        auto dest = OpenTargetConnection(target, destConn);
        dest->exec("create table DST (ID integer primary key, NAME varchar(40))");
        dest->exec(postgres ? QString("create function REFUSE() returns trigger language plpgsql as $$ begin "
                                      "if NEW.ID = 39500 then raise exception 'record 39500 refused'; end if; "
                                      "return NEW; end $$; "
                                      "create trigger REFUSE before insert on DST for each row execute function "
                                      "REFUSE()")
                            : QString("create trigger REFUSE before insert on DST when NEW.ID = 39500 "
                                      "begin select raise(abort, 'record 39500 refused'); end"));
    }
    addCsvIntoDestination(repo, 40000, destConn, {{"iCommitEvery", 1000}});
    repo.addDestTable(1, "DST", "Insert", "ID");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "NAME", "STRING", "NAME");
    QFile csv(repo.backend.tempFile("csv") + "/rows.csv");
    ASSERT_TRUE(csv.open(QIODevice::Append));
    csv.write("40001,\"never closed\n");
    csv.close();

    const QString error = runJob(repo);
    EXPECT_TRUE(error.contains("record 39500 refused")) << error.toStdString();
    auto dest = OpenTargetConnection(target, destConn);
    EXPECT_EQ(ServerRepo::rowsOf(*dest, "select count(*), max(ID) from DST"), QStringList{"39000|39000"});
    EXPECT_EQ(repo.rows("select iResumeSrcCnt from Sys_Resume_Jobs"), QStringList{"39001"});
    dest.reset();
    if (admin)
        admin->exec("drop database " + database);
}

// Counts the times an SQLite file named like `suffix` is used by a second thread while a first
// one runs a statement on the same connection (QSQLITE opens its connections without SQLite's
// own mutex, so that is never safe): every connection the process opens meanwhile is watched.
class SqliteSecondThreadWatch {
public:
    explicit SqliteSecondThreadWatch(QString suffix)
    {
        suffix_ = std::move(suffix);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    ~SqliteSecondThreadWatch() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&onOpen)); }
    int Overlaps() const { return overlaps_; }

private:
    struct Connection {
        std::atomic<std::thread::id> running{};
    };
    static void use(Connection &c)
    {
        const std::thread::id other = c.running.load();
        if (other != std::thread::id() && other != std::this_thread::get_id())
            ++overlaps_;
    }
    static int onTrace(unsigned type, void *context, void *, void *)
    {
        auto &c = *static_cast<Connection *>(context);
        if (type == SQLITE_TRACE_STMT) {
            use(c);
            c.running = std::this_thread::get_id();
        } else {
            c.running = std::thread::id();
        }
        return 0;
    }
    static int onAuthorize(void *context, int, const char *, const char *, const char *, const char *)
    {
        use(*static_cast<Connection *>(context));  // a statement being prepared
        return SQLITE_OK;
    }
    static int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        const char *file = sqlite3_db_filename(db, "main");
        if (!file || !QString::fromUtf8(file).endsWith(suffix_))
            return SQLITE_OK;
        std::lock_guard guard(lock_);
        connections_.push_back(std::make_unique<Connection>());
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, onTrace, connections_.back().get());
        sqlite3_set_authorizer(db, onAuthorize, connections_.back().get());
        return SQLITE_OK;
    }
    static inline QString suffix_;
    static inline std::atomic<int> overlaps_{0};
    static inline std::mutex lock_;
    static inline std::vector<std::unique_ptr<Connection>> connections_;
};

// The writing stage shares the SQLite destination's connection with the engine thread, which
// prepares a table's insert when the table's first row comes: that happens while the writer is
// still busy with the rows of another table (slowed here by a trigger), and must wait for it.
TEST(ReaderWritingStage, AnSqliteDestinationIsUsedByOneThreadAtATime)
{
    ServerRepo repo(Backend::Sqlite);
    const QString destFile = repo.backend.tempFile("watched-dest.db");
    const QString destConn = "Provider=QSQLITE;Data Source=" + destFile;
    {
        auto dest = DbConnection::openSqliteFile(destFile);
        dest->exec("create table DST (ID integer primary key, NAME varchar(40))");
        dest->exec("create table DST2 (ID integer primary key, NAME varchar(40))");
        dest->exec("create table NUMS (N integer)");
        dest->exec("create table WORK (N integer)");
        dest->inOwnTransaction([&] {
            for (int i = 0; i < 60; ++i)
                dest->exec(QString("insert into NUMS values (%1)").arg(i));
        });
        dest->exec("create trigger SLOW after insert on DST begin "
                   "insert into WORK select count(*) from NUMS a, NUMS b; end");
    }
    addCsvIntoDestination(repo, 5000, destConn, {{"iCommitEvery", 10000}});
    repo.addDestTable(1, "DST", "Insert", "ID");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "NAME", "STRING", "NAME");
    // The second table's first row is record 3001.
    repo.addDestTable(2, "DST2", "Insert", "ID", "No");
    repo.addDestField(2, 3, "ID", "INTEGER", "ID");
    repo.addDestField(2, 4, "NAME", "STRING", "NAME");
    repo.addRule(3, 9, "ID <= 3000");

    SqliteSecondThreadWatch watch("watched-dest.db");
    EXPECT_EQ(runJob(repo), QString());
    EXPECT_EQ(watch.Overlaps(), 0);
    auto dest = DbConnection::openSqliteFile(destFile);
    EXPECT_EQ(ServerRepo::rowsOf(*dest, "select count(*), max(ID) from DST"), QStringList{"5000|5000"});
    EXPECT_EQ(ServerRepo::rowsOf(*dest, "select count(*), min(ID) from DST2"), QStringList{"2000|3001"});
}

// A file source name is kept inside the source folder, as destination names are.
TEST_P(ReaderTest, FileSourceNamesStayInsideTheSourceFolder)
{
    struct Case {
        const char *name;
        bool read;
    };
    // "@outside" stands for the outside file's absolute path, which names a file under the
    // folder (the folder and the name are joined), not the outside file.
    const Case cases[] = {{"../outside.txt", false},  {"sub/../../outside.txt", false}, {"..\\outside.txt", false},
                          {"sub/inner.txt", true},    {"/sub/inner.txt", true},         {"sub\\inner.txt", true},
                          {"@outside", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerRepo repo(GetParam());
        const QString folder = repo.backend.tempFile("in");
        QDir().mkpath(folder + "/sub");
        const QString outside = repo.backend.tempFile("outside.txt");
        for (const QString &path : {outside, folder + "/sub/inner.txt"}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("header\nalpha\n");
        }
        addDir(repo, 5, folder);
        const bool absolute = QString(c.name) == "@outside";
        const QString name = absolute ? outside : QString(c.name);
        addTemplate(repo, {{{"sDBType", "Text"}, {"iSrcDirCode", 5}}, {}, {{"sSrcFileName", name}}});
        addIdNameDest(repo, "DST", "1", "\"x\"");
        EngineRun run(repo, 100, 1);
        const QString error = run.Run();
        if (absolute)
            EXPECT_NE(error, QString());
        else
            EXPECT_EQ(error, c.read ? QString() : "The file name " + name + " leads outside the source folder");
        EXPECT_EQ(repo.count("DST"), c.read ? 1 : 0);
    }
}

// A destination file name (which a file-name query may make from data) goes into the bulk
// statement as one literal, whether the stored statement quotes the placeholder or not: a name
// holding quotes and SQL is loaded as a name, never run.
TEST_P(ReaderTest, BulkLoadTakesTheFileNameAsALiteral)
{
    // An apostrophe in a comment opens no literal.
    const char *statements[] = {"insert into _TABLE_NAME (F) values ('_FILE_NAME')",
                                "insert into _table_name (F) values (_file_name)",
                                "/* the loader's statement */ insert into _TABLE_NAME (F) values (_FILE_NAME)",
                                "-- the loader's statement\ninsert into _TABLE_NAME (F) values ('_FILE_NAME')"};
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        ServerRepo repo(GetParam());
        addQueryTemplate(repo);
        const QString schema = repo.schema.isEmpty() ? QString() : repo.schema + ".";
        repo.exec("create table SECRET (S varchar(20))");
        repo.exec("insert into SECRET (S) values ('TOPSECRET')");
        repo.exec("create table LOADED (F varchar(200))");
        repo.insert("Imp_BulkDB", {{"iBulkDBCode", 8}, {"sName", "b"}, {"sCreatedBy", "T"}, {"sLastEditedBy", "T"},
                                   {"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()},
                                   {"sBulkSqlQry", sql}});
        EngineRun run(repo, 100, 1);
        run.dm.Open_tables(1, 1);
        ASSERT_TRUE(run.dm.Set_Dest_DB(100, 1));
        // A Windows path with a drive's ":", backslashes and a ":name" is a name as well.
        const QString names[] = {"/data/x' || (select S from " + schema + "SECRET) || '_TABLE_NAME.txt",
                                 "C:\\data\\x:F\\'':y\\.txt"};
        for (const QString &name : names)
            EXPECT_EQ(BulkLoadFile(run.ctx, name, schema + "LOADED", 8), 1) << name.toStdString();
        QStringList loaded = repo.rows("select F from LOADED"), want(std::begin(names), std::end(names));
        loaded.sort();
        want.sort();
        EXPECT_EQ(loaded, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReaderTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// A template whose source is an ODBC data source (odbc-postgresql against the PostgreSQL test
// server) loads the rows the same template loads reading PostgreSQL directly, into an SQLite
// destination and into a destination of the ODBC kind.
TEST(OdbcTemplates, DataSourceLoadsTheRowsOfTheDirectSource)
{
    struct Case {
        const char *name;
        bool odbcSource;
        bool odbcDest;  // else an SQLite file
    } cases[] = {{"direct", false, false}, {"ODBC source", true, false}, {"ODBC source and destination", true, true}};
    const PgServer pg = pgServer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerRepo repo(Backend::Postgres);
        addQueryTemplate(repo);
        // A data source of its own per case: the ODBC library keeps what it read of odbc.ini for a while.
        writePgOdbcDataSource(repo.backend.dir().path(), repo.schema, repo.schema);
        const SqlDialect &d = repo.dm->Main().dialect();
        const QString odbcRow = "sDBType = 'ODBC', sDBSchema = '" + repo.schema + "', sDBUserName = " + d.quoteLiteral(pg.user)
                                + ", sDBPassword = " + d.quoteLiteral("~~^" + pg.password);
        if (c.odbcSource)
            repo.exec("update IMP_SRC set " + odbcRow);
        const QString destFile = repo.backend.tempFile("dest.db");
        if (c.odbcDest) {
            repo.exec("update IMP_DEST set " + odbcRow);
        } else {
            DbConnection::openSqliteFile(destFile)->exec("create table DST (ID integer primary key, NAME varchar(40))");
            repo.exec("update IMP_DEST set sDBConnStr = " + d.quoteLiteral("Provider=QSQLITE;Data Source=" + destFile));
        }
        EngineRun run(repo, 100, 1);
        EXPECT_EQ(run.Run(), QString());
        const QString names = "select count(*), count(distinct NAME) from DST where NAME = 'N' || ID";
        if (c.odbcDest) {
            EXPECT_EQ(repo.rows(names), QStringList{"240|240"});
        } else {
            auto dest = DbConnection::openSqliteFile(destFile);
            SqlStatement q(*dest);
            q.setSql(names);
            q.exec();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 240);
            EXPECT_EQ(q.value(1).toInt(), 240);
        }
        EXPECT_EQ(repo.rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"240|10"});
        EXPECT_EQ(repo.rows("select iInserted from Sys_Jobs_DstCnt"), QStringList{"240"});
        EXPECT_EQ(repo.count("Sys_Rejected"), 10);
    }
}

// Each "OLE DB" preset the client offers on this machine, completed for the PostgreSQL test
// server as a person completes it, opens through the connector and takes a real job's rows.
TEST(OdbcTemplates, EachOfferedOleDbPresetTakesAJobsRows)
{
    const PgServer pg = pgServer();
    const auto offered = vx::client::OfferedConnectionPresets(OleDbConnectionPresets());
    QStringList captions;
    for (const auto &[caption, preset] : offered)
        captions << caption;
    // odbc-postgresql is what this machine has; the hidden "ODBC" form needs a data source.
    ASSERT_EQ(captions, QStringList({"PostgreSQL", "ODBC"}));
    for (const auto &[caption, preset] : offered) {
        SCOPED_TRACE(caption.toStdString());
        ServerRepo repo(Backend::Postgres);
        addQueryTemplate(repo);
        QString conn = preset;
        conn.replace("localhost", pg.host)
            .replace("5432", QString::number(pg.port))
            .replace("myDataBase", pg.database)
            .replace("myUsername", pg.user, Qt::CaseInsensitive)
            .replace("myLoginKey", pg.password);
        if (conn.contains("DSN=myDSN")) {
            writePgOdbcDataSource(repo.backend.dir().path(), repo.schema, repo.schema);
            conn.replace("myDSN", repo.schema);
        } else {
            // The test's tables lie in a schema of their own: the driver's session setting finds it.
            conn += "ConnSettings={set search_path to " + repo.schema + "};";
        }
        const SqlDialect &d = repo.dm->Main().dialect();
        repo.exec("update IMP_DEST set sDBType = 'OLE DB', sDBConnStr = " + d.quoteLiteral(conn));
        const TConnTarget target = ResolveConnTarget("OLE DB", conn, 5, repo.backend.connectString());
        EXPECT_TRUE(target.odbc);
        EXPECT_EQ(OpenTargetConnection(target, conn)->dialect().typeCode(), 5);
        EngineRun run(repo, 100, 1);
        EXPECT_EQ(run.Run(), QString());
        EXPECT_EQ(repo.rows("select count(*), count(distinct NAME) from DST where NAME = 'N' || ID"),
                  QStringList{"240|240"});
    }
}

// A template stored with the Windows name of the PostgreSQL driver reaches the driver installed here.
TEST(OdbcTemplates, TheStoredWindowsNameOfThePostgreSqlDriverReachesTheLocalOne)
{
    const OdbcTarget t = OdbcTargetFor("OLE DB",
                                       "Provider=MSDASQL;Driver={PostgreSQL ODBC Driver(UNICODE)};Server=h;Port=5;"
                                       "Database=d;Uid=u;Pwd=p",
                                       GetOdbcDriverNames());
    EXPECT_EQ(t.driver, "PostgreSQL Unicode");
    EXPECT_EQ(t.user, "u");
    EXPECT_EQ(t.password, "p");
    EXPECT_EQ(t.attributes, (QList<QPair<QString, QString>>{{"DATABASE", "d"}, {"PORT", "5"}, {"SERVER", "h"}}));
}

// ---- Exact numbers ----

// Source numbers reach the destinations with every digit: exact decimals (PostgreSQL numeric,
// read directly or through ODBC) and 64-bit integers (PostgreSQL bigint, SQLite integers). A
// number of at most 15 significant digits is written as it always was (3.50 as "3.5", 1e-7 as
// "1e-07"); a double column keeps its 15 digits.
TEST(SourceNumbers, ExactSourceNumbersReachEveryDestinationWithEveryDigit)
{
    struct Case {
        const char *pgType;    // the PostgreSQL source column (null: SQLite only)
        const char *liteType;  // the SQLite source column (null: PostgreSQL only)
        const char *fldType;   // the source and destination columns' type in the template
        const char *value;     // the source literal
        const char *text;      // what a text column and a file field receive
        // A numeric destination column holds what PostgreSQL, respectively SQLite, makes of the
        // source's exact text (a number written as before in exponent form becomes a double in SQLite).
        bool pgSame, liteSame;
    };
    const Case cases[] = {
        {"numeric(19,0)", nullptr, "NUMBER", "4111111111111111111", "4111111111111111111", true, true},
        {"numeric(19,0)", nullptr, "NUMBER", "-4111111111111111111", "-4111111111111111111", true, true},
        {"numeric(25,0)", nullptr, "NUMBER", "4111111111111111111111111", "4111111111111111111111111", true, true},
        {"numeric(38,10)", nullptr, "NUMBER", "4111111111111111111", "4111111111111111111", true, true},
        {"numeric(38,10)", nullptr, "NUMBER", "1234567890123456789.0123456789", "1234567890123456789.0123456789", true, true},
        {"numeric(38,10)", nullptr, "NUMBER", "0.1234567891", "0.1234567891", true, true},
        {"numeric(38,10)", nullptr, "NUMBER", "12", "12", true, true},
        {"numeric", nullptr, "NUMBER", "3.50", "3.5", true, true},
        {"numeric", nullptr, "NUMBER", "0.1", "0.1", true, true},
        {"numeric", nullptr, "NUMBER", "-0", "0", true, true},
        {"numeric", nullptr, "NUMBER", "1e-7", "1e-07", true, true},
        {"numeric", nullptr, "NUMBER", "12345678901234.5", "12345678901234.5", true, true},
        {"numeric", nullptr, "NUMBER", "123456789012345", "123456789012345", true, true},
        {"numeric", nullptr, "NUMBER", "1234567890123456", "1234567890123456", true, true},
        {"numeric", nullptr, "NUMBER", "4111111111111110000", "4.11111111111111e+18", true, false},
        {"numeric", nullptr, "NUMBER", "-0.00000000000000000001234567890123456789", "-0.00000000000000000001234567890123456789",
         true, true},
        // Not numbers, in a field declared a text (a number field refuses them): read as the doubles
        // they always were.
        {"numeric", nullptr, "STRING", "'NaN'", "nan", true, false},
        {"numeric", nullptr, "STRING", "'Infinity'", "inf", true, false},
        {"numeric", nullptr, "STRING", "'-Infinity'", "-inf", true, false},
        {"numeric(10,3)", nullptr, "NUMBER", "-0.000", "0", true, true},
        // An exact decimal in a whole-number field.
        {"numeric(19,0)", nullptr, "INTEGER", "-4111111111111111111", "-4111111111111111111", true, true},
        {"numeric(19,2)", nullptr, "INTEGER", "41111111111111111.00", "41111111111111111", true, true},
        {"bigint", "integer", "INTEGER", "9223372036854775807", "9223372036854775807", true, true},
        {"bigint", "integer", "INTEGER", "-9223372036854775808", "-9223372036854775808", true, true},
        {nullptr, "integer", "INTEGER", "9007199254740993", "9007199254740993", true, true},
        {"float8", "real", "FLOAT", "0.1", "0.1", true, true},
        {"float8", nullptr, "FLOAT", "4111111111111111111", "4.11111111111111e+18", true, false},
        {nullptr, "real", "FLOAT", "4111111111111111111", "4.11111111111111e+18", false, false},
    };
    enum class Source { Postgres, Odbc, Sqlite };
    enum class Dest { Database, SqliteFile, File };
    struct Run {
        const char *name;
        Source source;
        Dest dest;
    };
    const Run runs[] = {
        {"PostgreSQL into PostgreSQL", Source::Postgres, Dest::Database},
        {"PostgreSQL into SQLite", Source::Postgres, Dest::SqliteFile},
        {"PostgreSQL into a file", Source::Postgres, Dest::File},
        {"ODBC into PostgreSQL", Source::Odbc, Dest::Database},
        {"ODBC into a file", Source::Odbc, Dest::File},
        {"SQLite into SQLite", Source::Sqlite, Dest::Database},
        {"SQLite into a file", Source::Sqlite, Dest::File},
    };
    const PgServer pg = pgServer();
    for (const Run &r : runs) {
        SCOPED_TRACE(r.name);
        const bool lite = r.source == Source::Sqlite;
        ServerRepo repo(lite ? Backend::Sqlite : Backend::Postgres);
        QList<int> used;  // the cases the source has, by column number
        QStringList srcCols, srcValues, destCols, selected;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const char *type = lite ? cases[i].liteType : cases[i].pgType;
            if (!type)
                continue;
            const QString n = QString::number(i);
            used << i;
            srcCols << "V" + n + " " + type;
            srcValues << cases[i].value;
            destCols << "T" + n + " varchar(80)" << "N" + n + " numeric";
            selected << "V" + n;
        }
        repo.exec("create table SRC (ID integer, " + srcCols.join(", ") + ")");
        repo.exec("insert into SRC values (1, " + srcValues.join(", ") + ")");
        addTemplate(repo, {{{"sDBType", "OLE DB"}, {"sDBConnStr", repo.backend.connectString()}},
                           {},
                           {{"sSrcSqlQry", "select ID, " + selected.join(", ") + " from SRC"}}});
        const SqlDialect &d = repo.dm->Main().dialect();
        if (r.source == Source::Odbc) {
            writePgOdbcDataSource(repo.backend.dir().path(), repo.schema, repo.schema);
            repo.exec("update IMP_SRC set sDBType = 'ODBC', sDBSchema = '" + repo.schema + "', sDBUserName = "
                      + d.quoteLiteral(pg.user) + ", sDBPassword = " + d.quoteLiteral("~~^" + pg.password));
        }
        const QString destFile = repo.backend.tempFile("dest.db");
        std::unique_ptr<DbConnection> liteDest;
        if (r.dest == Dest::SqliteFile) {
            liteDest = DbConnection::openSqliteFile(destFile);
            liteDest->exec("create table DST (ID integer, " + destCols.join(", ") + ")");
            repo.exec("update IMP_DEST set sDBConnStr = " + d.quoteLiteral("Provider=QSQLITE;Data Source=" + destFile));
        } else if (r.dest == Dest::Database) {
            repo.exec("create table DST (ID integer, " + destCols.join(", ") + ")");
        }
        repo.addDestTable(1, "DST", "Insert");
        const QString out = r.dest == Dest::File ? makeTextFileDest(repo) : QString();
        addSourceField(repo, 100, "ID", "INTEGER");
        repo.addDestField(1, 1, "ID", "INTEGER", "ID");
        for (int i : used) {
            const QString n = QString::number(i);
            const QString type = cases[i].fldType;
            addSourceField(repo, 101 + i, "V" + n, type);
            repo.addDestField(1, 2 + 2 * i, "T" + n, "STRING", "V" + n);
            if (r.dest != Dest::File)
                repo.addDestField(1, 3 + 2 * i, "N" + n, type, "V" + n);
        }
        EngineRun run(repo, 100, 1);
        ASSERT_EQ(run.Run(), QString());
        DbConnection &destConn = liteDest ? *liteDest : repo.dm->Main();
        QStringList fileFields;
        if (r.dest == Dest::File) {
            const QStringList lines = fileLines(out + "/dst.txt");
            ASSERT_EQ(lines.size(), 1);
            fileFields = lines[0].split(',');
            ASSERT_EQ(fileFields.size(), used.size() + 1);
        }
        for (int k = 0; k < used.size(); ++k) {
            const Case &c = cases[used[k]];
            const QString n = QString::number(used[k]);
            SCOPED_TRACE(QString("%1 %2").arg(lite ? c.liteType : c.pgType, c.value).toStdString());
            if (r.dest == Dest::File) {
                EXPECT_EQ(fileFields[k + 1], c.text);
                continue;
            }
            EXPECT_EQ(ServerRepo::rowsOf(destConn, "select T" + n + " from DST"), QStringList{c.text});
            if (liteDest || lite) {
                // SQLite keeps in a numeric column what it makes of the source's exact text (without the
                // zeros that end its fraction).
                const QString exact =
                    lite ? c.value : repo.rows("select trim_scale(V" + n + "::numeric)::text from SRC").value(0);
                destConn.exec("create temp table if not exists REF (N numeric)");
                destConn.exec("delete from REF");
                destConn.exec("insert into REF values (" + d.quoteLiteral(exact) + ")");
                const QString same =
                    ServerRepo::rowsOf(destConn, "select quote(N" + n + ") = (select quote(N) from REF) from DST").value(0);
                EXPECT_EQ(same, c.liteSame ? "1" : "0");
            } else {
                EXPECT_EQ(repo.rows("select V" + n + "::numeric = N" + n + " from SRC, DST"),
                          QStringList{c.pgSame ? "true" : "false"});
            }
        }
    }
}
// ---- Pieces without a repository ----

// Kept incremental values compare as their kind: times of day with midnight a value like any
// other, whole numbers with all 64 bits, numbers with their decimals, dates in the kept form or
// in the source patterns (a compact date pattern with a time too).
TEST(IncrementalField, KeptValuesCompareAsTheirKind)
{
    struct Case {
        const char *type, *datePattern, *a, *b;
        bool beyond;
    } cases[] = {
        {"TIME", "dd/mm/yyyy", "00:00:00", "", true},
        {"TIME", "dd/mm/yyyy", "", "00:00:00", false},
        {"TIME", "dd/mm/yyyy", "00:00:01", "00:00:00", true},
        {"TIME", "dd/mm/yyyy", "09:00:00", "10:00:00.500", false},
        {"INTEGER", "dd/mm/yyyy", "1234567890123456789", "1234567890123456768", true},
        {"AUTO_INC", "dd/mm/yyyy", "-5", "-6", true},
        {"FLOAT", "dd/mm/yyyy", "12.7", "12", true},
        {"FLOAT", "dd/mm/yyyy", "12.5", "12.7", false},
        {"DATE_TIME", "yyyymmdd", "2024-01-15 10:00:00", "20240115 09:59:59", true},
        {"DATE_TIME", "yyyymmdd", "20240115 10:00:00", "2024-01-15 10:00:00", false},
        {"DATE_TIME", "dd/mm/yyyy", "2024-01-15 10:00:00.001", "15/01/2024 10:00:00", true},
        {"DATE", "dd/mm/yyyy", "2024-01-16", "15/01/2024", true},
        {"STRING", "dd/mm/yyyy", "b", "a", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.a + " > " + c.b);
        EXPECT_EQ(TIncrementalField(c.type, c.datePattern, "hh:nn:ss").Beyond(c.a, c.b), c.beyond);
    }
    // A stored last value that is not of the kind raises rather than counting as 0 or as 1899.
    EXPECT_THROW(TIncrementalField("INTEGER", "dd/mm/yyyy", "hh:nn:ss").Beyond("5", "five"), EConvertError);
    EXPECT_THROW(TIncrementalField("TIME", "dd/mm/yyyy", "hh:nn:ss").Beyond("10:00:00", "late"), EConvertError);
    // Kept form, and what a query's placeholder gets: the source patterns.
    const TIncrementalField compact("DATE_TIME", "yyyymmdd", "hh:nn:ss");
    EXPECT_EQ(compact.DateText(compact.SourceDate(QVariant(QDateTime(QDate(2024, 1, 15), QTime(10, 0))))),
              "2024-01-15 10:00:00");
    EXPECT_EQ(compact.PlaceholderText("2024-01-15 10:00:00"), "20240115 10:00:00");
    const TIncrementalField time("TIME", "dd/mm/yyyy", "hh:nn:ss");
    EXPECT_EQ(time.DateText(time.SourceDate(QVariant(QTime(0, 0)))), "00:00:00");
    EXPECT_EQ(time.DateText(time.SourceDate(QVariant(QString("1899-12-30 23:59:59.250")))), "23:59:59.250");
}

TEST(SourceKind, TypeCodesAndTemplateTypes)
{
    const struct {
        const char *src, *dest;
        int code;
        TMyTemplateType type;
    } cases[] = {
        {"BigQuery", "Oracle", 5, myTtDB_DB},    {"ODBC", "File", 5, myTtDB_File},
        {"Text", "Plug-in", 112, myTtFile_PI},   {"Binary", "SQL Server", 111, myTtFile_DB},
        {"Plug-in", "File", 115, myTtPI_File},   {"XML-RS", "Plug-in", 114, myTtDB_PI},
        {"Something else", "DB2", 0, myTtDB_DB}, {"SQL Server Native WA", "File", 9, myTtDB_File},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SourceTypeCode(c.src), c.code) << c.src;
        EXPECT_EQ(TemplateTypeOf(c.src, c.dest), c.type) << c.src << " " << c.dest;
    }
}

TEST(SqlHeader, SplitsStatementsAndDropsCommentLines)
{
    const struct {
        const char *text;
        QStringList statements;
    } cases[] = {
        {"insert into A values (1);\r\n-- a comment; not a statement\r\nupdate A set x = 2",
         {"insert into A values (1)", "update A set x = 2"}},
        {"   ", {}},
        {"a;;b;", {"a", "", "b"}},
        {"-- only a comment", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitSqlHeader(c.text), c.statements) << c.text;
}

// The exploration product's database with jobs 11 (two tables) and 12 (none), registered in
// the repository; its file name.
QString addPathmereDatabase(ServerRepo &repo)
{
    const QString pth = repo.backend.tempFile("pathmere.db");
    {
        auto c = DbConnection::openSqliteFile(pth);
        c->exec("create table Pth_sequences (SEQUENCE_NAME varchar(50), sequence_id integer)");
        c->exec("insert into Pth_sequences values ('PTH_PthJobCode', 500), ('Pth_BaseLineNo', 7)");
        c->exec("create table PTH_JOBS_QUE (iPthJobCode integer, iSourceDBCode integer, sStatus varchar(20), "
                "sSubmitedBy varchar(20), sProcSvr varchar(20), iBaselineNo integer, SDESCRIPTION varchar(50), "
                "SRUNTYPE varchar(30))");
        c->exec("create table PTH_JOBSTABLES (IPTHJOBCODE integer, ITABLESCODE integer, ISOURCEDBCODE integer, "
                "SNAME varchar(30))");
        c->exec("insert into PTH_JOBS_QUE values (11, 3, 'Completed', 'me', 'SRV1', 1, 'profile', 'Once')");
        c->exec("insert into PTH_JOBSTABLES values (11, 1, 3, 'ORDERS'), (11, 2, 3, 'LINES')");
        c->exec("insert into PTH_JOBS_QUE values (12, 4, 'Completed', 'me', 'SRV2', 1, 'empty', 'Once')");
    }
    repo.insert("Imp_Security", {{"iDBType", 6}, {"sDBSchema", pth}, {"sRegType", "PTH"}});
    return pth;
}

} // namespace

TEST(PathmereCopy, ListedJobsAreCopiedAsNewSubmittedJobs)
{
    ServerRepo repo(Backend::Sqlite);
    const QString pth = addPathmereDatabase(repo);
    const QString program = repo.backend.tempFile("prog");
    QDir().mkpath(program + "/Template_Plug_Ins");
    QFile ini(program + "/Template_Plug_Ins/jobs.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MAIN]\nJOB_COUNT=5\n[JOB_1]\nJob_Number=11\n[JOB_2]\nJob_Number=99\n[JOB_3]\n"
              "[JOB_4]\nJob_Number=12\n[JOB_5]\nJob_Number=11\n");
    ini.close();
    addTemplate(repo, {{{"sDBType", "Plug-in"}}, {}, {}});
    repo.exec("update IMP_MAIN set sBeforeExe = 'CLONE_PATHMERE_JOB.DLL', SBEFOREEXECONFIG = ' jobs.ini '");
    EngineRun run(repo, 100, 1);
    run.dm.Open_tables(1, 1);
    run.ctx.wsPath = program + "/";
    ASSERT_TRUE(run.dm.OpenPathmereConnection(100));
    CopyPathmereJobs(run.ctx);
    auto c = DbConnection::openSqliteFile(pth);
    SqlStatement q(*c);
    q.setSql("select iPthJobCode, iSourceDBCode, sStatus, sSubmitedBy, sProcSvr, iBaselineNo, SDESCRIPTION, SRUNTYPE "
             "from PTH_JOBS_QUE where iPthJobCode > 100 order by iPthJobCode");
    q.exec();
    QStringList jobs;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 8; ++i)
            cells << q.value(i).toString();
        jobs << cells.join('|');
    }
    EXPECT_EQ(jobs, (QStringList{"501|3|Submitted|Service|SRV1|7|profile|Scheduled:11",
                                 "502|4|Submitted|Service|SRV2|7|empty|Scheduled:12",
                                 "503|3|Submitted|Service|SRV1|7|profile|Scheduled:11"}));
    q.setSql("select IPTHJOBCODE, ITABLESCODE, SNAME from PTH_JOBSTABLES where IPTHJOBCODE > 100 order by 1, 2");
    q.exec();
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    EXPECT_EQ(tables, (QStringList{"501|1|ORDERS", "501|2|LINES", "503|1|ORDERS", "503|2|LINES"}));
}

// The job list file must lie in the plug-in folder: a name that leaves it is refused and no job
// is copied, even where such a file exists.
TEST(PathmereCopy, JobListOutsideThePlugInFolderIsRefused)
{
    ServerRepo repo(Backend::Sqlite);
    const QString pth = addPathmereDatabase(repo);
    const QString program = repo.backend.tempFile("prog");
    QDir().mkpath(program + "/Template_Plug_Ins/sub");
    for (const char *file : {"/outside.ini", "/Template_Plug_Ins/sub/jobs.ini"}) {
        QFile ini(program + file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[MAIN]\nJOB_COUNT=1\n[JOB_1]\nJob_Number=11\n");
    }
    addTemplate(repo, {{{"sDBType", "Plug-in"}}, {}, {}});
    for (const char *name : {"..\\outside.ini", "../outside.ini", "sub/jobs.ini", "sub\\jobs.ini", "..",
                             "/etc/outside.ini"}) {
        SCOPED_TRACE(name);
        SqlStatement u(repo.dm->Main());
        u.setSql("update IMP_MAIN set sBeforeExe = 'CLONE_PATHMERE_JOB.DLL', SBEFOREEXECONFIG = :name");
        u.setValue(u"name", QString::fromLatin1(name));
        u.exec();
        EngineRun run(repo, 100, 1);
        run.dm.Open_tables(1, 1);
        run.ctx.wsPath = program + "/";
        ASSERT_TRUE(run.dm.OpenPathmereConnection(100));
        try {
            CopyPathmereJobs(run.ctx);
            ADD_FAILURE() << "the name was accepted";
        } catch (const EVxError &e) {
            EXPECT_EQ(e.message(), "Invalid plug-in configuration file name: " + QString::fromLatin1(name));
        }
        auto c = DbConnection::openSqliteFile(pth);
        EXPECT_EQ(ServerRepo::rowsOf(*c, "select count(*) from PTH_JOBS_QUE"), QStringList{"2"});
    }
}
