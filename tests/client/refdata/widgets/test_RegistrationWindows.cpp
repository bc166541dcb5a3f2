// The windows of database registrations, user sequences and bulk loaders drawn off screen over
// an installation made by the set-up (SQLite): each window's connection test, save and link
// refusal. Pictures go to <build>/test-output/catalogues_windows.
#include "AdminCatalogueFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucBulkLoaderList.h"
#include "client/refdata/ucUserSequences.h"
#include "client/refdata/widgets/RefdataWindows.h"
#include "client/refdata/widgets/fcBulkLoaders.h"
#include "client/refdata/widgets/fcPathmereReg.h"
#include "client/refdata/widgets/fcRegistration.h"
#include "client/refdata/widgets/fcUserSequences.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace vx;
using namespace vx::client;
using namespace cattest;

namespace {

// Drives the windows for database registrations, user sequences and bulk loaders and checks what
// they store, what they refuse and what they leave alone. The fixture supplies the installation,
// the prompter and the SQL helpers, and open() creates each window from the registry with the
// shared context. Tests queue replies before the click that needs them. They then compare table
// counts and the texts shown, since a refusal appears as a message together with unchanged rows.
class RegistrationWindowsTest : public AdminCatalogueFixture {
protected:
    void SetUp() override
    {
        // Has to come first, as the context takes its pointers from what the base fixture holds.
        AdminCatalogueFixture::SetUp();
        context.dm = dm.get();
        context.state = &state;
        RegisterRefdataWindows(TWindowRegistry::instance());
    }
    template <class W>
    std::unique_ptr<W> open(const QString &className, const QVariantMap &handOver = {})
    {
        std::unique_ptr<W> w(qobject_cast<W *>(TWindowRegistry::instance().create(className, context, handOver)));
        EXPECT_TRUE(w);
        // The unique_ptr owns the window, so a window that closes itself after a save must not
        // delete itself too. The tests still ask it for isVisible() afterwards.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // True if the exact text was shown at any time in the test. It cannot tell a second showing
    // from the first, so repeats have to be counted instead.
    bool shown(const QString &text) const { return prompter.shownTexts().contains(text); }

    TShellContext context;
};

} // namespace

// Follows one registration from its first entry through reopening and a refused change to its
// deletion, then opens the same window for the security database.
TEST_P(RegistrationWindowsTest, PathmereRegistrationTestsSavesAndDeletes)
{
    const QString file = inst.root.path() + "/pathmere.db";
    // Gives the connection test a real SQLite database with a table in it to find.
    DbConnection::openSqliteFile(file)->exec("create table Pth_sequences (x integer)");
    {
        auto w = open<Tfc_PathmereReg>("Tfc_PathmereReg", {{"sSYSType", "PTH"}});
        // With nothing stored the window starts on the first type and offers no delete.
        EXPECT_TRUE(w->typeItems[0]->isChecked());
        EXPECT_FALSE(w->btnDelReg->isEnabled());
        EXPECT_FALSE(w->dbeSrcDBServer->isEnabled());
        // Item 6 is the SQLite choice. The same number is stored as iDBType, which the count after
        // this block checks.
        w->typeItems[6]->click();
        QTest::keyClicks(w->db2UserSchema, file);
        // The semicolon is deliberate: it separates the parts of a connection string, and the
        // password has to come back whole when the window is reopened.
        QTest::keyClicks(w->edPassword, "pw;1");
        w->SpeedButton1->click();
        EXPECT_TRUE(shown("Connected Successfully"));
        vxtest::SaveGrab(w.get(), "PathmereReg_new");
        w->btnSave->click();
        EXPECT_FALSE(w->isVisible());
        // Saving also takes effect in the running client: the state flag is set and the data
        // module holds a connection.
        EXPECT_TRUE(state.bPathmere);
        EXPECT_TRUE(dm->dbPathmere);
    }
    EXPECT_EQ(count("Imp_Security where SREGTYPE = 'PTH' and iDBType = 6"), 1);
    {
        auto w = open<Tfc_PathmereReg>("Tfc_PathmereReg", {{"sSYSType", "PTH"}});
        EXPECT_TRUE(w->typeItems[6]->isChecked());
        EXPECT_EQ(w->db2UserSchema->text(), file);
        EXPECT_EQ(w->edPassword->text(), "pw;1");
        EXPECT_TRUE(w->btnDelReg->isEnabled());
        vxtest::SaveGrab(w.get(), "PathmereReg_stored");
        // A file that is not there is refused and nothing changes.
        w->db2UserSchema->setText(file + ".missing");
        w->btnSave->click();
        EXPECT_TRUE(w->isVisible());
        // The row still carries the old path, so the failed save has not overwritten it.
        EXPECT_EQ(count("Imp_Security where SREGTYPE = 'PTH' and sDBSchema = '" + file + "'"), 1);
        prompter.answerNextQuestion(mrYes);
        w->btnDelReg->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(state.bPathmere);
    }
    EXPECT_EQ(count("Imp_Security where SREGTYPE = 'PTH'"), 0);

    // The security database: no delete; the set-up's registration tests for the administrator.
    auto sec = open<Tfc_PathmereReg>("Tfc_PathmereReg", {{"sSYSType", "SEC"},
                                                         {"sDBTypeCaption", " Security Database Type "},
                                                         {"bDeleteRegistration", false}});
    sec->setWindowTitle("Security Database Registration");
    EXPECT_TRUE(sec->btnDelReg->isHidden());
    EXPECT_EQ(sec->rgPthDBType->title(), " Security Database Type ");
    EXPECT_TRUE(sec->typeItems[6]->isChecked());
    sec->SpeedButton1->click();
    // Two in all, one from the new registration at the top and one from here. shown() would
    // already be satisfied by the first.
    EXPECT_EQ(prompter.shownTexts().count("Connected Successfully"), 2);
    vxtest::SaveGrab(sec.get(), "PathmereReg_security");
}

TEST_P(RegistrationWindowsTest, PathmereRegistrationOfAnUnknownTypeCodeOpensOnTheFirstItem)
{
    // A row written with a type code this client has no item for.
    exec("insert into Imp_Security (iDBType, sDBServer, sDBSchema, sRegType) values (9, 'srv', 'db', 'MDM')");
    auto w = open<Tfc_PathmereReg>("Tfc_PathmereReg", {{"sSYSType", "MDM"}});
    // Code 9 matches no item, so the first is checked instead of none. The other fields of the row
    // are still loaded and the row can be deleted.
    EXPECT_TRUE(w->typeItems[0]->isChecked());
    EXPECT_EQ(w->db2UserSchema->text(), "db");
    EXPECT_TRUE(w->btnDelReg->isEnabled());
}

TEST_P(RegistrationWindowsTest, UserSequencesEditAndRefuseADeleteOfANamedCounter)
{
    exec("insert into USER_SEQUENCES (SEQUENCE_NAME, SEQUENCE_ID) values ('USED', 10)");
    exec("insert into USER_SEQUENCES (SEQUENCE_NAME, SEQUENCE_ID) values ('FREE', 20)");
    addSequence(10, 1, 1, 1);
    // The column's expression mentions "USED", and that is the link which must block the delete.
    // Nothing refers to "FREE".
    addColumn(true, 1, 10, 1, 1, "ID", "GetNextSequence(\"USED\")");
    auto w = open<TfcUserSequences>("TfcUserSequences");
    TQueryDataSet &list = w->Sequences().List();
    ASSERT_EQ(list.RecordCount(), 2);
    // Ends only if the name is in the list, which the record count checked above is there to
    // ensure.
    while (list.Text("SEQUENCE_NAME") != "USED")
        list.Next();
    prompter.answerNextInput(mrOk, "5");
    w->btnEdit->click();
    // The new value, 5, is below the old one, 10, and is accepted all the same.
    EXPECT_EQ(scalar("select SEQUENCE_ID from USER_SEQUENCES where SEQUENCE_NAME = 'USED'").toInt(), 5);
    // The edit must leave the cursor on the same counter, because the delete that follows acts on
    // the current row.
    EXPECT_EQ(list.Text("SEQUENCE_NAME"), "USED");
    w->Button1->click();
    EXPECT_TRUE(prompter.shownTexts().last().startsWith("Sequence \"USED\" links to existing template(s) : "));
    EXPECT_EQ(count("USER_SEQUENCES"), 2);
    vxtest::SaveGrab(w.get(), "UserSequences");
    list.First();
    while (list.Text("SEQUENCE_NAME") != "FREE")
        list.Next();
    prompter.answerNextQuestion(mrYes);
    w->Button1->click();
    EXPECT_EQ(count("USER_SEQUENCES"), 1);
}

// Covers an abandoned entry, a complete one with its connection test and statement, and a delete
// refused because a destination table uses the loader.
TEST_P(RegistrationWindowsTest, BulkLoaderRegistrationTestsSavesAndIsRefusedWhileInUse)
{
    const QString file = inst.root.path() + "/bulk.db";
    DbConnection::openSqliteFile(file)->exec("create table t (x integer)");
    auto w = open<Tfc_BulkLoaders>("Tfc_BulkLoaders");
    // "New", then "Close" with "No": no row.
    vxtest::AnswerNextModal([this](QWidget *m) {
        auto *r = qobject_cast<Tfc_Registration *>(m);
        ASSERT_TRUE(r);
        QTest::keyClicks(r->dbeTemplateName, "Abandoned");
        prompter.answerNextQuestion(mrNo);
        r->btnClose->click();
    });
    w->Button1->click();
    EXPECT_EQ(count("Imp_BulkDB"), 0);

    // Captures by reference, which is sound because the handler runs inside the click below, while
    // the locals are still alive.
    vxtest::AnswerNextModal([&](QWidget *m) {
        auto *r = qobject_cast<Tfc_Registration *>(m);
        ASSERT_TRUE(r);
        QTest::keyClicks(r->dbeTemplateName, "Local SQLite");
        // Choosing this type fills in its own defaults, a server-side cursor and 10000 records.
        r->dbcmboSrcDBType->setCurrentText("SQL Server Native");
        EXPECT_EQ(r->cboCursorLocation->currentText(), "Server");
        EXPECT_EQ(r->spnMaxRec->value(), 10000);
        vxtest::SaveGrab(r, "Registration_sqlserver");
        r->dbcmboSrcDBType->setCurrentText("OLE DB");
        EXPECT_TRUE(r->grpConnStr->isVisible());
        EXPECT_FALSE(r->edtSrcUserName->isVisible());
        // Only the products this machine has a driver for are offered.
        QStringList offered = r->presetButtons.keys();
        offered.sort();
        // The expected names depend on the drivers installed where the test runs.
        EXPECT_EQ(offered, QStringList({"ODBC", "Other ...", "PostgreSQL"}));
        r->presetButtons.value("PostgreSQL")->click();
        EXPECT_TRUE(r->dbmemoADOSrc->toPlainText().startsWith("Provider=MSDASQL;Driver={PostgreSQL Unicode}"));
        // Replaces the preset with the SQLite file, so that the connection test needs no
        // PostgreSQL server.
        r->dbmemoADOSrc->setPlainText("Provider=QSQLITE;Data Source=" + file);
        r->btnTestConnection->click();
        EXPECT_TRUE(shown("Connection Successful"));
        r->pages->setCurrentIndex(1);
        // Two blanks follow "copy", and position 5 lies between them. The button inserts at the
        // caret, which gives "copy _TABLE_NAME from " with one blank on each side.
        r->dbmBulkExecStat->setPlainText("copy  from ");
        QTextCursor caret = r->dbmBulkExecStat->textCursor();
        caret.setPosition(5);
        // textCursor() returns a copy, so moving it has no effect on the box until it is set back.
        r->dbmBulkExecStat->setTextCursor(caret);
        r->btnTableName->click();
        EXPECT_EQ(r->dbmBulkExecStat->toPlainText(), "copy _TABLE_NAME from ");
        vxtest::SaveGrab(r, "Registration_statement");
        r->pages->setCurrentIndex(0);
        vxtest::SaveGrab(r, "Registration_oledb");
        r->btnSave->click();
        EXPECT_FALSE(r->isVisible());
        EXPECT_TRUE(r->bCanClose);
    });
    w->Button1->click();
    ASSERT_EQ(count("Imp_BulkDB"), 1);
    EXPECT_EQ(scalar("select sBulkSqlQry from Imp_BulkDB").toString(), "copy _TABLE_NAME from ");
    EXPECT_EQ(w->Loaders().List().RecordCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->dbgrdSource->horizontalHeader()->isVisible());
    EXPECT_GT(w->dbgrdSource->horizontalHeader()->height(), 0);
    vxtest::SaveGrab(w.get(), "BulkLoaders");

    addSequence(10, 1, 1, 1);
    // Ties a destination table to the loader just saved, by its code, so that the delete below has
    // a link to find.
    addDestTable(20, 10, 1, 1, "ORDERS", w->Loaders().CurrentCode());
    w->Button2->click();
    EXPECT_TRUE(prompter.shownTexts().last().startsWith("Bulk Loader \"Local SQLite\" links to existing template(s) : "));
    EXPECT_EQ(count("Imp_BulkDB"), 1);
}

TEST_P(RegistrationWindowsTest, ALinkCheckThatFailsDeletesNothing)
{
    // The tables the link checks read are gone: the error is shown and nothing is asked or
    // deleted.
    exec("insert into USER_SEQUENCES (SEQUENCE_NAME, SEQUENCE_ID) values ('FREE', 20)");
    exec("insert into Imp_BulkDB (iBulkDBCode, sName, sCreatedBy, sLastEditedBy) values (7, 'Free', 'x', 'x')");
    exec("drop table Imp_Dest_Fld");
    exec("drop table Imp_Dest_Tbl");
    {
        auto w = open<TfcUserSequences>("TfcUserSequences");
        ASSERT_EQ(w->Sequences().List().RecordCount(), 1);
        // Queued so that a question, if one were asked, would be answered with "Yes" and the row
        // would go. It is meant to remain unused.
        prompter.answerNextQuestion(mrYes);
        w->Button1->click();
        EXPECT_EQ(count("USER_SEQUENCES"), 1);
        EXPECT_EQ(prompter.shownTexts().size(), 1);
    }
    auto w = open<Tfc_BulkLoaders>("Tfc_BulkLoaders");
    ASSERT_EQ(w->Loaders().List().RecordCount(), 1);
    w->Button2->click();
    EXPECT_EQ(count("Imp_BulkDB"), 1);
    // One error from each window.
    EXPECT_EQ(prompter.shownTexts().size(), 2);
    // The "Yes" from above is still waiting, which proves that neither window got as far as
    // asking.
    EXPECT_FALSE(prompter.scriptDone());
}

TEST_P(RegistrationWindowsTest, ARegistrationWhoseStoreFailsStaysOpen)
{
    // A row copied in before the counter existed holds the code "New" draws next.
    const qint64 taken = qint64(dm->get_sequence("SEQ_BulkDBCode")) + 1;
    exec(QString("insert into Imp_BulkDB (iBulkDBCode, sName, sCreatedBy, sLastEditedBy) values (%1, 'Copied', 'x', "
                 "'x')")
             .arg(taken));
    auto w = open<Tfc_BulkLoaders>("Tfc_BulkLoaders");
    bool stayedOpen = false;
    QString typed;
    vxtest::AnswerNextModal([&](QWidget *m) {
        auto *r = qobject_cast<Tfc_Registration *>(m);
        ASSERT_TRUE(r);
        QTest::keyClicks(r->dbeTemplateName, "Second");
        r->dbcmboSrcDBType->setCurrentText("ODBC");
        r->cmbSrcSchema->setEditText("MYDSN");
        r->btnSave->click();
        // Noted inside the handler, since the dialog can be looked at only while it is open. The
        // checks follow after the click.
        stayedOpen = r->isVisible();
        typed = r->dbeTemplateName->text();
        // The typed entry is still unsaved, so closing asks, and "No" drops it.
        prompter.answerNextQuestion(mrNo);
        r->btnClose->click();
    });
    w->Button1->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(typed, "Second");
    EXPECT_FALSE(prompter.shownTexts().isEmpty());
    // Only the copied row is there, so the failed save has left nothing behind.
    EXPECT_EQ(count("Imp_BulkDB"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RegistrationWindowsTest, testing::Values(Backend::Sqlite), vxtest::BackendName);
