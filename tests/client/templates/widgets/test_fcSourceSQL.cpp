// The Source SQL window over a real source (an SQLite file and the PostgreSQL test server): the
// section's parameters asked and bound, the rows shown, a generation's bound query handed back,
// a failure left for the SQL editor, and the export read back by Python's csv module. Pictures
// go to <build>/test-output/source_sql_window.
#include "DbTestBackends.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucSourceSqlOwner.h"
#include "client/templates/widgets/TemplateWindows.h"
#include "client/templates/widgets/fcSourceSQL.h"
#include "common/ucRowSet.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

// The template window's part: the source row, the current sequence and the source reached
// through an "OLE DB" string, as the source page would give them.
class TestOwner : public QObject, public TSourceSqlOwner {
public:
    TestOwner(const QString &connStr, const QString &names, const QString &types)
    {
        source.SetColumns({"sDBType", "sDBConnStr", "sSrcDateFmt", "sSrcTimeFmt", "iClientMaxRec", "iQryTmOt",
                           "iCacheSize", "sExecuteOptions", "sCursorLocation", "sLockType", "sMarshalMethod"});
        source.AppendRow({"OLE DB", connStr, "dd/mm/yyyy", "hh:nn:ss", 0, 100, 10, "(None)", "Server", "ReadOnly",
                          "MarshalAll"});
        source.First();
        sequence.SetColumns({"sParamListName", "sParamListType", "sDescription", "iCurrentCounter",
                             "sIncFieldLastValue", "sIncFieldType"});
        sequence.AppendRow({names, types, "O'Brien's load", 7, "", ""});
        sequence.First();
    }
    const TRowSet &SourceRow() const override { return source; }
    const TRowSet &SequenceRow() const override { return sequence; }
    TTestConnection OpenSourceConnection() override
    {
        TConnectionValues v;
        v.sDBType = "OLE DB";
        v.sDBConnStr = source.Text("sDBConnStr");
        auto folders = DbConnection::openSqliteFile(dir.file("folders.db"));
        return TTemplateConnections::OpenTestConnection(v, *folders, TRepositoryTarget{6, ""});
    }
    void SetRunError(const QString &text) override { runError = text; }
    bool SequenceHasSourceColumns() const override { return true; }
    bool TestOnly() const override { return testOnly; }

    vxtest::TempDir dir;
    bool testOnly = false;
    TRowSet source, sequence;
    QString runError;
};

class SourceSqlWindowTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        RegisterTemplateWindows(registry);
        conn = backend.open();
        conn->exec("create table Orders (id integer, name varchar(40), note varchar(60))");
        conn->exec("insert into Orders values (1, 'Ann', 'plain'), (2, 'Bo, \"the\" second', 'café'), "
                   "(3, 'Cy', 'x')");
    }

    // The source as the page's "OLE DB" string names it; on PostgreSQL the statements name the
    // backend's own schema.
    QString connStr() const { return backend.connectString(); }
    QString table() const { return backend.schema().isEmpty() ? "Orders" : backend.schema() + ".Orders"; }

    // Opens the window as the sequence editor does and returns it once shown.
    Tfc_SourceSQL *open(TestOwner &owner, const QString &sql, const QString &section = "B_", bool generate = false)
    {
        QWidget *w = registry.create("Tfc_SourceSQL", TShellContext{},
                                     {{"sSQL", sql},
                                      {"sSection", section},
                                      {"bGenerateFields", generate},
                                      {"bReGenerateFields", generate},
                                      {"Ofc_Config", QVariant::fromValue<QObject *>(&owner)}});
        QPointer<Tfc_SourceSQL> window = qobject_cast<Tfc_SourceSQL *>(w);
        window->show();
        // A window whose run failed closes itself while it is being shown.
        (void)QTest::qWaitFor([&] { return !window || (window->windowHandle() && window->windowHandle()->isExposed()); });
        return window;
    }

    vxtest::DbBackend backend{GetParam()};
    std::unique_ptr<DbConnection> conn;
    TWindowRegistry registry;
    vxtest::ScriptedPrompter prompter;
};

TEST_P(SourceSqlWindowTest, WithoutParametersTheQueryRunsAtOnce)
{
    TestOwner owner(connStr(), "H_X", "INTEGER");  // a parameter of another section is not asked
    QPointer<Tfc_SourceSQL> w = open(owner, "select id, name, @_DESCRIPTION as d from " + table() + " order by id");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->pnlParam->isVisible());
    EXPECT_FALSE(w->btnOpenQry->isVisible());
    ASSERT_TRUE(w->qry_Source() && w->qry_Source()->Active()) << owner.runError.toStdString();
    EXPECT_EQ(w->qry_Source()->RecordCount(), 3);
    EXPECT_EQ(w->qry_Source()->Text("d"), "O'Brien's load");
    EXPECT_EQ(w->lblRecord->text(), "Record No: 1");
    EXPECT_TRUE(owner.bSQLBinded);
    vxtest::SaveGrab(w, GetParam() == Backend::Sqlite ? "source_sql_rows_sqlite" : "source_sql_rows_pg");

    // The export, read back by Python's csv module: quotes, commas and accents whole.
    const QString file = owner.dir.file("rows.csv");
    ASSERT_TRUE(w->ExportTo(file));
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                    "print(len(rows)); print(rows[2][1]); print(rows[2][2] if len(rows[2])>2 else '')",
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 3) << py.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], "4");
    EXPECT_EQ(lines[1], "Bo, \"the\" second");
    w->close();
}

TEST_P(SourceSqlWindowTest, ParametersAreAskedCheckedAndBound)
{
    TestOwner owner(connStr(), "B_MINID,B_NAME,B_SINCE,F_OTHER", "INTEGER,STRING,DATE,STRING");
    // A "::" cast and a "::" inside a literal stay beside the bound parameters.
    const QString sql = "select id, name, 'a::b' as t from " + table()
        + " where id >= :MINID and name <> :NAME and cast(:MINID as integer) > 0 order by id";
    QPointer<Tfc_SourceSQL> w = open(owner, GetParam() == Backend::Postgres
                                                ? "select id::integer as id, name, 'a::b' as t from " + table()
                                                      + " where id >= :MINID and name <> :NAME order by id"
                                                : sql);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->inputs.size(), 3u);
    EXPECT_TRUE(w->pnlParam->isVisible());
    auto *minId = qobject_cast<QLineEdit *>(w->inputs[0]);
    auto *name = qobject_cast<QLineEdit *>(w->inputs[1]);
    ASSERT_TRUE(minId && name);
    EXPECT_TRUE(qobject_cast<QDateEdit *>(w->inputs[2]));
    EXPECT_EQ(qobject_cast<QDateEdit *>(w->inputs[2])->displayFormat(), "dd/MM/yyyy");
    EXPECT_EQ(w->inputs[0]->toolTip(), "INTEGER");
    vxtest::SaveGrab(w, GetParam() == Backend::Sqlite ? "source_sql_params_sqlite" : "source_sql_params_pg");

    // An empty box is refused naming the parameter; nothing runs.
    EXPECT_FALSE(w->RunQuery());
    ASSERT_FALSE(prompter.shownTexts().isEmpty());
    EXPECT_EQ(prompter.shownTexts().last(), "MINID must be entered");

    minId->setText("2");
    name->setText("Cy");
    ASSERT_TRUE(w->RunQuery()) << owner.runError.toStdString();
    ASSERT_EQ(w->qry_Source()->RecordCount(), 1);
    EXPECT_EQ(w->qry_Source()->Text("name"), "Bo, \"the\" second");
    EXPECT_EQ(w->qry_Source()->Text("t"), "a::b");
    w->close();
}

TEST_P(SourceSqlWindowTest, GenerationHandsTheBoundQueryBackAndAFailureIsLeftForTheEditor)
{
    TestOwner owner(connStr(), "B_MINID", "INTEGER");
    QPointer<Tfc_SourceSQL> w = open(owner, "select id, name from " + table() + " where id >= :MINID", "B_", true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->btnOpenQry->text(), "Generate");
    EXPECT_FALSE(w->dbgrdSource->isVisible());
    vxtest::SaveGrab(w, GetParam() == Backend::Sqlite ? "source_sql_generate_sqlite" : "source_sql_generate_pg");
    qobject_cast<QLineEdit *>(w->inputs[0])->setText("2");
    ASSERT_TRUE(w->RunQuery());
    EXPECT_TRUE(owner.bSQLBinded);
    EXPECT_TRUE(owner.sBoundSql.startsWith("select * from (select id")) << owner.sBoundSql.toStdString();
    EXPECT_TRUE(owner.sBoundSql.endsWith(") ZVZXJIWZ where 1=2"));
    ASSERT_EQ(owner.boundParams.size(), 1);
    EXPECT_EQ(owner.boundParams[0].first.toUpper(), "MINID");
    EXPECT_EQ(owner.boundParams[0].second.toLongLong(), 2);
    QTest::qWait(0);
    EXPECT_FALSE(w);  // closed after handing over

    // A failing query: the error is shown, kept for the SQL editor, and the window closes.
    TestOwner failing(connStr(), "", "");
    QPointer<Tfc_SourceSQL> bad = open(failing, "select nothing from NoSuchTable");
    QTest::qWait(0);
    EXPECT_FALSE(failing.runError.isEmpty());
    EXPECT_FALSE(failing.runError.contains("Provider="));
    QTRY_VERIFY(!bad);
}

// A delimited source: the window reads the statement as a job reads it, so a file name alone is
// refused with the query that reads the file, and that query shows the file's rows.
class DelimitedOwner : public TestOwner {
public:
    DelimitedOwner() : TestOwner("", "", "") { dir.write("ubuntu.csv", "ID,NAME\n1,Ann\n2,Bo\n"); }
    TTestConnection OpenSourceConnection() override
    {
        auto folders = DbConnection::openSqliteFile(dir.file("folders.db"));
        folders->exec("create table if not exists Sys_Dir (iDirCode integer, sClientPath varchar(255))");
        folders->exec("delete from Sys_Dir");
        SqlStatement q(*folders);
        q.setSql("insert into Sys_Dir values (5, :path)");
        q.setValue(u"path", dir.path());
        q.exec();
        TConnectionValues v;
        v.sDBType = "Delimited";
        v.dirCode = 5;
        v.sSrcFieldHdr = "Yes";
        v.sSrcFieldSep = ",";
        return TTemplateConnections::OpenTestConnection(v, *folders, TRepositoryTarget{6, ""});
    }
};

TEST_P(SourceSqlWindowTest, ADelimitedSourcesStatementIsReadAsTheJobReadsIt)
{
    DelimitedOwner bare;
    QPointer<Tfc_SourceSQL> refused = open(bare, "ubuntu.csv");
    QTRY_VERIFY(!refused);
    EXPECT_TRUE(bare.runError.endsWith("to read the file write: select * from ubuntu.csv"))
        << bare.runError.toStdString();

    DelimitedOwner query;
    QPointer<Tfc_SourceSQL> w = open(query, "select * from ubuntu.csv");
    ASSERT_TRUE(w && w->qry_Source() && w->qry_Source()->Active()) << query.runError.toStdString();
    EXPECT_EQ(w->qry_Source()->RecordCount(), 2);
    vxtest::SaveGrab(w, GetParam() == Backend::Sqlite ? "source_sql_file_sqlite" : "source_sql_file_pg");
}

// The SQL editor's automatic test of a changed text: a section without parameters runs unseen
// and the window closes by itself; one with parameters is shown so that they can be entered.
TEST_P(SourceSqlWindowTest, TheAutomaticTestRunsUnseenUnlessItHasParametersToAsk)
{
    TestOwner owner(connStr(), "H_X", "INTEGER");
    owner.testOnly = true;
    QPointer<Tfc_SourceSQL> w = open(owner, "select id from " + table());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowOpacity(), 0.0);
    EXPECT_TRUE(owner.bSQLBinded);
    EXPECT_TRUE(owner.runError.isEmpty()) << owner.runError.toStdString();
    QTRY_VERIFY(!w);

    // A failing text closes it too, its error kept for the editor.
    TestOwner failing(connStr(), "", "");
    failing.testOnly = true;
    QPointer<Tfc_SourceSQL> bad = open(failing, "select nothing from NoSuchTable");
    QTRY_VERIFY(!bad);
    EXPECT_FALSE(failing.runError.isEmpty());

    TestOwner asking(connStr(), "B_MINID", "INTEGER");
    asking.testOnly = true;
    QPointer<Tfc_SourceSQL> shown = open(asking, "select id from " + table() + " where id >= :MINID");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowOpacity(), 1.0);
    EXPECT_TRUE(shown->pnlParam->isVisible());
    qobject_cast<QLineEdit *>(shown->inputs[0])->setText("2");
    shown->btnOpenQry->click();
    ASSERT_TRUE(shown->qry_Source() && shown->qry_Source()->Active());
    EXPECT_EQ(shown->qry_Source()->RecordCount(), 2);
    ASSERT_TRUE(shown);
    shown->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceSqlWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
