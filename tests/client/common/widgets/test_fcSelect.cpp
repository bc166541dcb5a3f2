// The select-record and find-record dialogs over the templates list, on SQLite and PostgreSQL.
#include "GridTestData.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/ClientLook.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/common/widgets/fcSelect.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;
using vxtest::Backend;

// Runs the select dialog over a real query, once for each database backend. The find dialog is
// created apart and passed in, so a test can reach its widgets while the select dialog is using
// it.
class SelectDialogTest : public vxtest::TemplatesTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because the connection that the query is built on is taken
        // from it.
        TemplatesTest::SetUp();
        qry_General = std::make_unique<TQueryDataSet>(*conn);
        find = std::make_unique<Tfc_FindRecord>();
        select = std::make_unique<Tfc_Select>(*qry_General, *find);
        // Messages of the dialog are collected in told, so a test can check their text and how
        // many there were.
        select->Inform = [this](const QString &m) { told << m; };
    }
    // The caller's part: load the query, set the caption, show the dialog.
    void show(const QString &sql, const QString &caption, bool clearAllowed = false)
    {
        // The query is opened before the dialog is shown, because the dialog fits its titles,
        // search fields and column widths to the fields it finds. The wish for the Clear button is
        // also set beforehand, and the dialog may still hide it.
        qry_General->SetSQL(sql);
        qry_General->Open();
        select->setWindowTitle(caption);
        select->btnNone->setVisible(clearAllowed);
        select->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(select.get()));
    }
    // Adds the backend to the picture's name, so that the two runs of a test do not write over
    // each other's pictures.
    QString name(const char *what) const
    {
        return QString("%1_%2").arg(what, GetParam() == Backend::Sqlite ? "sqlite" : "postgres");
    }
    // The order of these members matters: they are destroyed from last to first, so the select
    // dialog goes before the query and the find dialog it was given.
    std::unique_ptr<TQueryDataSet> qry_General;
    std::unique_ptr<Tfc_FindRecord> find;
    std::unique_ptr<Tfc_Select> select;
    QStringList told;
};

TEST_P(SelectDialogTest, TemplatesListWithTheirTitlesAndSelectGivesTheChosenRow)
{
    // The sort order fixes which record stands in which row, and the checks on row 2 below rely on
    // it.
    show(vxtest::kTemplatesSql + " order by iMainCode", "Select Template", true);
    TMyDBGrid *grid = select->dbgrdSelect;
    const char *titles[] = {"ID", "Version", "Name", "Description"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid->ColumnTitle(i), QString(titles[i]));
    EXPECT_EQ(grid->FixedColor(), QColor(0x64, 0x64, 0x64));  // the main window's first scheme
    EXPECT_EQ(grid->TitleFontColor(), QColor(Qt::white));
    EXPECT_EQ(grid->TitleAlignment(2), int(Qt::AlignHCenter));
    EXPECT_EQ(grid->ColumnAlignment(0), int(Qt::AlignHCenter));  // a number field
    EXPECT_EQ(grid->ColumnAlignment(2), int(Qt::AlignLeft));
    EXPECT_EQ(qry_General->RecNo(), 0);
    EXPECT_FALSE(select->pnlTop->isHidden());
    EXPECT_EQ(select->cboFieldSearch->count(), 4);
    vxtest::SaveGrab(select.get(), name("select_templates"));

    // Row 2 is the third record. The chosen cell is in the Version column, yet the results are the
    // first three fields of the row: "3", "2" and "Products".
    grid->setCurrentIndex(grid->model()->index(2, 1));
    QTest::mouseClick(select->btnSelect, Qt::LeftButton);
    EXPECT_EQ(select->result(), int(QDialog::Accepted));
    EXPECT_EQ(select->sColumn_1, "3");
    EXPECT_EQ(select->sColumn_2, "2");
    EXPECT_EQ(select->sColumn_3, "Products");
}

TEST_P(SelectDialogTest, CloseLeavesNothingAndClearLeavesZeros)
{
    show(vxtest::kTemplatesSql, "Select Template", true);
    QTest::mouseClick(select->BitBtn3, Qt::LeftButton);
    EXPECT_TRUE(select->sColumn_1.isEmpty() && select->sColumn_2.isEmpty() && select->sColumn_3.isEmpty());

    show(vxtest::kTemplatesSql, "Select Template", true);  // showing again clears the results
    ASSERT_TRUE(select->btnNone->isVisible());
    QTest::mouseClick(select->btnNone, Qt::LeftButton);
    // Clear gives "0", "0" and an empty name, while Close leaves all three empty, so a caller can
    // tell a cleared choice from an abandoned one.
    EXPECT_EQ(select->sColumn_1, "0");
    EXPECT_EQ(select->sColumn_2, "0");
    EXPECT_EQ(select->sColumn_3, "");
}

TEST_P(SelectDialogTest, OneFieldHidesTheSearchPanelAndThreeFieldsGetTheirWidths)
{
    show("select sName as Name from Imp_Main", "Select Processing Servers");
    EXPECT_TRUE(select->pnlTop->isHidden());
    EXPECT_EQ(select->dbgrdSelect->columnWidth(0), select->dbgrdSelect->viewport()->width());
    vxtest::SaveGrab(select.get(), name("select_one_field"));
    // The same dialog is shown again with another query, so the next checks also prove that the
    // search panel hidden for one field comes back for three.
    select->close();

    show("select iMainCode as ID, iVerNum as Version, sName as Name from Imp_Main", "Select Business Rule", true);
    EXPECT_FALSE(select->pnlTop->isHidden());
    EXPECT_EQ(select->dbgrdSelect->columnWidth(0), 100);
    EXPECT_EQ(select->dbgrdSelect->columnWidth(1), 100);
    // The last column takes what the two fixed ones leave: in a viewport 600 wide it would get 600
    // - 202 = 398.
    EXPECT_EQ(select->dbgrdSelect->columnWidth(2), select->dbgrdSelect->viewport()->width() - 202);
    // The call above asked for the Clear button, but the dialog hides it for this list when it is
    // shown.
    EXPECT_TRUE(select->btnNone->isHidden());
    vxtest::SaveGrab(select.get(), name("select_three_fields"));
}

TEST_P(SelectDialogTest, SearchPanelAndFindDialogMoveToMatchingRecords)
{
    show(vxtest::kTemplatesSql + " order by iMainCode", "Select Template");
    // The entries follow the order of the query's fields, so index 2 is the third one.
    select->cboFieldSearch->setCurrentIndex(2);  // Name
    QTest::keyClicks(select->edcboFieldSearch, "stock");
    QTest::keyClick(select->edcboFieldSearch, Qt::Key_Return);
    EXPECT_EQ(qry_General->Text("ID"), "5");
    QTest::keyClick(select->edcboFieldSearch, Qt::Key_Return);  // no further match: wraps
    // Exactly one message is expected: the first search found its record and had nothing to
    // report. After the message the query stands on the first record.
    EXPECT_EQ(told, QStringList{"Finished searching."});
    EXPECT_EQ(qry_General->Text("ID"), "1");

    // "Find ..." on the Description column: the shared find dialog, modal.
    select->dbgrdSelect->setCurrentIndex(select->dbgrdSelect->model()->index(0, 3));
    QString label, found, wrapped, saved;
    // This runs while trigger() below is still waiting for the modal find dialog. What it sees is
    // copied into locals and compared after the dialog has closed.
    vxtest::AnswerNextModal([&](QWidget *) {
        label = find->lblFldName->text();
        QTest::keyClicks(find->Searchtext, "ABC");
        QTest::keyClick(find->Searchtext, Qt::Key_Return);
        found = qry_General->Text("ID");
        // setText() replaces the earlier search text, whereas keyClicks() would have added to it.
        find->Searchtext->setText("s");
        QTest::mouseClick(find->btnFindNext, Qt::LeftButton);
        QTest::mouseClick(find->btnFindNext, Qt::LeftButton);
        wrapped = qry_General->Text("ID");
        saved = vxtest::SaveGrab(find.get(), name("find_record"));
        QTest::mouseClick(find->pbtnCloseBase, Qt::LeftButton);
    });
    select->actFind->trigger();
    // The dialog takes the field to search from the grid's current column, here index 3.
    EXPECT_EQ(label, "Description");
    EXPECT_EQ(found, "3");
    EXPECT_EQ(wrapped, "1");  // 3 -> 5, then from the top
    EXPECT_FALSE(saved.isEmpty());

    // The pop-up menu in the client's look.
    select->popupMenu->popup(select->mapToGlobal(QPoint(100, 100)));
    // popup() returns at once, unlike exec(), so the test waits until the menu is on the screen
    // before taking its picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(select->popupMenu));
    vxtest::SaveGrab(select->popupMenu, name("select_menu"));
    select->popupMenu->close();
}

// TEST_P only defines the patterns; this line creates the actual tests, each one for SQLite and
// for PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, SelectDialogTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
