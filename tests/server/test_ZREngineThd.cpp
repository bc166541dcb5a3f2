// The engine thread's stages and services on SQLite and PostgreSQL: the template plug-in
// stages, the stored-procedure stages with their run markers, the engine settings and reference
// lists, the thread messages, the SQL header placeholders, and the stage driver's handling of a
// stored stage it does not know.
#include "PythonCsv.h"
#include "ServerTestRepo.h"
#include "common/ucJobRows.h"
#include "server/ZREngineThd.h"
#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace vxtest;

namespace {

constexpr qint64 Job = 500;

class EngineTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        repo->addTemplate("OLE DB", repo->backend.connectString());
        repo->insert("Sys_Jobs_Que", {{"iJobCode", Job},        {"iMainCode", 1},    {"iVerNum", 1},
                                      {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "In Progress"},
                                      {"iLocked", 1},           {"iJobType", 0},     {"iCallerJobCode", 0},
                                      {"iJobRunSeq", 3},        {"iStage", 1}});
        QDir().mkpath(pluginDir());
    }
    void TearDown() override
    {
        if (engine)
            engine->FreeJobResources();
        engine.reset();
    }
    QString appPath() const { return repo->backend.tempFile("app") + "/"; }
    QString pluginDir() const { return appPath() + "Template_Plug_Ins"; }

    // An engine whose thread is never started: the test drives its routines on its own thread,
    // where the job's connections are opened.
    ZREngineThd &makeEngine()
    {
        TEngineJob job;
        job.wsPath = appPath();
        job.iJobCode = Job;
        job.iMainCode = 1;
        job.iVerNum = 1;
        job.iJobRunSeq = 3;
        job.lstRuleFileRoots = ruleRoots;
        const QString schema = repo->schema;
        auto dm = std::make_unique<Tdm_Main>(repo->backend.dbType(), repo->backend.connectString(), false,
                                             [schema](DbConnection &c) {
                                                 if (!schema.isEmpty())
                                                     c.exec("set search_path to " + schema);
                                             });
        engine = std::make_unique<ZREngineThd>(job, std::move(dm));
        engine->SetMachineName("ENGTEST");
        engine->DataModule()->ConnectToDB();
        engine->PrepareJob();
        engine->DataModule()->Open_tables(1, 1);
        engine->DataModule()->sDestDirPath = repo->backend.tempFile("out");
        QDir().mkpath(engine->DataModule()->sDestDirPath);
        return *engine;
    }
    QString stage() { return TRowSet::VariantText(repo->scalar(QString("select iStage from Sys_Jobs_Que where iJobCode=%1").arg(Job))); }
    QString mainField(const char *column) { return repo->scalar(QString("select %1 from IMP_MAIN").arg(column)).toString(); }

    std::unique_ptr<ServerRepo> repo;
    std::unique_ptr<ZREngineThd> engine;
    QStringList ruleRoots;  // the job's configured roots
};

TEST_P(EngineTest, TemplatePlugInStages)
{
    ASSERT_TRUE(QFile::copy(VX_PROCESS_PLUGIN, pluginDir() + "/vxp_process.so"));
    ASSERT_TRUE(QFile::copy(VX_REFUSE_PLUGIN, pluginDir() + "/vxp_refuse.so"));
    struct Case {
        const char *dll;
        const char *config;
        bool start;
        int stage;            // stored afterwards
        const char *error;    // message start, or empty
        bool pluginRan;
    } cases[] = {
        {"", "", true, 2, "", false},
        {"", "", false, 6, "", false},
        {"  vxp_process.DLL  ", "  args.cfg ", true, 2, "", true},
        {"vxp_process.dll", "args.cfg", false, 6, "", true},
        {"clone_pathmere_job.dll", "", true, 2, "", false},
        {"vxp_refuse.DLL", "", true, 1, "[On Template Plug-in start_process]: ", false},
        {"vxp_refuse.DLL", "", false, 5, "[On Template Plug-in end_process]: ", false},
        {"missing.DLL", "", true, 1, "[On Template Plug-in start_process]: ", false},
        {"../vxp_process.DLL", "", true, 1, "[On Template Plug-in start_process]: ", false},
    };
    ZREngineThd &e = makeEngine();
    const QString args = e.DataModule()->sDestDirPath + "/args.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dll) + " / " + c.config);
        QFile::remove(args);
        const int before = c.start ? 1 : 5;
        repo->exec(QString("update Sys_Jobs_Que set iStage=%1").arg(before));
        e.DataModule()->qry_IMP_MAIN.Close();
        repo->exec(QString("update IMP_MAIN set sBeforeExe='%1', SBEFOREEXECONFIG='%2'").arg(c.dll, c.config));
        e.DataModule()->Open_tables(1, 1);
        e.iJobStage = before;
        try {
            c.start ? e.StartTemplatePlugIn() : e.EndTemplatePlugIn();
            EXPECT_STREQ(c.error, "");
        } catch (const EVxError &err) {
            EXPECT_TRUE(*c.error && err.message().startsWith(c.error)) << err.message().toStdString();
        }
        EXPECT_EQ(stage(), QString::number(c.stage));
        EXPECT_EQ(QFile::exists(args), c.pluginRan);
        if (c.pluginRan) {
            QFile f(args);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
            EXPECT_EQ(lines.value(1), QString::number(Job));
            EXPECT_EQ(lines.value(2), "3");
            EXPECT_EQ(lines.value(4), pluginDir() + "/args.cfg");  // trimmed
        }
    }
    // A failing plug-in's own text reaches the message.
    repo->exec("update IMP_MAIN set sBeforeExe='vxp_refuse.DLL', SBEFOREEXECONFIG=''");
    e.DataModule()->Open_tables(1, 1);
    try {
        e.StartTemplatePlugIn();
        FAIL();
    } catch (const EVxError &err) {
        EXPECT_TRUE(err.message().contains(": start_process : start refused by the plug-in")) << err.message().toStdString();
    }
}

// A suspend request reaches a process plug-in's running call: the call ends, and the job is
// suspended (not failed) with its stage kept, so that the resume runs the plug-in again.
TEST_P(EngineTest, SuspendEndsARunningPlugInCall)
{
    ASSERT_TRUE(QFile::copy(VX_WAIT_PLUGIN, pluginDir() + "/vxp_wait.so"));
    repo->exec("update IMP_MAIN set sBeforeExe='vxp_wait.so', SBEFOREEXECONFIG=''");
    ZREngineThd &e = makeEngine();
    e.iJobStage = 1;
    std::thread dispatcher([&] {
        for (int i = 0; i < 600 && !QFile::exists(pluginDir() + "/waiting"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        e.PostThreadMessage(WM_SUSPEND_JOB, WM_SUSPEND_JOB, WM_SUSPEND_JOB);
    });
    QString error;
    try {
        e.StartTemplatePlugIn();
    } catch (const EVxError &err) {
        error = err.message();
    }
    dispatcher.join();
    EXPECT_EQ(error, "Suspended");
    EXPECT_EQ(stage(), "1");
}

TEST_P(EngineTest, StoredProcedureMarkers)
{
    repo->exec("update IMP_SRC set sDBType='OLE DB', sDBConnStr='" + repo->backend.connectString() + "'");
    ZREngineThd &e = makeEngine();
    struct Case {
        const char *proc;
        const char *names;
        const char *types;
        const char *values;
        const char *marker;
        bool journalRow;
        bool runs;          // the call reaches the database (which has no such procedure)
        const char *error;  // expected message start when it does not reach it
    } cases[] = {
        {"", "", "", "", "No", true, false, ""},
        {"vx_nope", "", "", "", "3", true, false, ""},            // ran in this run already
        {"vx_nope", "", "", "", "5", true, false, ""},            // a later marker never reruns
        {"vx_nope", "", "", "", "Yes", true, true, ""},           // older data: runs
        {"vx_nope", "", "", "", "2", true, true, ""},             // an earlier run: runs again
        {"vx_nope", "", "", "", "", false, true, ""},             // no journal row: runs
        {"vx_nope", "A", "STRING", "", "No", true, false, "Invalid stored procedure parameters Value count "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.proc) + " marker " + c.marker);
        repo->exec("delete from Sys_Proc_Jnl");
        if (c.journalRow)
            repo->insert("Sys_Proc_Jnl", {{"iJobCode", Job}, {"sSrcBeforeRun", c.marker}, {"sSrcBeforeValue", c.values}});
        repo->exec(QString("update IMP_SRC set sBeforeProc='%1', sBeforeParamName='%2', sBeforeParamType='%3'")
                       .arg(c.proc, c.names, c.types));
        repo->exec("update Sys_Jobs_Que set iStage=2");
        e.DataModule()->Open_tables(1, 1);
        e.DataModule()->Set_Src_DB(Job, 3, appPath());
        bool raised = false;
        QString message;
        try {
            e.RunBefore_StoredProc();
        } catch (const std::exception &err) {
            raised = true;
            const auto *vxe = dynamic_cast<const EVxError *>(&err);
            message = vxe ? vxe->message() : QString::fromUtf8(err.what());
        }
        const bool expectRaise = c.runs || *c.error;
        EXPECT_EQ(raised, expectRaise) << message.toStdString();
        if (*c.error) {
            EXPECT_TRUE(message.startsWith(c.error)) << message.toStdString();
        }
        // A failed stage records neither the marker nor the next stage.
        EXPECT_EQ(stage(), expectRaise ? "2" : "3");
    }
}

// A procedure that runs leaves its run marker, and the repeated stage of a resumed run (same run
// sequence) does not run it again.
TEST_P(EngineTest, StoredProcedureRunsOncePerRun)
{
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "SQLite has no stored procedures";
    const QString s = repo->schema;
    repo->exec("create table " + s + ".vx_calls (v varchar(20))");
    repo->exec("create procedure " + s + ".vx_mark(a varchar) language sql as $$ insert into " + s +
               ".vx_calls values (a) $$");
    repo->exec("update IMP_SRC set sDBType='OLE DB', sDBConnStr='" + repo->backend.connectString() + "', sAfterProc='" +
               s + ".vx_mark', sAfterParamName='a', sAfterParamType='STRING'");
    repo->insert("Sys_Proc_Jnl", {{"iJobCode", Job}, {"sSrcAfterValue", "hello"}});
    ZREngineThd &e = makeEngine();
    e.DataModule()->Set_Src_DB(Job, 3, appPath());
    for (int pass = 0; pass < 2; ++pass) {
        repo->exec("update Sys_Jobs_Que set iStage=4");
        e.RunAfter_StoredProc();
        EXPECT_EQ(stage(), "5");
    }
    EXPECT_EQ(repo->rows("select v from " + s + ".vx_calls"), QStringList{"hello"});
    EXPECT_EQ(repo->rows("select sSrcAfterRun, sDestAfterRun from Sys_Proc_Jnl"), QStringList{"3|No"});
}

TEST_P(EngineTest, EngineSettingsAreInsertedOnceAndRead)
{
    repo->exec("delete from SYS_ENG_CFG");
    ZREngineThd &e = makeEngine();
    EXPECT_EQ(e.iRefreshFileEvery, 50000);
    EXPECT_EQ(e.iFlushFileEvery, 50);
    EXPECT_EQ(repo->rows("select sParamName, sParamValue, sParamDesc from SYS_ENG_CFG order by sParamName"),
              (QStringList{"FILE_FLUSH_EVERY|50|Flush records to disk every X records",
                           "FILE_REFRESH_EVERY|50000|Refresh destination file every X records"}));
    repo->exec("update SYS_ENG_CFG set sParamValue='7' where sParamName='FILE_FLUSH_EVERY'");
    repo->insert("SYS_ENG_CFG", {{"sParamName", "QV_JOB_LOG"}, {"sParamValue", "on"}, {"sParamDesc", "x"}});
    e.LoadEngineSettings();
    EXPECT_EQ(e.iFlushFileEvery, 7);
    EXPECT_TRUE(e.bQVJobLog);
    EXPECT_TRUE(e.sEngineConfig.split('|').contains("FILE_FLUSH_EVERY=7"));
    EXPECT_EQ(e.sEngineConfig.split('|').size(), 3);
    EXPECT_TRUE(e.DataModule()->TableExist(JobLogTableName(1, 1)));

    repo->exec("update SYS_ENG_CFG set sParamValue='many' where sParamName='FILE_FLUSH_EVERY'");
    EXPECT_THROW(e.LoadEngineSettings(), EVxError);
}

TEST_P(EngineTest, BusinessGroupsReachTheRuleEngine)
{
    repo->insert("Sys_Grp_Hdr", {{"iGrpHdrCode", 1}, {"sName", "FRUIT"}});
    repo->insert("Sys_Grp_Hdr", {{"iGrpHdrCode", 2}, {"sName", "EMPTY"}});
    repo->insert("Sys_Grp_Det", {{"iGrpHdrCode", 1}, {"sValue", "APPLE"}});
    ZREngineThd &e = makeEngine();
    EXPECT_TRUE(e.Expression()->Groups().Exists("EMPTY"));
    EXPECT_TRUE(e.Expression()->Groups().HasItem("FRUIT", "APPLE"));
}

// Translation and pattern tables reach the rules; pattern items come in iSeqNo order whatever
// order they were stored in (the first of two equal patterns gives both their replacement).
TEST_P(EngineTest, LookupTablesReachTheRules)
{
    repo->insert("Sys_Dic_Hdr", {{"iDicCode", 1}, {"sName", "States"}});
    repo->insert("Sys_Dic_Det", {{"iDicCode", 1}, {"sSrcValue", "NSW"}, {"sDestValue", "New South Wales"}});
    repo->insert("Sys_Pattrn_Grp", {{"iPattrnCode", 4}, {"sName", "Dup"}});
    repo->insert("Sys_Pattrn_Det", {{"iPattrnCode", 4}, {"iSeqNo", 3}, {"sPattrnValue", "A"}, {"sReplaceValue", "3"}, {"iTerminate", 0}});
    repo->insert("Sys_Pattrn_Det", {{"iPattrnCode", 4}, {"iSeqNo", 1}, {"sPattrnValue", "a"}, {"sReplaceValue", "1"}, {"iTerminate", 0}});
    repo->insert("Sys_Pattrn_Det", {{"iPattrnCode", 4}, {"iSeqNo", 2}, {"sPattrnValue", "b"}, {"sReplaceValue", "2"}, {"iTerminate", 0}});
    ZREngineThd &e = makeEngine();
    bool isNull = false;
    EXPECT_EQ(e.Expression()->ExecExpression("trans(\"States\", \"NSW\")", isNull), "New South Wales");
    EXPECT_EQ(e.Expression()->ExecExpression("regexp_replacetbl(\"Dup\", \"aAb\", 1)", isNull), "112");
}

// Rules open files inside the data folders of Sys_Dir and the configured roots, and nowhere
// else; a folder missing on this machine adds nothing.
TEST_P(EngineTest, RuleFilesStayInsideTheDataFolders)
{
    const QString data = repo->backend.tempFile("data"), extra = repo->backend.tempFile("extra"),
                  outside = repo->backend.tempFile("outside");
    for (const QString &dir : {data, extra, outside}) {
        QDir().mkpath(dir);
        QFile f(dir + "/in.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first\nsecond\n");
    }
    repo->insert("Sys_Dir", {{"iDirCode", 1}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", "x"}, {"sProcSvr", "ENGTEST"}});
    repo->insert("Sys_Dir", {{"iDirCode", 2}, {"sDirName", "GONE"}, {"sPath", data + "/missing"}, {"sClientPath", "x"},
                             {"sProcSvr", "OTHER"}});
    ruleRoots = {extra};
    ZREngineThd &e = makeEngine();
    EXPECT_EQ(e.Expression()->Tables().FileRoots().size(), 2);
    bool isNull = false;
    EXPECT_EQ(e.Expression()->ExecExpression("opentxtfile(\"a\", \"" + data + "/in.txt\")", isNull), "1");
    EXPECT_EQ(e.Expression()->ExecExpression("nextrec(\"a\", 0)", isNull), "first");
    EXPECT_EQ(e.Expression()->ExecExpression("opentxtfile(\"b\", \"" + extra + "/in.txt\")", isNull), "1");
    for (const QString &path : {outside + "/in.txt", data + "/../outside/in.txt"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_ANY_THROW(e.Expression()->ExecExpression("opentxtfile(\"c\", \"" + path + "\")", isNull));
    }
}

TEST_P(EngineTest, ThreadMessages)
{
    ZREngineThd &e = makeEngine();
    e.PostThreadMessage(1024, 1, 1);            // another message: dropped
    e.PostThreadMessage(WM_SUSPEND_JOB, 7, 7);  // the number with another parameter: dropped
    e.PostThreadMessage(WM_SUSPEND_JOB, WM_SUSPEND_JOB, WM_SUSPEND_JOB);
    EXPECT_NO_THROW(e.ProcessThreadMessages());
    EXPECT_NO_THROW(e.ProcessThreadMessages());
    try {
        e.ProcessThreadMessages();
        FAIL();
    } catch (const EVxError &err) {
        EXPECT_EQ(err.message(), "Suspended");
    }
    EXPECT_NO_THROW(e.ProcessThreadMessages());
    e.Terminate();
    EXPECT_THROW(e.ProcessThreadMessages(), EVxError);
}

TEST_P(EngineTest, UnknownStoredStageFailsTheJob)
{
    repo->exec(QString("update Sys_Jobs_Que set iStage=9 where iJobCode=%1").arg(Job));
    ZREngineThd &e = makeEngine();
    EXPECT_FALSE(e.RunJobStages());
    EXPECT_EQ(repo->rows(QString("select sStatus, iLocked from Sys_Jobs_Que where iJobCode=%1").arg(Job)),
              QStringList{"Error|1"});
    EXPECT_EQ(repo->count("Sys_Log", "sMsg like '[Process]: Invalid job stage 9%'"), 1);
}

// Whole runs on the engine thread.
class EngineRunTest : public EngineTest {
protected:
    // The rows a batch of the writing stage must reach for it to keep being used (-1: as set).
    int bulkMinRows = -1;
    void run(double jobType = 0)
    {
        TEngineJob job;
        job.wsPath = appPath();
        job.iJobCode = Job;
        job.iMainCode = 1;
        job.iVerNum = 1;
        job.iJobType = jobType;
        job.iJobRunSeq = 3;
        const QString schema = repo->schema;
        auto dm = std::make_unique<Tdm_Main>(repo->backend.dbType(), repo->backend.connectString(), false,
                                             [schema](DbConnection &c) {
                                                 if (!schema.isEmpty())
                                                     c.exec("set search_path to " + schema);
                                             });
        if (bulkMinRows >= 0)
            dm->iBulkInsertMinRows = bulkMinRows;
        ZREngineThd t(job, std::move(dm));
        t.SetMachineName("ENGTEST");
        t.SetLog(repo->backend.dir().path(), "VerantixSvc");
        bool terminated = false;
        t.OnTerminate = [&](ZREngineThd *) { terminated = true; };
        t.Start();
        t.WaitFor();
        EXPECT_TRUE(terminated);
    }
    // A delimited source in the folder `data` whose columns ID and NAME are inserted as they
    // are into the table TXT of the destination `destConn`.
    void loadIdAndName(const QString &data, const QString &destConn)
    {
        readDelimited(data, destConn);
        repo->addDestTable(1, "TXT", "Insert", "ID");
        int code = 0;
        for (const char *c : {"ID", "NAME"}) {
            ++code;
            repo->insert("IMP_SRC_FLD", {{"iFldCode", 100 + code}, {"iCfgCode", 1}, {"iMainCode", 1},
                                         {"iVerNum", 1}, {"sFldName", c}, {"sFldType", "STRING"},
                                         {"iFldPosInFile", code}, {"iVertual", 0}});
            repo->addDestField(1, code, c, "STRING", c);
        }
    }
    // The source: delimited files with a header in the folder `data`; the destination:
    // `destConn`, with the further settings of IMP_DEST `destSettings` gives ("a=1, b='x'").
    void readDelimited(const QString &data, const QString &destConn, const QString &destSettings = {})
    {
        repo->insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                                 {"sProcSvr", "ENGTEST"}});
        repo->exec("update IMP_SRC set sDBType='Delimited', iSrcDirCode=5, sSrcFieldHdr='Yes', sSrcFieldSep=','");
        SqlStatement q(repo->dm->Main());
        q.setSql("update IMP_DEST set sDBConnStr=:c" + (destSettings.isEmpty() ? QString() : ", " + destSettings));
        q.setValue(u"c", destConn);
        q.exec();
    }
    // A new folder of source files.
    QString dataFolder(const QString &name)
    {
        const QString data = repo->backend.tempFile(name);
        QDir().mkpath(data);
        return data;
    }
    static void writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The table TXT(ID, NAME) of the job's destination: a SQLite file of its own, or the
    // PostgreSQL fixture's database; `destConn` is the connection string the job writes through.
    std::unique_ptr<DbConnection> openTextTable(const QString &name, QString &destConn)
    {
        const bool sqlite = GetParam() == Backend::Sqlite;
        const QString warehouse = repo->backend.tempFile(name);
        destConn = sqlite ? "Provider=QSQLITE;Data Source=" + warehouse : repo->backend.connectString();
        std::unique_ptr<DbConnection> dest = sqlite ? DbConnection::openSqliteFile(warehouse) : repo->backend.open();
        dest->exec("create table TXT (ID text, NAME text)");
        return dest;
    }
    QString threadLog()
    {
        QFile f(repo->backend.dir().path() + QString("/JobID_%1.log").arg(Job));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Runs the job once more from its first stage; its final status.
    QString runAgain()
    {
        repo->exec(QString("delete from Sys_Jobs_Jnl where iJobCode=%1").arg(Job));
        repo->exec(QString("delete from Sys_Jobs_Que where iJobCode=%1").arg(Job));
        repo->insert("Sys_Jobs_Que", {{"iJobCode", Job},        {"iMainCode", 1},    {"iVerNum", 1},
                                      {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "In Progress"},
                                      {"iLocked", 1},           {"iJobType", 0},     {"iCallerJobCode", 0},
                                      {"iJobRunSeq", 3},        {"iStage", 1}});
        run();
        const QStringList done = repo->rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(Job));
        return done.isEmpty() ? repo->rows(QString("select sStatus from Sys_Jobs_Que where iJobCode=%1").arg(Job)).join(',')
                              : done.join(',');
    }
};

TEST_P(EngineRunTest, StoredStageFourRunsOnlyTheLaterStages)
{
    repo->exec(QString("update Sys_Jobs_Que set iStage=4, sStatus='Suspended' where iJobCode=%1").arg(Job));
    repo->exec("update IMP_SRC set sBeforeProc='vx_nope'");  // stage 2 would fail
    run();
    EXPECT_EQ(repo->count("Sys_Jobs_Que", QString("iJobCode=%1").arg(Job)), 0) << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
    EXPECT_EQ(repo->rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(Job)), QStringList{"Completed"});
    EXPECT_EQ(repo->rows(QString("select sActivity from Sys_Imp_Log where iJobCode=%1 order by sActivity").arg(Job)),
              (QStringList{"Completed", "Start"}));
    const QString log = threadLog();
    for (const char *line : {":> <StartTemplatePlugIn>", ":> <Process_All_CFG>", ":> <Finalise Job>"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_P(EngineRunTest, PostponedScheduledJobIsReleased)
{
    repo->exec(QString("update Sys_Jobs_Que set iJobType=1, sProcSvr='ENGTEST', sStatus='Standby' where iJobCode=%1").arg(Job));
    repo->insert("Sys_Jobs_Que", {{"iJobCode", 501},      {"iMainCode", 1},     {"iVerNum", 1},
                                  {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "In Progress"},
                                  {"iLocked", 1},         {"iJobType", 0},      {"iCallerJobCode", -Job}});
    run(1);
    EXPECT_EQ(repo->rows(QString("select sStatus, iLocked, sProcSvr from Sys_Jobs_Que where iJobCode=%1").arg(Job)),
              QStringList{"Standby|0|"});
}

// A job removed from the queue between the dispatcher's claim and the engine's start ends
// quietly: no stage runs, nothing is journaled or logged for it, and the thread log says why.
TEST_P(EngineRunTest, JobRemovedAfterItsClaimDoesNotRun)
{
    repo->exec(QString("update Sys_Jobs_Que set sStatus='Submitted', iStage=1 where iJobCode=%1").arg(Job));
    repo->exec(QString("delete from Sys_Jobs_Que where iJobCode=%1").arg(Job));
    run();
    const QString where = QString("iJobCode=%1").arg(Job);
    for (const char *table : {"Sys_Jobs_Que", "Sys_Jobs_Jnl", "Sys_Imp_Log", "Sys_Resume_Jobs", "Sys_Log"})
        EXPECT_EQ(repo->count(table, where), 0) << table;
    const QString log = threadLog();
    EXPECT_TRUE(log.contains(QString(":> Job %1 has left the queue: not run").arg(Job))) << log.toStdString();
    EXPECT_FALSE(log.contains(":> <StartTemplatePlugIn>"));
}

// A broken engine setting fails that one job, with its reason in Sys_Log.
TEST_P(EngineRunTest, BadEngineSettingFailsTheJob)
{
    repo->insert("SYS_ENG_CFG", {{"sParamName", "FILE_FLUSH_EVERY"}, {"sParamValue", "many"}, {"sParamDesc", "x"}});
    run();
    EXPECT_EQ(repo->rows(QString("select sStatus, iLocked from Sys_Jobs_Que where iJobCode=%1").arg(Job)),
              QStringList{"Error|1"});
    EXPECT_EQ(repo->count("Sys_Log", "sMsg like '[Engine.Execute]: Engine setting FILE_FLUSH_EVERY%'"), 1);
}

// A delimited source whose file is missing or empty fails the job with a text that names the
// problem and the file, in Sys_Log, the job's activities and the job's own log.
TEST_P(EngineRunTest, MissingOrEmptySourceFileIsNamed)
{
    const QString data = repo->backend.tempFile("data");
    QDir().mkpath(data);
    repo->insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                             {"sProcSvr", "ENGTEST"}});
    repo->exec("update IMP_SRC set sDBType='Delimited', iSrcDirCode=5, sSrcFieldHdr='Yes', sSrcFieldSep=','");
    struct Case {
        const char *sql;
        bool fileExists;
        const char *error;
    } cases[] = {
        {"select CUST_ID, NAME from customers.csv where CUST_ID > '0'", false, "Source file not found: customers.csv"},
        {"select CUST_ID, NAME from [customers.csv]", true, "Source file is empty: customers.csv"},
        {"select CUST_ID, NAME from customers.csv where CUST_ID > '0'", true, "Source file is empty: customers.csv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        QFile::remove(data + "/customers.csv");
        if (c.fileExists) {
            QFile f(data + "/customers.csv");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        repo->exec("delete from Sys_Log");
        repo->exec("delete from Sys_Imp_Log");
        repo->exec(QString("update Sys_Jobs_Que set sStatus='In Progress', iLocked=1, iStage=1 where iJobCode=%1").arg(Job));
        repo->exec(QString("update Imp_Cfg set sSrcSqlQry='%1'").arg(QString(c.sql).replace("'", "''")));
        QFile::remove(repo->backend.dir().path() + QString("/JobID_%1.log").arg(Job));
        run();
        EXPECT_EQ(repo->rows(QString("select sStatus from Sys_Jobs_Que where iJobCode=%1").arg(Job)), QStringList{"Error"});
        EXPECT_EQ(repo->count("Sys_Log", QString("sMsg like '%%1%'").arg(c.error)), 1)
            << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
        EXPECT_EQ(repo->count("Sys_Imp_Log", QString("iJobCode=%1 and sActivity='Error'").arg(Job)), 1);
        EXPECT_TRUE(threadLog().contains(c.error)) << threadLog().toStdString();
    }
}

// The load benchmark's template (ten columns, every one mapped by a rule, two validation rules)
// over a file like the benchmark's, with blank, quoted and non-ASCII fields added: the rows the
// job leaves in the destination must stay exactly those it wrote before the record path was
// made faster, down to the storage type of every value (the checksums were taken then).
TEST_P(EngineRunTest, LoadBenchmarkRowsStayTheSame)
{
    const QString data = repo->backend.tempFile("bench");
    QDir().mkpath(data);
    {
        QFile f(data + "/rows.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "C1,C2,C3,C4,C5,C6,C7,C8,C9,C10\n";
        for (int i = 1; i <= 5200; ++i) {
            const bool negative = i % 2500 == 0, noMail = i % 2499 == 0;
            const QByteArray c2 = negative ? QByteArray::number(-(i % 500) - 1)
                                           : QByteArray::number((i * 7919) % 100000 / 100.0, 'g', 12);
            const QByteArray mail = "user" + QByteArray::number(i) + (noMail ? ".example.org" : "@example.org");
            text += QByteArray::number(i) + ',' + c2 + ',' + QByteArray::number((i * 31) % 1000) + ','
                    + QByteArray::number(i % 97) + ".5," + mail + ",alpha" + QByteArray::number(i % 13) + ",beta"
                    + QByteArray::number(i % 17) + ",gamma" + QByteArray::number(i % 19) + ",delta"
                    + QByteArray::number(i % 23) + ",epsilon" + QByteArray::number(i % 29) + '\n';
        }
        text += "5201,0,1,2,a@b,,\"\",x,y,z\n"
                "5202, 12.50 ,007,1e3,\"q,u@o\",\"say \"\"hi\"\"\", lead,trail ,\t,end\n"
                "5203,-0,0.000,99999999999,Zo\xC3\xAB@caf\xC3\xA9,\xE2\x82\xAC,\xF0\x9F\x98\x80,a b,c;d,e|f\n";
        f.write(text);
    }
    const bool sqlite = GetParam() == Backend::Sqlite;
    const QString warehouse = repo->backend.tempFile("warehouse.db");
    const QString destConn = sqlite ? "Provider=QSQLITE;Data Source=" + warehouse : repo->backend.connectString();
    QStringList columns;
    for (int i = 1; i <= 10; ++i)
        columns << QString("C%1 %2").arg(i).arg(i == 1 ? "integer" : i <= 4 ? "real" : "text");
    const QString create = "create table BENCH (" + columns.join(", ") + ")";
    std::unique_ptr<DbConnection> dest = sqlite ? DbConnection::openSqliteFile(warehouse) : repo->backend.open();
    dest->exec(create);

    repo->insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "BENCH"}, {"sPath", data}, {"sClientPath", data},
                             {"sProcSvr", "ENGTEST"}});
    repo->exec("update IMP_SRC set sDBType='Delimited', iSrcDirCode=5, sSrcFieldHdr='Yes', sSrcFieldSep=','");
    SqlStatement q(repo->dm->Main());
    q.setSql("update IMP_DEST set sDBConnStr=:c, iCommitEvery=1000");
    q.setValue(u"c", destConn);
    q.exec();
    repo->exec("update IMP_CFG set sSrcSqlQry='select C1, C2, C3, C4, C5, C6, C7, C8, C9, C10 from [rows.csv]', "
               "sSrcKey1='C1'");
    repo->addDestTable(1, "BENCH", "Insert", "C1");
    for (int i = 1; i <= 10; ++i) {
        const QString c = QString("C%1").arg(i);
        const QString type = i == 1 ? "INTEGER" : i <= 4 ? "FLOAT" : "STRING";
        repo->insert("IMP_SRC_FLD", {{"iFldCode", 100 + i}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                     {"sFldName", c}, {"sFldType", type}, {"iFldPosInFile", i}, {"iVertual", 0}});
        repo->addDestField(1, i, c, type, i == 1 ? c : i <= 4 ? c + " * 1" : c + " | \"\"");
    }
    repo->addRule(2, 1, "C2 < 0");
    repo->addRule(5, 2, "not(C5 like \"%@%\")");

    run();
    ASSERT_EQ(repo->rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(Job)),
              QStringList{"Completed"})
        << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
    QStringList cells;
    for (int i = 1; i <= 10; ++i)
        cells << (sqlite ? QString("typeof(C%1) || ':' || coalesce(C%1, 'null')").arg(i)
                         : QString("coalesce(C%1::text, 'null')").arg(i));
    const QStringList rows = ServerRepo::rowsOf(*dest, "select " + cells.join(", ") + " from BENCH order by C1");
    EXPECT_EQ(rows.size(), 5203 - 4);
    const std::string sum =
        QCryptographicHash::hash(rows.join('\n').toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
    EXPECT_EQ(sum, sqlite ? "dc9396b92b1e8e4968042cf904886d4a83769b5981528d19759469b20c767813"
                          : "40c76f5de6ddbb7f445eefcae4ec542f8a5d08f4d450affe6858c5e2ca9131a3")
        << rows.mid(rows.size() - 3).join("\n").toStdString();
    EXPECT_EQ(repo->count("Sys_Rejected"), 4);
}

// A delimited or fixed-length file is decoded in one character set, decided for the whole file:
// a Windows-1252 file whose some values happen to be valid UTF-8 (JOSÉ’S, Â°, ç©’) beside one that
// plainly is not keeps every value, a UTF-8 file stays UTF-8, and a UTF-8 file with one stray byte
// is read as Windows-1252 with the line named in the job's log. The stored values are compared
// with what Python's csv reads, on the streamed, the bridge and the fixed-length paths.
TEST_P(EngineRunTest, EachFileIsDecodedInOneCharacterSet)
{
    const QString data = dataFolder("charsets");
    const auto write = [&](const QString &name, const QByteArray &bytes) { writeFile(data, name, bytes); };
    // Windows-1252: É’ (C9 92), Â° (C2 B0) and ç©’ (E7 A9 92) are each valid UTF-8 on their own.
    const QByteArray ansiRows[][2] = {{"1", "JOS\xC9\x92S"}, {"2", "\xC2\xB0"}, {"3", "\xE7\xA9\x92"},
                                      {"4", "caf\xE9"},      {"5", "plain"},    {"6", "\x80 5"}};
    QByteArray ansiCsv = "ID,NAME\r\n", ansiFixed;
    for (const auto &r : ansiRows) {
        ansiCsv += r[0] + "," + r[1] + "\r\n";
        ansiFixed += r[0].leftJustified(3, ' ') + r[1].leftJustified(10, ' ') + "\r\n";
    }
    write("w1252.csv", ansiCsv);
    write("w1252.txt", ansiFixed);
    write("utf8.csv", "ID,NAME\n1,Zo\xC3\xAB\n2,\xE6\x97\xA5\xE6\x9C\xAC\n3,\xE2\x82\xAC 5\n4,\xF0\x9F\x98\x80\n");
    write("stray.csv", "ID,NAME\n1,Zo\xC3\xAB\n2,na\xC3\xAFve\n3,one stray \xE9 byte\n4,\xC3\xA9t\xC3\xA9\n");
    write("Schema.ini", "[w1252.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=ID Text Width 3\r\n"
                        "Col2=NAME Text Width 10\r\n");

    QString destConn;
    std::unique_ptr<DbConnection> dest = openTextTable("charsets.db", destConn);
    loadIdAndName(data, destConn);

    struct Case {
        const char *what;
        const char *sql;
        const char *pythonFile;  // the same values as Python's csv reads them
        const char *encoding;
        const char *logged;      // in the job's log, when set
    };
    // Lines 2 to 4 read as UTF-8 on their own; line 5 (café) is the first that cannot.
    const char *ansiCsvNotice = "File w1252.csv is read as ANSI (Windows-1252): it is not UTF-8 throughout, yet holds "
                                "UTF-8 sequences; the two meet at line 5";
    const Case cases[] = {
        {"Windows-1252, streamed", "select ID, NAME from [w1252.csv]", "w1252.csv", "cp1252", ansiCsvNotice},
        {"Windows-1252, through the bridge", "select ID, NAME from [w1252.csv] where ID <> ''", "w1252.csv", "cp1252",
         ansiCsvNotice},
        {"Windows-1252, fixed-length", "select ID, NAME from [w1252.txt]", "w1252.csv", "cp1252",
         "File w1252.txt is read as ANSI (Windows-1252): it is not UTF-8 throughout, yet holds UTF-8 sequences; "
         "the two meet at line 4"},
        {"UTF-8, streamed", "select ID, NAME from [utf8.csv]", "utf8.csv", "utf-8", nullptr},
        {"UTF-8, through the bridge", "select ID, NAME from [utf8.csv] where ID <> ''", "utf8.csv", "utf-8", nullptr},
        {"UTF-8 with a stray byte", "select ID, NAME from [stray.csv]", "stray.csv", "cp1252",
         "File stray.csv is read as ANSI (Windows-1252): it is not UTF-8 throughout, yet holds UTF-8 sequences; "
         "the two meet at line 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dest->exec("delete from TXT");
        repo->exec(QString("update Sys_Jobs_Que set sStatus='In Progress', iLocked=1, iStage=1 where iJobCode=%1").arg(Job));
        repo->exec(QString("update Imp_Cfg set sSrcSqlQry='%1'").arg(QString(c.sql).replace("'", "''")));
        QFile::remove(repo->backend.dir().path() + QString("/JobID_%1.log").arg(Job));
        run();
        EXPECT_EQ(repo->rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1 and sStatus='Completed'").arg(Job)).size(), 1)
            << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
        repo->exec(QString("delete from Sys_Jobs_Jnl where iJobCode=%1").arg(Job));
        repo->exec(QString("delete from Sys_Jobs_Que where iJobCode=%1").arg(Job));
        repo->insert("Sys_Jobs_Que", {{"iJobCode", Job},        {"iMainCode", 1},    {"iVerNum", 1},
                                      {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "In Progress"},
                                      {"iLocked", 1},           {"iJobType", 0},     {"iCallerJobCode", 0},
                                      {"iJobRunSeq", 3},        {"iStage", 1}});
        QStringList expected;
        const QList<QStringList> python = vxtest::PythonCsvRows(data + "/" + c.pythonFile, c.encoding);
        for (qsizetype i = 1; i < python.size(); ++i)
            expected << python[i].join('|');
        EXPECT_EQ(ServerRepo::rowsOf(*dest, "select ID, NAME from TXT order by ID"), expected);
        if (c.logged)
            EXPECT_TRUE(threadLog().contains(c.logged)) << threadLog().toStdString();
        else
            EXPECT_FALSE(threadLog().contains("is read as ANSI")) << threadLog().toStdString();
    }
}

// A byte-order mark proves nothing about the bytes after it: a file with a mark is UTF-8 only
// when the rest is valid UTF-8, else it is read as Windows-1252 and the job's log names its first
// line that is not UTF-8, whether its lines end in CR, LF or CR LF (and so does the notice of a
// file without a mark). The mark itself is never a character of a value. The stored values are
// compared with what Python's csv reads from the bytes after the mark decoded the same way.
TEST_P(EngineRunTest, AByteOrderMarkAloneDoesNotMakeAFileUtf8)
{
    const QString data = dataFolder("bom");
    const QByteArray bom = "\xEF\xBB\xBF";
    // The scanner and the parser read the file in pieces of this size: a sequence may straddle two.
    constexpr int piece = 1 << 22;
    const auto straddling = [&](const QByteArray &atBoundary, qint64 &line) {
        QByteArray big = bom + "ID,NAME\n";
        int id = 1;
        while (big.size() < piece - 1200)
            big += QByteArray::number(id++) + ',' + QByteArray(500, 'x') + '\n';
        const QByteArray head = QByteArray::number(id++) + ",y";
        line = big.count('\n') + 1;
        big += head + QByteArray(piece - 1 - big.size() - head.size(), 'y') + atBoundary + "z\n";
        big += QByteArray::number(id) + ",after \xC3\xA9\n";
        return big;
    };
    qint64 validLine = 0, strayLine = 0;
    struct Case {
        const char *what, *file;
        QByteArray bytes;
        QString logged;  // the notice's tail, or empty where the file is read as UTF-8
    };
    const Case cases[] = {
        {"mark over a Windows-1252 body", "w1252.csv", bom + "ID,NAME\r\n1,caf\xE9\r\n2,na\xEFve \x80 5\r\n",
         "it begins with a UTF-8 byte-order mark, yet line 2 is not UTF-8"},
        {"mark, one stray byte at the end", "end.csv", bom + "ID,NAME\n1,Zo\xC3\xAB\n2,\xE2\x82\xAC\n3,end\xE9",
         "it begins with a UTF-8 byte-order mark, yet line 4 is not UTF-8"},
        {"mark, one stray byte in the middle", "middle.csv",
         bom + "ID,NAME\n1,\xC3\xA9t\xC3\xA9\n2,mid\xE9" "dle\n3,\xE2\x82\xAC\n",
         "it begins with a UTF-8 byte-order mark, yet line 3 is not UTF-8"},
        {"mark, a stray lead byte at the end of a piece", "stray4m.csv", straddling("\xC3", strayLine),
         QString("it begins with a UTF-8 byte-order mark, yet line %1 is not UTF-8").arg(strayLine)},
        {"mark, a valid sequence across two pieces", "valid4m.csv", straddling("\xC3\xA9", validLine), {}},
        {"mark over valid UTF-8", "utf8.csv", bom + "ID,NAME\r\n1,Zo\xC3\xAB\r\n2,\xF0\x9F\x98\x80\r\n", {}},
        {"mark, lines ending in CR", "cr.csv", bom + "ID,NAME\r1,Zo\xC3\xAB\r2,plain\r3,caf\xE9\r",
         "it begins with a UTF-8 byte-order mark, yet line 4 is not UTF-8"},
        {"mark, lines ending in CR, LF and CR LF", "mixed.csv", bom + "ID,NAME\r\n1,a\r2,b\n3,c\r\n4,caf\xE9\n",
         "it begins with a UTF-8 byte-order mark, yet line 5 is not UTF-8"},
        {"mark, quoted fields", "quoted.csv",
         bom + "ID,NAME\r\n1,\"two\r\nlines\"\r\n2,\"caf\xE9, \"\"quoted\"\"\"\r\n3,\"\xC2\xB0\"\r\n",
         "it begins with a UTF-8 byte-order mark, yet line 4 is not UTF-8"},
        {"no mark, Windows-1252, lines ending in CR", "nomark.csv", "ID,NAME\r1,Zo\xC3\xAB\r2,plain\r3,caf\xE9\r",
         "it is not UTF-8 throughout, yet holds UTF-8 sequences; the two meet at line 4"},
        {"no mark, valid UTF-8", "nomark8.csv", "ID,NAME\n1,Zo\xC3\xAB\n", {}},
        {"only a mark", "onlymark.csv", bom, {}},
    };
    for (const Case &c : cases)
        writeFile(data, c.file, c.bytes);
    writeFile(data, "Schema.ini", "[onlymark.csv]\r\nColNameHeader=False\r\nCol1=ID Text\r\nCol2=NAME Text\r\n");
    QString destConn;
    std::unique_ptr<DbConnection> dest = openTextTable("bom.db", destConn);
    loadIdAndName(data, destConn);

    for (const Case &c : cases) {
        for (const bool streamed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (streamed ? ", streamed" : ", through the bridge"));
            dest->exec("delete from TXT");
            const QString sql = QString("select ID, NAME from [%1]").arg(c.file) + (streamed ? "" : " where ID <> 'x'");
            repo->exec(QString("update Imp_Cfg set sSrcSqlQry='%1'").arg(QString(sql).replace("'", "''")));
            QFile::remove(repo->backend.dir().path() + QString("/JobID_%1.log").arg(Job));
            ASSERT_EQ(runAgain(), "Completed") << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
            QStringList expected;
            const bool header = QByteArray(c.file) != "onlymark.csv";
            // The rule, written independently of the scanner.
            for (const QStringList &row : PythonCsvRowsByTheRule(data + "/" + c.file, header ? 1 : 0))
                expected << row.join('|');
            expected.sort();
            QStringList stored = ServerRepo::rowsOf(*dest, "select coalesce(ID, '') || '|' || coalesce(NAME, '') from TXT");
            stored.sort();
            EXPECT_EQ(stored.size(), expected.size());
            EXPECT_TRUE(stored == expected) << (stored.size() < 20 ? stored.join('\n').toStdString() : "");
            const QString log = threadLog();
            if (c.logged.isEmpty())
                EXPECT_FALSE(log.contains("is read as ANSI")) << log.toStdString();
            else
                EXPECT_TRUE(log.contains(QString("File %1 is read as ANSI (Windows-1252): %2").arg(c.file, c.logged)))
                    << log.toStdString();
        }
    }
}

// Text sources are read as UTF-8 or Windows-1252: a UTF-16 file (by its mark, or declared so in
// Schema.ini) ends the job in "Error" with a log line naming the file and its encoding, with or
// without a header line, streamed or through the bridge, and nothing is stored.
TEST_P(EngineRunTest, Utf16SourceFilesEndTheJobNamingTheirEncoding)
{
    const QString data = dataFolder("utf16");
    const QString text = QString::fromUtf8("ID,NAME\r\n1,café\r\n2,x\r\n");
    writeFile(data, "le.csv", vxtest::Utf16Bytes(text, true));
    writeFile(data, "be.csv", vxtest::Utf16Bytes(text, false));
    writeFile(data, "unicode.csv", vxtest::Utf16Bytes(text, true, false));
    writeFile(data, "Schema.ini", "[unicode.csv]\r\nCharacterSet=UNICODE\r\n");
    QString destConn;
    std::unique_ptr<DbConnection> dest = openTextTable("utf16.db", destConn);
    loadIdAndName(data, destConn);
    const struct {
        const char *sql, *header, *message;
    } cases[] = {
        {"select ID, NAME from [le.csv]", "Yes", "File le.csv is UTF-16 little-endian text"},
        {"select ID, NAME from [le.csv] where ID <> 'x'", "Yes", "File le.csv is UTF-16 little-endian text"},
        {"select * from [le.csv]", "No", "File le.csv is UTF-16 little-endian text"},
        {"select F1 as ID, F2 as NAME from [le.csv]", "No", "File le.csv is UTF-16 little-endian text"},
        {"select F1 as ID, F2 as NAME from [be.csv] where F1 <> 'x'", "No", "File be.csv is UTF-16 big-endian text"},
        {"select ID, NAME from [be.csv]", "Yes", "File be.csv is UTF-16 big-endian text"},
        {"select * from [be.csv]", "No", "File be.csv is UTF-16 big-endian text"},
        {"select ID, NAME from [unicode.csv]", "Yes", "File unicode.csv is UTF-16 (CharacterSet=Unicode) text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        repo->exec(QString("update IMP_SRC set sSrcFieldHdr='%1'").arg(c.header));
        repo->exec(QString("update Imp_Cfg set sSrcSqlQry='%1'").arg(QString(c.sql).replace("'", "''")));
        repo->exec("delete from Sys_Log");
        EXPECT_EQ(runAgain(), "Error");
        EXPECT_EQ(repo->count("Sys_Log", QString("sMsg like '%%1%'").arg(c.message)), 1)
            << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
        EXPECT_EQ(ServerRepo::rowsOf(*dest, "select count(*) from TXT"), QStringList{"0"});
    }
}

// A NUL character in a value bound for PostgreSQL, which cannot store it, ends the job with a
// text that says so and names the column and the record.
TEST_P(EngineRunTest, AValueTheDestinationCannotStoreIsNamed)
{
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "SQLite stores the character";
    const QString data = repo->backend.tempFile("nul");
    QDir().mkpath(data);
    {
        QFile f(data + "/nul.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        static const char bytes[] = "ID,NAME\n1,fine\n2,a\0b\n3,also fine\n";
        f.write(bytes, sizeof bytes - 1);
    }
    std::unique_ptr<DbConnection> dest = repo->backend.open();
    dest->exec("create table TXT (ID text, NAME text)");
    loadIdAndName(data, repo->backend.connectString());
    repo->exec("update Imp_Cfg set sSrcSqlQry='select ID, NAME from [nul.csv]'");
    run();
    EXPECT_EQ(repo->rows(QString("select sStatus from Sys_Jobs_Que where iJobCode=%1").arg(Job)), QStringList{"Error"});
    EXPECT_EQ(repo->count("Sys_Log", "sMsg like '%The value of column NAME in record 2 holds a character the "
                                     "destination cannot store%'"),
              1)
        << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
}

// Delimited and fixed-length sources, read through the streamed path, the bridge and the
// fixed-length loader: a CR inside a quoted field is data, a line of blanks is a record of empty
// fields, and only the file's first bytes can be a byte-order mark (one at the start of a later
// line or field is a character of the value). The stored rows and the count of source rows are
// compared with what Python reads (csv; character slices for fixed-length records).
TEST_P(EngineRunTest, SourceFilesKeepEveryRecordAndCharacter)
{
    const QString data = dataFolder("marks");
    const auto write = [&](const QString &name, const QByteArray &bytes) { writeFile(data, name, bytes); };
    const QByteArray bom = "\xEF\xBB\xBF";
    write("marks.csv", bom + "ID,NAME\r\n1,\"cr\rbreak\"\r\n2," + bom + "lead mark\r\n3,\"" + bom
                           + "quoted mark\"\r\n4,\"lf\nbreak\"\r\n5,plain\r6,end\n");
    write("marks.txt", bom + "1  abc       \r\n             \r\n" + bom + "2 mark      \r\n3  \xC3\xA9t\xC3\xA9       \r\n"
                           + "   \r\n4  last\r\n");
    write("ends.txt", bom + "1  abc\r2  \xC3\xA9t\xC3\xA9\r\n             \n3  z\r4  last");
    write("Schema.ini", "[marks.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=ID Text Width 3\r\n"
                        "Col2=NAME Text Width 10\r\n"
                        "[ends.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=ID Text Width 3\r\n"
                        "Col2=NAME Text Width 10\r\n");
    QString destConn;
    std::unique_ptr<DbConnection> dest = openTextTable("marks.db", destConn);
    loadIdAndName(data, destConn);

    const QString csv = "import csv,json,sys\n"
                        "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))[1:]))\n";
    const QString fixed = "import json,sys\n"
                          "ws=' \\t\\n\\v\\f\\r'\n"
                          "lines=open(sys.argv[1], newline='', encoding='utf-8-sig').read().split('\\r\\n')[:-1]\n"
                          "print(json.dumps([[l[0:3].strip(ws), l[3:13].strip(ws)] for l in lines]))\n";
    // Python's universal newlines: CR, LF and CR LF each end a record.
    const QString fixedAnyEnd = "import json,sys\n"
                                "ws=' \\t\\n\\v\\f\\r'\n"
                                "lines=[l for l in open(sys.argv[1], encoding='utf-8-sig').read().split('\\n') if l]\n"
                                "print(json.dumps([[l[0:3].strip(ws), l[3:13].strip(ws)] for l in lines]))\n";
    struct Case {
        const char *what, *sql, *file;
        const QString &python;
    } cases[] = {
        {"delimited, streamed", "select ID, NAME from [marks.csv]", "marks.csv", csv},
        {"delimited, through the bridge", "select ID, NAME from [marks.csv] where ID <> 'x'", "marks.csv", csv},
        {"fixed-length", "select ID, NAME from [marks.txt]", "marks.txt", fixed},
        {"fixed-length, records ended by CR, LF and CR LF", "select ID, NAME from [ends.txt]", "ends.txt", fixedAnyEnd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dest->exec("delete from TXT");
        repo->exec("delete from Sys_Jobs_SrcCnt");
        repo->exec(QString("update Imp_Cfg set sSrcSqlQry='%1'").arg(QString(c.sql).replace("'", "''")));
        ASSERT_EQ(runAgain(), "Completed") << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
        QStringList expected;
        for (const QStringList &row : PythonRows(c.python, {data + "/" + c.file}))
            expected << row.join('|');
        expected.sort();
        // Each value read behind a "#": PostgreSQL's driver drops a U+FEFF that begins a text.
        QStringList stored;
        for (const QString &row :
             ServerRepo::rowsOf(*dest, "select '#' || coalesce(ID, '') || '|' || coalesce(NAME, '') from TXT"))
            stored << row.mid(1);
        stored.sort();
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(repo->rows(QString("select iSourceCnt from Sys_Jobs_SrcCnt where iJobCode=%1").arg(Job)),
                  QStringList{QString::number(expected.size())});
    }
}

// A value its column cannot take (a text that is no date for a DATE column, or for a source
// column declared a date) ends the job with a text that names the column, the record and the
// value read, whether the file is streamed or loaded through the bridge.
TEST_P(EngineRunTest, AValueItsColumnCannotTakeIsNamedWithRecordAndSourceValue)
{
    struct Case {
        const char *what, *srcType, *destType, *dateFmt, *file, *expected;
    } cases[] = {
        {"a destination DATE column", "STRING", "date", "yyyy-mm-dd", "ID,NAME\n1,2024-01-15\n2,not a date\n3,2024-01-17\n",
         "The value of column NAME in record 2 cannot be written: 'not a date' is not a valid date (source NAME = "
         "'not a date')"},
        {"a source column declared DATE_TIME", "DATE_TIME", "text", "yyyymmdd",
         "ID,NAME\n1,20240115\n2,20240116\n3,20240115103000\n4,20240117\n",
         "[On load source record]: The value of column NAME in record 3 cannot be read: '20240115103000' is not a "
         "valid date and time"},
        {"a source column declared DATE", "DATE", "text", "yyyymmdd", "ID,NAME\n1,2024011x\n",
         "[On load source record]: The value of column NAME in record 1 cannot be read: '2024011x' is not a valid date"},
        {"a source column declared TIME", "TIME", "text", "dd/mm/yyyy", "ID,NAME\n1,10:30\n2,25:00\n",
         "[On load source record]: The value of column NAME in record 2 cannot be read: '25:00' is not a valid time"},
    };
    int n = 0;
    for (const Case &c : cases) {
        for (const bool streamed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (streamed ? ", streamed" : ", through the bridge"));
            const QString data = repo->backend.tempFile(QString("dates%1").arg(++n));
            QDir().mkpath(data);
            writeFile(data, "dates.csv", c.file);
            std::unique_ptr<DbConnection> dest = repo->backend.open();
            dest->exec("drop table if exists TXT");
            dest->exec(QString("create table TXT (ID text, NAME %1)").arg(c.destType));
            for (const char *table : {"Sys_Dir", "IMP_SRC_FLD", "Imp_Dest_Fld", "Imp_Dest_Tbl", "Sys_Log"})
                repo->exec(QString("delete from %1").arg(table));
            loadIdAndName(data, repo->backend.connectString());
            repo->exec(QString("update Imp_Cfg set sSrcSqlQry='select ID, NAME from [dates.csv]%1'")
                           .arg(streamed ? "" : " where ID <> ''x''"));
            repo->exec(QString("update IMP_SRC set sSrcDateFmt='%1'").arg(c.dateFmt));
            repo->exec(QString("update IMP_SRC_FLD set sFldType='%1' where sFldName='NAME'").arg(c.srcType));
            if (QString(c.destType) == "date")
                repo->exec("update Imp_Dest_Fld set sFldType='DATE', sFldMap='trim(NAME)' where sFldName='NAME'");
            QFile::remove(repo->backend.dir().path() + QString("/JobID_%1.log").arg(Job));
            EXPECT_EQ(runAgain(), "Error");
            const QStringList logged = repo->rows("select sMsg from Sys_Log");
            EXPECT_EQ(logged.filter(c.expected).size(), 1) << logged.join("\n").toStdString();
            EXPECT_TRUE(threadLog().contains(c.expected)) << threadLog().toStdString();
        }
    }
}

// Columns mapped by a rule that only names a variable, where the value stored could differ from
// the rule engine's: empty fields and blanks (a default value), padding, numbers and dates by the
// column's type, characters beyond ASCII and a byte-order mark inside a field, the name in
// another letter case or with blanks around it, a source variable a validation rule assigned and
// a variable an earlier column's rule assigned. The warehouse's columns have no declared type,
// so the type each value was bound with shows too.
TEST_P(EngineRunTest, StraightMappedColumnsStoreWhatTheirRuleGives)
{
    const QString data = dataFolder("straight");
    writeFile(data, "straight.csv",
              "S,ID,N,D,X\n"
              "plain,1, 12.50 ,01/02/2024,a\n"
              ",2,,,\n"
              "  pad  , 3 ,1e3,29/02/2024,   \n"
              "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80,4,-0,31/12/1999,\"q,u\"\"o\"\n"
              "\xEF\xBB\xBFmark,5,007,01/01/2000,z\n");
    const QString warehouse = repo->backend.tempFile("straight.db");
    std::unique_ptr<DbConnection> dest = DbConnection::openSqliteFile(warehouse);
    struct Column {
        const char *name, *type, *map, *defaultValue;
    };
    const Column columns[] = {
        {"ID", "INTEGER", "ID", ""},         {"S", "STRING", "S", ""},          {"S_LOWER", "STRING", "s", ""},
        {"S_BLANKS", "STRING", " S ", ""},   {"X_DEFAULT", "STRING", "X", "dflt"}, {"N_FLOAT", "FLOAT", "N", ""},
        {"N_NUMBER", "NUMBER", "N", ""},     {"N_TEXT", "STRING", "N", ""},     {"D_DATE", "DATE", "D", ""},
        {"D_TEXT", "STRING", "D", ""},       {"W_SET", "STRING", "W := S | \"+\"", ""}, {"W", "STRING", "W", ""},
        {"Y", "STRING", "Y", ""},
    };
    QStringList names, cells;
    for (const Column &c : columns) {
        names << c.name;
        cells << QString("typeof(%1) || ':' || quote(%1)").arg(c.name);
    }
    dest->exec("create table T_STRAIGHT (" + names.join(", ") + ")");
    repo->insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                             {"sProcSvr", "ENGTEST"}});
    repo->exec("update IMP_SRC set sDBType='Delimited', iSrcDirCode=5, sSrcFieldHdr='Yes', sSrcFieldSep=','");
    SqlStatement q(repo->dm->Main());
    q.setSql("update IMP_DEST set sDBConnStr=:c");
    q.setValue(u"c", "Provider=QSQLITE;Data Source=" + warehouse);
    q.exec();
    repo->exec("update IMP_CFG set sSrcSqlQry='select S, ID, N, D, X from [straight.csv]'");
    repo->addDestTable(1, "T_STRAIGHT", "Insert", "ID");
    int code = 100;
    for (const char *name : {"S", "ID", "N", "D", "X"}) {
        ++code;
        repo->insert("IMP_SRC_FLD", {{"iFldCode", code}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                     {"sFldName", name}, {"sFldType", "STRING"}, {"iFldPosInFile", code - 100},
                                     {"iVertual", 0}});
    }
    // A validation rule on X that never fires but gives Y the value of S in capitals.
    repo->addRule(105, 1, "Y := upper(S); 0");
    code = 0;
    for (const Column &c : columns)
        repo->addDestField(1, ++code, c.name, c.type, c.map, c.defaultValue);

    run();
    ASSERT_EQ(repo->rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(Job)),
              QStringList{"Completed"})
        << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
    // Numbers go in as their own texts; an empty field is NULL, except for a rule's result.
    const char *expected[] = {
        "integer:1|text:'plain'|text:'plain'|text:'plain'|text:'a'|text:'12.50'|text:'12.50'|text:' 12.50 '|"
        "text:'2024-02-01'|text:'01/02/2024'|text:'plain+'|text:'plain+'|text:'PLAIN'",
        "integer:2|null:NULL|null:NULL|null:NULL|text:'dflt'|null:NULL|null:NULL|null:NULL|null:NULL|null:NULL|"
        "text:'+'|text:'+'|text:''",
        "integer:3|text:'  pad  '|text:'  pad  '|text:'  pad  '|text:'dflt'|text:'1e3'|text:'1e3'|text:'1e3'|"
        "text:'2024-02-29'|text:'29/02/2024'|text:'  pad  +'|text:'  pad  +'|text:'  PAD  '",
        "integer:4|text:'Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80'|text:'Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80'|"
        "text:'Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80'|text:'q,u\"o'|text:'-0'|text:'-0'|text:'-0'|text:'1999-12-31'|"
        "text:'31/12/1999'|text:'Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80+'|text:'Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80+'|"
        "text:'ZO\xC3\x8B \xE2\x82\xAC \xF0\x9F\x98\x80'",
        "integer:5|text:'\xEF\xBB\xBFmark'|text:'\xEF\xBB\xBFmark'|text:'\xEF\xBB\xBFmark'|text:'z'|text:'007'|text:'007'|"
        "text:'007'|text:'2000-01-01'|text:'01/01/2000'|text:'\xEF\xBB\xBFmark+'|text:'\xEF\xBB\xBFmark+'|"
        "text:'\xEF\xBB\xBFMARK'",
    };
    const QStringList stored = ServerRepo::rowsOf(*dest, "select " + cells.join(", ") + " from T_STRAIGHT order by ID");
    ASSERT_EQ(stored.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(stored[qsizetype(i)], QString::fromUtf8(expected[i])) << "record " << i + 1;
}

// A file's fields that reach their columns with no rule go to the writer as the bytes they were
// read as; a column with a rule of its own, or a row written record by record, takes the text the
// rule engine decodes. The same files (UTF-8, UTF-8 with a mark, the mark with a stray byte,
// Windows-1252, the last line without its line end) loaded each way must store the same value, of
// the same type, in every cell: integers, decimals, dates, empty and quoted fields with
// delimiters, line breaks and escapes, signs, exponents, hexadecimal, digits beyond ASCII, blanks
// and control characters around numbers, long fields, a NUL. The file read through the bridge
// (its own decoding of the file's bytes) is the reference for the conversion, and a source column
// declared a date keeps refusing a value that is none. Files Schema.ini types go through the bridge.
TEST_P(EngineRunTest, FieldsTakenAsBytesStoreWhatTheirTextsStore)
{
    const QString data = dataFolder("bytes");
    const QByteArray head = "ID,AMT,RATE,DAY,NAME,NOTE\r\n";
    constexpr char nulRows[] = "21,1,1,,nul\0here,nul\r\n22,5\0,1,,x,nul number\r\n";
    QByteArray longName(70000, 'a');
    for (int i = 3; i < longName.size(); i += 997)
        longName[i] = i % 3 ? '\\' : '\t';
    longName.replace(500, 2, "\xC3\xA9");
    const QByteArray rows = "1,12.50,0.25,16/12/2026,Zo\xC3\xAB,\"a, b\"\r\n"
                            "2, 7 ,1e3,01/01/2000,\xE6\x97\xA5\xE6\x9C\xAC,\"line1\nline2\"\r\n"
                            "+3,-0,-0.000,,\"\",plain\r\n"
                            "007,1234567890.123456789,3.5,29/02/2024,\xE2\x82\xAC 5,\"say \"\"hi\"\"\"\r\n"
                            "-9223372036854775808,0,0,31/12/1999,\xF0\x9F\x98\x80,\ttab\\back\r\n"
                            "5,,,,,\r\n"
                            "6,  42  ,  1.5 ,02/02/2002,  lead and trail  ,\"cr\rin\"\r\n"
                            "7,1.5.5,abc,32/01/2001,x,\xEF\xBB\xBFmark\r\n"
                            "8 ,- 4,1e999,,\" , \",\"\"\"\"\r\n"
                            "9,,,,\xC2\xA0nbsp\xC2\xA0,\"\xC3\xA9\r\n\xC3\xA9\"\r\n"
                            "10,+5,+2.5,,+5,plus\r\n"
                            "11,0x10,0x10,,0x10,hex\r\n"
                            "0x10,1,1,,x,hex id\r\n"
                            "1e3,1,1,,x,exp id\r\n"
                            "12,1E3,1e-3,,1e3,exp\r\n"
                            "\xD9\xA1\xD9\xA3,1,1,,x,arabic id\r\n"
                            "13,\xD9\xA1\xD9\xA3,\xEF\xBC\x91,,\xD9\xA1\xD9\xA3,arabic and fullwidth\r\n"
                            "\xEF\xBC\x91\xEF\xBC\x94,1,1,,x,fullwidth id\r\n"
                            "\t15\t,\t1.5\t,\" 2 \",,x,tabs\r\n"
                            "16,\x0B" "16\x0C,1,,x,vt ff\r\n"
                            "17,\x1F" "5,5\x1F,,x,unit separator\r\n"
                            "000000000000000000000000000018,"
                            "0000000000000000000000000000000000000000000000000000000000000000000000001.5,"
                            "0000000000000000000000000000000000000000000000000000000000000000000000002.5,,x,zeros\r\n"
                            "19,123456789012345678901234567890123456789012345678901234567890123456789.25,1,,x,long number\r\n"
                            "99999999999999999999,1,1,,x,beyond 64 bits\r\n"
                            "20,1,1,,\"" + longName + "\",long text\r\n"
                            + QByteArray(nulRows, sizeof(nulRows) - 1) + "23,1,1,,\xEF\xBF\xBF \xEF\xB7\x90,noncharacters\r\n"
                            "25,1,1,,\xEF\xBB\xBFmarked,\xEF\xBB\xBF\r\n";
    const QByteArray ansiRows = "1,12.50,0.25,16/12/2026,Zo\xEB,\"a, b\"\r\n"
                                "2,\xA0 7,1e3,01/01/2000,caf\xE9,\"line1\nline2\"\r\n"
                                "3,-0,-0.000,,\x80 5,\"say \"\"hi\"\"\"\r\n"
                                "4,7,\xB2,,\x81\x8D\x8F\x90\x9D,\xEF\xBB\xBF\r\n"
                                "5,,,,,\r\n"
                                "6,\xB2,\xB9" "5,,\\\xE9\t\\,\"\xE9\r\n\"\r\n";
    // The last line of every file lacks its line end.
    const QByteArray last = "24,1,1,,last,no line end";
    writeFile(data, "utf8.csv", head + rows + last);
    writeFile(data, "mark.csv", "\xEF\xBB\xBF" + head + rows + last);
    writeFile(data, "stray.csv", "\xEF\xBB\xBF" + head + rows + "10,1,1,,caf\xE9,x\r\n" + last);
    writeFile(data, "w1252.csv", head + ansiRows + last);
    // Short values only: a column's bytes lie inside the variable store's slots.
    QByteArray shortRows;
    for (int i = 30; i < 60; ++i)
        shortRows += QByteArray::number(i) + ",1,2,01/01/2000,n" + QByteArray::number(i) + ",t\r\n";
    writeFile(data, "short.csv", head + shortRows + last);
    writeFile(data, "typed.csv", head + rows + last);
    writeFile(data, "ansi.csv", "\xEF\xBB\xBF" + head + rows + last);
    const QByteArray schema = "[typed.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                        "Col1=ID Integer\r\nCol2=AMT Double\r\nCol3=RATE Float\r\nCol4=DAY Text\r\nCol5=NAME Text\r\n"
                        "Col6=NOTE Memo\r\n"
                        "[ansi.csv]\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\n"
                        "Col1=ID Text\r\nCol2=AMT Text\r\nCol3=RATE Char\r\nCol4=DAY Text\r\nCol5=NAME Text\r\n"
                        "Col6=NOTE Memo\r\n";
    writeFile(data, "Schema.ini", schema);

    const bool sqlite = GetParam() == Backend::Sqlite;
    const QString warehouse = repo->backend.tempFile("bytes.db");
    const QString destConn = sqlite ? "Provider=QSQLITE;Data Source=" + warehouse : repo->backend.connectString();
    std::unique_ptr<DbConnection> dest = sqlite ? DbConnection::openSqliteFile(warehouse) : repo->backend.open();
    const char *const variants[] = {"BYTES", "READ", "RULES", "ROWS", "KEYS", "BRIDGE", "DATED"};
    // PostgreSQL refuses the long text itself, so that a COPY fails and its rows go again one by one.
    for (const char *v : variants)
        dest->exec(QString("create table T_%1 (ID %2, AMT numeric, RATE %3, DAY date, NAME %5, NOTE text, XID %4, "
                           "XAMT %4, XRATE %4, XNOTE text)")
                       .arg(v, sqlite ? "integer" : "bigint", sqlite ? "real" : "double precision", sqlite ? "" : "text",
                            sqlite ? "text" : "varchar(100)"));
    readDelimited(data, destConn, "sStopDBErr='No', iCommitEvery=3");
    // Small batches and refused records keep the writing stage, and the bytes, for every record.
    bulkMinRows = 0;
    repo->addDestTable(1, "T_BYTES", "Insert");
    // The X columns take the numbers as they are bound: SQLite's have no declared type,
    // PostgreSQL's are texts, so neither converts what it is given.
    const char *const columns[][3] = {{"ID", "INTEGER", "ID"},     {"AMT", "NUMBER", "AMT"},  {"RATE", "FLOAT", "RATE"},
                                      {"DAY", "DATE", "DAY"},      {"NAME", "STRING", "NAME"}, {"NOTE", "STRING", "NOTE"},
                                      {"XID", "INTEGER", "ID"},    {"XAMT", "NUMBER", "AMT"}, {"XRATE", "FLOAT", "RATE"},
                                      {"XNOTE", "STRING", "NOTE"}};
    const int sources = 6, destinations = 10;
    for (int i = 0; i < destinations; ++i) {
        if (i < sources)
            repo->insert("IMP_SRC_FLD", {{"iFldCode", 101 + i}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                         {"sFldName", columns[i][0]}, {"sFldType", "STRING"}, {"iFldPosInFile", i + 1},
                                         {"iVertual", 0}});
        repo->addDestField(1, 1 + i, columns[i][0], columns[i][1], columns[i][2]);
    }
    // The last column's rule makes a variable of its own for every record, after the columns
    // before it have taken their fields' bytes: the variable store grows under them.
    repo->exec("update Imp_Dest_Fld set sFldMap='eval(\"W\" || getguid(0) || \" := 1\"); NOTE' where sFldName='XNOTE'");
    // Every cell as its type and its bytes (a NUL among them).
    QStringList cells;
    for (const auto &c : columns)
        cells << (sqlite ? QString("typeof(%1) || ':' || coalesce(hex(%1), 'null')").arg(c[0])
                         : QString("'#' || coalesce(upper(encode(convert_to(%1::text, 'UTF8'), 'hex')), 'null')").arg(c[0]));
    const auto rowsIn = [](const char *file) { return QString(file) != "w1252.csv" && QString(file) != "short.csv"; };
    for (const char *file : {"utf8.csv", "mark.csv", "stray.csv", "w1252.csv", "short.csv", "typed.csv", "ansi.csv"}) {
        SCOPED_TRACE(file);
        const QString query = QString("select ID, AMT, RATE, DAY, NAME, NOTE from [%1]").arg(file);
        repo->exec("delete from IMP_RULES");
        repo->exec("update IMP_DEST set sTransControl='Yes'");
        QMap<QString, QStringList> stored;
        for (const char *v : variants) {
            SCOPED_TRACE(v);
            const QString variant(v);
            dest->exec(QString("delete from T_%1").arg(v));
            repo->exec("delete from Sys_Log");
            repo->exec("delete from Sys_DB_Rejected");
            repo->exec(QString("update IMP_DEST_TBL set sTblName='T_%1'").arg(v));
            // The bridge loads the whole file for a query it cannot stream.
            repo->exec(QString("update Imp_Cfg set sSrcSqlQry='%1%2'").arg(query, variant == "BRIDGE" ? " where 1=1" : ""));
            // A validation rule of the source field reads it as text and its column still takes
            // the bytes; a rule of the column's own that never fires makes the column take the
            // text; without a transaction the rows are written one by one.
            const auto neverFires = [&](int fieldCode, int ruleCode, int column) {
                repo->addRule(fieldCode, ruleCode, QString("%1 = \"~never~\"").arg(columns[column][2]));
            };
            if (variant == "READ")
                for (int i = 0; i < sources; ++i)
                    neverFires(101 + i, 20 + i, i);
            if (variant == "RULES") {
                repo->exec("delete from IMP_RULES");
                for (int i = 0; i < destinations; ++i)
                    neverFires(1 + i, 10 + i, i);
            }
            if (variant == "ROWS") {
                repo->exec("delete from IMP_RULES");
                repo->exec("update IMP_DEST set sTransControl='No'");
            }
            // Source keys decode their fields before the columns read them; a key of the
            // destination table is kept as text for the run log.
            repo->exec(QString("update IMP_CFG set sSrcKey1='%1', sSrcKey2='%2'")
                           .arg(variant == "KEYS" ? "NAME" : "", variant == "KEYS" ? "AMT" : ""));
            repo->exec(QString("update IMP_DEST_TBL set sPrmyKey='%1'").arg(variant == "KEYS" ? "NOTE" : ""));
            if (variant == "KEYS")
                repo->exec("update IMP_DEST set sTransControl='Yes'");
            if (variant == "BRIDGE")
                repo->exec("update IMP_DEST set sTransControl='Yes'");
            repo->exec(QString("update IMP_SRC_FLD set sFldType='%1' where sFldName='DAY'").arg(variant == "DATED" ? "DATE" : "STRING"));
            const QString status = runAgain();
            const QStringList logged = repo->rows("select sMsg from Sys_Log");
            if (variant == "DATED" && rowsIn(file)) {
                // 32/01/2001 is no date: read as the source column's date, it ends the load.
                EXPECT_EQ(status, "Error");
                EXPECT_EQ(logged.filter(QRegularExpression("The value of column DAY in record \\d+ cannot be read: "
                                                           "'32/01/2001' is not a valid date")).size(), 1)
                    << logged.join("\n").toStdString();
                // The next run starts afresh rather than resuming after the failed one.
                repo->exec("delete from Sys_Resume_Jobs");
                for (const char *table : {"Sys_Commit_Point", "Sys_Commit_Rejected"})
                    if (vx::server::TableExists(*dest, table))
                        dest->exec(QString("delete from %1").arg(table));
                continue;
            }
            ASSERT_EQ(status, "Completed") << logged.join("\n").toStdString();
            stored[v] = ServerRepo::rowsOf(*dest, QString("select %1 from T_%2 order by ID, NOTE").arg(cells.join(", "), v));
            // The records refused, by the reason each was refused for.
            QStringList refused = repo->rows("select sError from Sys_DB_Rejected");
            refused.replaceInStrings(QString("T_%1").arg(v), "T_");
            refused.sort();
            stored[v] += refused;
        }
        EXPECT_GE(stored["ROWS"].size(), 3);
        // The first cell that differs, where it differs (a long text would drown the report).
        for (const char *v : variants) {
            if (!stored.contains(v))
                continue;
            const QStringList &a = stored["BYTES"], &b = stored[v];
            EXPECT_EQ(a.size(), b.size()) << v;
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
                if (a[i] == b[i])
                    continue;
                qsizetype k = 0;
                while (k < a[i].size() && k < b[i].size() && a[i][k] == b[i][k])
                    ++k;
                ADD_FAILURE() << v << ", row " << i << " at " << k << ": " << a[i].mid(std::max<qsizetype>(0, k - 60), 200).toStdString()
                              << "\n  vs " << b[i].mid(std::max<qsizetype>(0, k - 60), 200).toStdString();
                break;
            }
        }
        if (!sqlite && rowsIn(file))
            EXPECT_EQ(stored["BYTES"].filter("character varying(100)").size(), 1);
        if (QString(file) == "stray.csv") {
            // Read as Windows-1252 throughout: the UTF-8 sequences become two characters each.
            const QString zoe = QString::fromLatin1(QByteArray("Zo\xC3\x83\xC2\xAB").toHex().toUpper());
            const QString cafe = QString::fromLatin1(QByteArray("caf\xC3\xA9").toHex().toUpper());
            EXPECT_EQ(stored["BYTES"].filter(zoe).size(), 1);
            EXPECT_EQ(stored["BYTES"].filter(cafe).size(), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineRunTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// The values a job writes to its destination files, read back by Python (csv, xml.etree): line
// breaks inside values, and characters an ANSI file cannot hold, which become "?" and are counted in the job's log.
class FileDestinationTest : public EngineRunTest {
protected:
    // A source table SRC(ID, V) of the repository, written by job `Job` into files of folder `out`.
    void SetUp() override
    {
        EngineRunTest::SetUp();
        out = repo->backend.tempFile("files");
        QDir().mkpath(out);
        repo->exec("create table SRC (ID integer, V varchar(100))");
        SqlStatement q(repo->dm->Main());
        q.setSql("update IMP_SRC set sDBType='OLE DB', sDBConnStr=:c");
        q.setValue(u"c", repo->backend.connectString());
        q.exec();
        repo->insert("Sys_Dir", {{"iDirCode", 6}, {"sDirName", "OUT"}, {"sPath", out}, {"sClientPath", out},
                                 {"sProcSvr", "ENGTEST"}});
        repo->exec("update IMP_DEST set sDBType='File', iDestDirCode=6");
        repo->exec("update IMP_CFG set sSrcSqlQry='select ID, V from SRC order by ID', sSrcKey1='ID'");
        int code = 0;
        for (const char *c : {"ID", "V"}) {
            ++code;
            repo->insert("IMP_SRC_FLD", {{"iFldCode", 100 + code}, {"iCfgCode", 1}, {"iMainCode", 1},
                                         {"iVerNum", 1}, {"sFldName", c}, {"sFldType", code == 1 ? "INTEGER" : "STRING"},
                                         {"iFldPosInFile", code}, {"iVertual", 0}});
        }
    }
    // Destination table 1 writes the file `name` of the given kind.
    void addFileTable(const QString &kind, const QString &name, const QVariantMap &extra = {})
    {
        repo->exec("delete from IMP_DEST_FLD");
        repo->exec("delete from IMP_DEST_TBL");
        QVariantMap v{{"sDestFileType", kind}, {"sSqlFileName", name}, {"iDestDirCode", 6}};
        v.insert(extra);
        repo->addDestTable(1, "DST", "File", "", "Yes", v);
        repo->addDestField(1, 1, "ID", "INTEGER", "ID");
        repo->addDestField(1, 2, "V", "STRING", "V");
    }
    static QList<QStringList> pythonXmlRows(const QString &file, const QString &kind)
    {
        // Names come back in lower case from PostgreSQL's collecting table: compared without case.
        return PythonRows("import json,sys,xml.etree.ElementTree as ET\n"
                          "root=ET.parse(sys.argv[1]).getroot()\n"
                          "rows=[]\n"
                          "if sys.argv[2]=='XML-ADO-RS':\n"
                          "  for e in root.iter('{#RowsetSchema}row'):\n"
                          "    a={k.lower():v for k,v in e.attrib.items()}\n"
                          "    rows.append([a['id'],a['v']])\n"
                          "else:\n"
                          "  for rec in root:\n"
                          "    c={x.tag.lower():(x.text or '') for x in rec}\n"
                          "    rows.append([c['id'],c['v']])\n"
                          "print(json.dumps(rows))\n",
                          {file, kind});
    }
    QString out;
};

TEST_P(FileDestinationTest, ValuesComeBackAsTheSourceHeldThem)
{
    struct Value {
        QString text, ansi;  // ansi: as an ANSI file holds it, when it differs
    };
    const Value values[] = {
        {QStringView(u"line\nbreak").toString(), {}},
        {QStringView(u"cr\rbreak").toString(), {}},
        {QStringView(u"crlf\r\nbreak").toString(), {}},
        {QStringView(u"\nat both ends\r\n").toString(), {}},
        {QStringView(u"caf\u00e9 \u20ac 5").toString(), {}},
        {QStringView(u"\u0101 \u4e2d \U0001F600").toString(), QStringView(u"? ? ?").toString()},
        // A U+FEFF that begins a value is a character of it, also when read from PostgreSQL.
        {QStringView(u"\ufeffmark").toString(), QStringView(u"?mark").toString()},
    };
    for (int i = 0; i < int(std::size(values)); ++i)
        repo->insert("SRC", {{"ID", i + 1}, {"V", values[i].text}});
    // The footer writes the first value once more.
    repo->exec("update IMP_CFG set sSqlHeader='ID,V', sSqlFooter='select V from SRC where ID = 1'");

    struct Kind {
        const char *kind, *encoding, *file, *pythonEncoding;
        int runs;  // a second run is joined behind the held file of the first
        int replaced;
    } kinds[] = {
        {"Text", "UTF8_BOM", "bom.csv", "utf-8-sig", 2, 0},
        {"Text", "UTF8", "utf8.csv", "utf-8", 1, 0},
        {"Text", "ANSI", "ansi.csv", "cp1252", 1, 4},
        {"XML-RS", "UTF8", "rs.xml", nullptr, 1, 0},
        {"XML-ADO-RS", "UTF8", "ado.xml", nullptr, 1, 0},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.file);
        repo->exec(QString("update IMP_DEST set sEncoding='%1'").arg(k.encoding));
        addFileTable(k.kind, k.file,
                     {{"sBodySep", ","}, {"sBodyQt", "\""}, {"sFooterQt", "\""}, {"sPurge", k.runs > 1 ? "Yes" : "No"}});
        repo->exec("delete from Sys_Log");
        for (int r = 0; r < k.runs; ++r)
            ASSERT_EQ(runAgain(), "Completed") << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
        const bool ansi = QString(k.encoding) == "ANSI";
        QList<QStringList> expected;
        if (k.pythonEncoding)
            expected << QStringList{"ID", "V"};
        for (int i = 0; i < int(std::size(values)); ++i)
            expected << QStringList{QString::number(i + 1),
                                    ansi && !values[i].ansi.isEmpty() ? values[i].ansi : values[i].text};
        if (k.pythonEncoding)
            expected << QStringList{values[0].text};
        for (int r = 1; r < k.runs; ++r)
            expected += expected.mid(0, qsizetype(std::size(values)) + 2);
        const QString file = out + "/" + k.file;
        EXPECT_EQ(k.pythonEncoding ? PythonCsvRows(file, k.pythonEncoding) : pythonXmlRows(file, k.kind), expected);
        const QString replaced = QString("File %1: %2 characters outside Windows-1252 were written as \"?\"")
                                     .arg(k.file)
                                     .arg(k.replaced);
        EXPECT_EQ(repo->count("Sys_Log", "sMsg like '%characters outside Windows-1252%'"), k.replaced ? 1 : 0);
        if (k.replaced) {
            EXPECT_EQ(repo->rows("select sMsg from Sys_Log where sMsg like '%Windows-1252%'"), QStringList{replaced});
        }
    }
}

// A value XML cannot carry fails the job and leaves no file, neither under the file's name nor
// half-written beside it.
TEST_P(FileDestinationTest, XmlFileOfAFailedJobIsNotLeftBehind)
{
    repo->insert("SRC", {{"ID", 1}, {"V", "fine"}});
    repo->insert("SRC", {{"ID", 2}, {"V", QString("a\x01") + "b"}});
    for (const char *kind : {"XML-RS", "XML-ADO-RS"}) {
        SCOPED_TRACE(kind);
        addFileTable(kind, QString(kind) + ".xml");
        EXPECT_EQ(runAgain(), "Error");
        EXPECT_EQ(repo->count("Sys_Log", "sMsg like '%holds a character XML cannot carry%'"), 1)
            << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{});
        repo->exec("delete from Sys_Log");
    }
}

// The rows of an XML destination are collected in a table of the destination database under the
// destination's column names as they stand: a name that database cannot take unquoted (one
// PostgreSQL would cut to 63 bytes and write to the file so, a system column's, a reserved word)
// fails the job naming it, before the table is made; an accepted one names the file's element
// whole. (The repository keeps 60 characters of a column's name, and a name of other letters than
// A to Z is refused when the template is read, so no stored name reaches PostgreSQL's 63 bytes.)
TEST_P(FileDestinationTest, XmlColumnNamesTheDatabaseCannotTakeAreRefusedByName)
{
    repo->insert("SRC", {{"ID", 1}, {"V", "kept"}});
    const bool pg = GetParam() == Backend::Postgres;
    const struct Case {
        QString column;
        bool refusedPg, refusedSqlite;
    } cases[] = {
        {QString("C60_").leftJustified(60, 'x'), false, false},
        {"xmin", true, false},
        {"order", true, true},
    };
    for (const char *kind : {"XML-RS", "XML-ADO-RS"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE((kind + QString(" ") + c.column).toStdString());
            addFileTable(kind, "names.xml");
            repo->exec("delete from IMP_DEST_FLD where iFldCode = 2");
            repo->addDestField(1, 2, c.column, "STRING", "V");
            repo->exec("delete from Sys_Log");
            QFile::remove(out + "/names.xml");
            const QString status = runAgain();
            const QString log = repo->rows("select sMsg from Sys_Log").join("\n");
            if (pg ? c.refusedPg : c.refusedSqlite) {
                EXPECT_EQ(status, "Error");
                EXPECT_TRUE(log.contains("The column name \"" + c.column + "\"")) << log.toStdString();
                continue;
            }
            ASSERT_EQ(status, "Completed") << log.toStdString();
            const QList<QStringList> names =
                PythonRows("import json,sys,xml.etree.ElementTree as ET\n"
                           "root=ET.parse(sys.argv[1]).getroot()\n"
                           "if sys.argv[2]=='XML-ADO-RS':\n"
                           "  names=[k for e in root.iter('{#RowsetSchema}row') for k in e.attrib]\n"
                           "else:\n"
                           "  names=[x.tag for rec in root for x in rec]\n"
                           "print(json.dumps([[n.lower() for n in names]]))\n",
                           {out + "/names.xml", kind});
            EXPECT_EQ(names, QList<QStringList>({{"id", c.column.toLower()}}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FileDestinationTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(SqlHeader, PlaceholdersInAnyCase)
{
    EXPECT_EQ(FillSqlHeader("delete from T where j=@_jobid and s=@_Job_Run_Seq and v=@_JOBID;", 12, 3, {"MYVAR=5"}),
              "delete from T where j='12' and s='3' and v='12';");
    EXPECT_EQ(FillSqlHeader("x = MyVar", 1, 1, {"MYVAR=5"}), "x = 5");
}

TEST(RunMarkers, OldWordsCountAsNeverRan)
{
    EXPECT_EQ(RunMarkerValue("No"), -1);
    EXPECT_EQ(RunMarkerValue("Yes"), -1);
    EXPECT_EQ(RunMarkerValue(""), -1);
    EXPECT_EQ(RunMarkerValue("4"), 4);
    EXPECT_THROW(RunMarkerValue("x"), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
