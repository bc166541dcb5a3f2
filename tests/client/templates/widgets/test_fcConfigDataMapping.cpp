// The template window's Data Mapping page drawn off screen (SQLite and the PostgreSQL test
// server): what the sequence editor is handed for New and for a script button, a drop of a source
// column on a destination column, and the page's picture in <build>/test-output/template_mapping.
#include "TemplateWindowTestSetup.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcbase.h"
#include "client/templates/ucColumnMapping.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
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
    static inline QVariantMap handOver;
};

TEST_P(DataMappingPageTest, SequenceEditorHandOver)
{
    QPointer<Tfc_Config> window = openMappingTemplate();
    ASSERT_TRUE(window);
    TQueryDataSet &cfg = window->Session().qry_Imp_Cfg();
    // New: the editor sees the new row in insert state; it posts a name, the row stays.
    registerSequenceEditor([&](Tfc_base *) {
        EXPECT_EQ(cfg.State(), TDataSetState::Insert);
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
    EXPECT_FALSE(window->btnSeqDown->isEnabled());

    // A script button: the editor in launcher mode for that text, normal again afterwards.
    registerSequenceEditor([](Tfc_base *) {});
    const struct {
        QPushButton *button;
        TCFG_OpenType type;
    } scripts[] = {{window->btnSourceSQL, opSourceQry},
                   {window->btnOnloadLoadScripts, opEventProcess},
                   {window->btnHeaderSql, opFileHeader},
                   {window->btnFooterSql, opFileFooter}};
    for (const auto &s : scripts) {
        SCOPED_TRACE(s.button->text().toStdString());
        ASSERT_TRUE(s.button->isEnabled() && s.button->isVisible());
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(handOver.value("CFG_OpenType").toInt(), int(s.type));
        EXPECT_FALSE(handOver.value("bNewSeq").toBool());
        EXPECT_EQ(window->Sequences().CFG_OpenType, opNormal);
    }
    // Without the editor in this program the person is told so and the new row is gone.
    registry.unregisterWindow("Tfc_Cfg");
    QTest::mouseClick(window->btnSeqNew, Qt::LeftButton);
    EXPECT_EQ(cfg.TotalRecordCount(), 2);
    EXPECT_TRUE(prompter.shown().back().text.contains("Tfc_Cfg"));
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

INSTANTIATE_TEST_SUITE_P(Backends, DataMappingPageTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
