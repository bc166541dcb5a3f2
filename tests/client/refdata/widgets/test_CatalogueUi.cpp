// The catalogue dialogs off screen: each opens on its first box, and Tab walks the boxes in the
// order they stand before it reaches "Save", "Add" and the base form's "Close".
#include "CatalogueWindowFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucDataFolders.h"
#include "client/refdata/ucRuleSets.h"
#include "client/refdata/ucSystemMessages.h"
#include "client/refdata/widgets/fcDirDet.h"
#include "client/refdata/widgets/fcEditSysMsg.h"
#include "client/refdata/widgets/fcErrorSetDet.h"
#include "client/refdata/widgets/fcErrorSetHdr.h"

#include <QComboBox>
#include <QToolButton>

using namespace vx::client;
using namespace cattest;

namespace {

class CatalogueDialogTest : public CatalogueWindowFixture {
protected:
    // The dialog's widgets that Tab reaches, from `start` round to it again.
    static std::vector<QWidget *> TabChain(QWidget *start)
    {
        std::vector<QWidget *> chain;
        QWidget *f = start;
        do {
            if (f->isVisible() && f->isEnabled() && (f->focusPolicy() & Qt::TabFocus))
                chain.push_back(f);
            f = f->nextInFocusChain();
        } while (f != start);
        return chain;
    }
    // Shows the dialog, saves its picture and checks where it opens and the order Tab follows.
    static void CheckOrder(TCatalogueDialog &dialog, const std::vector<QWidget *> &order, const QString &picture)
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        vxtest::SaveGrab(&dialog, picture);
        EXPECT_EQ(dialog.focusWidget(), order.front()) << "the dialog opens on its first box";
        EXPECT_EQ(TabChain(order.front()), order);
    }
};

TEST_P(CatalogueDialogTest, DialogsOpenOnTheirFirstBoxAndTabFollowsTheForm)
{
    exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr) values (1, 'SVR1')");
    TRuleSets sets(*dm);
    sets.Open();
    sets.NewSet();
    {
        Tfc_ErrorSetHdr d(*dm, sets, nullptr);
        CheckOrder(d, {d.dbeName, d.dbemaxlogged, d.btnSave, d.pbtnCloseBase}, "tab_Tfc_ErrorSetHdr");
    }
    sets.CancelSet();
    sets.NewMessage();
    {
        Tfc_ErrorSetDet d(*dm, sets, nullptr);
        CheckOrder(d, {d.dbeName, d.btnSave, d.btnAdd, d.pbtnCloseBase}, "tab_Tfc_ErrorSetDet");
    }
    sets.CancelMessage();
    TDataFolders folders(*dm);
    folders.Open();
    folders.New();
    {
        Tfc_DirDet d(*dm, folders, nullptr);
        CheckOrder(d,
                   {d.dbeDirname, d.dbeServerPath, d.dbeClientPath, d.btnClientPath, d.DBEdit4, d.dbProcSvr,
                    d.btnProcSvr, d.btnSave, d.btnAdd, d.pbtnCloseBase},
                   "tab_Tfc_DirDet");
    }
    folders.Cancel();
    TSystemMessages messages(*dm);
    ASSERT_TRUE(messages.Edit());
    {
        Tfc_EditSysMsg d(*dm, messages, nullptr);
        CheckOrder(d, {d.dbeName, d.btnSave, d.pbtnCloseBase}, "tab_Tfc_EditSysMsg");
    }
    messages.Cancel();
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueDialogTest, testing::Values(vxtest::Backend::Sqlite),
                         vxtest::BackendName);

} // namespace
