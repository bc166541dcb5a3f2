// The template window's Data Mapping page drawn off screen (SQLite and the PostgreSQL test
// server): what the sequence editor is handed for New and for a script button, a drop of a source
// column on a destination column, and the page's picture in <build>/test-output/template_mapping.
#include "TemplateWindowTestSetup.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcbase.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/widgets/SequenceEditorCaller.h"
#include "client/templates/widgets/fcCfg.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;
using vxtest::Backend;

namespace {

class DataMappingPageTest : public TemplateWindowTest {
protected:
    // A File-destination template with one sequence: source columns ID and Name, a destination
    // table with the columns ID and Name (STRING).
    Tfc_Config *openMappingTemplate()
    {
        addFullTemplate(90, 1, "Shop export", "Edit");
        exec("update Imp_Dest set sDBType = 'File' where iMainCode = 90");
        const char *rows[] = {
            "insert into Imp_Src_Fld (iMainCode, iVerNum, iCfgCode, iFldCode, iFldPosInFile, sFldName, sFldType, "
            "iFldLen) values (90, 1, 9001, 1, 1, 'ID', 'STRING', 10)",
            "insert into Imp_Src_Fld (iMainCode, iVerNum, iCfgCode, iFldCode, iFldPosInFile, sFldName, sFldType, "
            "iFldLen) values (90, 1, 9001, 2, 2, 'Name', 'STRING', 40)",
            "insert into Imp_Dest_Tbl (iMainCode, iVerNum, iCfgCode, iTblCode, iTblSeq, sTblName, sMethod, sPurge, "
            "sSqlFileName, sHeaderSep, sHeaderQt) values (90, 1, 9001, 7, 1, 'CUSTOMERS', 'File', 'No', "
            "'customers.csv', ',', '\"')",
            "insert into Imp_Dest_Fld (iMainCode, iVerNum, iCfgCode, iTblCode, iFldCode, iFldPosInFile, sFldName, "
            "sFldType, iFldLen) values (90, 1, 9001, 7, 11, 1, 'CUST_ID', 'STRING', 10)",
            "insert into Imp_Dest_Fld (iMainCode, iVerNum, iCfgCode, iTblCode, iFldCode, iFldPosInFile, sFldName, "
            "sFldType, iFldLen) values (90, 1, 9001, 7, 12, 2, 'CUST_NAME', 'STRING', 40)",
        };
        for (const char *sql : rows)
            exec(sql);
        Tfc_Config *window = openExisting(90, 1, mytEdit);
        if (!window)
            return nullptr;
        window->registry = &registry;
        // The page as the tab shows it, without the connection checks of the page change.
        QSignalBlocker block(window->PageControl);
        window->PageControl->setCurrentIndex(Tfc_Config::pgDataMapping);
        window->pages->setCurrentIndex(Tfc_Config::pgDataMapping);
        window->set_buttons();
        return window;
    }

    // A stand-in sequence editor that records what it is handed and what it sees, then closes.
    void registerSequenceEditor(std::function<void(Tfc_base *)> onShow)
    {
        registry.registerWindow("Tfc_Cfg", [this, onShow](const TShellContext &, QWidget *) -> QWidget * {
            auto *editor = new Tfc_base;
            QTimer::singleShot(0, editor, [editor, onShow] {
                handOver = {};
                for (const char *name : {"CFG_OpenType", "Open_type", "bNewSeq", "Ofc_Config"})
                    handOver[name] = editor->property(name);
                onShow(editor);
                editor->reject();
            });
            return editor;
        });
    }
    // A stand-in window of another part, registered by name in `where`: records its hand-over
    // values and its caller's (the sequence editor's) state, runs `onShow` and closes.
    struct Seen {
        QString caption;
        QVariantMap values;
        int callerCfgOpenType = -1;
        QString callerDBFldName;
        bool callerVisible = true, callerNewSeq = true;
    };
    void registerStandIn(TWindowRegistry &where, const QString &className, QList<Seen> &seen,
                         std::function<void(Tfc_base *)> onShow = {})
    {
        where.registerWindow(className, [&seen, onShow](const TShellContext &, QWidget *) -> QWidget * {
            auto *w = new Tfc_base;
            QTimer::singleShot(0, w, [w, &seen, onShow] {
                Seen s;
                s.caption = w->windowTitle();
                for (const QByteArray &name : w->dynamicPropertyNames())
                    s.values[QString::fromLatin1(name)] = w->property(name);
                if (auto *editor = qobject_cast<Tfc_Cfg *>(w->OCaller.data())) {
                    s.callerCfgOpenType = editor->CFG_OpenType;
                    s.callerDBFldName = editor->sDBFldName;
                    s.callerVisible = editor->isVisible();
                    TSequenceEditorCaller *caller = SequenceEditorCallerOf(editor->property("Ofc_Config"));
                    s.callerNewSeq = caller && caller->bNewSeq();
                }
                seen << s;
                if (onShow)
                    onShow(w);
                w->reject();
            });
            return w;
        });
    }
    static inline QVariantMap handOver;
};

TEST_P(DataMappingPageTest, SequenceEditorHandOver)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    TQueryDataSet &cfg = window->Session().qry_Imp_Cfg();
    // New: the editor sees the new row in insert state; it posts a name, the row stays.
    registerSequenceEditor([&](Tfc_base *editor) {
        EXPECT_EQ(cfg.State(), TDataSetState::Insert);
        // The editor asks the template window itself whether the row is new.
        TSequenceEditorCaller *caller = SequenceEditorCallerOf(editor->property("Ofc_Config"));
        ASSERT_TRUE(caller);
        EXPECT_TRUE(caller->bNewSeq());
        cfg.SetFieldValue(cfg.FieldIndex("sDescription"), "Second load");
        cfg.Post();
    });
    QTest::mouseClick(window->btnSeqNew, Qt::LeftButton);
    EXPECT_EQ(handOver.value("CFG_OpenType").toInt(), int(opNormal));
    EXPECT_TRUE(handOver.value("bNewSeq").toBool());
    EXPECT_EQ(handOver.value("Open_type").toInt(), int(mytEdit));
    EXPECT_EQ(handOver.value("Ofc_Config").value<QObject *>(), window.data());
    EXPECT_EQ(cfg.TotalRecordCount(), 2);
    EXPECT_EQ(cfg.Text("sDescription"), "Second load");
    EXPECT_EQ(cfg.Text("iCfgSeq"), "2");
    EXPECT_TRUE(window->btnSeqUp->isEnabled());
    EXPECT_FALSE(window->bNewSeq());

    // A script button: no sequence editor window opens; the editor's launcher, never shown,
    // opens the SQL and script editor on that text as its caller. Normal mode again afterwards.
    handOver.clear();
    QList<Seen> editors;
    registerStandIn(TWindowRegistry::instance(), "Tfc_MemoEdit", editors);
    const struct {
        QPushButton *button;
        TCFG_OpenType type;
        const char *column;
    } scripts[] = {{window->btnSourceSQL, opSourceQry, "SSRCSQLQRY"},
                   {window->btnOnloadLoadScripts, opEventProcess, "SAFTLDRECSCPTS"},
                   {window->btnHeaderSql, opFileHeader, "sSqlHeader"},
                   {window->btnFooterSql, opFileFooter, "sSqlFooter"}};
    for (const auto &s : scripts) {
        SCOPED_TRACE(s.button->text().toStdString());
        ASSERT_TRUE(s.button->isEnabled() && s.button->isVisible());
        editors.clear();
        QTest::mouseClick(s.button, Qt::LeftButton);
        ASSERT_EQ(editors.size(), 1);
        EXPECT_EQ(editors[0].callerCfgOpenType, int(s.type));
        EXPECT_EQ(editors[0].callerDBFldName, s.column);
        EXPECT_FALSE(editors[0].callerVisible);
        EXPECT_FALSE(editors[0].callerNewSeq);
        EXPECT_EQ(window->Sequences().CFG_OpenType, opNormal);
    }
    TWindowRegistry::instance().unregisterWindow("Tfc_MemoEdit");
    EXPECT_TRUE(handOver.isEmpty()) << "the sequence editor window itself never opens for a script button";
    // Without the editor in this program the person is told so and the new row is gone.
    registry.unregisterWindow("Tfc_Cfg");
    QTest::mouseClick(window->btnSeqNew, Qt::LeftButton);
    EXPECT_EQ(cfg.TotalRecordCount(), 2);
    EXPECT_TRUE(prompter.shown().back().text.contains("Tfc_Cfg"));

    // Keys on the sequence grid: Enter opens the sequence, Delete asks before it deletes.
    registerSequenceEditor([](Tfc_base *) {});
    handOver.clear();
    QTest::keyClick(window->dbgSequences, Qt::Key_Return);
    ASSERT_FALSE(handOver.isEmpty());
    EXPECT_EQ(handOver.value("CFG_OpenType").toInt(), int(opNormal));
    prompter.answerNextQuestion(mrNo);
    QTest::keyClick(window->dbgSequences, Qt::Key_Delete);
    EXPECT_EQ(cfg.TotalRecordCount(), 2);
    prompter.answerNextQuestion(mrYes);
    QTest::keyClick(window->dbgSequences, Qt::Key_Delete);
    EXPECT_EQ(cfg.TotalRecordCount(), 1);
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(DataMappingPageTest, DropMapsTheSourceColumnOnTheRowUnderTheMouse)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    window->resize(1200, 820);
    QTest::qWait(0);
    TQueryDataSet &src = window->Session().qry_Imp_Src_Fld();
    TQueryDataSet &dest = window->Session().qry_Imp_Dest_Fld();
    // The source column "Name" dragged onto CUST_NAME (row 1).
    src.MoveTo(1);
    dest.First();
    QMimeData data;
    data.setData("application/x-verantix-source-column", "Name");
    QWidget *viewport = window->dbgDestFields->viewport();
    const auto rowPoint = [&](int row) {
        return QPoint(20, window->dbgDestFields->rowViewportPosition(row) + window->dbgDestFields->rowHeight(row) / 2);
    };
    const QPoint at = rowPoint(1);
    ASSERT_EQ(window->dbgDestFields->rowAt(at.y()), 1);
    // A drag over a row and a drop there, as the platform sends them.
    const auto dragAndDrop = [&](const QPoint &p, bool drop) {
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (!drop)
            return;
        QDropEvent dropped(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
    };
    dragAndDrop(at, false);
    EXPECT_EQ(dest.RecNo(), 1);
    EXPECT_EQ(src.Text("sFldName"), "Name") << "the move locates no source column";
    dragAndDrop(at, true);
    EXPECT_EQ(dest.RecNo(), 1);
    EXPECT_EQ(dest.Text("sFldMap"), "Name");
    // A drop of a column of another type is refused with the message.
    window->Session().Buffer().Connection().exec("update Imp_Src_Fld set sFldType = 'INTEGER' where iFldCode = 1");
    window->Session().OpenDestTblSrcFlds(true);
    src.First();
    const QPoint first = rowPoint(0);
    ASSERT_EQ(window->dbgDestFields->rowAt(first.y()), 0);
    dragAndDrop(first, true);
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, "Conflicting data type!");
    dest.First();
    EXPECT_EQ(dest.Text("sFldMap"), "");
    window->Session().Buffer().Connection().exec("update Imp_Src_Fld set sFldType = 'STRING' where iFldCode = 1");
    window->Session().OpenDestTblSrcFlds(true);
    dest.MoveTo(1);
    vxtest::SaveGrab(window, picture("data_mapping_page"));
}

// The sequence and destination tables grids fit their columns into their widths at the window's
// normal size and after it was resized; the destination type decides the file name column. No
// column of the page's four grids is narrower than its title.
TEST_P(DataMappingPageTest, GridsFitTheirColumnsIntoTheirWidths)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    const auto shownWidth = [](TMyDBGrid *grid) {
        int sum = 0;
        for (const TGridColumnInfo &c : grid->Columns())
            if (c.Visible)
                sum += c.Width;
        return sum;
    };
    const auto columnWidth = [](TMyDBGrid *grid, const QString &field) {
        for (const TGridColumnInfo &c : grid->Columns())
            if (c.Visible && c.FieldName.compare(field, Qt::CaseInsensitive) == 0)
                return c.Width;
        return -1;
    };
    // What "Destination Table", "Method" and "Purge" (titled "Append" for a file) leave.
    const auto leftOfFixed = [&](TMyDBGrid *grid) {
        return grid->width() - 12 - columnWidth(grid, "sTblName") - columnWidth(grid, "sMethod") -
               columnWidth(grid, "sPurge");
    };
    for (const QSize size : {QSize(1200, 820), QSize(1500, 900)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        QTest::qWait(0);
        for (TMyDBGrid *grid : {window->dbgSequences, window->dbgDestTables}) {
            EXPECT_LE(shownWidth(grid), grid->width()) << grid->objectName().toStdString();
            EXPECT_GE(shownWidth(grid), grid->width() - 30) << grid->objectName().toStdString();
        }
        EXPECT_FALSE(window->dbgDestTables->horizontalScrollBar()->isVisible());
        // A "File" destination shows the file name beside the rule, each half of what is left.
        EXPECT_EQ(columnWidth(window->dbgDestTables, "sSqlFileName"), leftOfFixed(window->dbgDestTables) / 2);
        EXPECT_FALSE(window->dbgSequences->horizontalScrollBar()->isVisible());
        for (TMyDBGrid *grid :
             {window->dbgSequences, window->dbgSrcFields, window->dbgDestTables, window->dbgDestFields}) {
            const QFontMetrics metrics(grid->TitleFont());
            for (const TGridColumnInfo &c : grid->Columns())
                if (c.Visible) {
                    EXPECT_GE(c.Width, metrics.horizontalAdvance(c.Title)) << c.Title.toStdString();
                }
        }
    }
    vxtest::SaveGrab(window, picture("data_mapping_grids_1500"));
    // Another destination type hides the file name; the rule takes the rest.
    window->Session().qry_IMP_DEST().Edit();
    window->Session().qry_IMP_DEST().SetFieldValue(window->Session().qry_IMP_DEST().FieldIndex("sDBType"), "ODBC");
    window->SetGrids();
    EXPECT_EQ(columnWidth(window->dbgDestTables, "sSqlFileName"), -1);
    EXPECT_EQ(columnWidth(window->dbgDestTables, "sActionTrg"), leftOfFixed(window->dbgDestTables) - 5);
    window->Session().qry_IMP_DEST().Cancel();
}

// At the window's smallest size and at a large one, with every tool of a File destination shown:
// each button shows its whole caption inside its group, below the group's title, over no grid
// and no other button, and each grid keeps at least its minimum height.
TEST_P(DataMappingPageTest, ToolsKeepTheirCaptionsAndTheGridsStayVisible)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->pnlDestFiles->isVisibleTo(window));
    ASSERT_TRUE(window->btnHeaderSql->isVisibleTo(window));
    const auto inWindow = [&](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    for (const QSize size : {window->minimumSize(), QSize(1500, 900)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        QTest::qWait(0);
        ASSERT_EQ(window->width(), size.width());
        QList<TMyDBGrid *> grids;
        for (TMyDBGrid *g : window->tabshtDataMapping->findChildren<TMyDBGrid *>())
            if (g->isVisibleTo(window))
                grids << g;
        // The page's tools; a grid's own corner button is part of the grid.
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *b : window->tabshtDataMapping->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(window) && std::none_of(grids.begin(), grids.end(), [b](TMyDBGrid *g) { return g->isAncestorOf(b); }))
                buttons << b;
        ASSERT_GE(buttons.size(), 30);
        ASSERT_EQ(grids.size(), 4);
        for (TMyDBGrid *g : grids)
            EXPECT_GE(g->height(), g->minimumHeight()) << g->objectName().toStdString();
        for (QAbstractButton *b : buttons) {
            const std::string name = b->objectName().toStdString();
            EXPECT_GE(b->width(), b->sizeHint().width()) << name << " cuts its caption";
            if (auto *box = qobject_cast<QGroupBox *>(b->parentWidget())) {
                EXPECT_TRUE(box->contentsRect().contains(b->geometry())) << name << " leaves the inside of its group";
            }
            EXPECT_TRUE(inWindow(window->tabshtDataMapping).contains(inWindow(b))) << name << " leaves the page";
            for (TMyDBGrid *g : grids)
                EXPECT_FALSE(inWindow(b).intersects(inWindow(g))) << name << " covers " << g->objectName().toStdString();
            for (QAbstractButton *other : buttons)
                if (other != b && !other->isAncestorOf(b) && !b->isAncestorOf(other)) {
                    EXPECT_FALSE(inWindow(b).intersects(inWindow(other)))
                        << name << " covers " << other->objectName().toStdString();
                }
        }
        vxtest::SaveGrab(window, picture(QString("data_mapping_tools_%1").arg(size.width())));
        // Where the window is too low for the page, the page scrolls: its lowest tool can be
        // brought into sight.
        auto *scroll = qobject_cast<QScrollArea *>(window->tabshtDataMapping->parentWidget()->parentWidget());
        ASSERT_TRUE(scroll);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(0);
        QAbstractButton *lowest = *std::max_element(buttons.begin(), buttons.end(), [&](auto *a, auto *b) {
            return inWindow(a).bottom() < inWindow(b).bottom();
        });
        EXPECT_TRUE(inWindow(scroll->viewport()).contains(inWindow(lowest))) << lowest->objectName().toStdString();
        vxtest::SaveGrab(window, picture(QString("data_mapping_tools_%1_scrolled").arg(size.width())));
        scroll->verticalScrollBar()->setValue(0);
    }
}

// "Set all" runs behind the wait form with its clock: the form shows while the sequences are
// walked and is gone, its clock back at zero, when the success message comes.
TEST_P(DataMappingPageTest, SetAllRunsBehindTheWaitFormsClock)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    TColumnMapping &mapping = window->Session().Mapping();
    const std::function<void()> drawn = mapping.Progress;
    ASSERT_TRUE(drawn);
    QList<bool> showing;
    mapping.Progress = [&] {
        drawn();
        showing << (fc_PleaseWait && fc_PleaseWait->isVisible());
    };
    prompter.answerNextQuestion(mrYes);
    prompter.answerNextInput(mrOk, ";");
    window->btnSetAllDelimiters->click();
    EXPECT_EQ(showing, QList<bool>({true}));
    ASSERT_TRUE(fc_PleaseWait);
    EXPECT_FALSE(fc_PleaseWait->isVisible());
    EXPECT_EQ(fc_PleaseWait->lbTime->text(), "00:00:00");
    EXPECT_EQ(prompter.shownTexts().last(), "All \"Destination Columns Delimiter\" set successfully");
    EXPECT_EQ(window->Session().qry_Imp_Dest_Tbl().Text("sBodySep"), ";");
    // A failing walk closes the form too.
    mapping.Progress = [&] {
        drawn();
        throw std::runtime_error("the walk failed");
    };
    prompter.answerNextQuestion(mrYes);
    prompter.answerNextInput(mrOk, "|");
    window->btnSetAllQualifiers->click();
    EXPECT_FALSE(fc_PleaseWait->isVisible());
    EXPECT_EQ(prompter.shownTexts().last(), "the walk failed");
    mapping.Progress = drawn;
}

// The folder code of every destination file is a whole number: anything else is refused with its
// message and leaves every table as stored; a whole number reaches the repository with Save.
TEST_P(DataMappingPageTest, FolderCodeForAllFilesIsAWholeNumber)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    // A refused answer leaves every table's code as the template holds it.
    TQueryDataSet &stored = window->Session().qry_Imp_Dest_Tbl();
    stored.First();
    const QString held = stored.Text("iDestDirCode");
    ASSERT_NE(held, "7");
    const struct {
        const char *answer;
        const char *message;
        QString code;  // every table's folder code afterwards
    } cases[] = {
        {"1.5", "1.5 is invalid folder code", held},
        {"inf", "inf is invalid folder code", held},
        {"nan", "nan is invalid folder code", held},
        {"1e3", "1e3 is invalid folder code", held},
        {"7x", "7x is invalid folder code", held},
        {"7", "All files \"Destination Folder\" set successfully", "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        prompter.answerNextQuestion(mrYes);
        prompter.answerNextInput(mrOk, c.answer);
        window->btnSetAllFolders->click();
        EXPECT_EQ(prompter.shownTexts().last(), c.message);
        TQueryDataSet &tables = window->Session().qry_Imp_Dest_Tbl();
        for (tables.First(); !tables.Eof(); tables.Next())
            EXPECT_EQ(tables.Text("iDestDirCode"), c.code);
    }
    window->btnSave->click();
    QTest::qWait(0);
    EXPECT_EQ(text("select iDestDirCode from Imp_Dest_Tbl where iMainCode = 90"), "7");
}

// The source columns' menu and window, the destination tables' menu and the rule editor: what
// they hand over and what the page does with the answer.
TEST_P(DataMappingPageTest, ColumnWindowsAndMenus)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    TQueryDataSet &src = window->Session().qry_Imp_Src_Fld();
    // Name before ID by position.
    window->Session().Buffer().Connection().exec("update Imp_Src_Fld set iFldPosInFile = 3 where iFldCode = 1");
    window->Session().OpenDestTblSrcFlds(true);
    window->set_buttons();
    ASSERT_EQ(window->Session().Mapping().lstSrcFields, QStringList({"Name", "ID"}));
    // The menu offers only the sort that changes the order.
    EXPECT_TRUE(window->miSortByName->isEnabled());
    EXPECT_FALSE(window->miSortByPosition->isEnabled());
    window->miSortByName->trigger();
    EXPECT_EQ(window->Session().Mapping().lstSrcFields, QStringList({"ID", "Name"}));
    EXPECT_FALSE(window->miSortByName->isEnabled());
    EXPECT_TRUE(window->miSortByPosition->isEnabled());
    window->miSortByPosition->trigger();
    EXPECT_EQ(window->Session().Mapping().lstSrcFields, QStringList({"Name", "ID"}));
    // "Map column" maps the current source column and moves to the next destination column.
    TQueryDataSet &dest = window->Session().qry_Imp_Dest_Fld();
    src.First();
    dest.First();
    ASSERT_TRUE(window->btnMapColumn->isEnabled());
    QTest::mouseClick(window->btnMapColumn, Qt::LeftButton);
    EXPECT_EQ(dest.RecNo(), 1);
    dest.First();
    EXPECT_EQ(dest.Text("sFldMap"), "Name");

    // "Source Columns" hands over the current column; the page then positions on the column the
    // window saved last.
    QList<Seen> seen;
    registerStandIn(registry, "Tfc_SrcFields", seen, [](Tfc_base *w) { w->setProperty("sCurrentFieldName", "ID"); });
    src.First();
    ASSERT_TRUE(window->miSourceColumns->isEnabled());
    window->miSourceColumns->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].values.value("sCurrentFieldName").toString(), "Name");
    EXPECT_FALSE(seen[0].values.value("bEditAdd").toBool());
    EXPECT_EQ(src.Text("sFldName"), "ID");
    EXPECT_EQ(window->sCurrentFieldName, "ID");
    // A double-click in edit mode edits the column alone; the flag is down again afterwards.
    registerStandIn(registry, "Tfc_SrcFields", seen);
    src.First();
    emit window->dbgSrcFields->doubleClicked(window->dbgSrcFields->model()->index(0, 1));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].values.value("bEditAdd").toBool());
    EXPECT_EQ(seen[1].values.value("sCurrentFieldName").toString(), "Name");
    EXPECT_FALSE(window->bEditSrcField);
    EXPECT_EQ(src.Text("sFldName"), "Name");
    // The sequence editor, after its source SQL changed, has the window regenerate the columns.
    static_cast<TSequenceEditorCaller *>(window.data())->OpenSourceColumnsWindow();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_FALSE(seen[2].values.value("bEditAdd").toBool());
    EXPECT_EQ(seen[2].values.value("sCurrentFieldName").toString(), "");
    seen.removeLast();

    // The destination tables' menu of a File destination.
    EXPECT_TRUE(window->miFileName->isVisible());
    window->miFileName->trigger();
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, "customers.csv");
    EXPECT_EQ(prompter.shown().back().caption, "File Name");
    registerStandIn(registry, "Tfc_DestTables", seen);
    ASSERT_TRUE(window->miDestTables->isEnabled());
    window->miDestTables->trigger();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].values.value("sCurrentDestTable").toString(), "CUSTOMERS");
    EXPECT_FALSE(seen[2].values.contains("bInsertField") || seen[2].values.contains("bEditField"));

    // The mapping rule: the rule editor opens for the template window's destination column (it
    // writes the rule there), with the column in its caption.
    window->Session().qry_Imp_Dest_Fld().First();
    registerStandIn(registry, "Tfc_Mapping", seen);
    ASSERT_TRUE(window->btnMappingRule->isEnabled());
    QTest::mouseClick(window->btnMappingRule, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[3].caption, "Destination Column: [ CUST_ID : STRING : 10 ]");
    EXPECT_EQ(seen[3].values.value("OCallerClass").toString(), "Tfc_Config");
    EXPECT_EQ(seen[3].values.value("sFldType").toString(), "STRING");

    // The sequence generation of the sibling product: a failure there is reported as an invalid
    // configuration.
    window->Context().state->bPathmere = true;
    registry.registerWindow("Tfc_CopyProfFunctions", [](const TShellContext &, QWidget *) -> QWidget * {
        throw std::runtime_error("no such profile table");
    });
    QTest::mouseClick(window->btnPathmere, Qt::LeftButton);
    EXPECT_EQ(prompter.shown().back().text, "Invalid Pathmere configuration");
}

INSTANTIATE_TEST_SUITE_P(Backends, DataMappingPageTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
