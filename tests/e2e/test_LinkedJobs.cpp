// Linked jobs from the template window to "Completed", on an SQLite repository and on the
// PostgreSQL test server: templates A, B and P are copies of the demo's sample (the customer
// file into a warehouse of their own); A names B as its serial next template and P as its
// parallel template, and its source query takes the country as a parameter. A is submitted
// from its template window, drawn off screen, with " Wait for parallel jobs completion "
// ticked; VerantixSvc and VerantixMgr, configured as an installation configures them, run the
// three jobs. P's template plug-in holds P until A has completed and B waits for P, so that B
// can only start once P has completed. Pictures of the windows go to
// <build>/test-output/e2e_linked_jobs.
//
// Every wait below waits for the programs' work, not for a time: the deadlines only keep a
// broken run finite.
#include "DemoTemplates.h"
#include "ServerInstallation.h"
#include "TemplateWindowTestSetup.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/jobs/widgets/fcJobPriority.h"
#include "client/jobs/widgets/fcParamPrompt.h"
#include "setup/ucRegistration.h"

#include <QProcess>

using namespace templatewindowtest;

namespace {

const QString Machine = QStringLiteral("LINKED");
constexpr int CustomerRows = 500;

class LinkedJobsTest : public TemplateWindowTest {
protected:
    void SetUp() override
    {
        TemplateWindowTest::SetUp();
        // The template window opens the job dialogs through the program's registry.
        RegisterJobWindows(TWindowRegistry::instance());

        // This machine as the installer registers it: processing server and master broker,
        // polling often, its web service on a free loopback port; the only one there is.
        exec("delete from Sys_Proc_Svr");
        exec("delete from Sys_Proc_Broker");
        vx::setup::TRegistration(*dm->dbMain, Machine).RegisterProcessingServer(true);
        const quint16 port = vxtest::freeLoopbackPort();
        exec(QString("update Sys_Proc_Svr set iThreads = 4, iPollEvery = 5, iIPPort = %1 where sProcSvr = '%2'")
                 .arg(port)
                 .arg(Machine));
        exec("update Sys_Proc_Broker set iPollEvery = 5 where sProcSvr = '" + Machine + "'");

        // The demo's customer file and the three copies of its template.
        const QString data = daemons.path() + "/data";
        QDir().mkpath(data);
        QProcess generator;
        generator.start("/usr/bin/python3", {QString(VX_SOURCE_DIR) + "/scripts/demo/make_customers.py", "--rows",
                                             QString::number(CustomerRows), "--out", data + "/customers.csv"});
        ASSERT_TRUE(generator.waitForFinished(60000));
        ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
        const QStringList counts = QString::fromLatin1(generator.readAllStandardOutput()).trimmed().split(',');
        ASSERT_EQ(counts.size(), 3);
        written = counts[1].toInt();
        for (const char *copy : {"A", "B", "P"}) {
            vx::demo::TemplateSpec spec = vx::demo::DemoTemplate();
            spec.name += QString(" ") + copy;
            // Translation tables are the repository's: the first copy stores them for all three.
            if (!templates.empty())
                spec.dictionaries.clear();
            templates[copy] = vx::demo::LoadTemplate(*dm->dbMain, spec, Machine, data, warehouse(copy));
        }
        // Each demo rule names a message of its template's rule set, so the client shows it.
        EXPECT_EQ(text("select count(*) from Imp_Rules r join Imp_Main m on m.iMainCode = r.iMainCode and "
                       "m.iVerNum = r.iVerNum join Sys_Errors e on e.iErrorSetCode = m.iErrorSetCode and "
                       "e.iErrorNum = r.iErrorNum and e.sErrorMsg = r.sRuleName"),
                  "6");
        const QString a = QString::number(templates["A"]);
        exec("update Imp_Main set iNextiImpCode = " + QString::number(templates["B"]) + ", iNextVerNum = 1 "
             "where iMainCode = " + a);
        exec("insert into Imp_Main_Prl (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (" + a + ", 1, " +
             QString::number(templates["P"]) + ", 1)");
        // A reads the customers of one country, asked for at submission.
        vx::SqlStatement q(*dm->dbMain);
        q.setSql("update Imp_Cfg set sSrcSqlQry = :sql, sParamListName = 'B_COUNTRY', sParamListType = 'STRING' "
                 "where iMainCode = :code");
        q.setValue(u"sql", text("select sSrcSqlQry from Imp_Cfg where iMainCode = " + a) + " where COUNTRY = :COUNTRY");
        q.setValue(u"code", templates["A"]);
        q.exec();
        // P's template plug-in waits for the gate file before P reads a row.
        exec("update Imp_Main set sBeforeExe = 'vxp_process.DLL', sBeforeExeConfig = 'hold.cfg' where iMainCode = " +
             QString::number(templates["P"]));

        // The daemons' installation: another root, as on a machine of its own.
        logDir = daemons.path() + "/log";
        QDir().mkpath(logDir);
        const vx::setup::TDatabaseFields &repo = inst.repo.fields();
        vxtest::WriteServerConfiguration(daemons.path(),
                                         "PollEvery=5\r\nWebServiceBindAddress=127.0.0.1\r\nLog_Path=" +
                                             logDir.toUtf8() + "\r\n",
                                         {repo.sPassword, repo.sDatabase, repo.sDBServer,
                                          repo.iDBType == 6 ? "QSQLITE" : "QPSQL", repo.sUserName, repo.iDBType});
        server = vxtest::InstallServerProgram(daemons.path(), VX_VERANTIXSVC, {VX_PROCESS_PLUGIN});
        gate = daemons.path() + "/release-p";
        vxtest::writeFile(daemons.path() + "/opt/Server/Template_Plug_Ins/hold.cfg", gate.toUtf8() + "\n");
    }

    void TearDown() override
    {
        if (!gate.isEmpty())
            vxtest::writeFile(gate, "");
        for (auto &p : programs) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(60000);
            }
        }
        TemplateWindowTest::TearDown();
    }

    vx::demo::Warehouse warehouse(const QString &copy) const
    {
        return {daemons.path() + "/warehouse_" + copy + ".db", QString()};
    }
    int count(const QString &from) { return text("select count(*) from " + from).toInt(); }
    QString status(qint64 job) { return text(QString("select sStatus from Sys_Jobs_Que where iJobCode = %1").arg(job)); }
    bool completed(qint64 job)
    {
        return count(QString("Sys_Jobs_Jnl where iJobCode = %1 and sStatus = 'Completed'").arg(job)) == 1;
    }
    QStringList rows(const QString &sql)
    {
        vx::TRowSet r = row(sql);
        QStringList out;
        for (r.First(); !r.Eof(); r.Next()) {
            QStringList cells;
            for (const QString &f : r.FieldNames())
                cells << r.Text(f);
            out << cells.join('|');
        }
        return out;
    }
    std::string errors() { return rows("select iJobCode, sMsg from Sys_Log").join("\n").toStdString(); }
    QProcess &start(const QString &program)
    {
        programs.push_back(std::make_unique<QProcess>());
        vxtest::startProgram(*programs.back(), program, {"E2E"}, daemons.path(), Machine);
        return *programs.back();
    }

    vxtest::TempDir daemons;
    QString logDir, server, gate;
    std::map<QString, qint64> templates;
    int written = 0;
    std::vector<std::unique_ptr<QProcess>> programs;
};

TEST_P(LinkedJobsTest, SerialAndParallelJobsSubmittedFromTheWindowRunInTheirOrder)
{
    // ---- submitted from A's window: the wait ticked, the country answered ----
    Tfc_Config *w = openExisting(int(templates["A"]), 1, mytView);
    ASSERT_NE(w, nullptr);
    QPointer<Tfc_Config> window(w);
    vxtest::SaveGrab(w, picture("Tfc_Config_A"));
    bool waitTicked = false;
    QStringList parameterLabels;
    whenShown<Tfc_JobPriority>([&](Tfc_JobPriority *d) {
        waitTicked = d->cbxInvokeNextWait->isChecked();
        d->cbxInvokeNextWait->setChecked(true);
        vxtest::SaveGrab(d, picture("Tfc_JobPriority"));
        d->btnOK->click();
    });
    whenShown<Tfc_ParamPrompt>([&](Tfc_ParamPrompt *d) {
        for (const auto &input : d->Inputs)
            parameterLabels << (input.label ? input.label->text().trimmed() : QString());
        if (d->Inputs.size() == 1 && d->Inputs[0].edit)
            d->Inputs[0].edit->setText("DE");
        vxtest::SaveGrab(d, picture("Tfc_ExtParams"));
        d->btnSubmmit->click();
    });
    w->btnSubmit->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 60000))
        << errorTexts().join("\n").toStdString();
    EXPECT_TRUE(waitTicked);
    EXPECT_EQ(parameterLabels, QStringList{"[ Source SQL ]   COUNTRY"});
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join("\n").toStdString();

    const qint64 a = qint64(state.iMainJobCode), b = qint64(state.iNextJobCode);
    const qint64 p = text(QString("select iJobCode from Sys_Jobs_Que where iMainCode = %1").arg(templates["P"])).toLongLong();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(p, 0);
    // Follow-ups, main job, parallel job: the order the rows were written.
    const QString jobsList = QString("%1>%2>%3").arg(b).arg(a).arg(p);
    EXPECT_EQ(rows("select iJobCode, iMainCode, iLocked, iCallerJobCode, sStatus from Sys_Jobs_Que order by iJobCode"),
              (QStringList{QString("%1|%2|0|0|Submitted").arg(a).arg(templates["A"]),
                           QString("%1|%2|1|%3|Submitted").arg(b).arg(templates["B"]).arg(a),
                           QString("%1|%2|0|-%3|Submitted").arg(p).arg(templates["P"]).arg(a)}));
    EXPECT_EQ(rows("select iMainJobCode, iInvokedJobCode, iPrlJobCode, iWaitforPrlJobs, iMaxWaitTime "
                   "from Sys_Jobs_Que_Prl"),
              QStringList{QString("%1|%2|%3|1|60").arg(a).arg(b).arg(p)});
    EXPECT_EQ(text(QString("select sParamListValue from Sys_Cfg_Jnl where iJobCode = %1").arg(a)), "DE");

    // ---- the daemons run them: B waits for P, which is held until then ----
    start(server);
    QProcess &manager = start(VX_VERANTIXMGR);
    // B waits while P runs, held by its plug-in: the order of their start does not matter.
    ASSERT_TRUE(vxtest::waitUntil(
        [&] { return completed(a) && status(b) == "Waiting" && status(p) == "In Progress"; }, 600, 200))
        << "A: " << status(a).toStdString() << ", B: " << status(b).toStdString() << ", P: "
        << status(p).toStdString() << "\n" << errors();
    EXPECT_FALSE(completed(p));
    vxtest::writeFile(gate, "");
    ASSERT_TRUE(vxtest::waitUntil([&] { return completed(p) && completed(b); }, 600, 200))
        << "B: " << status(b).toStdString() << ", P: " << status(p).toStdString() << "\n" << errors();
    EXPECT_TRUE(vxtest::stopsOnSigterm(manager, 120000));
    EXPECT_TRUE(vxtest::stopsOnSigterm(*programs.front(), 120000));

    // ---- what the repository and the warehouses hold ----
    const QString jobs = QString("(%1, %2, %3)").arg(a).arg(b).arg(p);
    EXPECT_EQ(rows("select iJobCode, sStatus, sJobsList from Sys_Jobs_Jnl where iJobCode in " + jobs +
                   " order by iJobCode"),
              (QStringList{QString("%1|Completed|%2").arg(a).arg(jobsList), QString("%1|Completed|%2").arg(b).arg(jobsList),
                           QString("%1|Completed|%2").arg(p).arg(jobsList)}));
    EXPECT_EQ(count("Sys_Jobs_Jnl"), 3);
    EXPECT_EQ(count("Sys_Jobs_Que"), 0);
    EXPECT_EQ(count(QString("Sys_Jobs_Jnl b, Sys_Jobs_Jnl p where b.iJobCode = %1 and p.iJobCode = %2 "
                            "and b.dtProcStarted >= p.dtProcCompleted")
                        .arg(b)
                        .arg(p)),
              1)
        << rows("select iJobCode, dtProcStarted, dtProcCompleted from Sys_Jobs_Jnl").join("\n").toStdString();
    EXPECT_EQ(errors(), "");

    // A holds the German customers only (every tenth, none of them rejected); B and P all that
    // the rules accept.
    const auto warehouseRows = [&](const QString &copy, const QString &sql) {
        return vx::demo::scalar(*warehouse(copy).open(), sql).toInt();
    };
    EXPECT_EQ(warehouseRows("A", "select count(*) from CUSTOMER"), CustomerRows / 10);
    EXPECT_EQ(warehouseRows("A", "select count(*) from CUSTOMER where COUNTRY = 'DE' and CUST_ID % 10 = 1"),
              CustomerRows / 10);
    EXPECT_EQ(warehouseRows("B", "select count(*) from CUSTOMER"), written);
    EXPECT_EQ(warehouseRows("P", "select count(*) from CUSTOMER"), written);
}

INSTANTIATE_TEST_SUITE_P(Backends, LinkedJobsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
