// "File Folders" off screen: a folder added through its dialog (the processing server checked
// first), a folder that templates use refused with their list, the button states, and the
// replacement of a text in the paths.
#include "CatalogueWindowFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucDataFolders.h"
#include "client/refdata/widgets/fcDir.h"
#include "client/refdata/widgets/fcDirDet.h"
#include "client/refdata/widgets/fcDirFindReplace.h"

#include <QCheckBox>
#include <QComboBox>

using namespace vx::client;
using namespace cattest;

namespace {

class DirWindowTest : public CatalogueWindowFixture {};

TEST_P(DirWindowTest, NewLinkRefusalAndReplace)
{
    exec("delete from Sys_Dir");
    exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr) values (1, 'SVR1')");
    auto w = open<Tfc_Dir>("Tfc_Dir");
    EXPECT_FALSE(w->btnEdit->isEnabled());
    EXPECT_FALSE(w->btbtExport->isEnabled());

    // Without a server the dialog refuses with message 6 and stays open.
    prompter.closeNextMessage(TMessageBoxClose::Button);
    answerDialog({{"dbeDirname", "Inbox"}}, "Tfc_DirDet_refused");
    w->btnNewClick();
    EXPECT_EQ(prompter.shownTexts().value(0), dm->Get_Message(6, "Processing Server"));
    EXPECT_EQ(one("select count(*) from Sys_Dir"), "0");

    answerDialog({{"dbeDirname", "Inbox"}, {"dbeServerPath", "c:\\data\\in"}, {"dbeClientPath", "/home/in"},
                  {"DBEdit4", "incoming files"}},
                 "Tfc_DirDet", "btnSave", [](QWidget *dialog) {
                     auto *servers = dialog->findChild<QComboBox *>("dbProcSvr");
                     ASSERT_EQ(servers->count(), 1);
                     servers->setCurrentIndex(0);
                 });
    w->btnNewClick();
    EXPECT_EQ(rows("select sDirName, sProcSvr, sDescription, sPath, sClientPath from Sys_Dir"),
              QStringList{"Inbox|SVR1|incoming files|c:\\data\\in|/home/in"});
    EXPECT_TRUE(w->btnEdit->isEnabled());
    EXPECT_TRUE(w->btnDelete->isEnabled());

    // A template's file source keeps the folder: the delete shows the list and deletes nothing.
    exec("insert into Imp_Src (iMainCode, iVerNum, iSrcDirCode) select 12, 3, iDirCode from Sys_Dir");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnDeleteClick();
    EXPECT_EQ(prompter.shownTexts().last(), "\"Inbox\" links to existing template(s) : \n\nSource:\n[12:3]   \n");
    EXPECT_EQ(one("select count(*) from Sys_Dir"), "1");
    // Editing it asks first; "No" opens no dialog.
    prompter.answerNextQuestion(mrNo);
    w->btnEditClick();
    EXPECT_TRUE(prompter.shownTexts().last().endsWith("[12:3]   \n\nDo you want to continue ?"));
    EXPECT_FALSE(w->Folders().Pending());
    vxtest::SaveGrab(w.get(), "Tfc_Dir");

    vxtest::AnswerNextModal([this](QWidget *dialog) {
        auto *replace = qobject_cast<Tfc_Dir_FindReplace *>(dialog);
        ASSERT_TRUE(replace);
        QTest::keyClicks(replace->edtFind, "C:\\Data");
        QTest::keyClicks(replace->edtReplace, "D:\\Share");
        vxtest::SaveGrab(replace, "Tfc_Dir_FindReplace");
        prompter.closeNextMessage(TMessageBoxClose::Button);
        replace->btnOK->click();
        replace->close();
    });
    w->mnuAddBusFlder->trigger();
    EXPECT_EQ(prompter.shownTexts().last(), "Number of changed values: 1");
    EXPECT_EQ(one("select sPath from Sys_Dir"), "D:\\Share\\in");
    EXPECT_EQ(w->Folders().Folders().Text("sPath"), "D:\\Share\\in");
    w->close();
    EXPECT_TRUE(prompter.scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Backends, DirWindowTest, testing::Values(vxtest::Backend::Sqlite), vxtest::BackendName);

} // namespace
