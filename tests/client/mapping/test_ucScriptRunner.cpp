// The script window's work: splitting scripts, running them on the source database as one text
// and on the destination database statement by statement, logging and reporting.
#include "DbTestBackends.h"
#include "TemplateStoreTestSetup.h"
#include "ScriptedPrompter.h"
#include "client/common/ucTextFileEncoding.h"
#include "client/mapping/ucScriptRunner.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace vx::client;
using vxtest::Backend;

// Each row is compared as an exact list. A statement comes back without its terminator and trimmed
// at both ends, while line breaks and tabs inside it stay as written.
TEST(ScriptSplitter, StatementsByTerminatorOutsideQuotesAndCommentsOrGoLine)
{
    // A comment in front of a statement stays part of that statement's text, as in the row that
    // keeps "-- drop; later" before SELECT 2, but a comment left over after the last terminator
    // gives no entry. A doubled quote does not end a text, so 'it''s;\nGO\n' is still one quoted
    // value.
    const struct {
        const char *script;
        // An empty list is a valid expectation: a script of nothing but blanks must give no
        // statements rather than one empty one.
        QStringList statements;
    } cases[] = {
        {"DROP TABLE T;\nCREATE TABLE T (A INT);\nINSERT INTO T VALUES (1);",
         {"DROP TABLE T", "CREATE TABLE T (A INT)", "INSERT INTO T VALUES (1)"}},
        {"CREATE TABLE T (A INT)\nGO\nCREATE INDEX I ON T (A)\r\n\tGo\n", {"CREATE TABLE T (A INT)", "CREATE INDEX I ON T (A)"}},
        // ";" then a GO line: the GO ends nothing more.
        {"CREATE TABLE T (A INT);\nGO\nCREATE INDEX I ON T (A);", {"CREATE TABLE T (A INT)", "CREATE INDEX I ON T (A)"}},
        // GOTO is no terminator; the last statement runs without one.
        {"SELECT 1\nGOTO X;\nSELECT 2", {"SELECT 1\nGOTO X", "SELECT 2"}},
        {"DROP TABLE T; CREATE TABLE T (A INT);", {"DROP TABLE T", "CREATE TABLE T (A INT)"}},
        {"  SELECT 1\n\n\t FROM T  \n", {"SELECT 1\n\n\t FROM T"}},
        // Quoted texts and comments keep their ";" and "GO" lines.
        {"INSERT INTO T VALUES ('a;b');", {"INSERT INTO T VALUES ('a;b')"}},
        {"INSERT INTO T VALUES ('it''s;\nGO\n', \"x;y\");\n-- drop; later\n/* a; b\nGO\n */ SELECT 2",
         {"INSERT INTO T VALUES ('it''s;\nGO\n', \"x;y\")", "-- drop; later\n/* a; b\nGO\n */ SELECT 2"}},
        {"CREATE FUNCTION F() RETURNS INT AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql;\nSELECT $a$;$a$",
         {"CREATE FUNCTION F() RETURNS INT AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql", "SELECT $a$;$a$"}},
        // Nothing but blanks and comments is no statement.
        {"SELECT 1;\n-- the end\n", {"SELECT 1"}},
        {"   \n\t\n", {}},
    };
    // EXPECT rather than ASSERT lets the remaining scripts run after a mismatch, and the script is
    // printed to show which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(SplitScript(QString::fromUtf8(c.script)), c.statements) << c.script;
}

namespace {

// Runs each test against one backend. Target() wires a runner to that backend and to the logged
// list, and the prompter stands in for the person, so a test queues its answers before it calls
// ExecuteScripts and looks at the database and the shown texts afterwards.
class ScriptRun : public testing::TestWithParam<Backend> {
protected:
    // One backend object serves the whole test, so tables made by an earlier run are still there
    // for a later run of the same test. Several checks below depend on that.
    vxtest::DbBackend backend{GetParam()};
    vxtest::ScriptedPrompter prompter;
    // Holds one entry for each call of the log callback: true for the source, false for the
    // destination. Comparing the whole list therefore checks both how often a run was logged and
    // for which side, and entries of several runners add up.
    QList<bool> logged;

    // The callbacks capture the fixture itself, so a runner made from this target must not be used
    // after the test object is gone.
    TScriptTarget Target(TScriptTarget::TKind kind)
    {
        TScriptTarget t;
        t.kind = kind;
        t.openConnection = [this] { return backend.open(); };
        t.addCreateTableLog = [this](bool source) { logged << source; };
        return t;
    }
    // Asks by running a query on the table: tryGuarded gives false when the query fails. The name
    // goes into the SQL unquoted, so it suits plain names, not ones such as "a;b".
    bool TableExists(const QString &name)
    {
        auto db = backend.open();
        return db->tryGuarded([&] { db->exec("select count(*) from " + name); });
    }
    // Dropping an index only succeeds when it is there.
    bool IndexExists(const QString &index)
    {
        auto db = backend.open();
        // The check uses up what it looks for: after a true answer the index is gone, and a second
        // call for the same name would give false.
        return db->tryGuarded([&] { db->exec("drop index " + index); });
    }
};

} // namespace

TEST_P(ScriptRun, DestinationGoesOnAfterAFailedDropAndReportsOtherFailures)
{
    // ACC_T does not exist yet, so the leading DROP fails in this run.
    TScriptRunner runner(Target(TScriptTarget::DestinationDatabase));
    // Both answers must be queued before the run: the first is for the confirming question, the
    // second closes the result message. The order is checked below through shownTexts, where index
    // 0 is the question and index 1 the message.
    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    EXPECT_TRUE(runner.ExecuteScripts("DROP TABLE ACC_T;\nCREATE TABLE ACC_T (A INT);\nGO\nCREATE INDEX ACC_I ON ACC_T (A);"));
    // The three are DROP, CREATE TABLE and CREATE INDEX. The GO line follows a ";" and so adds no
    // fourth, empty statement, and the DROP is counted although it failed.
    EXPECT_EQ(runner.lstSQL().size(), 3);
    EXPECT_TRUE(runner.Failures().isEmpty());
    // One entry for the whole run, not one for each CREATE statement.
    EXPECT_EQ(logged, QList<bool>{false});
    ASSERT_EQ(prompter.shownTexts().size(), 2);
    EXPECT_EQ(prompter.shownTexts().at(0), "The scripts will be executed on the destination database, Are you sure?");
    EXPECT_EQ(prompter.shownTexts().at(1), "Scripts executed successfully");
    EXPECT_TRUE(TableExists("ACC_T"));
    EXPECT_TRUE(IndexExists("ACC_I"));

    // The table is there now: CREATE fails, the INSERT after it still runs, nothing is logged
    // and no success is told.
    TScriptRunner again(Target(TScriptTarget::DestinationDatabase));
    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    EXPECT_FALSE(again.ExecuteScripts("CREATE TABLE ACC_T (A INT);\nINSERT INTO ACC_T VALUES (7);"));
    // The single entry also shows that the INSERT went through, as a second failing statement
    // would have been added here.
    ASSERT_EQ(again.Failures().size(), 1);
    // A failure entry is the statement without its terminator, then ": " and the error. The
    // error's wording differs between the databases, so just the start is compared.
    EXPECT_TRUE(again.Failures().first().startsWith("CREATE TABLE ACC_T (A INT): ")) << again.Failures().first().toStdString();
    // Still the entry of the first run, because both runners write to the same list.
    EXPECT_EQ(logged, QList<bool>{false});
    EXPECT_TRUE(prompter.shownTexts().last().contains("CREATE TABLE ACC_T (A INT)"));
    // The prompter keeps the texts of both runs, so a count of 1 means that the second run did not
    // add another success message.
    EXPECT_EQ(prompter.shownTexts().count("Scripts executed successfully"), 1);
    auto db = backend.open();
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec("select count(*) from ACC_T"));
    ASSERT_TRUE(q.next());
    // The first run left the table empty, so this one row is the 7 inserted after the failed
    // CREATE. A runner that stopped at the first failure would leave 0.
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(prompter.scriptDone());
}

// A text in quotes keeps its ";", a line with two statements runs both, the last statement runs
// without a terminator, and a failing statement is told, not hidden.
TEST_P(ScriptRun, DestinationRunsEveryStatementAsWritten)
{
    // The script holds four statements: the DROP, which fails here because SPL_T is new, the
    // CREATE on the same line, and two INSERTs, the last without a terminator.
    TScriptRunner runner(Target(TScriptTarget::DestinationDatabase));
    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    EXPECT_TRUE(runner.ExecuteScripts("DROP TABLE SPL_T; CREATE TABLE SPL_T (A VARCHAR(20));\n"
                                      "INSERT INTO SPL_T VALUES ('a;b');\nINSERT INTO SPL_T VALUES ('c')"));
    EXPECT_EQ(prompter.shownTexts().last(), "Scripts executed successfully");
    auto db = backend.open();
    // Runs the query anew on each call, so the same helper serves after both runs. Sorting by A
    // keeps the comparison free of the order in which a database returns rows.
    const auto stored = [&] {
        QStringList values;
        QSqlQuery q(db->database());
        EXPECT_TRUE(q.exec("select A from SPL_T order by A"));
        while (q.next())
            values << q.value(0).toString();
        return values;
    };
    // Had the ";" in 'a;b' split the text, the first INSERT would have been cut after ('a and its
    // row would be missing.
    EXPECT_EQ(stored(), (QStringList{"a;b", "c"}));

    TScriptRunner again(Target(TScriptTarget::DestinationDatabase));
    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    // This time the DROP succeeds, since the first run left SPL_T behind. The old rows go with it,
    // which is why just "x" is expected afterwards.
    EXPECT_FALSE(again.ExecuteScripts("DROP TABLE SPL_T; CREATE TABLE SPL_T (A VARCHAR(20)); "
                                      "INSERT INTO SPL_T VALUES ('x'); INSERT INTO NO_SUCH_T VALUES (1)"));
    ASSERT_EQ(again.Failures().size(), 1);
    EXPECT_TRUE(again.Failures().first().startsWith("INSERT INTO NO_SUCH_T VALUES (1): "));
    EXPECT_TRUE(prompter.shownTexts().last().contains("INSERT INTO NO_SUCH_T VALUES (1)"));
    EXPECT_EQ(stored(), QStringList{"x"});
    // The second run did create its table, yet one failing statement anywhere in the script is
    // enough to keep the run out of the log.
    EXPECT_EQ(logged, QList<bool>{false});
    EXPECT_TRUE(prompter.scriptDone());
}

// Each destination's script is split as its own database reads the text: what hides a ";" there
// (PostgreSQL's E'' escapes, nested comments and dollar quotes; SQLite's trigger bodies, [names]
// and `names`), and a DROP passed over when it fails is known by its first word after comments.
// Every statement must run; the rows read back show each one ran whole.
TEST_P(ScriptRun, EachDatabaseSplitsTheScriptAsItReadsIt)
{
    // Says where a case runs. Both equals neither of the other two values, so the skip test in the
    // loop lets it through on either backend.
    enum { Both, PgOnly, SqliteOnly };
    // Each case is a script, a query that reads its result back, and the rows expected in the
    // order of that query. Cases with several rows therefore sort them, and numbers are compared
    // as text, 3 as "3".
    const struct {
        int on;
        const char *script;
        const char *select;
        QStringList values;
        // Left out of most rows, where the run must succeed. The CMT_V case sets it to false and
        // expects an empty table: its CREATE stays in effect although the INSERT after it fails.
        bool ok = true;
    } cases[] = {
        {Both, "-- clean up\nDROP TABLE CMT_NONE;\nCREATE TABLE CMT_T (A VARCHAR(9));\nINSERT INTO CMT_T VALUES ('x');",
         "select A from CMT_T", {"x"}},
        {Both, "/* the old one */ drop table CMT_NONE;\n-- a\n/* b */\n  Drop Table CMT_NONE;\n"
               "CREATE TABLE CMT_U (A VARCHAR(9));\nINSERT INTO CMT_U VALUES ('y')",
         "select A from CMT_U", {"y"}},
        {Both, "-- old\r\nDROP TABLE CMT_NONE\r\nGO\r\n/* new */\r\nCREATE TABLE CMT_W (A INT)\r\ngo\r\n"
               "INSERT INTO CMT_W VALUES (3)\r\n",
         "select A from CMT_W", {"3"}},
        // A comment that speaks of DROP before a failing statement: the failure is told.
        {Both, "CREATE TABLE CMT_V (A INT);\n-- DROP first\nINSERT INTO NO_SUCH_T VALUES (1);", "select A from CMT_V",
         {}, false},
        {Both, "CREATE TABLE \"a;b\" (A INT); INSERT INTO \"a;b\" VALUES (1);", "select A from \"a;b\"", {"1"}},
        // Only an E'' text takes a backslash for an escape.
        {Both, "CREATE TABLE BS_T (A VARCHAR(9)); INSERT INTO BS_T VALUES ('a\\'); INSERT INTO BS_T VALUES ('b;');",
         "select A from BS_T order by A", {"a\\", "b;"}},
        {PgOnly, "CREATE TABLE ESC_T (A TEXT); INSERT INTO ESC_T VALUES (E'it\\'s;x');\n"
                 "INSERT INTO ESC_T VALUES (e'\\\\;'); INSERT INTO ESC_T VALUES (E'q''s;');",
         "select A from ESC_T order by A", {"\\;", "it's;x", "q's;"}},
        {PgOnly, "CREATE TABLE NEST_T (A TEXT); /* a /* b */ ; */ INSERT INTO NEST_T VALUES ('n');",
         "select A from NEST_T", {"n"}},
        {PgOnly, "CREATE TABLE DQ_T (A TEXT); INSERT INTO DQ_T VALUES ($$a;b$$); INSERT INTO DQ_T VALUES ($t$c;'d$t$);\n"
                 "CREATE FUNCTION DQ_F() RETURNS INT AS $f$ BEGIN RETURN 1; END; $f$ LANGUAGE plpgsql;\n"
                 "INSERT INTO DQ_T VALUES (DQ_F())",
         "select A from DQ_T order by A", {"1", "a;b", "c;'d"}},
        // A function's or procedure's BEGIN ATOMIC ... END body (CASE ... END within), and a rule's
        // actions in parentheses, hold their ";" as psql reads them.
        {PgOnly, "CREATE TABLE ATM_T (A INT);\nCREATE FUNCTION ATM_F() RETURNS INT LANGUAGE SQL\nBEGIN ATOMIC\n"
                 "  SELECT 1;\n  SELECT CASE WHEN 1 = 1 THEN 2 ELSE 3 END;\nEND;\nINSERT INTO ATM_T VALUES (ATM_F());",
         "select A from ATM_T", {"2"}},
        {PgOnly, "CREATE TABLE PRC_T (A INT);\n-- both rows\ncreate or replace procedure PRC_P() language sql\n"
                 "begin atomic insert into PRC_T values (1); insert into PRC_T values (2); end;\nCALL PRC_P();",
         "select A from PRC_T order by A", {"1", "2"}},
        {PgOnly, "CREATE TABLE RUL_T (A INT); CREATE TABLE RUL_LOG (A INT);\nCREATE RULE RUL_R AS ON INSERT TO RUL_T "
                 "DO ALSO (INSERT INTO RUL_LOG VALUES (NEW.A); INSERT INTO RUL_LOG VALUES (NEW.A + 1));\n"
                 "INSERT INTO RUL_T VALUES (1);",
         "select A from RUL_LOG order by A", {"1", "2"}},
        {SqliteOnly, "CREATE TABLE TRG_T (A TEXT); CREATE TABLE TRG_LOG (A TEXT);\n"
                     "CREATE TRIGGER TRG_I AFTER INSERT ON TRG_T\nBEGIN\n  INSERT INTO TRG_LOG VALUES (NEW.A || ';');\n"
                     "  INSERT INTO TRG_LOG VALUES ('2');\nEND;\nINSERT INTO TRG_T VALUES ('t');",
         "select A from TRG_LOG order by A", {"2", "t;"}},
        {SqliteOnly, "CREATE TABLE [x;y] (A INT); INSERT INTO [x;y] VALUES (1);", "select A from [x;y]", {"1"}},
        {SqliteOnly, "CREATE TABLE `b;t` (A INT); INSERT INTO `b;t` VALUES (2);", "select A from `b;t`", {"2"}},
        // SQLite does not nest comments: the first "*/" ends this one.
        {SqliteOnly, "CREATE TABLE NN_T (A TEXT); /* a /* b */ INSERT INTO NN_T VALUES ('s');", "select A from NN_T",
         {"s"}},
    };
    // The cases of one backend share its database, so each script creates tables of its own.
    // CMT_NONE is not created by any of them, so its DROP fails each time it is tried.
    for (const auto &c : cases) {
        // Picks the value that belongs to the other database: on PostgreSQL the SqliteOnly cases
        // are passed over, on SQLite the PgOnly ones.
        if (c.on == (GetParam() == Backend::Postgres ? SqliteOnly : PgOnly))
            continue;
        SCOPED_TRACE(c.script);
        // A new runner for each case, so that the statements and failures printed on a mismatch
        // belong to this script alone.
        TScriptRunner runner(Target(TScriptTarget::DestinationDatabase));
        prompter.answerNextQuestion(vx::client::mrYes);
        prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
        EXPECT_EQ(runner.ExecuteScripts(QString::fromUtf8(c.script)), c.ok)
            << runner.lstSQL().join("\n|\n").toStdString() << "\n" << runner.Failures().join("\n").toStdString();
        auto db = backend.open();
        QSqlQuery q(db->database());
        // A query that cannot run means the script did not create its table. ASSERT then ends the
        // whole test, so later cases are not tried.
        ASSERT_TRUE(q.exec(QString::fromUtf8(c.select))) << q.lastError().text().toStdString();
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        // In the BS_T case the database receives 'a\' as a complete text. Were the backslash read
        // as an escape, the text would run on to the quote before b, the ";" after b would end a
        // statement, and the rows "a\" and "b;" would not come back.
        EXPECT_EQ(values, c.values);
    }
    EXPECT_TRUE(prompter.scriptDone());
}

// One runner is used for all four runs, so answering "No" or meeting an error must not keep it
// from running the next script.
TEST_P(ScriptRun, SourceRunsTheWholeTextAtOnceAndNoStopsEverything)
{
    TScriptRunner runner(Target(TScriptTarget::SourceDatabase));
    prompter.answerNextQuestion(vx::client::mrNo);
    EXPECT_FALSE(runner.ExecuteScripts("CREATE TABLE SRC_1 (A INT);"));
    // ExecuteScripts returns false for a refusal as well as for an error. AnsweredNo is what tells
    // the two apart.
    EXPECT_TRUE(runner.AnsweredNo());
    EXPECT_FALSE(TableExists("SRC_1"));

    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    EXPECT_TRUE(runner.ExecuteScripts("CREATE TABLE SRC_1 (A INT); CREATE TABLE SRC_2 (A INT);"));
    EXPECT_TRUE(TableExists("SRC_1"));
    EXPECT_TRUE(TableExists("SRC_2"));
    // One entry although two tables were created, and none from the run that was refused.
    EXPECT_EQ(logged, QList<bool>{true});
    EXPECT_EQ(prompter.shownTexts().last(), "Scripts executed successfully");

    // A failing source script: the database's error, no log entry.
    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    // SRC_1 exists since the run before, so the CREATE fails on both databases.
    EXPECT_FALSE(runner.ExecuteScripts("CREATE TABLE SRC_1 (A INT);"));
    EXPECT_EQ(logged, QList<bool>{true});
    // The error text is the database's own and differs by backend, so the test just rules out the
    // success message.
    EXPECT_NE(prompter.shownTexts().last(), "Scripts executed successfully");

    // A later statement of the text fails: its error is told and nothing is logged. PostgreSQL
    // runs the text as one transaction, so the first statement is undone with it.
    prompter.answerNextQuestion(vx::client::mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    EXPECT_FALSE(runner.ExecuteScripts("CREATE TABLE SRC_3 (A INT);\nINSERT INTO NO_SUCH_T VALUES (1);"));
    EXPECT_EQ(logged, QList<bool>{true});
    // PostgreSQL folds an unquoted name to lower case in its errors, while SQLite repeats it as
    // written, hence the comparison without regard to case.
    EXPECT_TRUE(prompter.shownTexts().last().contains("no_such_t", Qt::CaseInsensitive))
        << prompter.shownTexts().last().toStdString();
    // On SQLite the CREATE has already taken effect when the INSERT fails, so SRC_3 is expected
    // there and must be missing on PostgreSQL.
    EXPECT_EQ(TableExists("SRC_3"), GetParam() == Backend::Sqlite);
    EXPECT_TRUE(prompter.scriptDone());
}

// Needs the sqlite3 and psql programs to be found on the path. The script is run by them and not
// by TScriptRunner, which shows that the saved file is usable outside the program.
TEST_P(ScriptRun, SavedScriptRunsInTheDatabaseClient)
{
    const QString file = backend.tempFile("accepted.sql");
    // The name has letters outside ASCII on purpose: a file written in another encoding would
    // bring back a different text at the end.
    ASSERT_TRUE(WriteTextFileUtf8(file, "CREATE TABLE SAVED_T (A VARCHAR(10));\nINSERT INTO SAVED_T VALUES ('Łódź');\n"));
    QProcess p;
    if (GetParam() == Backend::Sqlite) {
        // The client must work on the same database file that backend.open() reads below.
        p.start("sqlite3", {backend.tempFile("repo.db"), ".read " + file});
    } else {
        const vxtest::PgServer pg = vxtest::pgServer();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes in through the environment so that psql does not stop to ask for it.
        env.insert("PGPASSWORD", pg.password);
        // SAVED_T is written without a schema. The search path makes psql create it in the
        // backend's schema, where the query below looks for it.
        env.insert("PGOPTIONS", "-c search_path=" + backend.schema());
        p.setProcessEnvironment(env);
        // Without ON_ERROR_STOP psql carries on after a failed statement and still exits with 0,
        // and the exit code checked below would say nothing.
        p.start("psql", {"-v", "ON_ERROR_STOP=1", "-h", pg.host, "-p", QString::number(pg.port), "-U", pg.user, "-d",
                         pg.database, "-f", file});
    }
    // Waits up to 60 seconds. The result is also false when the program could not be started.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto db = backend.open();
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec("select A from SAVED_T"));
    ASSERT_TRUE(q.next());
    // Read through the program's own connection, so the letters have passed through the file, the
    // client and the database before they are compared.
    EXPECT_EQ(q.value(0).toString(), "Łódź");
}

// Each of the five ScriptRun tests becomes two, one for each backend, with the backend's name in
// the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ScriptRun, testing::Values(Backend::Sqlite, Backend::Postgres), vxtest::BackendName);

namespace {

// The log entry written through the client's data module into the repository's template log.
class ScriptRunLog : public tstest::StoreFixture {
protected:
    vxtest::ScriptedPrompter prompter;

    // Gives each entry as "action main/version". The filter leaves other kinds of log entries out,
    // and sorting by action puts "destination" before "source" whatever the order of the runs.
    QStringList Logged()
    {
        QStringList rows;
        vx::SqlStatement q(repo());
        q.setSql("select sActionType, iMainCode, iVerNum from Sys_Temp_Act_Log "
                 "where sActionType like 'Create table%' order by sActionType");
        q.exec();
        while (q.next())
            rows << QString("%1 %2/%3").arg(q.value(QStringLiteral("sActionType")).toString()).arg(q.numberValue(QStringLiteral("iMainCode")))
                        .arg(q.numberValue(QStringLiteral("iVerNum")));
        return rows;
    }
    // Expects each run to show one question, answered "Yes", and one closing message, whether the
    // script succeeds or fails.
    bool Run(TScriptTarget::TKind kind, const QString &script)
    {
        TScriptTarget t;
        t.kind = kind;
        // Scripts run on a sibling connection of the repository, so the tables they create lie in
        // the same database as the log.
        t.openConnection = [this] { return repo().openSibling(); };
        // Binds the writer to template 41, version 3, which come back as "41/3" in Logged().
        t.addCreateTableLog = CreateTableLogWriter(*dm, 41, 3);
        prompter.answerNextQuestion(vx::client::mrYes);
        prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
        return TScriptRunner(t).ExecuteScripts(script);
    }
};

// Four runs, of which two succeed. The failing ones repeat a CREATE for a table that an earlier
// run made, so the order of the calls matters.
TEST_P(ScriptRunLog, RunsAreLoggedForTheTemplateAndAFailedCreateIsNot)
{
    EXPECT_TRUE(Run(TScriptTarget::DestinationDatabase,
                    "DROP TABLE LOG_T;\nCREATE TABLE LOG_T (A INT);\nCREATE INDEX LOG_I ON LOG_T (A);"));
    EXPECT_TRUE(Run(TScriptTarget::SourceDatabase, "CREATE TABLE LOG_S (A INT);"));
    EXPECT_FALSE(Run(TScriptTarget::DestinationDatabase, "CREATE TABLE LOG_T (A INT);"));
    EXPECT_FALSE(Run(TScriptTarget::SourceDatabase, "CREATE TABLE LOG_S (A INT);"));
    // Exactly two rows: the destination script counts once although it creates a table and an
    // index, and its failed DROP does not keep it out of the log.
    EXPECT_EQ(Logged(), (QStringList{"Create table in destination DB 41/3", "Create table in source DB 41/3"}));
    EXPECT_TRUE(prompter.scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptRunLog, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
