// The main window's template list pane drawn off screen over a client installation (SQLite and
// the PostgreSQL test server, the real rights library): double click, keys, sorting by a title
// and its replay after a restart, the search box, the pop-up menu's lock item and the windows it
// opens by class name, the row dragged out, the cascade, and pictures of the pane.
#include "TemplateCommandsFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/ucSaveComp.h"
#include "client/shell/ucTemplateDrag.h"
#include "client/shell/widgets/ImageButton.h"
#include "client/shell/widgets/TemplateListPane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// A template editor that is a window, for the cascade.
class WidgetEditor : public QWidget, public TTemplateEditor {
public:
    void setTemplateKey(double, double) override {}
    double iMainCode() const override { return 0; }
    double iVerNum() const override { return 0; }
    void setTag(int) override {}
    int tag() const override { return 0; }
    void setSubmitNext(bool) override {}
    void setTargetNode(double) override {}
    TMyOpenType openType() const override { return mytView; }
    QString caption() const override { return QStringLiteral("editor"); }
    void SetTemplateList(const QString &) override {}
    void show() override {}
    void restoreAndShow() override { ++restores; }
    void minimize() override {}
    int restores = 0;
};

// A window other issues build, standing in under its class name: it records what it was handed
// and what the shared state held while it was open, and closes itself.
class ProbeWindow : public QDialog {
public:
    explicit ProbeWindow(TMainState *state) : state_(state) {}
    static inline QVariantMap seen;
    static inline double activeCode = -1;
    static inline QString caption;

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        seen = {{"imainCode", property("imainCode")}, {"iVerNum", property("iVerNum")}};
        activeCode = state_->iActive_MainCode;
        caption = windowTitle();
        QTimer::singleShot(0, this, &QDialog::accept);
    }

private:
    TMainState *state_;
};

class TemplateListPaneTest : public TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        TemplateCommandsFixture::SetUp();
        addTemplate(1, 1, "abc one");
        addTemplate(2, 1, "beta");
        addTemplate(3, 1, "xabcx");
        addTemplate(4, 1, "it's quoted");
        addTemplate(5, 1, "gamma", "Ready");
        exec("update Imp_Main set sDescription = 'Loads the customers of the abc region every night.' "
             "where iMainCode = 1");
        state.OSecurity = std::move(security);
        context.state = &state;
        context.dm = dm.get();
        context.editors = editors.get();
        pane = makePane(holder);
    }

    std::unique_ptr<TTemplateListPane> makePane(QWidget &parent)
    {
        auto p = std::make_unique<TTemplateListPane>(context, registry, &parent);
        TTemplateListPane *raw = p.get();
        inst.link->onItemsLabel = [raw](const QString &text) { raw->SetItemsLabel(text); };
        inst.link->onTemplatesEnter = [raw] { raw->dbgTemplatesEnter(); };
        parent.resize(1100, 420);
        p->resize(1100, 420);
        parent.show();
        return p;
    }

    TMyDBGrid *grid() const { return pane->dbgTemplates; }

    // Mouse events on the grid as the window system delivers them.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget *viewport = grid()->viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, {});
        QApplication::sendEvent(viewport, &event);
    }
    void doubleClick(QPoint at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // The names in the grid, top to bottom.
    QStringList shownNames() const
    {
        const int column = pane->dbgTemplates->horizontalHeader()->logicalIndex(3);
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->data(grid()->model()->index(r, column)).toString();
        return out;
    }

    // The grid row of a template.
    int rowOf(int code) const
    {
        const int column = pane->dbgTemplates->horizontalHeader()->logicalIndex(1);
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->data(grid()->model()->index(r, column)).toInt() == code)
                return r;
        ADD_FAILURE() << "template " << code << " not shown";
        return -1;
    }

    QPoint cellCentre(int code, int visualColumn) const
    {
        const int logical = grid()->horizontalHeader()->logicalIndex(visualColumn);
        return grid()->visualRect(grid()->model()->index(rowOf(code), logical)).center();
    }

    void selectCell(int code, int visualColumn)
    {
        const int logical = grid()->horizontalHeader()->logicalIndex(visualColumn);
        grid()->setCurrentIndex(grid()->model()->index(rowOf(code), logical));
    }

    void clickTitle(int visualColumn)
    {
        QHeaderView *header = grid()->horizontalHeader();
        const int logical = header->logicalIndex(visualColumn);
        const QPoint at(header->sectionViewportPosition(logical) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    QString title(int visualColumn) const
    {
        return grid()->ColumnTitle(grid()->horizontalHeader()->logicalIndex(visualColumn));
    }

    double lockOf(int code) { return row(QString("select iLocked from Imp_Main where iMainCode = %1").arg(code)).Value(0).toDouble(); }

    TWindowRegistry registry;
    TShellContext context;
    QWidget holder;
    std::unique_ptr<TTemplateListPane> pane;
};

} // namespace

TEST_P(TemplateListPaneTest, DoubleClickEditsOnTheStatusColumnAndViewsElsewhere)
{
    pane->FirstShow();
    EXPECT_EQ(pane->lblItems->text(), " Items: 5   ");
    EXPECT_EQ(grid()->DefaultRowHeight(), 22);
    EXPECT_EQ(grid()->TitleRowHeight(), 22);
    EXPECT_EQ(pane->SelectedColumn(), 0);  // the first column is selected at first showing

    struct Case {
        int code, column;
        TMyOpenType mode;
        double lock;
    };
    const Case cases[] = {
        {2, 0, mytEdit, 1},  // the status column edits, and the edit takes the lock
        {3, 3, mytView, 0},  // any other column views
        {4, 1, mytView, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const size_t before = made.size();
        doubleClick(cellCentre(c.code, c.column));
        ASSERT_EQ(made.size(), before + 1) << errorTexts().join('\n').toStdString();
        EXPECT_EQ(made.back()->openType(), c.mode);
        EXPECT_EQ(made.back()->iMainCode(), c.code);
        EXPECT_EQ(lockOf(c.code), c.lock);
    }
    // While the edit is open, Edit and Delete stay off for a row not open anywhere; View stays.
    selectCell(1, 3);
    EXPECT_FALSE(pane->pnlEditTemplate->isEnabled());
    EXPECT_FALSE(pane->pnlDeleteTemplate->isEnabled());
    EXPECT_TRUE(pane->pnlViewTemplate->isEnabled());
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_P(TemplateListPaneTest, EnterViewsDeleteDeletesAndF5ReopensTheListAsItIs)
{
    pane->FirstShow();
    // Enter on the first column edits, on another column views.
    selectCell(3, 3);
    QTest::keyClick(grid(), Qt::Key_Return);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.back()->openType(), mytView);
    editors->Remove(made.back().get());
    pane->RefreshButtonsStatus();

    // Delete asks message 12; "No" keeps the template, "Yes" moves it to the recycle bin.
    selectCell(4, 2);
    prompter.answerNextQuestion(mrNo);
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_TRUE(shownNames().contains("it's quoted"));
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, "Template ID 4, version number 1 will be deleted, are you sure?");
    selectCell(4, 2);
    prompter.answerNextQuestion(mrYes);
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_FALSE(shownNames().contains("it's quoted"));
    EXPECT_EQ(pane->lblItems->text(), " Items: 4   ");
    EXPECT_TRUE(prompter.scriptDone());

    // F5 reopens the list with its search: a template added meanwhile that matches comes in.
    pane->edtSearch->setFocus();
    emit pane->cmbSearchField->activated(pane->cmbSearchField->findText("Template Name"));
    QTest::keyClicks(pane->edtSearch, "abc");
    QTest::keyClick(pane->edtSearch, Qt::Key_Return);
    EXPECT_EQ(shownNames().size(), 2);
    addTemplate(6, 1, "abc later");
    addTemplate(7, 1, "other later");
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_F5);
    QStringList names = shownNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"abc later", "abc one", "xabcx"}));
}

TEST_P(TemplateListPaneTest, TitleClicksSortAscendingThenDescendingAndARestartReplaysTheSort)
{
    QTemporaryDir home;
    vxtest::ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    pane->FirstShow();
    const QStringList ascending{"abc one", "beta", "gamma", "it's quoted", "xabcx"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    clickTitle(0);  // the status picture does not sort
    EXPECT_EQ(pane->List().iSortColumnIndex, -1);
    clickTitle(3);
    EXPECT_EQ(shownNames(), ascending);
    EXPECT_EQ(title(3), "Template Name  \u25B2");
    clickTitle(3);
    EXPECT_EQ(shownNames(), descending);
    EXPECT_EQ(title(3), "Template Name  \u25BC");
    EXPECT_EQ(title(1), "Template ID");
    EXPECT_TRUE(pane->chbxSortByName->isChecked());
    EXPECT_EQ(pane->chbxSortByName->property("Tag").toInt(), 3);
    EXPECT_EQ(pane->SelectedColumn(), 3);

    // The main window's layout store keeps the check mark; the next run sorts the same way.
    const QStringList kept{"chbxSortByName", "chkTemplateDEsc"};
    {
        TSaveComps store(&holder);
        store.SetIniFileName("MainCfg.cfg");
        store.SetSavedProperties({"Checked", "Tag"});
        store.SetComponentsList(kept);
        store.SaveComponentsProps();
    }
    QWidget holder2;
    auto restarted = makePane(holder2);
    TSaveComps store(&holder2);
    store.SetIniFileName("MainCfg.cfg");
    store.SetSavedProperties({"Checked", "Tag"});
    store.SetComponentsList(kept);
    store.LoadComponentsProps();
    std::swap(pane, restarted);
    pane->FirstShow();
    EXPECT_EQ(shownNames(), descending);
    EXPECT_EQ(title(3), "Template Name  \u25BC");
    EXPECT_EQ(pane->List().sPreOrder, "DESC");

    // A folder keeps the sort; the refresh button drops it and its marker.
    exec("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (7, 1, 1)");
    exec("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (7, 3, 1)");
    pane->ShowFolder(7);
    EXPECT_EQ(shownNames(), (QStringList{"xabcx", "abc one"}));
    EXPECT_TRUE(pane->mnuDeleteShortcut->isEnabled());
    pane->ShowAll();
    EXPECT_EQ(shownNames(), descending);
    EXPECT_FALSE(pane->mnuDeleteShortcut->isEnabled());
    QTest::mouseClick(pane->pnlRefresh, Qt::LeftButton);
    EXPECT_EQ(title(3), "Template Name");
    EXPECT_EQ(shownNames().size(), 5);
    std::swap(pane, restarted);
}

// A folder whose list cannot be read keeps the sort as it was: the next list sorts the same way.
TEST_P(TemplateListPaneTest, AFolderThatCannotBeListedLeavesTheSortDirectionAlone)
{
    pane->FirstShow();
    clickTitle(3);
    clickTitle(3);
    const QStringList descending{"xabcx", "it's quoted", "gamma", "beta", "abc one"};
    ASSERT_EQ(shownNames(), descending);
    exec("alter table Sys_Temp_Grps_Det rename to Sys_Temp_Grps_Gone");
    pane->ShowFolder(7);
    EXPECT_EQ(prompter.shown().size(), 1u);  // the error is shown
    exec("alter table Sys_Temp_Grps_Gone rename to Sys_Temp_Grps_Det");
    pane->ShowAll();
    EXPECT_EQ(shownNames(), descending);
    EXPECT_EQ(title(3), "Template Name  \u25BC");
}

TEST_P(TemplateListPaneTest, SearchBoxFindsSubstringsKeepsQuoteMarksAsTextAndRefreshBringsAllBack)
{
    pane->FirstShow();
    QStringList fields;
    for (int i = 0; i < pane->cmbSearchField->count(); ++i)
        fields << pane->cmbSearchField->itemText(i);
    EXPECT_EQ(fields, (QStringList{"Template ID", "Version", "Template Name", "Template Type", "Created By",
                                   "Date Created", "Security Level"}));
    EXPECT_EQ(pane->edtSearch->text(), "Search Template ID");
    // Find with the hint still shown does nothing.
    QTest::mouseClick(pane->pnlFind, Qt::LeftButton);
    EXPECT_EQ(shownNames().size(), 5);

    emit pane->cmbSearchField->activated(2);
    EXPECT_EQ(pane->edtSearch->text(), "");
    struct Case {
        const char *text;
        QStringList found;
    };
    const Case cases[] = {
        {"abc", {"abc one", "xabcx"}},
        {"it's", {"it's quoted"}},
        {"x' or '1'='1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        pane->edtSearch->setFocus();
        pane->edtSearch->clear();
        QTest::keyClicks(pane->edtSearch, c.text);
        QTest::keyClick(pane->edtSearch, Qt::Key_Return);
        QStringList found = shownNames();
        found.sort();
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(pane->lblItems->text(), QString(" Items: %1   ").arg(c.found.size()));
    }
    // No rows: the commands that need one are off.
    EXPECT_FALSE(pane->pnlEditTemplate->isEnabled());
    EXPECT_FALSE(pane->pnlViewTemplate->isEnabled());
    EXPECT_TRUE(pane->pnlNewTemplate->isEnabled());

    QTest::mouseClick(pane->pnlRefresh, Qt::LeftButton);
    EXPECT_EQ(shownNames().size(), 5);
    EXPECT_EQ(pane->edtSearch->text(), "Search Template ID");
    EXPECT_EQ(pane->cmbSearchField->currentIndex(), 0);
    EXPECT_TRUE(pane->pnlEditTemplate->isEnabled());
}

// The refresh button takes no focus: when it is clicked while the cursor is in the search box,
// the box stays entered (no hint), so the next text typed there searches.
TEST_P(TemplateListPaneTest, RefreshWhileTheSearchBoxHasTheFocusLeavesItReadyToType)
{
    pane->FirstShow();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    emit pane->cmbSearchField->activated(pane->cmbSearchField->findText("Template Name"));
    ASSERT_TRUE(pane->edtSearch->hasFocus());
    QTest::keyClicks(pane->edtSearch, "abc");
    QTest::keyClick(pane->edtSearch, Qt::Key_Return);
    EXPECT_EQ(shownNames().size(), 2);

    QTest::mouseClick(pane->pnlRefresh, Qt::LeftButton);
    ASSERT_TRUE(pane->edtSearch->hasFocus());
    EXPECT_EQ(shownNames().size(), 5);
    EXPECT_EQ(pane->cmbSearchField->currentText(), "Template ID");
    EXPECT_EQ(pane->edtSearch->text(), "");
    QTest::keyClicks(pane->edtSearch, "3");
    QTest::keyClick(pane->edtSearch, Qt::Key_Return);
    EXPECT_EQ(shownNames(), QStringList{"xabcx"});

    // Leaving the emptied box puts the first field's hint back.
    QTest::mouseClick(pane->pnlRefresh, Qt::LeftButton);
    grid()->setFocus();
    EXPECT_EQ(pane->edtSearch->text(), "Search Template ID");
}

// A search that finds nothing leaves no row to view or edit: Enter in the list opens nothing and
// reports no refusal of an edit the person did not ask for.
TEST_P(TemplateListPaneTest, EnterOnAnEmptyListOpensNothingAndShowsNoMessage)
{
    pane->FirstShow();
    emit pane->cmbSearchField->activated(pane->cmbSearchField->findText("Template Name"));
    QTest::keyClicks(pane->edtSearch, "no such template");
    QTest::keyClick(pane->edtSearch, Qt::Key_Return);
    ASSERT_EQ(grid()->model()->rowCount(), 0);
    QTest::keyClick(grid(), Qt::Key_Return);
    pane->ViewTemplate();
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(prompter.shown().empty()) << errorTexts().join('\n').toStdString();
}

TEST_P(TemplateListPaneTest, PopupOffersUnlockOnlyForAnotherUsersLockAndOpensWindowsByClassName)
{
    addTemplate(8, 1, "held elsewhere", "Edit", "SOMEONE");
    addTemplate(9, 1, "held by me", "Edit", state.sUserID);
    pane->FirstShow();
    struct Case {
        int code;
        QString caption;  // empty: the item is hidden
    };
    const Case cases[] = {
        {8, "Unlock Template (locked by \"SOMEONE\" )"},
        {9, ""},
        {1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        selectCell(c.code, 3);
        pane->PreparePopup();
        EXPECT_EQ(pane->mnuUnlockTemplate->isVisible(), !c.caption.isEmpty());
        if (!c.caption.isEmpty())
            EXPECT_EQ(pane->mnuUnlockTemplate->text(), c.caption);
    }
    EXPECT_FALSE(pane->mnuDeleteShortcut->isEnabled());  // the root is selected
    selectCell(8, 3);
    pane->PreparePopup();
    pane->mnuUnlockTemplate->trigger();
    EXPECT_EQ(lockOf(8), 0);
    EXPECT_EQ(row("select * from Sys_Act_Log where sActionType = 'Unlock Template'").RecordCount(), 1);

    // "Shortcuts..." hands the template over; "Job History..." limits the history to it while open.
    registry.registerWindow("Tfc_TemplateShortCuts", [this](const TShellContext &, QWidget *) {
        return new ProbeWindow(&state);
    });
    selectCell(5, 3);
    pane->mnuShortcuts->trigger();
    EXPECT_EQ(ProbeWindow::caption, " Template Name: gamma (5 : 1)");
    EXPECT_EQ(ProbeWindow::seen.value("imainCode").toDouble(), 5.0);
    EXPECT_EQ(ProbeWindow::seen.value("iVerNum").toDouble(), 1.0);
    EXPECT_TRUE(prompter.shown().empty());
    // Not built into this program: the error names the window.
    pane->mnuJobHistory->trigger();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown().back().text, "The window Tfc_JobJnl is not available in this version of the program.");
    registry.registerWindow("Tfc_JobJnl", [this](const TShellContext &, QWidget *) { return new ProbeWindow(&state); });
    pane->mnuJobHistory->trigger();
    EXPECT_EQ(ProbeWindow::caption, "Job History");
    EXPECT_EQ(ProbeWindow::activeCode, 5.0);
    EXPECT_EQ(state.iActive_MainCode, 0.0);
}

TEST_P(TemplateListPaneTest, DraggingARowFourPixelsCarriesItsKeyAndStatus)
{
    pane->FirstShow();
    std::unique_ptr<QMimeData> dragged;
    pane->OnStartDrag = [&dragged](QMimeData *data) { dragged.reset(data); };
    const QPoint start = cellCentre(5, 3);
    const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        mouse(type, at, button, buttons);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(2, 1), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dragged, nullptr);  // three pixels are no drag yet
    send(QEvent::MouseMove, start + QPoint(3, 1), Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(dragged, nullptr);
    const auto row = DecodeTemplateRowDrag(dragged.get());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->iMainCode, 5.0);
    EXPECT_EQ(row->iVerNum, 1.0);
    EXPECT_EQ(row->sStatus, "Ready");
    send(QEvent::MouseButtonRelease, start + QPoint(3, 1), Qt::LeftButton, Qt::NoButton);
}

TEST_P(TemplateListPaneTest, CascadePlacesEditorsACaptionAndTwoPixelsApart)
{
    pane->FirstShow();
    WidgetEditor first, second;
    state.lstList = {static_cast<QWidget *>(&first), static_cast<QWidget *>(&second)};
    pane->SetFolderSplitterWidth([] { return 250; });
    pane->Cascade();
    const int caption = pane->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_EQ(first.restores, 1);
    EXPECT_EQ(second.restores, 1);
    EXPECT_EQ(first.pos().x(), holder.geometry().left() + 250);
    EXPECT_EQ(second.pos() - first.pos(), QPoint(caption + 2, caption + 2));
    state.lstList.clear();
}

TEST_P(TemplateListPaneTest, PicturesOfThePaneWithRowsAndItsDescriptionPanel)
{
    pane->FirstShow();
    EXPECT_TRUE(pane->pnlDescription->isHidden());
    EXPECT_FALSE(pane->pnlShowDescription->isHidden());
    selectCell(1, 3);
    QTest::mouseClick(pane->pnlShowDescription, Qt::LeftButton);
    EXPECT_TRUE(pane->chkTemplateDEsc->isChecked());
    EXPECT_FALSE(pane->pnlDescription->isHidden());
    EXPECT_TRUE(pane->pnlShowDescription->isHidden());
    EXPECT_FALSE(pane->pnlHideDescription->isHidden());
    EXPECT_EQ(pane->memDescription->toPlainText(), "Loads the customers of the abc region every night.");
    selectCell(2, 3);
    EXPECT_EQ(pane->memDescription->toPlainText(), "");
    selectCell(1, 3);
    vxtest::SaveGrab(&holder, QString("template_list_%1").arg(GetParam() == Backend::Sqlite ? "sqlite" : "postgres"));
    QTest::mouseClick(pane->pnlHideDescription, Qt::LeftButton);
    EXPECT_FALSE(pane->chkTemplateDEsc->isChecked());
    EXPECT_TRUE(pane->pnlDescription->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateListPaneTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// The image buttons' states: resting, under the mouse, pressed, disabled.
TEST(ImageButton, PaintsEachStateWithItsColourAndPicture)
{
    TImageButton button(ToolGlyphImages(TToolGlyph::New), 0, " New Template  ");
    button.resize(30, 28);
    button.show();
    EXPECT_EQ(button.toolTip(), " \r   New Template   \r");
    int clicks = 0;
    QObject::connect(&button, &TImageButton::clicked, [&clicks] { ++clicks; });
    struct Step {
        const char *what;
        std::function<void()> act;
        QColor panel;
        int image;
    };
    const Step steps[] = {
        {"resting", [] {}, QColor(0x64, 0x64, 0x64), 0},
        {"under the mouse", [&] { QEnterEvent e({5, 5}, {5, 5}, {5, 5}); QApplication::sendEvent(&button, &e); },
         QColor(0x82, 0x82, 0x82), 0},
        {"pressed", [&] { QTest::mousePress(&button, Qt::LeftButton); }, QColor(0xC0, 0xC0, 0xC0), 2},
        {"released", [&] { QTest::mouseRelease(&button, Qt::LeftButton); }, QColor(0x64, 0x64, 0x64), 0},
        {"disabled", [&] { button.setEnabled(false); }, QColor(0x64, 0x64, 0x64), 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(button.PanelColor(), s.panel);
        EXPECT_EQ(button.ShownImage(), s.image);
    }
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);  // a disabled button does not click
}
