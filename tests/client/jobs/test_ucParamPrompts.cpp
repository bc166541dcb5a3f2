// The submission prompts' rules: labels, defaults and display formats, Submit's checks in their
// order, and value texts that the processing server's own readers read back as entered (SQL
// parameters with the template's formats, procedure parameters with the suite's settings).
#include "client/jobs/ucParamPrompts.h"
#include "common/ucDBRoutines.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"
#include "common/ucJobRows.h"
#include "JobRunTestTemplate.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vx;
using namespace vx::client;

namespace {

// Month and day are given as on the calendar, and the time defaults to midnight, which suits
// values where only the date counts.
TDateTime At(int y, int m, int d, int h = 0, int n = 0)
{
    return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, n)));
}

// Hand-over shared by the SQL prompt tests. The prefix of a parameter name tells its statement: B_
// the source query, H_ the header, F_ the footer. The source query declares :CUSTNO and :FROM_DAY
// and the header :AT_TIME, so other names can be used to provoke the "not found" error. REGION
// appears as the text placeholder @REGION and takes its default from sGlobalVars.
TSubmitHandOver Sql(const QString &names, const QString &types)
{
    TSubmitHandOver h;
    h.sParamListName = names;
    h.sParamListType = types;
    h.sSrcDateFmtParam = QStringLiteral("dd/mm/yyyy");
    h.sSrcTimeFmtParam = QStringLiteral("hh:nn:ss.zzz");
    h.sSrcSqlQry = QStringLiteral("select * from ORDERS where CUSTNO = :CUSTNO and REGION = '@REGION' and AT > :FROM_DAY");
    h.sSqlHeader = QStringLiteral("select :AT_TIME as t");
    h.sSqlFooter = QStringLiteral("select 1");
    h.sGlobalVars = QStringLiteral("REGION=EU,OTHER=1");
    // 45 characters, five more than the caption shows, so the layout test can see the description
    // cut to 40.
    h.sSeqDesc = QString(45, u'd');
    return h;
}

TEST(ParamPrompts, LayoutOfTheSqlPrompt)
{
    // X_ODD covers what falls outside the known cases: an unknown prefix is dropped without naming
    // a statement, and the type BLOB gets neither a text nor a date input.
    const TParamPrompt p(TPromptKind::Sql, Sql("B_CUSTNO,B_@REGION,H_AT_TIME,X_ODD", "INTEGER,STRING,TIME,BLOB"));
    ASSERT_EQ(p.Params().size(), 4);
    EXPECT_EQ(p.Params()[0].label, "  [ Source SQL ]   CUSTNO");
    EXPECT_EQ(p.Params()[0].hint, " integer ");
    EXPECT_EQ(p.Params()[1].defaultText, "EU");
    EXPECT_EQ(p.Params()[2].label, "  [ File Header ]   AT_TIME");
    EXPECT_EQ(p.Params()[3].label, "ODD");
    EXPECT_FALSE(p.Params()[3].textInput() || p.Params()[3].dateInput());
    EXPECT_EQ(p.DisplayDateFormat(), "dd/MM/yyyy");
    // The SQL prompt leaves the milliseconds out of its display, while the procedure prompt below
    // keeps them for the same hand-over format. This concerns display alone: the submitted SQL
    // values still end in .000.
    EXPECT_EQ(p.DisplayTimeFormat(), "HH:mm:ss");
    EXPECT_EQ(p.Caption("SQL Parameters"), "SQL Parameters  |  " + QString(40, u'd') + " ");

    // Procedure parameters have no statement prefix, so P_FROM stays whole as the label. The type
    // is matched in upper case although it is handed over in lower case, and without a sequence
    // description the caption stays as given.
    TSubmitHandOver proc;
    proc.sProcParamsNames = QStringLiteral("P_FROM");
    proc.sProcParamsTypes = QStringLiteral("date_time");
    proc.sSrcTimeFmtParam = QStringLiteral("hh:nn:ss.zzz");
    const TParamPrompt pp(TPromptKind::Procedure, proc);
    EXPECT_EQ(pp.Params()[0].label, "P_FROM");
    EXPECT_EQ(pp.Params()[0].type, "DATE_TIME");
    EXPECT_EQ(pp.DisplayTimeFormat(), "HH:mm:ss.zzz");
    EXPECT_EQ(pp.Caption("Source DB Before Execution Store Procedure"), "Source DB Before Execution Store Procedure");
}

// Blank values are looked for across all parameters before names are checked against the
// statements. That is why "blank before undeclared" reports the empty CUSTNO although the
// undeclared NONE stands first in the list.
TEST(ParamPrompts, SqlSubmitChecksInOrder)
{
    struct Case {
        const char *name;
        QString names, types;
        QList<TPromptValue> values;
        QString error, result;
    };
    // A value holds a text, a date and a time. For DATE_TIME the day is taken from the second
    // member and the time from the third: 1 July 23:59 with 1 January 6:30 gives 01/07/2024 06:30.
    // A type without an input is accepted and its text dropped, but it keeps its place between the
    // bars, hence "7|".
    const Case cases[] = {
        {"integer", "B_CUSTNO", "INTEGER", {{"42"}}, "", "42"},
        {"undeclared name", "B_CUSTNUM", "INTEGER", {{"42"}}, "Parameter 'CUSTNUM' not found", ""},
        {"text placeholder not bound", "B_CUSTNO,B_@REGION", "INTEGER,STRING", {{"1"}, {"EU"}}, "", "1|EU"},
        {"blank float", "B_CUSTNO,B_FROM_DAY", "INTEGER,FLOAT", {{"1"}, {"  "}}, "FROM_DAY must be entered", ""},
        {"blank before undeclared", "B_NONE,B_CUSTNO", "INTEGER,STRING", {{"1"}, {""}}, "CUSTNO must be entered", ""},
        {"not a number", "B_CUSTNO", "INTEGER", {{"4x"}}, "'4x' is not a valid integer value", ""},
        {"date and header time", "B_FROM_DAY,H_AT_TIME", "DATE,TIME",
         {{"", At(2024, 7, 1)}, {"", At(1899, 12, 30, 6, 30)}}, "", "01/07/2024|06:30:00.000"},
        {"date and time", "B_FROM_DAY", "DATE_TIME", {{"", At(2024, 7, 1, 23, 59), At(2000, 1, 1, 6, 30)}}, "",
         "01/07/2024 06:30:00.000"},
        {"other type, empty value", "B_CUSTNO,F_X", "INTEGER,BLOB", {{"7"}, {"ignored"}}, "", "7|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TPromptResult r = TParamPrompt(TPromptKind::Sql, Sql(c.names, c.types)).Submit(c.values);
        EXPECT_EQ(r.ok, c.error.isEmpty());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.values, c.result);
    }
}

TEST(ParamPrompts, ManyParametersAndTheColumnsLimit)
{
    // 22 parameters: all listed, one "|" between neighbours.
    QStringList names, types;
    QList<TPromptValue> values;
    QString sql = "select 1 where 1=1";
    for (int i = 1; i <= 22; ++i) {
        names << QString("B_P%1").arg(i);
        types << "STRING";
        values << TPromptValue{QString::number(i)};
        // Each name is also declared in the query; otherwise Submit would refuse the list before
        // its length could matter.
        sql += QString(" and c = :P%1").arg(i);
    }
    TSubmitHandOver h = Sql(names.join(','), types.join(','));
    h.sSrcSqlQry = sql;
    TParamPrompt p(TPromptKind::Sql, h);
    EXPECT_EQ(p.Params().size(), 22);
    TPromptResult r = p.Submit(values);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.values.count(u'|'), 21);
    EXPECT_TRUE(r.values.startsWith("1|2|") && r.values.endsWith("|22"));
    // A text longer than the journal's 512 characters is refused, not cut.
    values[0].text = QString(500, u'x');
    // The limit applies to the joined text. The 500 characters alone would fit, but the other 21
    // values add 34 and the bars 21, which makes 555.
    r = p.Submit(values);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("at most 512")) << r.error.toStdString();
}

TEST(ParamPrompts, ProcedureChecks)
{
    TSubmitHandOver h;
    h.sProcParamsNames = QStringLiteral("P_N,P_F");
    h.sProcParamsTypes = QStringLiteral("INTEGER,CURRENCY");
    const TParamPrompt p(TPromptKind::Procedure, h);
    EXPECT_EQ(p.Submit({{""}, {"1"}}).error, "P_N must be entered");
    EXPECT_EQ(p.Submit({{"x"}, {"1"}}).error, "'x' is not a valid integer value");
    // Only the point is accepted as decimal sign, as the next line shows with 1.5; a comma is
    // refused and not converted.
    EXPECT_EQ(p.Submit({{"3"}, {"1,5"}}).error, "'1,5' is not a valid floating point value");
    EXPECT_EQ(p.Submit({{"3"}, {"1.5"}}).values, "3|1.5");
    // The server splits the procedure's values at "|" too: "a|b" would be two values.
    TSubmitHandOver s;
    s.sProcParamsNames = QStringLiteral("P_S");
    s.sProcParamsTypes = QStringLiteral("STRING");
    EXPECT_EQ(TParamPrompt(TPromptKind::Procedure, s).Submit({{"a|b"}}).error,
              "P_S must not contain the character \"|\"");
}

} // namespace

namespace {

// What the prompt returns is stored in the job's journal row and the built engine runs the job:
// the rows it copies into DST are the rows the source query selected with the values bound.
class ParamPromptRunTest : public testing::TestWithParam<vxtest::Backend> {
protected:
    ParamPromptRunTest() : repo(GetParam()) {}
    // The query filters on both parameters, so the IDs arriving in DST reveal which value was
    // bound to which name.
    void SetUp() override
    {
        vxtest::addTemplate(repo, "OLE DB", "OLE DB", false);
        repo.exec("update IMP_CFG set sSrcSqlQry = 'select ID, NAME from SRC where NAME in (:FIRST, :SECOND) "
                  "order by ID' where iCfgCode = 1");
    }
    // Runs the job with the prompt's value text; the IDs the run copied.
    QStringList run(qint64 code, const QString &values)
    {
        TJobSubmission job;
        job.iMainCode = 1;
        job.iVerNum = 1;
        job.sJobType = QStringLiteral("Immediate");
        job.sSubmitedBy = QStringLiteral("T");
        // The sequence rows are read from the template as it stands now, including the parameter
        // names and types the test case has just stored. Only the value text is filled in before
        // the job is written.
        std::vector<TJobSequenceRow> sequences = ReadJobSequenceRows(repo.dm->Main(), 1, 1);
        sequences[0].sParamListValue = values;
        WriteJobRows(repo.dm->Main(), code, job, sequences);
        repo.runEngineJob(code, 1, 1, "PROMPT");
        // Checked before the IDs, so that a run that failed is reported as such and not just as a
        // wrong set of rows.
        EXPECT_EQ(repo.rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(code)),
                  QStringList{"Completed"});
        return repo.rows("select ID from DST order by ID");
    }
    vxtest::ServerRepo repo;
};

TEST_P(ParamPromptRunTest, TheRunSelectsTheRowsOfTheValuesEntered)
{
    struct Case {
        const char *what;
        QString names, types;
        QList<TPromptValue> values;
        QString error;
        QStringList ids;  // selected by the run, when accepted
    };
    const Case cases[] = {
        {"two names", "B_FIRST,B_SECOND", "STRING,STRING", {{"N1"}, {"N3"}}, "", {"1", "3"}},
        // one more "|" would move N2 onto SECOND and leave N3 unused
        {"a bar in a value", "B_FIRST,B_SECOND", "STRING,STRING", {{"N1|N2"}, {"N3"}},
         "FIRST must not contain the character \"|\"", {}},
        // a header parameter whose name holds "B_" further on belongs to the header
        {"header parameter", "B_FIRST,H_JOB_ID,B_SECOND", "STRING,INTEGER,STRING", {{"N2"}, {"5"}, {"N4"}}, "",
         {"2", "4"}},
        {"footer parameter", "F_SUB_TOTAL,B_FIRST,B_SECOND", "FLOAT,STRING,STRING", {{"1.5"}, {"N5"}, {"N6"}}, "",
         {"5", "6"}},
    };
    // Raised before each run, so the codes start one above Job and each accepted case reads the
    // status of its own journal row.
    qint64 job = vxtest::Job;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one repository, so rows copied by the previous run have to go before the
        // next one is compared.
        repo.exec("delete from DST");
        // The engine takes names and types from the template, not from the prompt. Both must be
        // the same for the value text to be split onto the right parameters.
        repo.exec("update IMP_CFG set sParamListName = '" + c.names + "', sParamListType = '" + c.types +
                  "' where iCfgCode = 1");
        TSubmitHandOver h;
        h.sParamListName = c.names;
        h.sParamListType = c.types;
        h.sSrcDateFmtParam = QStringLiteral("dd/mm/yyyy");
        h.sSrcTimeFmtParam = QStringLiteral("hh:nn:ss");
        // The prompt checks its names against the very query text the engine will run.
        h.sSrcSqlQry = repo.scalar("select sSrcSqlQry from IMP_CFG where iCfgCode = 1").toString();
        // Header and footer are given to the prompt alone, so that JOB_ID and SUB_TOTAL count as
        // declared. In the run their values must be skipped and not bound to the source query:
        // with N2|5|N4 the rows are 2 and 4.
        h.sSqlHeader = QStringLiteral("select :JOB_ID as j");
        h.sSqlFooter = QStringLiteral("select :SUB_TOTAL as t");
        const TPromptResult r = TParamPrompt(TPromptKind::Sql, h).Submit(c.values);
        EXPECT_EQ(r.error, c.error);
        if (r.ok)
            EXPECT_EQ(run(++job, r.values), c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ParamPromptRunTest, testing::Values(vxtest::Backend::Sqlite,
                                                                       vxtest::Backend::Postgres),
                         vxtest::BackendName);

} // namespace
