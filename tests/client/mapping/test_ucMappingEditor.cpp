// The rule editor's Validate and OK: the length limit, the result check, the unknown variable's
// question and the writing of an accepted text into the rows of the template's copy.
#include "MappingTestSetup.h"
#include "ScriptedPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/mapping/ucMappingEditor.h"
#include "client/mapping/ucRuleRows.h"

#include <gtest/gtest.h>

using namespace vx::client;
using namespace maptest;

namespace {

// Gives each test an editor over an engine that knows one source column, CustName, with the sample
// value "acme". A test calls begin to say what the rule is for, then Validate or Ok; the prompter
// records the messages shown and supplies the answers to questions, so no window is needed.
class MappingEditorTest : public MappingFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it provides the repository and the data module used below.
        // The column must be inserted before ReadSourceColumns runs, or CustName would not become
        // a variable.
        MappingFixture::SetUp();
        InsertSourceColumn(repo(), 1, 1, 10, 2, "CustName", "STRING", "acme", 1);
        engine = std::make_unique<TMappingEngine>(repo(), "EDITOR");
        engine->LoadSourceVariables(ReadSourceColumns(repo(), 1, 1, 10), {});
        editor = std::make_unique<TMappingEditor>(*engine, *dm);
    }
    // The engine gives its counters' unused blocks back on the repository connection, so it
    // goes before the data module that owns that connection.
    void TearDown() override
    {
        // The editor was built on references to the engine and the data module, so it is destroyed
        // before either of them.
        editor.reset();
        engine.reset();
        MappingFixture::TearDown();
    }
    // Starts the editor on a fresh target. Type and default value matter where an empty result is
    // replaced by the destination's default.
    void begin(TMappingCaller caller, const QString &type = "STRING", const QString &def = {})
    {
        TMappingTarget t;
        t.caller = caller;
        t.sFldType = type;
        t.sFldDefValue = def;
        editor->Begin(t);
    }
    vxtest::ScriptedPrompter prompter;
    std::unique_ptr<TMappingEngine> engine;
    std::unique_ptr<TMappingEditor> editor;
};

TEST_P(MappingEditorTest, ValidateRefusesMoreThan255Characters)
{
    begin(TMappingCaller::SrcFld);
    // The limit counts the rule's text, quotes included: 253 letters plus 2 quotes make 255, which
    // is still accepted. One more letter makes 256 and is refused.
    const QString rule255 = "\"" + QString(253, 'a') + "\"";
    const QString rule256 = "\"" + QString(254, 'a') + "\"";
    EXPECT_TRUE(editor->Validate(rule255, 1));
    EXPECT_TRUE(editor->bValidated);
    EXPECT_EQ(editor->sResult, QString(253, 'a'));
    EXPECT_TRUE(prompter.shownTexts().isEmpty());
    EXPECT_FALSE(editor->Validate(rule256, 1));
    EXPECT_EQ(prompter.shownTexts().value(0),
              "The mapping expression have exceeded the allowed length of 255 characters");
}

TEST_P(MappingEditorTest, ValidateOnceAndTimed)
{
    begin(TMappingCaller::SrcFld);
    EXPECT_TRUE(editor->Validate("Upper(CustName)", 1));
    EXPECT_EQ(editor->sResult, "ACME");
    // Only the repeated run reports its count and time; the single run before it showed nothing,
    // hence exactly one message in the list.
    EXPECT_TRUE(editor->Validate("Upper(CustName)", 1000));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith("Validation Count: 1000\r\n\r\nExecution time: "));
    // A validation rule must give a truth value: 5 fails the check and clears bValidated.
    begin(TMappingCaller::Rule);
    EXPECT_FALSE(editor->Validate("2 + 3", 1));
    EXPECT_FALSE(editor->bValidated);
    // "acme" has 4 letters, so the comparison gives a truth value and the check passes, with the
    // result shown as the text "True".
    EXPECT_TRUE(editor->Validate("Length(CustName) = 4", 1));
    EXPECT_EQ(editor->sResult, "True");
}

TEST_P(MappingEditorTest, OkOnAnUnknownVariableAsksSaveMapping)
{
    // The answer decides two separate things: 6 writes the rule and leaves close false, 7 closes
    // without writing, and 2 does neither, so the editor stays open with the text.
    struct Case {
        int answer;
        bool write, close;
    } cases[] = {{6, true, false}, {7, false, true}, {2, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        begin(TMappingCaller::SrcFld);
        // The answer has to be queued beforehand, because Ok asks its question and uses the reply
        // before it returns.
        prompter.answerNextQuestion(c.answer);
        bool close = false;
        EXPECT_EQ(editor->Ok("Upper(NoSuchColumn)", &close), c.write);
        EXPECT_EQ(close, c.close);
        ASSERT_FALSE(prompter.shown().empty());
        EXPECT_TRUE(prompter.shown().back().text.contains("[ZIV-1022]"));
        EXPECT_TRUE(prompter.shown().back().text.endsWith("\nSave mapping?"));
    }
    // A text cleared after Validate is refused, not written as validated.
    begin(TMappingCaller::SrcFld);
    EXPECT_TRUE(editor->Validate("Upper(CustName)", 1));
    EXPECT_FALSE(editor->Ok(" "));
    EXPECT_EQ(prompter.shown().back().text, "Rule must be entered!");
    // Address rules are written without evaluation; a validated text without a second one, but
    // a text edited after Validate is evaluated again.
    begin(TMappingCaller::SrcFld);
    EXPECT_TRUE(editor->Ok("parsestreetaddress(NoSuchColumn)"));
    EXPECT_TRUE(editor->Validate("Upper(CustName)", 1));
    // Remembers how many messages there were, so that the following Ok can be shown to ask nothing
    // new.
    const auto asked = prompter.shown().size();
    EXPECT_TRUE(editor->Ok("Upper(CustName)"));
    EXPECT_EQ(prompter.shown().size(), asked);
    // With this answer Ok returns false, and the question itself proves that the edited text was
    // evaluated despite the earlier successful Validate.
    prompter.answerNextQuestion(2);
    EXPECT_FALSE(editor->Ok("Upper(NoSuchColumn)"));
    EXPECT_TRUE(prompter.shown().back().text.contains("[ZIV-1022]"));
    // A blank text refused by Validate validates nothing: OK evaluates the next text.
    begin(TMappingCaller::SrcFld);
    EXPECT_FALSE(editor->Validate("  ", 1));
    EXPECT_EQ(prompter.shown().back().text, "Rule must be entered!");
    EXPECT_FALSE(editor->bValidated);
    prompter.answerNextQuestion(2);
    EXPECT_FALSE(editor->Ok("Upper(NoSuchColumn)"));
}

TEST_P(MappingEditorTest, TimedRunDrawsKeysOnTheConnectionItIsGiven)
{
    begin(TMappingCaller::SrcFld);
    // The window hands the loop a worker's own connection; the counters follow it for the run
    // and come back to the repository connection afterwards.
    auto worker = repo().openSibling();
    int runs = 0;
    // Stands in for the window's background run. The work receives a plain pointer, so the worker
    // connection must stay alive until the call returns.
    editor->RunLongWork = [&](const std::function<void(vx::DbConnection *)> &work) {
        ++runs;
        work(worker.get());
    };
    EXPECT_TRUE(editor->Validate("GetNextSequence(\"TimedKey\")", 1000));
    // The whole loop is handed over once, not once for each of the 1000 evaluations.
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith("Validation Count: 1000\r\n\r\n"));
    EXPECT_TRUE(editor->Validate("GetNextSequence(\"TimedKey\")", 1));
    // The timed run drew 1 to 1000, so the next single draw gives 1001: the counter neither
    // restarted nor skipped numbers when it changed connections.
    EXPECT_EQ(editor->sResult, "1001");
}

TEST_P(MappingEditorTest, DestinationDefaultStandsInForAnEmptyResult)
{
    begin(TMappingCaller::DestFld, "INTEGER", "17");
    // The rule yields an empty text, so the default 17 becomes the result. In the Config case
    // below, "seventeen" is no integer and cannot stand in, so validation fails.
    EXPECT_TRUE(editor->Validate("\"\"", 1));
    EXPECT_EQ(editor->sResult, "17");
    begin(TMappingCaller::Config, "INTEGER", "seventeen");
    EXPECT_FALSE(editor->Validate("\"\"", 1));
    // OutcomeOfResult takes no argument and works from the editor's own state, so the result is
    // emptied here to set up the case without a usable value.
    editor->sResult.clear();
    const TResultOutcome outcome = editor->OutcomeOfResult();
    EXPECT_EQ(outcome.statusText, " Default value must be entered");
    EXPECT_FALSE(editor->bReturn);
}

TEST_P(MappingEditorTest, AcceptedTextsWrittenIntoTheirRows)
{
    InsertRule(repo(), 5, 1, 1, 10, 2, 0, "Name", "");
    TQueryDataSet columns(repo());
    columns.SetSQL("select * from Imp_Src_Fld where iCfgCode = 10");
    columns.Open();
    vx::client::TQueryDataSet rules(repo());
    rules.SetSQL("select * from Imp_Rules where iRuleCode = 5");
    rules.Open();
    // Written where the caller's rows say (a writer per table, as the template's copy has).
    columns.WriteRow = [this](TQueryDataSet &ds, const QVariantList &) {
        vx::SqlStatement q(repo());
        q.setSql("update Imp_Src_Fld set sFldMap = :m where iFldCode = 2");
        q.setValue(u"m", ds.Value("SFLDMAP"));
        q.exec();
    };
    rules.WriteRow = [this](TQueryDataSet &ds, const QVariantList &) {
        vx::SqlStatement q(repo());
        q.setSql("update Imp_Rules set sRulZiv = :e, iRuleType = :t where iRuleCode = 5");
        q.setValue(u"e", ds.Value("sRulZiv"));
        q.setValue(u"t", ds.Value("IRULETYPE"));
        q.exec();
    };
    WriteColumnRule(columns, "Upper(CustName)");
    // A blank text must not wipe the mapping: the query below still finds the Upper(CustName)
    // written just before.
    WriteColumnRule(columns, "  ");
    WriteRuleExpression(rules, "Length(CustName) > 0", 1, 1, 0);
    EXPECT_EQ(dmtest::Scalar(repo(), "select sFldMap from Imp_Src_Fld where iFldCode = 2").toString(), "Upper(CustName)");
    EXPECT_EQ(dmtest::Scalar(repo(), "select sRulZiv from Imp_Rules where iRuleCode = 5").toString(),
              "Length(CustName) > 0");
}

TEST_P(MappingEditorTest, RuleDialogChecksAndChoice)
{
    // The fields are checked in the order ID, message, expression, and the result is the index of
    // the failing one, or -1 when all are filled. An expression of blanks counts as empty. A null
    // text marks the case where no message may appear.
    struct Case {
        const char *id, *message, *expression;
        int failing;
        const char *text;
    } cases[] = {{"", "m", "e", 0, "Rule ID must be selected!"},
                 {"7", "", "e", 1, "Rule Message must be entered!"},
                 {"7", "m", " ", 2, "Validation Rule must be entered!"},
                 {"7", "m", "e", -1, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        const auto before = prompter.shown().size();
        EXPECT_EQ(CheckRuleFields(*dm, c.id, c.message, c.expression), c.failing);
        if (c.text)
            EXPECT_EQ(prompter.shown().back().text, c.text);
        else
            EXPECT_EQ(prompter.shown().size(), before);
    }
    TQueryDataSet rules(repo());
    // No rule has this code, so the data set opens empty and the chosen rule has to start a new
    // row, seen as the Insert state below.
    rules.SetSQL("select * from Imp_Rules where iRuleCode = -1");
    rules.Open();
    ApplyChosenRule(rules, "12", QString(130, 'm'));
    EXPECT_EQ(rules.State(), vx::client::TDataSetState::Insert);
    EXPECT_EQ(rules.Text("IERRORNUM"), "12");
    // The message of 130 characters is cut to 100 for the rule's name.
    EXPECT_EQ(rules.Text("SRULENAME"), QString(100, 'm'));
}

// Runs each TEST_P above once on SQLite and once on PostgreSQL, so SQL added to these tests must
// work on both.
INSTANTIATE_TEST_SUITE_P(Backends, MappingEditorTest,
                         ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace
