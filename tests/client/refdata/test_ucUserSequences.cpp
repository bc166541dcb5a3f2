// User sequences on SQLite and the PostgreSQL test server: a counter set below the numbers
// handed out with one note in both logs, a value that is no whole number refused, the search
// for rules that name a counter (each function form, a name built from parts, quotes and LIKE's
// wildcards in names), the list counts, and the delete refused while rules name the counter.
#include "AdminCatalogueFixture.h"
#include "client/refdata/ucUserSequences.h"
#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"

using namespace vx;
using namespace vx::client;
using namespace cattest;

namespace {

class UserSequencesTest : public AdminCatalogueFixture {
protected:
    void addCounter(const QString &name, qint64 value)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("insert into USER_SEQUENCES (SEQUENCE_NAME, SEQUENCE_ID) values (:n, :v)");
        q.setValue(u"n", name);
        q.setValue(u"v", value);
        q.exec();
    }
    bool select(TUserSequences &s, const QString &name)
    {
        for (s.List().First(); !s.List().Eof(); s.List().Next())
            if (s.List().Text("SEQUENCE_NAME") == name)
                return true;
        return false;
    }
};

} // namespace

TEST_P(UserSequencesTest, SettingACounterWritesOneUpdateAndOneNoteInBothLogs)
{
    addCounter("INVOICE", 100);
    addCounter("OTHER", 7);
    TUserSequences s(*dm);
    s.Reopen();
    ASSERT_TRUE(select(s, "INVOICE"));
    // Below the numbers handed out: accepted as typed.
    s.SetValue(" 5 ", security.get());
    EXPECT_EQ(s.List().Text("SEQUENCE_NAME"), "INVOICE");
    EXPECT_EQ(scalar("select SEQUENCE_ID from USER_SEQUENCES where SEQUENCE_NAME = 'INVOICE'").toLongLong(), 5);
    EXPECT_EQ(scalar("select SEQUENCE_ID from USER_SEQUENCES where SEQUENCE_NAME = 'OTHER'").toLongLong(), 7);
    const QString note = "Update Sequence [ INVOICE ]  from  \" 100 \" to \" 5 \"";
    EXPECT_EQ(TUserSequences::UpdateNote("INVOICE", "100", "5"), note);
    EXPECT_EQ(actionLog(), QStringList{"User Sequence: " + note});
    EXPECT_EQ(securityLog().filter("Update Sequence"), QStringList{"User Sequence: " + note});

    for (const char *bad : {"abc", "1.5", "", "99999999999999999999"}) {
        EXPECT_THROW(s.SetValue(bad, security.get()), EVxError) << bad;
    }
    EXPECT_EQ(scalar("select SEQUENCE_ID from USER_SEQUENCES where SEQUENCE_NAME = 'INVOICE'").toLongLong(), 5);
    EXPECT_EQ(actionLog().size(), 1);

    s.SetValue("9223372036854775807", nullptr);
    EXPECT_EQ(count("USER_SEQUENCES where SEQUENCE_NAME = 'INVOICE' and SEQUENCE_ID = 9223372036854775807"), 1);
}

TEST_P(UserSequencesTest, LinksAreFoundOnlyInTheFourFunctionForms)
{
    addSequence(10, 1, 2, 3);
    addDestTable(20, 10, 1, 2, "CUSTOMERS");
    struct Case {
        const char *rule;     // a source column's mapping rule
        const char *counter;  // the counter searched
        bool found;
    } cases[] = {
        {"GetNextSequence(\"INV\")", "INV", true},
        {"1 + GetCurrentSequence(\"INV\")", "INV", true},
        {"GetNextCombSequence(\"INV\", \"X\")", "INV", true},
        {"GetCurrentCombSequence(\"INV\")", "INV", true},
        {"GetNextSequence(\"IN\" + \"V\")", "INV", false},    // built from parts
        {"GetNextSequence( \"INV\")", "INV", false},          // not right after the parenthesis
        {"GetNextSequence(\"O'BRIEN\")", "O'BRIEN", true},    // a quote in the name
        {"GetNextSequence(\"A1C\")", "A%C", false},          // "%" is no wildcard
        {"GetNextSequence(\"ABC\")", "A_C", false},          // "_" is no wildcard
        {"GetNextSequence(\"A_C\")", "A_C", true},
        {"GetNextSequence(\"50%\")", "50%", true},
        {"GetNextSequence(\"A\\B\")", "A\\B", true},
        // The rule language reads function and counter names without case.
        {"getnextsequence(\"INV\")", "INV", true},
        {"GETCURRENTCOMBSEQUENCE(\"inv\")", "INV", true},
    };
    int code = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        exec("delete from Imp_Src_Fld");
        exec("delete from Imp_Dest_Fld");
        addColumn(true, ++code, 10, 1, 2, "SRC_COL", c.rule);
        TUserSequences s(*dm);
        EXPECT_EQ(s.FindSequenceLinks(c.counter), c.found);
        EXPECT_EQ(s.sScrLinks, c.found ? "Source :\nTemplate [1:2], Sequence [3], Column [SRC_COL]\n" : "");
        EXPECT_EQ(s.sDestLinks, "");
        exec("delete from Imp_Src_Fld");
        addColumn(false, ++code, 10, 1, 2, "DEST_COL", c.rule, 20);
        EXPECT_EQ(s.FindSequenceLinks(c.counter), c.found);
        EXPECT_EQ(s.sScrLinks, "");
        EXPECT_EQ(s.sDestLinks,
                  c.found ? "Destination :\nTemplate [1:2], Sequence [3], Table [CUSTOMERS], Column [DEST_COL]\n" : "");
    }
}

TEST_P(UserSequencesTest, ListsEndAfterThirtyAndANamedCounterIsNotDeleted)
{
    addSequence(10, 1, 1, 1);
    addCounter("USED31", 1);
    addCounter("USED30", 1);
    addCounter("FREE", 1);
    for (int i = 1; i <= 31; ++i)
        addColumn(true, i, 10, 1, 1, QString("S%1").arg(i), "GetNextSequence(\"USED31\")");
    for (int i = 1; i <= 30; ++i)
        addColumn(true, 100 + i, 10, 1, 1, QString("T%1").arg(i), "GetCurrentSequence(\"USED30\")");
    // A rule that builds the name from parts does not count.
    addColumn(true, 200, 10, 1, 1, "PARTS", "GetNextSequence(\"FR\" + \"EE\")");
    TUserSequences s(*dm);
    s.Reopen();
    for (const char *name : {"USED31", "USED30"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(select(s, name));
        const TRefOutcome refused = s.DeleteRefusal();
        const QStringList lines = s.sScrLinks.split('\n');
        EXPECT_EQ(lines.size(), 32);  // the label, 30 entries, "..."
        EXPECT_EQ(lines.first(), "Source :");
        EXPECT_EQ(lines.last(), "...");
        EXPECT_TRUE(refused.sText.startsWith(QString("Sequence \"%1\" links to existing template(s) : \n\nSource :\n")
                                                 .arg(name)));
    }
    EXPECT_EQ(count("USER_SEQUENCES"), 3);
    ASSERT_TRUE(select(s, "FREE"));
    EXPECT_TRUE(s.DeleteRefusal().Done());
    EXPECT_EQ(s.DeleteQuestion(), dm->Get_Message(14, "Sequence : \"FREE\""));
    s.DeleteCurrent();
    EXPECT_EQ(count("USER_SEQUENCES where SEQUENCE_NAME = 'FREE'"), 0);
    EXPECT_EQ(count("USER_SEQUENCES"), 2);
    EXPECT_EQ(actionLog(), QStringList{"Delete Sequence : FREE"});
}

// The counter a rule's first draw creates, found by the guard under the name the engine stored:
// the next and current functions store the name upper-cased as the engine maps case (ä to Ä,
// ß to SS), the combined ones as written; a rule written in any case still names it.
TEST_P(UserSequencesTest, ACounterARuleDrawsFromIsNotDeleted)
{
    addSequence(10, 1, 2, 3);
    struct Case {
        const char *rule;    // a source column's mapping rule, run by the engine
        const char *stored;  // the counter row its first draw creates
        const char *guarded; // a rule in the template naming that counter
    } cases[] = {
        {"GetNextSequence(\"inv\")", "INV", "GetNextSequence(\"inv\")"},
        {"GetNextSequence(\"z\u00e4hler\")", "Z\u00c4HLER", "GetNextSequence(\"z\u00e4hler\")"},
        {"GetCurrentSequence(\"stra\u00dfe\")", "STRASSE", "GetCurrentSequence(\"stra\u00dfe\")"},
        {"GetNextSequence(\"STRASSE\")", "STRASSE", "GetNextCombSequence(\"Stra\u00dfe\", \"0\")"},
        {"GetNextCombSequence(\"z\u00e4hler\", \"0\")", "z\u00e4hler", "GetNextSequence(\"Z\u00c4HLER\")"},
        // Turkish dotless and dotted i, a ligature, an accent as a combining mark.
        {"GetNextSequence(\"k\u0131r\")", "KIR", "GetCurrentSequence(\"kir\")"},
        {"GetNextSequence(\"\u0130l\")", "\u0130L", "getnextsequence(\"\u0130l\")"},
        {"GetNextSequence(\"e\ufb00\")", "EFF", "GetNextCombSequence(\"e\ufb00\", \"0\")"},
        {"GetNextSequence(\"za\u0308hler\")", "ZA\u0308HLER", "GetNextSequence(\"za\u0308hler\")"},
        {"GetNextCombSequence(\"za\u0308hler\", \"0\")", "za\u0308hler", "GetNextSequence(\"ZA\u0308HLER\")"},
    };
    int code = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        exec("delete from USER_SEQUENCES");
        exec("delete from Imp_Src_Fld");
        {
            TExpression engine;
            engine.Tables().SetSequenceConnection(dm->dbMain.get());
            bool isNull = false;
            engine.ExecExpression(QString::fromUtf8(c.rule), isNull);
        }
        EXPECT_EQ(scalar("select SEQUENCE_NAME from USER_SEQUENCES").toString(), QString::fromUtf8(c.stored));
        addCounter("STRASS", 1); // named by no rule
        addColumn(true, ++code, 10, 1, 2, "SRC_COL", QString::fromUtf8(c.guarded));
        TUserSequences s(*dm);
        s.Reopen();
        ASSERT_TRUE(select(s, QString::fromUtf8(c.stored)));
        const TRefOutcome refused = s.DeleteRefusal();
        EXPECT_FALSE(refused.Done());
        EXPECT_EQ(s.sScrLinks, "Source :\nTemplate [1:2], Sequence [3], Column [SRC_COL]\n");
        ASSERT_TRUE(select(s, "STRASS"));
        EXPECT_TRUE(s.DeleteRefusal().Done());
        EXPECT_EQ(count("USER_SEQUENCES"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, UserSequencesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
