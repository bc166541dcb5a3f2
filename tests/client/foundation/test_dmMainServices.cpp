// The data module's services on SQLite and PostgreSQL: key counters drawn by several processes at
// once and inside an open repository transaction, the message catalogue, the save questions, the
// action logs, the record-level filters, record moves, the automatic key values and the folder
// and template look-ups.
#include "DataModuleTestSetup.h"
#include "client/foundation/ucKeyCounter.h"
#include "client/foundation/ucTableRowWriter.h"
#include "common/ucDailyLog.h"
#include "platform/vxError.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace dmtest;

namespace {

// Only the child processes of the race test get this variable. That test puts it in a copy of its
// environment, so in an ordinary run of the binary the worker case finds it unset and skips
// itself.
const char *const kWorkerEnv = "VX_COUNTER_WORKER";

// The fixed time the logs stamp in these tests.
QDateTime FixedTime()
{
    // Day, month, hour, minute and second are all below ten, so the expected stamp "07/03/2026
    // 09:05:04" also proves the zero padding and that the day comes before the month.
    return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
}

QString TodaysLog(const Installation &inst)
{
    // The name must be built as the data module builds it: machine, folder, application id and
    // user joined by "_", and a date. The date here is the real one, because the fixed clock
    // decides the stamps inside the lines. A file that can't be opened reads as an empty string,
    // so the callers' contains checks fail on it.
    QFile f(DailyLogFileName(inst.main.machine, inst.logDir, inst.main.appId + "_" + inst.main.user,
                             QDate::currentDate()));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The version is always 1, which is the version the finalised check asks for. Level and caveat are
// the two values the record filters compare, and the status decides whether a template counts as
// finalised.
void AddTemplate(DbConnection &db, int code, int level, int caveat, const QString &status = "Draft")
{
    SqlStatement q(db);
    q.setSql("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, iclass_level, icaveat_id, "
             "sStatus) values (:c, 1, :n, 'T', 0, :l, :v, :s)");
    q.setValue(u"c", code);
    q.setValue(u"n", QString("Template %1").arg(code));
    q.setValue(u"l", level);
    q.setValue(u"v", caveat);
    q.setValue(u"s", status);
    q.exec();
}

} // namespace

// Not a test of its own: the counter test starts the test binary again with this case selected
// and the worker's orders in the environment ("type|connection string|output file|draws").
TEST(CounterWorker, Draws)
{
    const QString orders = qEnvironmentVariable(kWorkerEnv);
    // A skipped case ends the process with exit code 0, so a full run of the suite isn't marked as
    // failed by it.
    if (orders.isEmpty())
        GTEST_SKIP() << "runs only as a worker process";
    // The order of the parts is fixed by the format string in the race test. A wrong number of
    // parts stops the worker here, and the parent then sees an exit code other than 0.
    const QStringList parts = orders.split('|');
    ASSERT_EQ(parts.size(), 4);
    // Each worker opens its own connection, so the processes meet only in the database, where the
    // counter has to keep them apart.
    DbConnection db(parts[0].toInt(), parts[1]);
    QFile out(parts[2]);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // One key per line, because the parent splits the file at the line ends. The file is closed
    // when the case returns, so everything is on disk before the parent sees the process finish.
    for (int i = 0; i < parts[3].toInt(); ++i)
        out.write(QByteArray::number(TKeyCounter::Next(db, "SEQ_Race")) + "\n");
}

// Runs each case once per backend. Every case builds its own installation and data module, so
// counters and rows left by one case aren't seen by the next.
class ServicesTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        inst = std::make_unique<Installation>(GetParam());
        dm = inst->start([] { return FixedTime(); });
        // A fatal failure in SetUp keeps the test body from running, so no case works on a module
        // without a connection. TearDown still runs.
        ASSERT_TRUE(dm->bConnected);
    }
    void TearDown() override
    {
        // The data module goes first because it was started from the installation and works on its
        // database. The members are declared in the order that gives the same sequence if they are
        // destroyed without TearDown.
        dm.reset();
        inst.reset();
    }
    std::unique_ptr<Installation> inst;
    std::unique_ptr<Tdm_main> dm;
};

TEST_P(ServicesTest, FourProcessesDrawingOneNewCounterNeverGetTheSameKey)
{
    // Four processes with 2000 draws each make 8000 keys. Nothing here creates SEQ_Race
    // beforehand, so the workers also compete for the very first draw.
    constexpr int kProcesses = 4, kDraws = 2000;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The single arg fills %1 with the backend type, the pair fills %2 and %3, and the last
        // fills %4, giving the four parts the worker splits. Every worker has its own output file,
        // so their writes can't mix.
        env.insert(kWorkerEnv, QString("%1|%2|%3|%4")
                                   .arg(inst->repo.type)
                                   .arg(inst->repo.connectString(), inst->root.file(QString("draws%1.txt").arg(i)))
                                   .arg(kDraws));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The same binary is started again with a filter that selects the worker case alone.
        // Without the filter each child would run the race test too and start children of its own.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CounterWorker.Draws"});
        workers.push_back(std::move(p));
    }
    // Waiting is a separate loop so that all four are started before the first wait. Waiting
    // inside the start loop would run them one after another, and nothing would compete. The limit
    // is five minutes for each wait.
    for (auto &p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    QSet<qint64> seen;
    int total = 0;
    for (int i = 0; i < kProcesses; ++i) {
        const QByteArray text = inst->root.read(QString("draws%1.txt").arg(i));
        for (const QByteArray &line : text.split('\n')) {
            // Each key is followed by a line end, so the split leaves an empty last piece.
            // Converted, it would become key 0 and count as one draw per file.
            if (line.isEmpty())
                continue;
            ++total;
            EXPECT_FALSE(seen.contains(line.toLongLong())) << "duplicate key " << line.toStdString();
            seen.insert(line.toLongLong());
        }
    }
    // The total counts lines and the set counts different keys. A draw that was lost makes the
    // total fall short of 8000, and a key handed out twice makes the set smaller than the total.
    EXPECT_EQ(total, kProcesses * kDraws);
    EXPECT_EQ(seen.size(), kProcesses * kDraws);
    // The lowest and highest expected keys, 1 and 8000, show that the counter started at 1 and
    // moved on by one per draw, with no numbers set aside in blocks.
    EXPECT_TRUE(seen.contains(1));
    EXPECT_TRUE(seen.contains(kProcesses * kDraws));
}

TEST_P(ServicesTest, AMissingCounterStartsAtOneAndDrawsGoOnInsideAnOpenTransaction)
{
    EXPECT_EQ(dm->get_sequence("SEQ_New"), 1);
    // The row holds the last key handed out, not the next one: after the first draw it stores 1,
    // and the second draw returns 2.
    EXPECT_EQ(Scalar(*inst->db, "select SEQUENCE_ID from Sequences where SEQUENCE_NAME = 'SEQ_New'").toInt(), 1);
    EXPECT_EQ(dm->get_sequence("SEQ_New"), 2);
    // A name that would end the statement's quotes is only a name.
    EXPECT_EQ(dm->get_sequence("SEQ_'x"), 1);

    // The insert makes the open transaction a writing one before the counters are drawn. The draws
    // must then go on for an existing counter (2 becomes 3) and for one whose row is still
    // missing.
    dm->dbMain->beginTransaction();
    dm->dbMain->exec("insert into Sys_msg (iMsgCode, sMsg) values (9100, 'pending')");
    EXPECT_EQ(dm->get_sequence("SEQ_New"), 3);
    EXPECT_EQ(dm->get_sequence("SEQ_InTx"), 1);
    // Addresses are compared because it matters which connection is used, not what it looks like.
    // With a transaction open, SQLite draws on the repository's own connection, since a second one
    // would have to wait for the write lock. PostgreSQL draws on the separate one.
    EXPECT_EQ(&dm->counterConnection(),
              GetParam() == Backend::Sqlite ? dm->dbMain.get() : dm->dbSequences.get());
    dm->dbMain->rollback();
    if (GetParam() == Backend::Postgres) {
        // The key-counter connection keeps what was drawn while the window's work rolled back.
        EXPECT_EQ(dm->get_sequence("SEQ_New"), 4);
    } else {
        // One writer per file: the draw joined the repository's transaction.
        EXPECT_EQ(&dm->counterConnection(), dm->dbSequences.get());
        // The rollback also took back the draw of 3, so the stored value is 2 again and 3 may come
        // a second time. The row it was meant for was rolled back as well. The bound accepts a
        // higher number too.
        EXPECT_GE(dm->get_sequence("SEQ_New"), 3);
    }
    EXPECT_EQ(dm->Set_sequence("SEQ_Started"), 1);
}

TEST_P(ServicesTest, MessagesAreFilledAndCorrected)
{
    SqlStatement q(*inst->db);
    q.setSql("insert into Sys_msg (iMsgCode, sMsg) values (:c, :m)");
    struct Row {
        int code;
        const char *msg;
    };
    // One statement serves both rows. Both parameters are bound again before each exec, so nothing
    // of the first row is carried into the second.
    for (const Row r : {Row{9001, "Copy %s to %s ?"}, Row{9002, "100%% of %s"}}) {
        q.setValue(u"c", r.code);
        q.setValue(u"m", QString(r.msg));
        q.exec();
    }
    struct Case {
        int code;
        const char *a, *b, *c, *expected;
    };
    // An unknown code answers with a text naming the code. In 9002 the doubled percent sign
    // becomes one while %s takes "rows". Message 4 isn't inserted here, so it must already be in
    // the new installation's catalogue.
    const Case cases[] = {
        {999, "", "", "", "Error [ 999 ] not found"},
        {9001, "A", "B", "C", "Copy A to B ?"},  // the third parameter is left over
        {9002, "rows", "", "", "100% of rows"},
        {4, "", "", "", "Do you want to save the changes made to the Template?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dm->Get_Message(c.code, c.a, c.b, c.c), c.expected) << c.code;
}

TEST_P(ServicesTest, SaveQuestionsAskOnlyWhenThereIsSomethingToSave)
{
    vxtest::ScriptedPrompter prompter;
    // With nothing changed the answer is mrNo at once, and the prompter has recorded no question.
    EXPECT_EQ(dm->CloseDataChanged(false), mrNo);
    EXPECT_TRUE(prompter.shown().empty());
    // The answer has to be queued before the call, because the question is asked and answered
    // inside it.
    prompter.answerNextQuestion(mrYes);
    EXPECT_EQ(dm->CloseDataChanged(true), mrYes);
    prompter.answerNextQuestion(mrCancel);
    // Unlike CloseDataChanged, this one asks whether the flag is false or true. That gives three
    // recorded questions from four calls: one from CloseDataChanged and two from here.
    EXPECT_EQ(dm->CloseWithoutSave(false), mrCancel);
    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(dm->CloseWithoutSave(true), mrNo);
    ASSERT_EQ(prompter.shown().size(), 3u);
    EXPECT_EQ(prompter.shown()[0].text, dm->Get_Message(38));
    EXPECT_EQ(prompter.shown()[0].buttons.size(), 2);
    // The third button is what makes the mrCancel answer possible; the question of
    // CloseDataChanged has two.
    EXPECT_EQ(prompter.shown()[1].buttons.size(), 3);
}

TEST_P(ServicesTest, ActionLogsWriteTheRowAndTheStampedLine)
{
    const QString type40 = QString("Move to recycle bin and keep its history").left(40);
    // The literal is exactly 40 characters, ten more than the PostgreSQL column holds. The check
    // guards the cases below, which rely on that length if the text is ever edited.
    ASSERT_EQ(type40.size(), 40);
    // Inside an open transaction: on PostgreSQL the first insert fails on the 30-character column
    // and the retry still succeeds in the same transaction.
    dm->dbMain->beginTransaction();
    dm->InsertTemplateLog(type40, 12, 3);
    dm->dbMain->commit();
    // SQLite doesn't enforce a declared column length, so it keeps all 40 characters. On
    // PostgreSQL the retry stores the first 30. The line in the log file carries the full text on
    // both.
    const QString stored = Scalar(*inst->db, "select sActionType from Sys_Temp_Act_Log where iMainCode = 12").toString();
    EXPECT_EQ(stored, GetParam() == Backend::Postgres ? type40.left(30) : type40);

    dm->InsertActionLog("Export", "Templates 1 to 4");
    dm->InsertJobLog(12, 3, 77, 1, "Submitted");
    // The select has no condition and relies on this being the only row in Sys_Act_Log. The job
    // log goes to another table and doesn't disturb it.
    EXPECT_EQ(Scalar(*inst->db, "select sAction from Sys_Act_Log").toString(), "Templates 1 to 4");
    EXPECT_EQ(Scalar(*inst->db, "select sProcSvr from Sys_Imp_Log where iJobCode = 77").toString(), inst->main.machine);

    // The switch turns off the database row only. The count stays at 1, while the "no row" line is
    // still expected in the file below.
    dm->bDBLog = false;
    dm->InsertActionLog("Delete", "no row");
    EXPECT_EQ(Scalar(*inst->db, "select count(*) from Sys_Act_Log").toInt(), 1);

    const QString log = TodaysLog(*inst);
    const QString stamp = "07/03/2026 09:05:04";
    EXPECT_TRUE(log.contains(stamp + ": [Template] [ 12 : 3 ] Action :" + type40 + "\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(stamp + ": [Action : Export] : Templates 1 to 4\r\n"));
    EXPECT_TRUE(log.contains(stamp + ": [Action :  Job ] : Submitted\r\n"));
    EXPECT_TRUE(log.contains(stamp + ": [Action : Delete] : no row\r\n"));
    // The retry after the refused insert is silent: nothing about it reaches the main window's
    // log.
    EXPECT_TRUE(inst->main.log.isEmpty());
}

TEST_P(ServicesTest, RecordFiltersFillTheStatementsAndRefuseAnythingButNumbers)
{
    // With level 20 and caveats (0, 1) only template 1 passes. Template 2 has level 30, above the
    // limit, and template 3 has caveat 5, which isn't in the list.
    AddTemplate(*inst->db, 1, 10, 0);
    AddTemplate(*inst->db, 2, 30, 0);
    AddTemplate(*inst->db, 3, 10, 5);
    const QString before = dm->qry_Imp_Main->SQL();
    struct Refused {
        const char *level, *caveats;
    };
    // Text after the list, text after the level, an empty list, an empty level and a list without
    // brackets. Each must throw and leave the statement as it was, so the values have to be
    // checked before the text is touched.
    for (const Refused r : {Refused{"20", "(0) or 1=1"}, Refused{"20 or 1=1", "(0)"}, Refused{"20", "()"},
                            Refused{"", "(0)"}, Refused{"20", "0,1"}}) {
        EXPECT_THROW(dm->SetTemplateSecurity("", r.caveats, {r.level, "20", "20"}), EVxError) << r.level << r.caveats;
        EXPECT_EQ(dm->qry_Imp_Main->SQL(), before);
    }
    // Three different levels, so that a mix-up would show: 20 limits the template list, 40 is kept
    // in _iclass_level and limits the job journal, and 10 limits the deleted templates.
    dm->SetTemplateSecurity("", "(0, 1)", {"20", "40", "10"});
    EXPECT_EQ(dm->qry_Imp_Main->State(), TDataSetState::Browse);
    EXPECT_EQ(dm->qry_Imp_Main->TotalRecordCount(), 1);
    EXPECT_EQ(inst->main.itemsLabel, " Items: 1   ");
    EXPECT_GE(inst->main.enterCalls, 1);
    EXPECT_EQ(dm->_iclass_level, "40");
    EXPECT_EQ(dm->_icaveat_id, "(0, 1)");
    EXPECT_EQ(dm->sIMP_MAIN_OrigQry, dm->qry_Imp_Main->SQL());
    EXPECT_TRUE(dm->sIMP_MAIN_OrigQry.contains("<= 20"));
    EXPECT_EQ(dm->qry_Imp_Main_Export->SQL(), dm->sIMP_MAIN_FldrQry);
    EXPECT_TRUE(dm->qry_Imp_Main_Deleted->SQL().contains("<= 10"));
    EXPECT_TRUE(dm->qry_Sys_Jobs_Jnl->SQL().contains("<= 40"));
    // Opening makes the database parse the filled text, which the searches for a piece of it above
    // can't prove.
    for (TQueryDataSet *ds : {dm->qry_Sys_Jobs_Que, dm->qry_Sys_Jobs_Jnl, dm->qry_Imp_Main_Deleted})
        EXPECT_NO_THROW(ds->Open()) << ds->SQL().toStdString();

    // The job journal windows put the design text back and fill it again.
    dm->qry_Sys_Jobs_Jnl->SetSQL(dm->sOriginalJobJrnlSQL);
    dm->Set_Qry_Sys_Jobs_Jnl("", "(0)", {"10", "30", "10"});
    // The character after the number is part of the search, so a limit such as 300 wouldn't pass
    // for 30. As above, the journal takes the second of the three levels.
    EXPECT_TRUE(dm->qry_Sys_Jobs_Jnl->SQL().contains("<= 30 and") || dm->qry_Sys_Jobs_Jnl->SQL().contains("<= 30\n"));
    EXPECT_THROW(dm->Set_Qry_Sys_Jobs_Jnl("", "(0);drop table x", {"10", "30", "10"}), EVxError);
}

TEST_P(ServicesTest, NewReferenceRecordsTakeTheirKeysBeforePosting)
{
    TQueryDataSet &sets = *dm->tb_Sys_ErrorsSet;
    // Since the row stores the last key given, the next record must get that value plus one. It
    // has to be read before the insert draws the key.
    const double next = Scalar(*inst->db, "select SEQUENCE_ID from Sequences where SEQUENCE_NAME = 'SEQ_ErrorSetCode'")
                            .toDouble() + 1;
    sets.Insert();
    sets.SetFieldValue(sets.FieldIndex("sErrorSet"), "Checks");
    sets.Post();
    EXPECT_EQ(sets.Number("iErrorSetCode"), next);
    EXPECT_EQ(Scalar(*inst->db, "select sErrorSet from Sys_ErrorsSet where iErrorSetCode = " + QString::number(next))
                  .toString(),
              "Checks");

    // A message of the set takes the set's code and its own number; edited, it keeps both.
    TQueryDataSet &errors = *dm->tb_Sys_Errors;
    const double num =
        Scalar(*inst->db, "select SEQUENCE_ID from Sequences where SEQUENCE_NAME = 'SEQ_ErrorCode'").toDouble() + 1;
    errors.Insert();
    errors.SetFieldValue(errors.FieldIndex("sErrorMsg"), "Too long");
    errors.Post();
    // The test sets only the message text. The set's code comes from the record just posted in the
    // sets table, which is still the current one.
    EXPECT_EQ(errors.Number("iErrorSetCode"), next);
    EXPECT_EQ(errors.Number("iErrorNum"), num);
    errors.Edit();
    errors.SetFieldValue(errors.FieldIndex("sErrorMsg"), "Far too long");
    errors.Post();
    // Drawing a key on every post would give the edited message a new number, and the select
    // below, which looks for the old one, would find nothing.
    EXPECT_EQ(errors.Number("iErrorNum"), num);
    EXPECT_EQ(Scalar(*inst->db, "select sErrorMsg from Sys_Errors where iErrorSetCode = " + QString::number(next)
                                    + " and iErrorNum = " + QString::number(num))
                  .toString(),
              "Far too long");

    // Pattern details number themselves within the current group.
    TQueryDataSet &groups = *dm->tb_Sys_Pattrn_Grp;
    groups.Insert();
    groups.SetFieldValue(groups.FieldIndex("sName"), "Phones");
    groups.Post();
    const double group = groups.Number("iPattrnCode");
    TQueryDataSet &details = *dm->qry_Sys_Pattrn_Det;
    // The details are chosen by the group's code, so the parameter must be set and the dataset
    // opened before records are inserted.
    details.SetParam("iPattrnCode", group);
    details.Open();
    for (const char *value : {"0[0-9]+", "\\+61[0-9]+"}) {
        details.Insert();
        details.SetFieldValue(details.FieldIndex("sPattrnValue"), QString(value));
        details.Post();
    }
    EXPECT_EQ(details.Number("iPattrnCode"), group);
    // Two details in a new group take the numbers 1 and 2, so the highest is 2.
    EXPECT_EQ(Scalar(*inst->db, "select max(iSeqNo) from Sys_Pattrn_Det where iPattrnCode = "
                                    + QString::number(group)).toInt(),
              2);
    // Scrolling the groups reopens their details.
    groups.First();
    groups.Last();
    EXPECT_EQ(details.State(), TDataSetState::Browse);
}

TEST_P(ServicesTest, MovingRecordsSwapsNeighboursAndLeavesTheEndsAlone)
{
    inst->db->exec("insert into Sys_Pattrn_Grp (iPattrnCode, iRegionCode, sName) values (1, 1, 'G')");
    // Both %1 markers are filled by the one arg, so the second round inserts number 2 with the
    // value v2. Each value names its starting place, which makes a swap readable in the result.
    for (int i = 1; i <= 3; ++i)
        inst->db->exec(QString("insert into Sys_Pattrn_Det (iSeqNo, iPattrnCode, sPattrnValue) values (%1, 1, 'v%1')")
                           .arg(i));
    TQueryDataSet ds(*dm->dbMain);
    ds.SetSQL("select * from Sys_Pattrn_Det where iPattrnCode = 1 order by iSeqNo");
    // The dataset runs a hand-written select, so it is tied to the table here to let the moves
    // write their changes back.
    BindTableRowWriter(ds, "Sys_Pattrn_Det");
    // Reads the order from the table with a query of its own, so the checks see what was stored
    // and not what the dataset holds in memory.
    auto order = [&] {
        QStringList out;
        SqlStatement q(*inst->db);
        q.setSql("select sPattrnValue from Sys_Pattrn_Det order by iSeqNo");
        q.exec();
        while (q.next())
            out << q.value(0).toString();
        return out.join(',');
    };
    ds.Open();
    dm->MoveRecUp(ds, "iSeqNo");  // the first record: nothing changes, the cursor ends past the last
    EXPECT_EQ(order(), "v1,v2,v3");
    EXPECT_TRUE(ds.Eof());
    // Positions count from 0, so this is the second record, v2. Moving it up puts it before v1,
    // and the cursor stays with it.
    ds.MoveTo(1);
    dm->MoveRecUp(ds, "iSeqNo");
    EXPECT_EQ(order(), "v2,v1,v3");
    EXPECT_EQ(ds.Text("sPattrnValue"), "v2");
    ds.MoveTo(2);
    dm->MoveRecDown(ds, "iSeqNo");  // the last record
    EXPECT_EQ(order(), "v2,v1,v3");
    // v2 is now first; moving it down restores the starting order.
    ds.MoveTo(0);
    dm->MoveRecDown(ds, "iSeqNo");
    EXPECT_EQ(order(), "v1,v2,v3");
}

TEST_P(ServicesTest, FolderAndTemplateLookUps)
{
    // One client path lacks the closing slash and the other has it. Both must come back with
    // exactly one, so callers can append a file name directly.
    inst->db->exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) "
                   "values (5, 'Inbox', '/srv/in', '/home/in', 'M1')");
    inst->db->exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) "
                   "values (6, 'Outbox', '/srv/out', '/home/out/', 'M1')");
    EXPECT_EQ(dm->GetClientDir(5), "/home/in/");
    EXPECT_EQ(dm->GetClientDir(6), "/home/out/");
    // For an unknown code the slash is still added to an empty path, which gives "/". The look-up
    // by name answers with an empty string instead, so callers must test for a missing folder
    // differently.
    EXPECT_EQ(dm->GetClientDir(404), "/");
    EXPECT_EQ(dm->GetClientDirByName("Outbox"), "/home/out/");
    EXPECT_EQ(dm->GetClientDirByName("None"), "");
    EXPECT_EQ(dm->GetFolderName(6), "Outbox");
    EXPECT_EQ(dm->GetFolderName(404), "");
    EXPECT_EQ(dm->GetFolderCode("Inbox"), 5);
    EXPECT_EQ(dm->GetFolderCode("None"), 0);

    AddTemplate(*inst->db, 8, 10, 0, "Ready");
    AddTemplate(*inst->db, 9, 10, 0, "Draft");
    EXPECT_TRUE(dm->isTemplateFinalised(8, 1));
    EXPECT_FALSE(dm->isTemplateFinalised(9, 1));
    // Template 10 doesn't exist; a missing template counts as not finalised.
    EXPECT_FALSE(dm->isTemplateFinalised(10, 1));

    EXPECT_FALSE(Tdm_main::CanEditOrViewDataset(nullptr));
    TQueryDataSet ds(*dm->dbMain);
    ds.SetSQL("select * from Imp_Main where iMainCode = :c");
    ds.SetParam("c", 8);
    EXPECT_FALSE(Tdm_main::CanEditOrViewDataset(&ds));  // closed
    ds.Open();
    EXPECT_TRUE(Tdm_main::CanEditOrViewDataset(&ds));
    // The new value takes effect when the dataset is opened again. It is then open but has no
    // record, and that is refused just like a closed one.
    ds.SetParam("c", 404);
    ds.Open();
    EXPECT_FALSE(Tdm_main::CanEditOrViewDataset(&ds));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServicesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
