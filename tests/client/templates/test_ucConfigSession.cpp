// The template window's session on SQLite and PostgreSQL repositories: opening by mode, Save with
// its template log, the close question's answers, the edit lock, the folder shortcut, the new
// template's defaults, a finalised version edited as the next version, view-mode posts and the
// stored passwords.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucConfigSession.h"
#include "platform/vxSecretBox.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace dmtest;
using namespace tstest;

namespace {

// The window's controls as plain values; the shortcuts it was asked to add.
class TestWindow : public TConfigSessionWindow {
public:
    QString SrcPasswordText() const override { return srcPassword; }
    QString DestPasswordText() const override { return destPassword; }
    void setSrcPassword(const QString &p) override { srcPassword = p; }
    void setDestPassword(const QString &p) override { destPassword = p; }
    QString DestDateFormat() const override { return dateFormat; }
    QString DestTimeFormat() const override { return timeFormat; }
    void setDestDateFormat(const QString &f) override { dateFormat = f; }
    void setDestTimeFormat(const QString &f) override { timeFormat = f; }
    std::optional<qint64> ChosenCaveat() const override { return caveat; }
    std::optional<qint64> ChosenClassLevel() const override { return level; }
    void CloseWindow() override { ++closeRequests; }
    bool AddTemplateToBusFolder(double target, double code, double ver, const QString &name,
                                const QString &status) override
    {
        shortcuts << QString("%1 %2:%3 %4 %5").arg(target).arg(code).arg(ver).arg(name, status);
        return true;
    }

    QString srcPassword, destPassword, dateFormat, timeFormat;
    std::optional<qint64> caveat, level;
    int closeRequests = 0;
    QStringList shortcuts;
};

class ConfigSessionTest : public StoreFixture {
protected:
    // A session as the main window opens one: the list on the version for edit and view.
    std::unique_ptr<TConfigSession> open(TMyOpenType mode, qint64 code = kCode, qint64 ver = kVer)
    {
        if (mode != mytNew)
            selectInList(code, ver);
        auto s = std::make_unique<TConfigSession>(*dm, window, mode, QStringLiteral("EDITOR"));
        if (mode != mytNew) {
            s->iMainCode = double(code);
            s->iVerNum = double(ver);
        }
        s->TargetNode = 7;
        s->OpenTemplate();
        s->PrepareShow();
        return s;
    }
    static void setText(TQueryDataSet &ds, const char *field, const QVariant &value)
    {
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
        ds.SetFieldValue(ds.FieldIndex(QString::fromLatin1(field)), value);
        ds.Post();
    }
    // The three tables the edit tests change: the template row, its source and a sequence.
    static void changeThreeTables(TConfigSession &s)
    {
        setText(s.qry_IMP_MAIN(), "sName", "Renamed");
        setText(s.qry_IMP_SRC(), "sDBServer", "host-2");
        s.qry_Imp_Cfg().First();
        setText(s.qry_Imp_Cfg(), "sDescription", "Sequence changed");
    }
    // The first value a select gives, as text.
    QString stored(const QString &sql) { return TRowSet::VariantText(Rows(repo(), sql).Value(0)); }
    int editLogs() { return CountRows(repo(), "Sys_Temp_Act_Log", "sActionType = 'Edit ' and iMainCode = 12", 0, 0); }

    TestWindow window;
    vxtest::ScriptedPrompter prompter;
};

// Edit, Save: the three tables hold the changes with an "Edit " log row; Close asks nothing,
// releases the lock and clears the edit state; no shortcut for an existing version.
TEST_P(ConfigSessionTest, SaveStoresChangesWithEditLog)
{
    SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
    auto s = open(mytEdit);
    EXPECT_TRUE(dm->bEditTransaction);
    EXPECT_EQ(s->sOrigCaption, "    12 : 2");
    changeThreeTables(*s);
    EXPECT_FALSE(s->bSaved);
    EXPECT_NE(stored("select sName from Imp_Main where iMainCode = 12"), "Renamed");

    window.caveat = 4;
    EXPECT_TRUE(s->Save());
    EXPECT_TRUE(s->bSaved);
    EXPECT_EQ(stored("select sName from Imp_Main where iMainCode = 12"), "Renamed");
    EXPECT_EQ(stored("select sDBServer from Imp_Src where iMainCode = 12"), "host-2");
    EXPECT_EQ(stored("select sDescription from Imp_Cfg where iCfgCode = 501"), "Sequence changed");
    EXPECT_EQ(stored("select icaveat_id from Imp_Main where iMainCode = 12"), "4");
    EXPECT_EQ(stored("select sApprovedBy from Imp_Main where iMainCode = 12"), "EDITOR");
    // Blank destination format boxes are saved as the defaults and shown again.
    EXPECT_EQ(stored("select sReviewers from Imp_Main where iMainCode = 12"), "yyyy-mm-dd|hh:nn:ss");
    EXPECT_EQ(window.dateFormat, "yyyy-mm-dd");
    EXPECT_EQ(editLogs(), 1);
    EXPECT_EQ(s->ComposeCaption("Edit Mode"), "    12 : 2 - Renamed  ( Edit Mode ) ");

    EXPECT_EQ(s->CloseQuery(false), TCloseDecision::NoQuestion);
    s->CloseTemplate();
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(stored("select iLocked from Imp_Main where iMainCode = 12"), "0");
    EXPECT_FALSE(dm->bEditTransaction);
    EXPECT_TRUE(window.shortcuts.isEmpty());
}

// The close question with unsaved changes: its buttons (only Yes and No while the main window
// closes) and what each answer writes. The lock is released unless the close is refused.
TEST_P(ConfigSessionTest, CloseQuestionAnswers)
{
    struct Case {
        const char *name;
        bool mainClosing;
        int answer;
        TCloseDecision decision;
        int buttons;
        bool written;
    };
    const Case cases[] = {
        {"No", false, mrNo, TCloseDecision::Discarded, 3, false},
        {"Cancel", false, mrCancel, TCloseDecision::Refused, 3, false},
        {"Yes while the main window closes", true, mrYes, TCloseDecision::Saved, 2, true},
    };
    SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        repo().exec("update Imp_Main set iLocked = 1 where iMainCode = 12");
        const int shownBefore = int(prompter.shown().size());
        auto s = open(mytEdit);
        changeThreeTables(*s);
        prompter.answerNextQuestion(c.answer);
        EXPECT_EQ(s->CloseQuery(c.mainClosing), c.decision);
        ASSERT_EQ(int(prompter.shown().size()), shownBefore + 1);
        EXPECT_EQ(prompter.shown().back().buttons.size(), c.buttons);
        EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(4));
        if (c.decision != TCloseDecision::Refused) {
            s->CloseTemplate();
            EXPECT_EQ(stored("select iLocked from Imp_Main where iMainCode = 12"), "0");
        }
        EXPECT_EQ(stored("select sName from Imp_Main where iMainCode = 12") == "Renamed", c.written);
        EXPECT_EQ(stored("select sDescription from Imp_Cfg where iCfgCode = 501") == "Sequence changed", c.written);
        EXPECT_EQ(editLogs(), c.written ? 1 : 0);
    }
    EXPECT_TRUE(prompter.scriptDone());
}

// A new template: its defaults, version 1 of a new code; closed with "No" after a name was
// typed nothing is stored and no shortcut added; saved, its rows are stored and the shortcut
// follows on close.
TEST_P(ConfigSessionTest, NewTemplate)
{
    for (const char *set : {"(5, 'Later set')", "(3, 'First set')"})
        repo().exec(QString("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet) values ") + set);
    const QString firstSet = QStringLiteral("3");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "closed with No");
        auto s = open(mytNew);
        TQueryDataSet &m = s->qry_IMP_MAIN();
        const qint64 code = m.Integer("iMainCode");
        EXPECT_EQ(m.Integer("iVerNum"), 1);
        const std::pair<const char *, QString> defaults[] = {
            {"sStatus", "Edit"}, {"sWhatIf", "No"}, {"iCustFld3", "1"}, {"sRulesTrgOn", "1"},
            {"sReviewers", "dd/mm/yyyy|hh:nn:ss"}, {"iErrorSetCode", firstSet}, {"sCreatedBy", "EDITOR"},
            {"sStatusChgBy", "EDITOR"}, {"sApprovedBy", "EDITOR"}};
        for (const auto &[field, value] : defaults)
            EXPECT_EQ(m.Text(field), value) << field;
        EXPECT_FALSE(m.IsNull("dtCreated"));
        EXPECT_EQ(s->ComposeCaption("New Template "), "    " + QString::number(code) + " : 1  ( New Template  ) ");
        // Without a name the header post writes no template row.
        EXPECT_TRUE(s->PostTemplateHeader());
        EXPECT_EQ(CountRows(s->EditBuffer(), "Imp_Main", "1 = 1", 0, 0), 0);
        m.SetFieldValue(m.FieldIndex("sName"), "Fresh");
        if (save) {
            EXPECT_TRUE(s->Save());
            EXPECT_EQ(s->CloseQuery(false), TCloseDecision::NoQuestion);
        } else {
            prompter.answerNextQuestion(mrNo);
            EXPECT_EQ(s->CloseQuery(false), TCloseDecision::Discarded);
        }
        s->CloseTemplate();
        const auto counts = VersionCounts(repo(), code, 1);
        for (const char *table : {"Imp_Main", "Imp_Src", "Imp_Dest"})
            EXPECT_EQ(counts.at(table), save ? 1 : 0) << table;
        EXPECT_EQ(window.shortcuts.size(), save ? 1 : 0);
    }
    EXPECT_EQ(window.shortcuts.value(0).section(' ', 0, 0), "7");
    EXPECT_TRUE(window.shortcuts.value(0).endsWith("Fresh Edit"));
    EXPECT_EQ(editLogs(), 0);
    EXPECT_TRUE(prompter.scriptDone());
}

// A finalised version 3 opened for edit works on version 4 in status "Edit"; Save changes
// version 4 only; the new version gets its shortcut even when closed with "No".
TEST_P(ConfigSessionTest, FinalisedVersionEditedAsNext)
{
    SeedTemplate(repo(), {.ver = 3});
    auto s = open(mytEdit, kCode, 3);
    EXPECT_EQ(s->uc_Config().iVerNum_Current, 4);
    EXPECT_EQ(s->qry_IMP_MAIN().Integer("iVerNum"), 4);
    EXPECT_EQ(s->qry_IMP_MAIN().Text("sStatus"), "Edit");
    EXPECT_EQ(s->qry_Imp_Cfg().TotalRecordCount(), 2);
    // The first sequence's details: its two source columns and tables, the first table's columns.
    EXPECT_EQ(s->qry_Imp_Src_Fld().TotalRecordCount(), 2);
    EXPECT_EQ(s->qry_Imp_Dest_Tbl().TotalRecordCount(), 2);
    EXPECT_EQ(s->qry_Imp_Dest_Fld().TotalRecordCount(), 2);
    EXPECT_EQ(s->qry_Imp_Dest_Fld().Integer("iTblCode"), 31);
    EXPECT_EQ(s->sOrigCaption, "    12 : 4");
    setText(s->qry_Imp_Cfg(), "sDescription", "In version 4");
    EXPECT_TRUE(s->Save());
    EXPECT_EQ(stored("select sDescription from Imp_Cfg where iCfgCode = 501 and iVerNum = 4"), "In version 4");
    EXPECT_EQ(stored("select sDescription from Imp_Cfg where iCfgCode = 501 and iVerNum = 3"), "Sequence 1");
    setText(s->qry_Imp_Cfg(), "sDescription", "Dropped");
    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(s->CloseQuery(false), TCloseDecision::Discarded);
    s->CloseTemplate();
    EXPECT_EQ(stored("select sDescription from Imp_Cfg where iCfgCode = 501 and iVerNum = 4"), "In version 4");
    ASSERT_EQ(window.shortcuts.size(), 1);
    EXPECT_TRUE(window.shortcuts[0].startsWith("7 12:4 ")) << window.shortcuts[0].toStdString();
}

// A column's test result belongs to the rule it was tested with: a new rule drops it, any other
// change keeps it, and a result written with the rule stays.
TEST_P(ConfigSessionTest, TestResultGoesWithTheMappingRule)
{
    SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
    auto s = open(mytEdit);
    TQueryDataSet &columns = s->qry_Imp_Dest_Fld();
    columns.First();
    struct Case {
        const char *change;
        std::vector<std::pair<const char *, const char *>> values;
        const char *result;
    };
    const Case cases[] = {
        {"default value", {{"sFldDefValue", "x"}}, "tested"},
        {"mapping rule", {{"sFldMap", "Upper(NAME)"}}, ""},
        {"rule and its result", {{"sFldMap", "Lower(NAME)"}, {"sMapResult", "ann"}}, "ann"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        setText(columns, "sMapResult", "tested");
        columns.Edit();
        for (const auto &[field, value] : c.values)
            columns.SetFieldValue(columns.FieldIndex(QString::fromLatin1(field)), QString::fromLatin1(value));
        columns.Post();
        EXPECT_EQ(columns.Text("sMapResult"), c.result);
    }
    EXPECT_TRUE(s->Save());
    EXPECT_EQ(stored("select sMapResult from Imp_Dest_Fld where iMainCode = 12 and iVerNum = 2 and iCfgCode = " +
                     columns.Text("iCfgCode") + " and iFldCode = " + columns.Text("iFldCode")),
              "ann");
}

// View mode: no edit state, and a post (the processing server of a finalised template) is
// stored at once, or not at all.
TEST_P(ConfigSessionTest, ViewModePostCommits)
{
    SeedTemplate(repo());
    auto s = open(mytView);
    EXPECT_FALSE(dm->bEditTransaction);
    setText(s->qry_IMP_MAIN(), "sCustFld3", "SERVER-2");
    EXPECT_EQ(stored("select sCustFld3 from Imp_Main where iMainCode = 12"), "SERVER-2");
    // The global variables split at ",", inner empty entries kept.
    setText(s->qry_IMP_MAIN(), "sCustFld2", "A=1,,B=2,");
    s->SetGlobalVariables();
    EXPECT_EQ(s->lstGlobalVars, QStringList({"A=1", "", "B=2"}));
    // A post whose commit is refused stores nothing and leaves the buffer as stored.
    repo().exec("update Imp_Main set sNotes = 'theirs' where iMainCode = 12");
    TQueryDataSet &m = s->qry_IMP_MAIN();
    m.Edit();
    m.SetFieldValue(m.FieldIndex("sCustFld3"), "SERVER-3");
    EXPECT_THROW(m.Post(), std::exception);
    EXPECT_EQ(stored("select sCustFld3 from Imp_Main where iMainCode = 12"), "SERVER-2");
    EXPECT_FALSE(s->Buffer().HasChanges());
    m.Cancel();
    // The buffer now holds what is stored: the next post is stored, the other change kept.
    setText(m, "sCustFld3", "SERVER-4");
    EXPECT_EQ(stored("select sCustFld3 from Imp_Main where iMainCode = 12"), "SERVER-4");
    EXPECT_EQ(stored("select sNotes from Imp_Main where iMainCode = 12"), "theirs");
    EXPECT_EQ(s->CloseQuery(false), TCloseDecision::NoQuestion);
    s->CloseTemplate();
    EXPECT_EQ(stored("select iLocked from Imp_Main where iMainCode = 12"), "1");
}

// Sealed and legacy stored passwords fill the boxes; a changed box is stored sealed (legacy
// where the repository's kind keeps the delivered widths), an unchanged one keeps its stored
// value as it was.
TEST_P(ConfigSessionTest, StoredPasswords)
{
    SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
    const QString legacy =
        QString::fromLatin1(StoredPassword(SqlDialect::forType(1), QStringLiteral("old pw"), TStoredPasswordKey::Password));
    SqlStatement q(repo());
    q.setSql("update Imp_Dest set sDBPassword = :p where iMainCode = 12");
    q.setValue(u"p", legacy);
    q.exec();

    auto s = open(mytEdit);
    EXPECT_EQ(window.srcPassword, kPassword);
    EXPECT_EQ(window.destPassword, "old pw");
    window.srcPassword = "new pw";
    s->qry_IMP_SRC().Edit();
    s->qry_IMP_DEST().Edit();
    EXPECT_TRUE(s->Save());

    const QVariant src = Rows(repo(), "select sDBPassword from Imp_Src where iMainCode = 12").Value("sDBPassword");
    EXPECT_EQ(ReadStoredPassword(src, TStoredPasswordKey::Password), "new pw");
    EXPECT_TRUE(platform::SecretBox::isSealed(src.toString()));
    EXPECT_EQ(stored("select sDBPassword from Imp_Dest where iMainCode = 12"), legacy);
    s->CloseTemplate();

    auto again = open(mytView);
    EXPECT_EQ(window.srcPassword, "new pw");
    EXPECT_EQ(window.destPassword, "old pw");
}

// While a version is edited the repository holds no transaction of the window: another
// connection writes to the same template's row at once. Save then meets the changed row: it
// raises, nothing is written, the work and the lock stay; "Yes" at the close question fails the
// same way and keeps the window; "No" discards, releases the lock and removes the work file.
TEST_P(ConfigSessionTest, SaveMeetsChangedRow)
{
    SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
    auto s = open(mytEdit);
    const QString file = s->EditBuffer().database().databaseName();
    changeThreeTables(*s);
    EXPECT_FALSE(repo().inTransaction());
    auto other = repo().openSibling();
    other->inOwnTransaction([&] { other->exec("update Imp_Main set sNotes = 'theirs' where iMainCode = 12"); });

    EXPECT_THROW(s->Save(), std::exception);
    EXPECT_NE(stored("select sDescription from Imp_Cfg where iCfgCode = 501"), "Sequence changed");
    EXPECT_NE(stored("select sDBServer from Imp_Src where iMainCode = 12"), "host-2");
    EXPECT_EQ(editLogs(), 0);
    EXPECT_TRUE(s->Buffer().HasChanges());
    EXPECT_FALSE(repo().inTransaction());

    prompter.answerNextQuestion(mrYes);
    EXPECT_THROW(s->CloseQuery(false), std::exception);
    EXPECT_FALSE(s->bCanClose);
    EXPECT_EQ(stored("select iLocked from Imp_Main where iMainCode = 12"), "1");
    EXPECT_TRUE(s->Buffer().HasChanges());

    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(s->CloseQuery(false), TCloseDecision::Discarded);
    s->CloseTemplate();
    EXPECT_EQ(stored("select iLocked from Imp_Main where iMainCode = 12"), "0");
    EXPECT_EQ(stored("select sNotes from Imp_Main where iMainCode = 12"), "theirs");
    EXPECT_FALSE(dm->bEditTransaction);
    s.reset();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(prompter.scriptDone());
}

// Opening fails (no version chosen): the session raises and marks the window to close; freeing
// it clears the edit state and removes the work file.
TEST_P(ConfigSessionTest, FailedOpeningLeavesNothing)
{
    auto s = std::make_unique<TConfigSession>(*dm, window, mytEdit, QStringLiteral("EDITOR"));
    const QString file = s->EditBuffer().database().databaseName();
    EXPECT_THROW(s->OpenTemplate(), std::exception);
    EXPECT_TRUE(s->bCloseAfterError);
    s.reset();
    EXPECT_FALSE(dm->bEditTransaction);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path()));
}

INSTANTIATE_TEST_SUITE_P(Backends, ConfigSessionTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
