// The rule editor's verdict on a validation or processing rule against what the processing
// server does with the same rule: a rule the editor accepts must act at run time as the result
// it showed says, and a rule whose result the server never acts on must be refused. The editor
// evaluates on the source columns' test values (record 7: ID 7, NAME "N7"); the server runs the
// whole job over records 1 to 10 (SQLite and the PostgreSQL test server).
#include "JobRunTestTemplate.h"
#include "MappingTestSetup.h"
#include "ScriptedPrompter.h"
#include "client/mapping/ucMappingEditor.h"

#include <gtest/gtest.h>

using namespace vx::client;
using namespace maptest;

namespace {

enum class RuleKind { Validation, Processing };

struct Verdict {
    RuleKind kind;
    const char *rule;
    bool editorAccepts;
    const char *shown; // the editor's result on the test values ("True"/"False"), when accepted
    bool actsOnRecord7; // the server rejected record 7, or skipped the table for it
};

class RuleVerdictTest : public MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        InsertSourceColumn(repo(), 1, 1, 1, 101, "ID", "INTEGER", "7", 1);
        InsertSourceColumn(repo(), 1, 1, 1, 102, "NAME", "STRING", "N7", 2);
        engine = std::make_unique<TMappingEngine>(repo(), "EDITOR");
        engine->LoadSourceVariables(ReadSourceColumns(repo(), 1, 1, 1), {});
        editor = std::make_unique<TMappingEditor>(*engine, *dm);
    }
    void TearDown() override
    {
        editor.reset();
        engine.reset();
        MappingFixture::TearDown();
    }
    // OK in the editor opened from the rule dialog or the destination table dialog.
    bool EditorAccepts(RuleKind kind, const QString &rule)
    {
        TMappingTarget t;
        t.caller = kind == RuleKind::Validation ? TMappingCaller::Rule : TMappingCaller::DestTbl;
        t.sRule = rule;
        editor->Begin(t);
        return editor->Ok(rule);
    }
    // The rule on the source column NAME, or as the destination table's processing rule, in a
    // job the server runs; whether it acted on record 7.
    bool ServerActsOnRecord7(RuleKind kind, const QString &rule)
    {
        vxtest::ServerRepo server(GetParam());
        vxtest::addTemplate(server, "OLE DB", "OLE DB", false);
        if (kind == RuleKind::Validation) {
            server.insert("IMP_RULES", {{"iRuleCode", 31}, {"iCfgCode", 1}, {"iFldCode", 102}, {"iMainCode", 1},
                                        {"iVerNum", 1}, {"iRuleType", 0}, {"iErrorNum", 1}, {"sRulZiv", rule}});
        } else {
            vx::SqlStatement q(server.dm->Main());
            q.setSql("update IMP_DEST_TBL set sActionTrg = :r where iTblCode = 1");
            q.setValue(u"r", rule);
            q.exec();
        }
        vxtest::queueJob(server, "Submitted", 0);
        server.runEngineJob(vxtest::Job, 1, 1, "VERDICT");
        EXPECT_EQ(server.rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(vxtest::Job)),
                  QStringList{"Completed"});
        if (kind == RuleKind::Validation)
            return server.count("Sys_Rejected", "sParam2 = 'N7'") == 1;
        return server.count("DST", "ID = 7") == 0;
    }

    vxtest::ScriptedPrompter prompter;
    std::unique_ptr<TMappingEngine> engine;
    std::unique_ptr<TMappingEditor> editor;
};

TEST_P(RuleVerdictTest, EditorAcceptsOnlyWhatTheServerActsOn)
{
    const bool firstOfMonth = QDate::currentDate().day() == 1;
    const Verdict cases[] = {
        {RuleKind::Validation, "NAME = \"N7\"", true, "True", true},
        {RuleKind::Validation, "IF(NAME = \"N7\", _TRUE, _FALSE)", true, "True", true},
        {RuleKind::Validation, "Length(NAME) > 2", true, "False", false},
        // Truth values spelt as text: the server compares with "1" exactly and never rejects.
        {RuleKind::Validation, "Upper(\"true\")", false, nullptr, false},
        {RuleKind::Validation, "IF(NAME = \"N7\", \"TRUE\", \"FALSE\")", false, nullptr, false},
        {RuleKind::Processing, "ID <> 7", true, "False", true},
        // The server skips a table only on "0": these write record 7 although they look false.
        {RuleKind::Processing, "Lower(\"FALSE\")", false, nullptr, false},
        {RuleKind::Processing, "IF(ID = 7, \"FALSE\", \"TRUE\")", false, nullptr, false},
        // Every result kind gets the server's verdict, those of the date and time functions too:
        // a day, a year, a date or time, a number or a text is no truth value the server acts on.
        {RuleKind::Validation, "Year(_NOW)", false, nullptr, false},
        {RuleKind::Validation, "DateTimeToStr(_NOW,\"yyyy\")", false, nullptr, false},
        {RuleKind::Validation, "_DATE", false, nullptr, false},
        {RuleKind::Validation, "_TIME", false, nullptr, false},
        {RuleKind::Validation, "_NOW", false, nullptr, false},
        {RuleKind::Validation, "ID * 5", false, nullptr, false},
        {RuleKind::Validation, "NAME", false, nullptr, false},
        {RuleKind::Validation, "Year(_NOW) > 2000", true, "True", true},
        {RuleKind::Processing, "Year(_NOW)", false, nullptr, false},
        {RuleKind::Processing, "DateTimeToStr(_NOW,\"yyyy\")", false, nullptr, false},
        {RuleKind::Processing, "_DATE", false, nullptr, false},
        {RuleKind::Processing, "ID - 7", true, "False", true},
        {RuleKind::Processing, "Hour(_NOW) < 0", true, "False", true},
        {RuleKind::Processing, "_TIME", false, nullptr, false},
        {RuleKind::Processing, "_NOW", false, nullptr, false},
        // An empty text, and numbers that only read as 0 or as a truth value.
        {RuleKind::Validation, "Trim(\" \")", false, nullptr, false},
        {RuleKind::Processing, "Trim(\" \")", false, nullptr, false},
        {RuleKind::Validation, "\"0.0\"", false, nullptr, false},
        {RuleKind::Processing, "\"0.0\"", false, nullptr, false},
        {RuleKind::Processing, "ID - 7.0", true, "False", true},
        {RuleKind::Validation, "ID - 8", false, nullptr, false},
        {RuleKind::Processing, "\"-1\"", false, nullptr, false},
        {RuleKind::Processing, "Minute(_NOW) * 0", true, "False", true},
        // The day is a truth value only on the first of a month ("1"), and never "0".
        {RuleKind::Validation, "Day(_NOW)", firstOfMonth, "True", firstOfMonth},
        {RuleKind::Processing, "Day(_NOW)", firstOfMonth, "True", false},
    };
    for (const Verdict &c : cases) {
        SCOPED_TRACE(c.rule);
        const bool accepts = EditorAccepts(c.kind, c.rule);
        const bool acts = ServerActsOnRecord7(c.kind, c.rule);
        EXPECT_EQ(accepts, c.editorAccepts);
        EXPECT_EQ(acts, c.actsOnRecord7);
        if (accepts) {
            EXPECT_EQ(editor->sResult, c.shown);
            // What the editor showed is what the server does.
            const QString firesOn = c.kind == RuleKind::Validation ? "True" : "False";
            EXPECT_EQ(editor->sResult == firesOn, acts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RuleVerdictTest, ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

} // namespace
