// The template settings dialog over a stored template on SQLite and the PostgreSQL test server:
// what it shows for its caller and the two connection types, the level and caveat choices with
// their logs, the password hand-over, the save question, the connection tests, the plug-in
// lists, and the job details window's opening by class name. Pictures in
// <build>/test-output/template_dialogs.
#include "TemplateDialogsTestSetup.h"
#include "client/templates/widgets/TemplateDialogs.h"
#include "client/templates/widgets/fcDBConfig.h"
#include "common/ucAppConstants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vx::client;
using namespace dlgtest;
using vx::TRowSet;

namespace {

// Drives the template settings dialog over stored template rows and checks both its widgets and
// what reaches the database. A test writes the rows with exec or setTypes and sets the fake
// window's fields; dialog() then opens the window and builds the dialog on it, and run passes that
// dialog to a lambda that works it like a user. Afterwards the test reads the tables through
// stored, the window's own records and the prompter's list of boxes. Rows, window fields and
// queued answers must be in place before the step that uses them, because the questions come up
// while run is busy.
class DBConfigTest : public DialogFixture {
protected:
    // Neither update has a where clause, so every source and destination row gets the type. Call
    // it before dialog(), which opens the window on the rows as they then stand.
    void setTypes(const QString &srcType, const QString &destType)
    {
        exec("update Imp_Src set sDBType = '" + srcType + "'");
        exec("update Imp_Dest set sDBType = '" + destType + "'");
    }
    // Opens the window before the dialog is constructed, so each call works on freshly read rows.
    // The server names matter to the server box test alone, so they default to none.
    Tfc_DBConfig *dialog(const QStringList &servers = {})
    {
        window->Open();
        return new Tfc_DBConfig(*window, *dm, servers);
    }
    // isVisibleTo tells whether the widget would show if its window did. A hidden parent panel
    // therefore counts as hidden, while the window itself need not be on screen.
    static bool shown(QWidget *w) { return w->isVisibleTo(w->window()); }
};

// What does not depend on the repository's kind: layout, lists, the tests of an SQLite side.
class DBConfigSqliteTest : public DBConfigTest {};

// Types decide what is visible, while the two window flags decide what is enabled. In
// azure_to_sqlnative dbSrc is false, yet the source login and server are expected to show inside a
// disabled group.
TEST_P(DBConfigSqliteTest, ShowsTheGroupsTheCallerAndTheConnectionTypesCallFor)
{
    // Filled by position, so a new field in the middle shifts every row below. OLE DB swaps the
    // login for the connection string, ODBC keeps the login but shows neither server nor string,
    // and a File destination hides its whole panel.
    struct Case {
        const char *picture, *srcType, *destType;
        bool dbSrc, dbDest;
        // shown: source login, source server, source string, destination side, its login, its server
        bool srcLogin, srcServer, srcConnStr, destPanel, destLogin, destServer;
    } const cases[] = {
        {"sqlserver_to_oracle", "SQL Server", "Oracle", true, true, true, true, false, true, true, false},
        {"odbc_to_file", "ODBC", "File", true, false, false, false, false, false, false, false},
        {"oledb_to_db2", "OLE DB", "DB2", true, true, false, false, true, true, true, false},
        {"azure_to_sqlnative", "SQL Azure", "SQL Server Native", false, true, true, true, false, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        setTypes(c.srcType, c.destType);
        // Set before dialog() is called below, so that the dialog is built from this case's flags
        // and not from those of the previous one.
        window->dbSrc = c.dbSrc;
        window->dbDest = c.dbDest;
        run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
            vxtest::SaveGrab(d, QString("Tfc_DBConfig_") + c.picture);
            EXPECT_TRUE(shown(d->pnlHeader));
            EXPECT_EQ(shown(d->src.pnlLogin), c.srcLogin);
            EXPECT_EQ(shown(d->src.cmbServer), c.srcServer);
            EXPECT_EQ(shown(d->src.grpConnStr), c.srcConnStr);
            EXPECT_EQ(shown(d->dest.panel), c.destPanel);
            EXPECT_EQ(shown(d->dest.pnlLogin), c.destLogin);
            EXPECT_EQ(shown(d->dest.cmbServer), c.destServer);
            EXPECT_EQ(d->src.group->isEnabled(), c.dbSrc);
            EXPECT_EQ(d->dest.group->isEnabled(), c.dbDest);
            // The password is compared only where the login panel is expected, since an OLE DB
            // source has no login to show.
            if (c.srcLogin)
                EXPECT_EQ(d->src.edtPassword->text(), tstest::kPassword);
            // Every side shown can be tested, whether or not it takes a login.
            EXPECT_TRUE(shown(d->src.btnTest));
            EXPECT_EQ(shown(d->dest.btnTest), c.destPanel);
            // Without a connection string the dialog is as wide as the parameter groups.
            if (!c.srcConnStr && !(c.destPanel && shown(d->dest.grpConnStr)))
                EXPECT_LT(d->width(), d->src.group->width() + 40);
            d->pbtnCloseBase->click();
        });
    }
    // Four dialogs were opened and closed without an edit, so not even the save question may have
    // appeared.
    EXPECT_TRUE(prompter.shown().empty());
}

// Two given instances are listed as they are, an empty list falls back to this computer's name,
// and SQL Azure lists nothing even though an instance is passed in.
TEST_P(DBConfigSqliteTest, ServerBoxListsTheInstancesOrThisComputer)
{
    struct Case {
        const char *type;
        QStringList instances, listed;
    } const cases[] = {
        {"SQL Server", {"SQLA\\ONE", "SQLB"}, {"SQLA\\ONE", "SQLB"}},
        {"SQL Server Native", {}, {vx::GetComputerNameUpper()}},
        {"SQL Azure", {"SQLA"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        setTypes(c.type, c.type);
        run<Tfc_DBConfig>(dialog(c.instances), [&](Tfc_DBConfig *d) {
            // Noted before the list opens, because filling the list must not replace the server
            // name already in the box. The items are read only after showPopup, which gives the
            // dialog its chance to fill them.
            const QString typed = d->src.cmbServer->currentText();
            d->src.cmbServer->showPopup();
            d->src.cmbServer->hidePopup();
            QStringList items;
            for (int i = 0; i < d->src.cmbServer->count(); ++i)
                items << d->src.cmbServer->itemText(i);
            EXPECT_EQ(items, c.listed);
            EXPECT_EQ(d->src.cmbServer->currentText(), typed);
            d->pbtnCloseBase->click();
        });
    }
}

// The choices are compared with those the window had when the dialog opened, not with the stored
// row. In "same choices again" the level stays at index 1, so the 0 written by the reset remains
// and nothing is logged.
TEST_P(DBConfigTest, SavesLevelAndCaveatChangesWithTheirLogs)
{
    // Levels and caveats are list indexes here, while the stored values are the ids behind them:
    // level index 2 is stored as 30 and caveat index 1 as 4. Removing a caveat stores 0. Only a
    // removal is expected in the template log, but every change appears in the action log.
    struct Case {
        const char *name;
        int openedLevel, openedCaveat;  // the window's choices when the dialog opens
        int level, caveat;              // chosen in the dialog (-1: removed)
        qint64 storedLevel, storedCaveat;
        QStringList templateLog, actionLog;  // "type|text"
    } const cases[] = {
        {"caveat removed", 1, 0, 1, -1, 0, 0, {"Caveat [NOFORN] was removed"},
         {"Caveat Delete|[12:2] Caveat [NOFORN] was deleted"}},
        {"caveat assigned", 1, -1, 1, 1, 0, 4, {}, {"Caveat Assigned|[12:2] Caveat [EYES ONLY] was assigned"}},
        {"caveat replaced and level", 0, 0, 2, 1, 30, 4, {},
         {"Caveat Replaced|[12:2] Caveat [NOFORN] replaced with [EYES ONLY]",
          "Sec Class Replaced|[12:2] Sec Class [Public] replaced with [Secret]"}},
        {"same choices again", 1, 0, 1, 0, 0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one repository and one window, so the row, both logs and the list of
        // posted tables are reset. Otherwise a case would also count the entries of those before
        // it.
        exec("update Imp_Main set iclass_level = 0, icaveat_id = 0");
        exec("delete from Sys_Temp_Act_Log");
        exec("delete from Sys_Act_Log");
        window->levels.index = c.openedLevel;
        window->caveats.index = c.openedCaveat;
        window->posted.clear();
        run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
            // The button follows the current caveat: index -1 means there is none to remove. It is
            // checked again after the choice, when it must have changed along with it.
            EXPECT_EQ(d->btnRemoveCaveat->isEnabled(), c.openedCaveat >= 0);
            d->cmbClass->setCurrentIndex(c.level);
            if (c.caveat < 0)
                d->btnRemoveCaveat->click();
            else
                d->cmbCaveat->setCurrentIndex(c.caveat);
            // Passed on to the window at once.
            EXPECT_EQ(window->levels.index, c.level);
            EXPECT_EQ(window->caveats.index, c.caveat);
            EXPECT_EQ(d->btnRemoveCaveat->isEnabled(), c.caveat >= 0);
            d->btnSave->click();
        });
        EXPECT_EQ(stored("Imp_Main", "iclass_level").toLongLong(), c.storedLevel);
        EXPECT_EQ(stored("Imp_Main", "icaveat_id").toLongLong(), c.storedCaveat);
        // No order is needed, as a case leaves at most one row here. The action log query below
        // does sort, because "caveat replaced and level" leaves two: "Caveat Replaced" comes
        // before "Sec Class Replaced".
        TRowSet logs = tstest::Rows(repo(), "select sActionType, iMainCode, iVerNum from Sys_Temp_Act_Log");
        QStringList templateLog;
        for (logs.First(); !logs.Eof(); logs.Next()) {
            templateLog << logs.Text("sActionType");
            EXPECT_EQ(logs.Integer("iMainCode"), kCode);
            EXPECT_EQ(logs.Integer("iVerNum"), kVer);
        }
        EXPECT_EQ(templateLog, c.templateLog);
        TRowSet actions = tstest::Rows(repo(), "select sActionType, sAction from Sys_Act_Log order by sActionType");
        QStringList actionLog;
        for (actions.First(); !actions.Eof(); actions.Next())
            actionLog << actions.Text("sActionType") + "|" + actions.Text("sAction");
        EXPECT_EQ(actionLog, c.actionLog);
        // The main row is posted exactly when a change is expected in the action log, so saving
        // unchanged choices must leave it alone.
        EXPECT_EQ(window->posted.contains("IMP_MAIN"), !c.actionLog.isEmpty());
    }
}

// Choices reach the window as soon as they are made, so Close has to put the old ones back: level
// 1 becomes 2 and returns to 1, caveat 0 becomes -1 and returns to 0. Changing these two alone
// raises no save question.
TEST_P(DBConfigTest, CloseGivesTheWindowBackItsLevelAndCaveat)
{
    window->levels.index = 1;
    window->caveats.index = 0;
    run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
        d->cmbClass->setCurrentIndex(2);
        d->btnRemoveCaveat->click();
        // Shows that the change did reach the window; without this, the checks after the dialog
        // would also pass if nothing had been passed on.
        EXPECT_EQ(window->levels.index, 2);
        d->pbtnCloseBase->click();
    });
    EXPECT_EQ(window->levels.index, 1);
    EXPECT_EQ(window->caveats.index, 0);
    EXPECT_EQ(stored("Imp_Main", "iclass_level").toInt(), 0);
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_P(DBConfigTest, CloseAsksAboutChangedConnectionRows)
{
    setTypes("SQL Server", "Oracle");
    // Both values are read once for the two cases, so the No case must run first: a Yes run
    // changes the very row they are compared with.
    const QString before = stored("Imp_Src", "sDBSchema").toString();
    const QByteArray storedPassword = stored("Imp_Src", "sDBPassword").toByteArray();
    struct Case {
        int answer;
        bool kept;
    } const cases[] = {{mrNo, false}, {mrYes, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Queued before run, because the question comes up inside the click on Close.
        prompter.answerNextQuestion(c.answer);
        run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
            // Typed by key rather than with setText, since QLineEdit sends textEdited only for a
            // user's edit. The "_x" lands after the existing text, which gives before + "_x" when
            // the answer is Yes.
            d->src.edtSchema->setFocus();
            QTest::keyClicks(d->src.edtSchema, "_x");
            d->src.edtPassword->setText("typed-pw");
            d->pbtnCloseBase->click();
        });
        EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(4));
        EXPECT_EQ(prompter.shown().back().buttons, QStringList({"Yes", "No"}));
        EXPECT_EQ(stored("Imp_Src", "sDBSchema").toString(), c.kept ? before + "_x" : before);
        // A discarded password goes back out of the window's box too.
        EXPECT_EQ(window->srcPassword, c.kept ? "typed-pw" : tstest::kPassword);
        // After Yes the password is decoded and compared with the typed one. After No the raw
        // stored bytes must be the same, which would also reveal the old password having been
        // written again in another stored form.
        const QVariant nowStored = stored("Imp_Src", "sDBPassword");
        if (c.kept)
            EXPECT_EQ(vx::ReadStoredPassword(nowStored, vx::TStoredPasswordKey::Password), "typed-pw");
        else
            EXPECT_EQ(nowStored.toByteArray(), storedPassword);
    }
}

TEST_P(DBConfigTest, SaveStoresAPasswordChangedAloneAndTheSwitches)
{
    setTypes("SQL Server", "SQL Server");
    // The three switches are stored in different forms: "Yes" or "No" as text, "1" as text, and a
    // number. Two are flipped below, so iCustFld3 goes from 1 to 0 and sWhatIf from "No" to "Yes".
    exec("update Imp_Main set sWhatIf = 'No', sRulesTrgOn = '1', iCustFld3 = 1");
    run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
        EXPECT_TRUE(d->chkRulesTrgOn->isChecked());
        EXPECT_TRUE(d->chkLoadBalance->isChecked());
        EXPECT_FALSE(d->chkWhatIf->isChecked());
        // The password is the only destination field changed, so it must be enough by itself to
        // have that side saved. Its ";" and quote have a meaning in connection strings and must
        // still come back unaltered.
        d->dest.edtPassword->setText("n3w;dest\"pw");
        d->chkWhatIf->click();
        d->chkLoadBalance->click();
        d->src.edtQryTmOt->setFocus();
        // Selects the old timeout so that the typed 45 replaces it instead of being added to its
        // digits.
        d->src.edtQryTmOt->selectAll();
        QTest::keyClicks(d->src.edtQryTmOt, "45");
        d->btnSave->click();
    });
    EXPECT_EQ(vx::ReadStoredPassword(stored("Imp_Dest", "sDBPassword"), vx::TStoredPasswordKey::Password),
              "n3w;dest\"pw");
    EXPECT_EQ(vx::ReadStoredPassword(stored("Imp_Src", "sDBPassword"), vx::TStoredPasswordKey::Password),
              tstest::kPassword);
    EXPECT_EQ(stored("Imp_Main", "sWhatIf").toString(), "Yes");
    EXPECT_EQ(stored("Imp_Main", "iCustFld3").toInt(), 0);
    EXPECT_EQ(stored("Imp_Src", "iQryTmOt").toInt(), 45);
    EXPECT_GT(window->changes, 0);
}

TEST_P(DBConfigSqliteTest, TestConnectionUsesTheWindowsRoutineAsForASubmission)
{
    setTypes("OLE DB", "OLE DB");
    // SQLite creates a missing file but not a missing folder, so the first string connects and the
    // second, with its /no/such/folder, fails.
    const QString good = "Provider=QSQLITE;Data Source=" + inst->root.path() + "/side.db";
    const QString bad = "Provider=QSQLITE;Data Source=" + inst->root.path() + "/no/such/folder/side.db";
    exec("update Imp_Src set sDBConnStr = '" + bad + "'");
    run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
        EXPECT_TRUE(shown(d->src.grpConnStr));
        d->src.btnTest->click();
        ASSERT_EQ(prompter.shown().size(), 1u);
        // The box must name the side that failed, and the password must not appear in the error
        // text.
        EXPECT_TRUE(prompter.shown()[0].text.startsWith("Source: "));
        EXPECT_FALSE(prompter.shown()[0].text.contains(tstest::kPassword));
        // The string as edited in the dialog, before any save.
        d->src.memConnStr->setPlainText(good);
        d->src.btnTest->click();
        vxtest::SaveGrab(d, "Tfc_DBConfig_oledb");
        d->btnSave->click();
    });
    EXPECT_EQ(prompter.shownTexts().last(), "Connected Successfully");
    // One entry for each click on the test button, the failed one included; true means the window
    // was asked to test as for a submission.
    EXPECT_EQ(window->testsAsSubmit, QList<bool>({true, true}));
    EXPECT_EQ(stored("Imp_Src", "sDBConnStr").toString(), good);
}

TEST_P(DBConfigSqliteTest, PlugInBoxesListTheFolderAndTellAMissingOne)
{
    const QString folder = dm->sPath + "/Template_Plug_Ins";
    run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
        // The folder is looked up when the box gets the focus. At this point it does not exist, so
        // the list stays empty and one message appears.
        d->dbcbPlgName->setFocus();
        EXPECT_EQ(d->dbcbPlgName->count(), 0);
        EXPECT_EQ(prompter.shownTexts(), QStringList{"Directory not found"});
        // The box keeps the focus when the message box closes and the dialog is active again,
        // or when its own list closes: not an entry, so no second message.
        for (Qt::FocusReason back : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent focusBack(QEvent::FocusIn, back);
            QCoreApplication::sendEvent(d->dbcbPlgName, &focusBack);
        }
        EXPECT_EQ(prompter.shownTexts(), QStringList{"Directory not found"});
        d->pbtnCloseBase->click();
    });
    // The .dll and .so files belong in the plug-in box, the .ini and .txt files in the settings
    // box, and Rates.dll.bak in neither because only its last suffix counts. The expected order
    // ignores case: libmask.so comes before Rates.dll, although "R" sorts before "l" by character
    // code.
    for (const char *file : {"Rates.dll", "libmask.so", "Rates.ini", "notes.txt", "Rates.dll.bak"})
        vxtest::writeFile(folder + "/" + file, "x");
    // Names a plug-in that is not in the folder: filling the list must keep the stored name in the
    // box although no item matches it.
    exec("update Imp_Main set sBeforeExe = 'Old.dll'");
    run<Tfc_DBConfig>(dialog(), [&](Tfc_DBConfig *d) {
        const auto items = [](QComboBox *box) {
            QStringList out;
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
            return out;
        };
        d->dbcbPlgName->setFocus();
        // Entering the box is enough to put the main row into edit state, before anything is
        // chosen.
        EXPECT_EQ(window->qry_IMP_MAIN()->State(), TDataSetState::Edit);
        EXPECT_EQ(items(d->dbcbPlgName), QStringList({"libmask.so", "Rates.dll"}));
        EXPECT_EQ(d->dbcbPlgName->currentText(), "Old.dll");
        d->dbcbPlgCfgName->setFocus();
        EXPECT_EQ(items(d->dbcbPlgCfgName), QStringList({"notes.txt", "Rates.ini"}));
        d->dbcbPlgCfgName->setCurrentIndex(1);
        // Qt sends textActivated only when a user picks an item, so after setCurrentIndex the
        // signal is sent by hand.
        emit d->dbcbPlgCfgName->textActivated("Rates.ini");
        d->btnSave->click();
    });
    EXPECT_EQ(stored("Imp_Main", "sBeforeExeConfig").toString(), "Rates.ini");
}

TEST_P(DBConfigTest, JobDetailsWindowOpensItByNameOnItsRows)
{
    setTypes("SQL Server", "File");
    // The dialog works directly on these two data sets instead of on a template window, so they
    // have to outlive it.
    TQueryDataSet src(repo()), dest(repo());
    for (auto [ds, table] : {std::pair{&src, "Imp_Src"}, std::pair{&dest, "Imp_Dest"}}) {
        ds->SetSQL(QString("select * from %1 where iMainCode = %2 and iVerNum = %3").arg(table).arg(kCode).arg(kVer));
        ds->Open();
    }
    TWindowRegistry registry;
    RegisterTemplateDialogs(registry);
    TShellContext context;
    context.dm = dm.get();
    // The registry finds the dialog by its class name and takes its inputs as named values, with
    // the data sets passed as QObject pointers. The cast below confirms which class was made.
    QWidget *w = registry.create("Tfc_DBConfig", context,
                                 {{"qry_IMP_SRC", QVariant::fromValue<QObject *>(&src)},
                                  {"qry_IMP_DEST", QVariant::fromValue<QObject *>(&dest)},
                                  {"bDBSrc", true},
                                  {"bDBDest", false}});
    auto *d = qobject_cast<Tfc_DBConfig *>(w);
    ASSERT_NE(d, nullptr);
    const QString before = stored("Imp_Src", "sDBUserName").toString();
    prompter.answerNextQuestion(mrYes);
    run<Tfc_DBConfig>(d, [&](Tfc_DBConfig *dlg) {
        vxtest::SaveGrab(dlg, "Tfc_DBConfig_job_details");
        // For this caller the header, the password box and the test buttons are hidden, while the
        // two flags still enable or disable the groups.
        EXPECT_FALSE(shown(dlg->pnlHeader));
        EXPECT_FALSE(shown(dlg->src.edtPassword));
        EXPECT_FALSE(shown(dlg->src.btnTest));
        EXPECT_FALSE(shown(dlg->dest.btnTest));
        EXPECT_TRUE(dlg->src.group->isEnabled());
        EXPECT_FALSE(dlg->dest.group->isEnabled());
        dlg->src.edtUser->setFocus();
        QTest::keyClicks(dlg->src.edtUser, "2");
        dlg->pbtnCloseBase->click();
    });
    // Posted into the window's rows; the job details window saves them itself.
    EXPECT_EQ(src.State(), TDataSetState::Browse);
    // The answer was Yes, yet only the data set holds the added "2" and the table keeps the old
    // name. In the template window the same answer writes the table.
    EXPECT_EQ(src.Text("sDBUserName"), before + "2");
    EXPECT_EQ(stored("Imp_Src", "sDBUserName").toString(), before);
}

// Tests on this suite run once, on SQLite; those on DBConfigTest run on both databases. A test
// whose result depends on how the repository stores values belongs on DBConfigTest.
INSTANTIATE_TEST_SUITE_P(Backends, DBConfigSqliteTest, testing::Values(Backend::Sqlite), vxtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, DBConfigTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
