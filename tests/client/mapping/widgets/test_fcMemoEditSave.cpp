// The SQL and script editor's Save of a changed source SQL, opened by the real processing-sequence
// editor of a template open for editing (repository on SQLite and the PostgreSQL test server),
// whose test button runs the text in the real Source SQL window on an SQLite source: the text
// being saved is the one tested, and a text that fails its test is not stored.
#include "DbTestBackends.h"
#include "SequenceEditorTestSetup.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/foundation/dmMain.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucSourceSqlOwner.h"
#include "client/templates/widgets/TemplateWindows.h"
#include "client/templates/widgets/fcCfg.h"

#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace seqtest;

namespace {

// The template window's part the Source SQL window asks for, over the session's rows.
class SourceOwningWindow : public TestTemplateWindow, public TSourceSqlOwner {
public:
    SourceOwningWindow(TConfigSession &session, Tdm_main &dm, TMainState &state)
        : TestTemplateWindow(session, dm), session_(session), dm_(dm), state_(state)
    {
    }
    const TRowSet &SourceRow() const override { return session_.qry_IMP_SRC(); }
    const TRowSet &SequenceRow() const override { return session_.qry_Imp_Cfg(); }
    TTestConnection OpenSourceConnection() override
    {
        const TConnectionValues values = TConnectionValues::FromRow(TConnectionSide::Source, session_.qry_IMP_SRC(), {});
        return TTemplateConnections::OpenTestConnection(values, *dm_.dbMain, TRepositoryTarget{dm_.iDBType, dm_.sADOString});
    }
    void SetRunError(const QString &text) override { state_.sError = text; }
    bool TestOnly() const override { return state_.bTestOnly; }

private:
    TConfigSession &session_;
    Tdm_main &dm_;
    TMainState &state_;
};

class MemoEditSaveTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        RegisterTemplateWindows(TWindowRegistry::instance());
        RegisterMappingWindows(TWindowRegistry::instance());
        auto src = source.open();
        src->exec("create table SRC_A (ID integer)");
        src->exec("insert into SRC_A values (1)");
        openTemplate("OLE DB", "File", [this](DbConnection &db) {
            SqlStatement q(db);
            q.setSql("update Imp_Src set sDBConnStr = :c");
            q.setValue(u"c", source.connectString());
            q.exec();
            db.exec("update Imp_Src_Fld set sFldName = 'ID', sFldType = 'INTEGER', iVertual = 0 where iFldCode = 11");
            db.exec("update Imp_Cfg set sSrcSqlQry = 'select ID from SRC_A', sParamListName = null, "
                    "sParamListType = null where iCfgCode = 501");
        });
        window = std::make_unique<SourceOwningWindow>(*session, *dm, mainState);
        session->qry_Imp_Cfg().First();
        session->OpenSequenceDetails();
    }
    // The sequence editor opened as the template window opens it; `act` runs while it is shown.
    void runSequenceEditor(const std::function<void(Tfc_Cfg *)> &act)
    {
        TShellContext context;
        context.dm = dm.get();
        context.state = &mainState;
        vxtest::AnswerNextModal([&](QWidget *w) {
            auto *editor = qobject_cast<Tfc_Cfg *>(w);
            ASSERT_NE(editor, nullptr);
            act(editor);
            editor->done(0);
        });
        ShowRegisteredWindow(TWindowRegistry::instance(), context, "Tfc_Cfg", QString(),
                             {{"Ofc_Config", QVariant::fromValue<QObject *>(window.get())}, {"CFG_OpenType", opNormal}});
    }
    QString buffered(const QString &column)
    {
        return dmtest::Scalar(session->Buffer().Connection(), "select " + column + " from Imp_Cfg where iCfgCode = 501")
            .toString();
    }

    vxtest::DbBackend source{vxtest::Backend::Sqlite};
    TMainState mainState;
};

TEST_P(MemoEditSaveTest, SaveTestsTheTextBeingSavedAndStoresNothingWhenItFails)
{
    const struct {
        const char *text;
        bool saved;
    } cases[] = {{"select ID from NO_SUCH_T", false}, {"select ID, 2 as TWO from SRC_A", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool closedBySave = false;
        QString error;
        runSequenceEditor([&](Tfc_Cfg *cfg) {
            vxtest::AnswerNextModal([&](QWidget *w) {
                QPointer<Tfc_MemoEdit> memo = qobject_cast<Tfc_MemoEdit *>(w);
                ASSERT_TRUE(memo);
                memo->txtEditor->SetText(c.text);
                memo->btnSave->click();
                error = mainState.sError;
                closedBySave = memo.isNull() || !memo->isVisible();
                if (!closedBySave) {
                    vxtest::SaveGrab(memo, "Tfc_MemoEdit_failed_test");
                    prompter.answerNextQuestion(mrNo);
                    memo->close();
                }
            });
            cfg->btnSqlStatement->click();
            // What the sequence row holds once the editor has closed.
            EXPECT_EQ(session->qry_Imp_Cfg().Text("sSrcSqlQry"), c.saved ? c.text : "select ID from SRC_A");
            EXPECT_EQ(buffered("sSrcSqlQry"), c.saved ? c.text : "select ID from SRC_A");
        });
        EXPECT_EQ(closedBySave, c.saved);
        EXPECT_EQ(error.contains("NO_SUCH_T", Qt::CaseInsensitive), !c.saved) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MemoEditSaveTest,
                         ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace
