// The engine parameters' logic on SQLite and the PostgreSQL test server: missing file settings
// inserted on show, what OK writes and records, and the phrase length's singular words.
#include "AdministrationFixture.h"
#include "client/shell/ucEngineConfig.h"

using namespace shelltest;
using namespace vx::client;

namespace {

// Reads and changes SYS_ENG_CFG with plain SQL, so what FormShow and Save did is judged by the
// stored rows and not by what TEngineConfig reports about itself.
class EngineConfig : public AdministrationFixture {
protected:
    QString value(const QString &name)
    {
        return text("select sParamValue from SYS_ENG_CFG where sParamName = '" + name + "'");
    }
    void setValue(const QString &name, const QString &v)
    {
        exec("update SYS_ENG_CFG set sParamValue = '" + v + "' where sParamName = '" + name + "'");
    }
};

TEST_P(EngineConfig, MissingFileSettingsAreInsertedAndOkWritesThemEveryTime)
{
    // With both rows gone, the values checked below can only come from FormShow, because they are
    // read before Save is called.
    exec("delete from SYS_ENG_CFG where sParamName in ('FILE_REFRESH_EVERY', 'FILE_FLUSH_EVERY')");
    TEngineConfig config(*dm);
    const TEngineChoice shown = config.FormShow();
    EXPECT_EQ(value("FILE_REFRESH_EVERY"), "50000");
    EXPECT_EQ(value("FILE_FLUSH_EVERY"), "50");
    EXPECT_EQ(text("select sParamDesc from SYS_ENG_CFG where sParamName = 'FILE_FLUSH_EVERY'"),
              "Flush records to disk every X records");
    EXPECT_EQ(TEngineConfig::RefreshItems().value(shown.refreshIndex), "50000");
    EXPECT_EQ(TEngineConfig::FlushItems().value(shown.flushIndex), "50");
    EXPECT_EQ(shown.logStatus, "OFF");  // as the repository set-up seeds it
    EXPECT_EQ(TEngineConfig::PhraseLengthItems().value(shown.phraseIndex), "6");

    // Nothing was changed on the form, yet both file settings are recorded. The log status and the
    // phrase length leave no action here, since they are recorded only when they differ from what
    // is stored.
    ASSERT_TRUE(config.Save(shown));
    EXPECT_EQ(actions(), QStringList({"Change System Parameter|Set \" Flush destination file every\" to \"50\"",
                                      "Change System Parameter|Set \" Refresh destination file every\" to \"50000\""}));

    // A second show finds them and inserts nothing more.
    EXPECT_EQ(text("select count(*) from SYS_ENG_CFG where sParamName like 'FILE_%'"), "2");
    // A fresh object remembers nothing of the first show, so its index comes from the rows now
    // stored.
    TEngineChoice again = TEngineConfig(*dm).FormShow();
    EXPECT_EQ(again.refreshIndex, shown.refreshIndex);
}

TEST_P(EngineConfig, ChangesAreWrittenAndRecordedWithTheirWords)
{
    struct Case {
        const char *from;
        const char *to;
        const char *action;
    } cases[] = {
        {"1", "3", "Change classification phrase length from \"1\" word to \"3\" words"},
        {"3", "1", "Change classification phrase length from \"3\" words to \"1\" word"},
        {"6", "15", "Change classification phrase length from \"6\" words to \"15\" words"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        // The action list is compared whole, so entries from the set-up and from the previous case
        // have to go first.
        exec("delete from Sys_Act_Log");
        // The start value must be stored before FormShow, which turns it into the phrase index
        // checked below.
        setValue("SEARCH_WORD_COUNT", c.from);
        TEngineConfig config(*dm);
        TEngineChoice choice = config.FormShow();
        EXPECT_EQ(TEngineConfig::PhraseLengthItems().value(choice.phraseIndex), c.from);
        choice.phraseIndex = TEngineConfig::PhraseLengthItems().indexOf(c.to);
        // An index of -1 means no entry is chosen, and Save then leaves that setting alone. A
        // valid index here would add an action of its own, because the file settings are recorded
        // even when unchanged.
        choice.flushIndex = -1;
        choice.refreshIndex = -1;
        ASSERT_TRUE(config.Save(choice));
        EXPECT_EQ(value("SEARCH_WORD_COUNT"), c.to);
        EXPECT_EQ(actions(), QStringList({QString("Change System Parameter|") + c.action}));
    }

    exec("delete from Sys_Act_Log");
    TEngineConfig config(*dm);
    // The last case left the phrase length at 15. The choice hands it back unchanged, so no phrase
    // action is expected below.
    TEngineChoice choice = config.FormShow();
    choice.logStatus = "ON";
    choice.flushIndex = TEngineConfig::FlushItems().indexOf("5");
    choice.refreshIndex = -1;
    ASSERT_TRUE(config.Save(choice));
    EXPECT_EQ(value("QV_JOB_LOG"), "ON");
    EXPECT_EQ(value("FILE_FLUSH_EVERY"), "5");
    // The entries are not listed in the order of writing: Save stores the log status before the
    // flush interval, as the next test shows, but the flush entry comes first here.
    EXPECT_EQ(actions(), QStringList({"Change System Parameter|Set \" Flush destination file every\" to \"5\"",
                                      "Change System Parameter|Set record IDs logging to \"ON\""}));

    // A stored value the lists do not offer shows no entry and is not overwritten.
    setValue("SEARCH_WORD_COUNT", "20");
    setValue("FILE_REFRESH_EVERY", "12345");
    TEngineConfig odd(*dm);
    const TEngineChoice none = odd.FormShow();
    EXPECT_EQ(none.phraseIndex, -1);
    EXPECT_EQ(none.refreshIndex, -1);
    EXPECT_EQ(none.logStatus, "ON");
    ASSERT_TRUE(odd.Save(none));
    EXPECT_EQ(value("SEARCH_WORD_COUNT"), "20");
    EXPECT_EQ(value("FILE_REFRESH_EVERY"), "12345");
}

TEST_P(EngineConfig, AFailedWriteStopsAndKeepsWhatWasWritten)
{
    TEngineConfig config(*dm);
    TEngineChoice choice = config.FormShow();
    choice.logStatus = "ON";
    choice.flushIndex = TEngineConfig::FlushItems().indexOf("5");
    // The action log cannot be written: the first setting stays written, saving stops.
    exec("drop table Sys_Act_Log");
    EXPECT_FALSE(config.Save(choice));
    // A setting is stored before its action is recorded, and it is not rolled back when the
    // recording fails. The log status goes first and so stays ON, while the flush interval still
    // holds 50 and not the chosen 5.
    EXPECT_EQ(value("QV_JOB_LOG"), "ON");
    EXPECT_EQ(value("FILE_FLUSH_EVERY"), "50");
}

INSTANTIATE_TEST_SUITE_P(Repositories, EngineConfig, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
