// Editing a template through the main window's commands and the template window (SQLite and the
// PostgreSQL test server, the real rights library): the edit lock of a new version, what "No"
// leaves of a new template, a lock changed while the template is edited, the settings dialog's
// Save as one commit, the page flow's refusal without sequences, and the main window's strip and
// menu following the template list. Pictures go to <build>/test-output/template_window.
#include "TemplateWindowTestSetup.h"
#include "client/common/widgets/fcSelect.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/templates/widgets/fcDBConfig.h"

#include <QAction>
#include <QToolButton>

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;
using vxtest::Backend;

namespace {

// A second client on the same repository: its own data module, connection and user.
struct OtherClient {
    TMainState state;
    TMainStateLink link{state};
    Tdm_main dm;
    TTemplateEditors editors{state, []() -> QObject * { return nullptr; }};
    TTemplateList list{state, dm, editors};
    TTemplateFlows flows;

    OtherClient(shelltest::ShellInstallation &inst, TSecurity &security, const QString &user)
        : dm(link, inst.chooser), flows(state, dm, security, list, editors)
    {
        state.sUserID = user;
        dm.DataModuleCreate();
        dm.SetTemplateSecurity(QString(), "(0)", {"40", "40", "40"});
        list.RememberStatements();
    }
};

// A finalised version opened for editing becomes a new version that is locked for its editor
// from the start: another user's claim fails, the editor's Save is stored, and closing releases
// the lock.
TEST_P(TemplateWindowTest, NewVersionOfAFinalisedTemplateIsLockedWhileEdited)
{
    addFullTemplate(60, 1, "Orders", "Ready");
    prompter.answerNextQuestion(mrYes);  // "New version will be created , are you sure ?"
    QPointer<Tfc_Config> window = openExisting(60, 1, mytEdit);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->Session().uc_Config().iVerNum_Current, 2);
    const QString lockOf2 = " from Imp_Main where iMainCode = 60 and iVerNum = 2";
    EXPECT_EQ(text("select iLocked" + lockOf2), "1");
    EXPECT_EQ(text("select sLockedBy" + lockOf2), state.sUserID);

    OtherClient bob(inst, *state.OSecurity, "BOB");
    EXPECT_FALSE(bob.flows.ClaimLock(60, 2));
    EXPECT_EQ(text("select sLockedBy" + lockOf2), state.sUserID);

    window->edtName->setFocus();
    window->edtName->end(false);
    QTest::keyClicks(window->edtName, " v2");
    window->btnSave->click();
    QTest::qWait(0);
    EXPECT_FALSE(window);
    EXPECT_EQ(text("select sName" + lockOf2), "Orders v2");
    EXPECT_EQ(text("select iLocked" + lockOf2), "0");
    EXPECT_EQ(text("select sName from Imp_Main where iMainCode = 60 and iVerNum = 1"), "Orders");
}

// " Add parallel link " of a new template: "No" leaves no link row behind, and the linked template
// can still be deleted; "Yes" stores the template with its link.
TEST_P(TemplateWindowTest, ParallelLinkOfANewTemplateGoesWithWhatCloseKeeps)
{
    addFullTemplate(61, 1, "Partner", "Ready");
    const struct {
        const char *name;
        int answer;
        const char *links;
        bool deletable;
    } cases[] = {{"No", mrNo, "0", true}, {"Yes", mrYes, "1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<Tfc_Config> window = openNew();
        ASSERT_TRUE(window);
        const qint64 code = window->Session().uc_Config().iMainCode;
        window->edtName->setFocus();
        QTest::keyClicks(window->edtName, "Caller");
        QString offered;
        vxtest::AnswerNextModal([&](QWidget *dialog) {
            auto *select = qobject_cast<Tfc_Select *>(dialog);
            ASSERT_TRUE(select) << dialog->metaObject()->className();
            TQueryDataSet &rows = *dm->qry_General;
            for (rows.First(); !rows.Eof() && rows.Text("Template_ID") != "61"; rows.Next()) {
            }
            offered = rows.Text("Template_ID") + ":" + rows.Text("Version");
            select->btnSelect->click();
        });
        window->btnAddParallel->click();
        EXPECT_EQ(offered, "61:1");
        TQueryDataSet &grid = window->Session().Qry_ParellelTemplates();
        ASSERT_TRUE(grid.Active() && !grid.Eof());
        EXPECT_EQ(grid.Text("iMainCode_Prl"), "61");

        prompter.answerNextQuestion(c.answer);
        window->close();
        QTest::qWait(0);
        EXPECT_FALSE(window);
        EXPECT_EQ(text(QString("select count(*) from IMP_MAIN_PRL where iMainCode = %1").arg(code)), c.links);
        EXPECT_EQ(text(QString("select count(*) from Imp_Main where iMainCode = %1").arg(code)), c.links);
        const size_t shown = prompter.shown().size();
        EXPECT_EQ(flows->CanDeleteTemplate(61, 1), c.deletable);
        if (c.deletable)
            EXPECT_EQ(prompter.shown().size(), shown);
        else
            EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(18));
    }
}

// The lock columns changed meanwhile ("Unlock Template" of the main window) are no conflict: Save
// stores the work.
TEST_P(TemplateWindowTest, LockChangedWhileEditedDoesNotRefuseSave)
{
    addFullTemplate(63, 1, "Invoices", "Edit");
    QPointer<Tfc_Config> window = openExisting(63, 1, mytEdit);
    ASSERT_TRUE(window);
    const QString where = " from Imp_Main where iMainCode = 63 and iVerNum = 1";
    ASSERT_EQ(text("select iLocked" + where), "1");
    // The main window's "Unlock Template" while the template is edited.
    select(63, 1);
    list->UnlockTemplate();
    ASSERT_EQ(text("select iLocked" + where), "0");

    window->edtName->setFocus();
    window->edtName->end(false);
    QTest::keyClicks(window->edtName, " 2026");
    const size_t shown = prompter.shown().size();
    window->btnSave->click();
    QTest::qWait(0);
    EXPECT_EQ(prompter.shown().size(), shown) << prompter.shown().back().text.toStdString();
    EXPECT_FALSE(window);
    EXPECT_EQ(text("select sName" + where), "Invoices 2026");
}

// The settings dialog of a finalised template: Save stores the connection rows and the template
// row in one commit, its logs after it. Refused (the template row was changed meanwhile), it
// stores and logs nothing and the window reloads what is stored now, so that Save succeeds next.
TEST_P(TemplateWindowTest, SettingsSaveIsOneCommitWithItsLogsAfterIt)
{
    addFullTemplate(64, 1, "Shipments", "Ready");
    exec("update Imp_Src set iQryTmOt = 30 where iMainCode = 64");
    QPointer<Tfc_Config> window = openExisting(64, 1, mytView);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->btnDBConfig->isVisible());
    const QString level = text("select iclass_level from Imp_Main where iMainCode = 64");
    exec("delete from Sys_Act_Log");

    const struct {
        const char *name;
        bool changedMeanwhile;
        const char *timeout;  // stored afterwards
        bool levelChanged;
        const char *logs;
    } cases[] = {{"refused", true, "30", false, "0"}, {"saved", false, "45", true, "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        vxtest::AnswerNextModal([&](QWidget *dialog) {
            auto *d = qobject_cast<Tfc_DBConfig *>(dialog);
            ASSERT_TRUE(d) << dialog->metaObject()->className();
            ASSERT_GT(d->cmbClass->count(), 1);
            d->cmbClass->setCurrentIndex((d->cmbClass->currentIndex() + 1) % d->cmbClass->count());
            d->src.edtQryTmOt->setFocus();
            d->src.edtQryTmOt->selectAll();
            QTest::keyClicks(d->src.edtQryTmOt, "45");
            if (c.changedMeanwhile)
                exec("update Imp_Main set sNotes = 'theirs' where iMainCode = 64");
            const size_t shown = prompter.shown().size();
            d->btnSave->click();
            if (prompter.shown().size() > shown)
                error = prompter.shown().back().text;
            if (d->isVisible())
                d->pbtnCloseBase->click();
        });
        window->btnDBConfig->click();
        QTest::qWait(0);
        EXPECT_EQ(error.contains("was changed by another user"), c.changedMeanwhile) << error.toStdString();
        EXPECT_EQ(text("select iQryTmOt from Imp_Src where iMainCode = 64"), c.timeout);
        EXPECT_EQ(text("select iclass_level from Imp_Main where iMainCode = 64") != level, c.levelChanged);
        EXPECT_EQ(text("select count(*) from Sys_Act_Log where sActionType = 'Sec Class Replaced'"), c.logs);
        EXPECT_EQ(text("select sNotes from Imp_Main where iMainCode = 64"), "theirs");
    }
    window->close();
}

// "Before Record Processing Scripts " without a processing sequence says why nothing opens.
TEST_P(TemplateWindowTest, BeforeRecordScriptsWithoutSequencesSaysWhy)
{
    QPointer<Tfc_Config> window = openNew();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->Session().qry_Imp_Cfg().TotalRecordCount(), 0);
    const size_t shown = prompter.shown().size();
    window->btnOnloadLoadScripts->click();
    ASSERT_EQ(prompter.shown().size(), shown + 1);
    EXPECT_EQ(prompter.shown().back().text, QString::fromUtf8("Can’t edit or view \"Before Record Processing Scripts\"\n"
                                                              "This action requires the \"Processing Sequences\" to be "
                                                              "available"));
    EXPECT_EQ(prompter.shown().back().image, TBoxImage::Error);
}

// The main window's strip and hidden menu follow the template list: while a template is edited
// Recycle Bin is out of use, and back when its window closes.
TEST_P(TemplateWindowTest, StripAndMenuFollowTheTemplateList)
{
    addFullTemplate(65, 1, "Stock", "Edit");
    Tfc_main main(state, registry);
    main.SetDataModule(*dm);
    main.resize(1200, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TCommandStrip &strip = *main.commandStrip();
    const auto inUse = [&] {
        QStringList out;
        for (const char *c : {"button:Recycle Bin", "menu:Recycle Bin...", "button:Import", "menu:&Import..."}) {
            const QString command = QString::fromLatin1(c);
            const bool enabled = command.startsWith("button:") ? strip.button(command)->isEnabled()
                                                                : strip.action(command)->isEnabled();
            if (enabled)
                out << command;
        }
        return out.join('|');
    };
    const QString all = "button:Recycle Bin|menu:Recycle Bin...|button:Import|menu:&Import...";
    EXPECT_EQ(inUse(), all);
    TQueryDataSet &rows = main.templateListPane()->List().CurrentDataSet();
    for (rows.First(); !rows.Eof() && rows.Integer("iMainCode") != 65; rows.Next()) {
    }
    ASSERT_FALSE(rows.Eof());
    main.templateListPane()->EditTemplate();
    ASSERT_EQ(state.lstList.size(), 1);
    QPointer<Tfc_Config> window = shown(state.lstList.first());
    ASSERT_TRUE(window);
    // Import follows the list's own rule (out of use only inside a repository transaction, and
    // an edit holds none); Recycle Bin is out of use while a template is edited.
    EXPECT_EQ(inUse(), "button:Import|menu:&Import...");
    vxtest::SaveGrab(&main, picture("main_window_while_editing"));
    window->close();
    QTest::qWait(0);
    EXPECT_FALSE(window);
    EXPECT_EQ(inUse(), all);
    main.close();
}

} // namespace
