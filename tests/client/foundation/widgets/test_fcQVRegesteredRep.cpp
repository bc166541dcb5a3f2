// The registered-repositories window and its details window, off screen: the log-in and
// maintenance layouts, Connect, New, Edit and Delete, the connection test on SQLite and on the
// PostgreSQL test server, and the password as the file keeps it.
#include "WidgetTestSupport.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/fcQVRegesteredRep.h"
#include "client/foundation/widgets/fcQVRepositoriesDetails.h"
#include "common/ucConnector.h"
#include "common/vxSqlStatement.h"
#include "platform/vxSecretBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <ScriptedPrompter.h>
#include <SetupTestDatabases.h>
#include <TestServers.h>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// Gives each test its own directory with a fresh registrations file, a SQLite database to register
// and a window set to that file. The members are built in the order they are declared and
// destroyed in reverse, so file_ can use dir_, and the window goes before the prompter and the
// directory it works with.
class RepositoriesWindow : public testing::Test {
protected:
    RepositoriesWindow() : file_(dir_.file(kRepositoriesFileName))
    {
        // The file is created before the window is pointed at it; the tests then add rows and call
        // InitRegRepositories to load them.
        CreateRepositoriesFile(file_);
        sqliteRepository_ = dir_.file("repository.db");
        DbConnection::openSqliteFile(sqliteRepository_);
        window_.setRepositoriesFile(file_);
    }
    // Writes through a list of its own, which is gone when the helper returns, so the window later
    // reads the row from the file. A failed ASSERT ends only this helper, not the test.
    void addRegistration(const TRegistration &r)
    {
        TRegisteredRepositories list;
        ASSERT_TRUE(list.open(file_));
        list.save(r, true);
    }
    TRegistration pgRegistration() const
    {
        const vxtest::PgServer pg = vxtest::pgServer();
        // The fields are name, type, server, database, user and password. Host and port share the
        // server field, as in "localhost:5432"; the SQLite registrations leave the server blank
        // and put the file's path in the database field.
        return {"Server repository", 5, pg.host + ':' + QString::number(pg.port), pg.database, pg.user, pg.password};
    }
    // The file as the sqlite3 program shows it.
    QString dump() const
    {
        // Another program reads the raw columns, so the test sees what is stored and not what the
        // window's own classes make of it.
        QProcess p;
        p.start("sqlite3", {file_, "select * from imp_src"});
        // This also fails when the sqlite3 program cannot be started, in which case the output
        // would be empty.
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void fill(Tfc_QVRepositoriesDetails *d, const TRegistration &r)
    {
        // The ids of the buttons are the type codes. The type is chosen before the texts are
        // entered because changing it can empty the server field, as it does for type 0.
        d->typeButtons->button(r.sDBType)->click();
        d->dbeName->setText(r.sName);
        d->db2UserSchema->setText(r.sDBSchema);
        d->dbeDBUser->setText(r.sDBUserName);
        d->dbeSrcDBServer->setEditText(r.sDBServer);
        d->edPassword->setText(r.password);
    }

    vxtest::ScopedRoot root_;
    vxtest::TempDir dir_;
    QString file_;
    QString sqliteRepository_;
    vxtest::ScriptedPrompter prompter_;
    Tfc_QVRegesteredRep window_;
};

TEST_F(RepositoriesWindow, OneRegistrationStillShowsTheListAndConnectPicksIt)
{
    addRegistration({"Local", 6, "", sqliteRepository_, "", ""});
    addRegistration({"Head office", 3, "SQL01", "Verantix", "", ""});
    ASSERT_TRUE(window_.InitRegRepositories());
    EXPECT_EQ(window_.registrationsCount(), 2);
    // The answer is set up first because chooseForLogin does not return until the window closes;
    // the steps inside run while it is waiting.
    vxtest::AnswerNextModal([&](QWidget *) {
        EXPECT_TRUE(window_.btnConnect->isVisible());
        EXPECT_FALSE(window_.pnlBtns->isVisible());
        // The column is looked up by its field name, so the check does not depend on the order of
        // the columns.
        EXPECT_EQ(window_.dbgRepList->ColumnTitle(window_.Registrations().rows()->FieldIndex("sName")), "Environment");
        vxtest::SaveGrab(&window_, "repositories_login");
        // The second row: an SQL Server registration with Windows authentication.
        window_.Registrations().rows()->Next();
        QTest::mouseClick(window_.btnConnect, Qt::LeftButton);
    });
    TChosenRepository chosen;
    ASSERT_TRUE(window_.chooseForLogin(chosen));
    EXPECT_EQ(chosen.name, "Head office");
    EXPECT_EQ(chosen.dbType, 3);
    EXPECT_TRUE(chosen.connectString.contains("Integrated Security=SSPI"));
    // The window keeps the same connection string that it hands out in the result.
    EXPECT_EQ(window_.sQVRepADOString, chosen.connectString);

    // Closed without Connect: nothing is chosen.
    ASSERT_TRUE(window_.InitRegRepositories());
    vxtest::AnswerNextModal([&](QWidget *) { window_.btnTopClose->click(); });
    // The variable was filled by the first call and is not looked at again: the return value and
    // the emptied string tell that nothing was picked.
    EXPECT_FALSE(window_.chooseForLogin(chosen));
    EXPECT_TRUE(window_.sQVRepADOString.isEmpty());
}

TEST_F(RepositoriesWindow, NewRegistrationsAreTestedAndSavedWithTheirPasswordSealed)
{
    ASSERT_TRUE(window_.InitRegRepositories());
    EXPECT_EQ(window_.registrationsCount(), 0);
    // False gives the maintenance layout, in which Connect is hidden; true gives the log-in
    // layout.
    window_.SetButtons(false);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    EXPECT_FALSE(window_.btnConnect->isVisible());

    const TRegistration pg = pgRegistration();
    struct Case {
        TRegistration r;
        const char *picture;
    };
    // One registration needs only a name and a path, the other also a server, a user and a
    // password, so both ways of connecting are tried.
    for (const Case &c : {Case{{"Local file", 6, "", sqliteRepository_, "", ""}, "details_new_sqlite"},
                          Case{pg, "details_new_postgres"}}) {
        SCOPED_TRACE(c.picture);
        // The boxes of both passes add up in one list. The first pass starts at 0 and must end
        // with 1; the second starts at 1, ends with 2 and finds its own box at index 1.
        const size_t before = prompter_.shown().size();
        vxtest::AnswerNextModal([&](QWidget *w) {
            auto *d = qobject_cast<Tfc_QVRepositoriesDetails *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Database Registration");
            // A new registration starts as type 0, which has no server, so that field is disabled
            // until another type is chosen.
            EXPECT_EQ(d->TypeCode(), 0);
            EXPECT_FALSE(d->dbeSrcDBServer->isEnabled());
            fill(d, c.r);
            vxtest::SaveGrab(d, c.picture);
            d->btnTest->click();
            EXPECT_TRUE(d->TestConnected());
            d->btnSave->click();
        });
        // The click returns only after the details window has closed, so the callback has to be
        // waiting before it.
        window_.pbtnNew->click();
        // Test tells; Ok tests again without a word.
        ASSERT_EQ(prompter_.shown().size(), before + 1);
        EXPECT_EQ(prompter_.shown()[before].text, "Connected Successfully");
    }
    EXPECT_EQ(window_.Registrations().count(), 2);
    vxtest::SaveGrab(&window_, "repositories_maintenance");

    // Neither the list file nor a box holds the password in clear.
    const QString text = dump();
    // Shows that the dump really holds the row; with an empty dump the password check after it
    // would pass without proving anything.
    EXPECT_TRUE(text.contains("Server repository"));
    EXPECT_FALSE(text.contains(pg.password));
    // The messages must not give the password away either, including those of the successful
    // connection tests.
    for (const auto &shown : prompter_.shown())
        EXPECT_FALSE(shown.text.contains(pg.password));
}

TEST_F(RepositoriesWindow, EditShowsThePasswordMaskedAndAnUnreachableOneIsNotSaved)
{
    TRegistration pg = pgRegistration();
    addRegistration(pg);
    ASSERT_TRUE(window_.InitRegRepositories());
    window_.SetButtons(false);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    vxtest::AnswerNextModal([&](QWidget *w) {
        auto *d = qobject_cast<Tfc_QVRepositoriesDetails *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->TypeCode(), 5);
        // The field holds the real password, unsealed, and only its echo mode hides it on the
        // screen. Saving without touching it can therefore keep the same password.
        EXPECT_EQ(d->edPassword->text(), pg.password);
        EXPECT_EQ(d->edPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->dbeSrcDBServer->currentText(), pg.sDBServer);
        vxtest::SaveGrab(d, "details_edit");
        // A wrong password: the driver's error, no password in it, and the window stays.
        d->edPassword->setText("wrong-password-9");
        // Saving tries the connection first, so the wrong password is met here, before anything is
        // written.
        d->btnSave->click();
        EXPECT_TRUE(d->isVisible());
        // Oracle has no server: the one typed goes.
        d->typeButtons->button(0)->click();
        EXPECT_FALSE(d->dbeSrcDBServer->isEnabled());
        EXPECT_EQ(d->dbeSrcDBServer->currentText(), "");
        // Leaves the window without saving, although it now shows another type and a wrong
        // password.
        d->BitBtn3->click();
    });
    window_.pbtnEdit->click();
    // One box only: the failed save reports its error, while changing the type and leaving the
    // window say nothing.
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_FALSE(prompter_.shown()[0].text.contains("wrong-password-9"));
    EXPECT_FALSE(prompter_.shown()[0].text.isEmpty());
    // Nothing changed.
    window_.InitRegRepositories();
    // The first password and type 5 must come back, not the values last typed into the details
    // window.
    EXPECT_EQ(window_.Registrations().current().password, pg.password);
    EXPECT_EQ(window_.Registrations().current().sDBType, 5);
}

TEST_F(RepositoriesWindow, OnlyYesDeletesAndTheLastDeletedLeavesConnectHidden)
{
    addRegistration({"Local", 6, "", sqliteRepository_, "", ""});
    ASSERT_TRUE(window_.InitRegRepositories());
    window_.SetButtons(false);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Closing the question (Cancel) or No keeps the row.
    for (int answer : {int(mrCancel), int(mrNone), int(mrNo)}) {
        // The answer has to be in place before the click, because the question is asked and
        // answered within it.
        prompter_.answerNextQuestion(answer);
        window_.pbtnDelete->click();
        EXPECT_EQ(window_.Registrations().count(), 1) << answer;
    }
    EXPECT_EQ(prompter_.shown().back().text, "Registration will be deleted, are you sure ?");
    prompter_.answerNextQuestion(mrYes);
    window_.pbtnDelete->click();
    EXPECT_EQ(window_.Registrations().count(), 0);
    // The log-in layout normally shows Connect, but with an empty list there is nothing to connect
    // to, so the button stays hidden.
    window_.SetButtons(true);
    EXPECT_FALSE(window_.btnConnect->isVisible());
    vxtest::SaveGrab(&window_, "repositories_empty");
    // No answer may be left over: four were given for four clicks, so each click on Delete did ask
    // its question.
    EXPECT_TRUE(prompter_.scriptDone());
}

TEST_F(RepositoriesWindow, BlankFieldsAreRefusedInOrder)
{
    ASSERT_TRUE(window_.InitRegRepositories());
    // The details window is created directly and shown without blocking, so the test can click
    // again and again and read the messages afterwards.
    Tfc_QVRepositoriesDetails d(window_.Registrations(), true, SeededMessage, &window_);
    d.show();
    // Type 1 needs every field, the server included, which makes it the type that can run through
    // all five refusals.
    d.typeButtons->button(1)->click();
    EXPECT_TRUE(d.dbeSrcDBServer->isEnabled());
    // A save stops at the first blank field and shows one message. Filling one field before each
    // further click moves the refusal on by one, so five clicks give five different texts.
    d.btnSave->click();
    d.dbeName->setText("N");
    d.btnSave->click();
    d.db2UserSchema->setText("D");
    d.btnSave->click();
    d.dbeDBUser->setText("U");
    d.btnSave->click();
    d.dbeSrcDBServer->setEditText("S");
    // The password stays blank to the end, so even the last click is refused and nothing is added
    // to the list.
    d.btnSave->click();
    QStringList texts;
    for (const auto &shown : prompter_.shown())
        texts << shown.text;
    EXPECT_EQ(texts, QStringList({"Name must be entered!", "Database Name must be entered!",
                                  "Database User must be entered!", "Database Server must be entered!",
                                  "Database Password must be entered!"}));
    EXPECT_EQ(window_.Registrations().count(), 0);
}

} // namespace

namespace {

TEST_F(RepositoriesWindow, ServerListDropsDownWithTheSqlServerDataSourcesOnly)
{
    // Two data sources are defined, and only "Sales" uses a driver for SQL Server. The variables
    // are set for the whole test, because the list is read when it drops down.
    vxtest::ScopedEnv ini("ODBCINI", dir_.write("odbc.ini", "[Sales]\nDriver=FreeTDS\n\n[Reports]\nDriver=PostgreSQL\n"));
    // Points the system-wide ODBC settings at the test's directory as well, so data sources
    // defined on the machine cannot get into the list.
    vxtest::ScopedEnv sys("ODBCSYSINI", dir_.path());
    dir_.write("odbcinst.ini", "");
    ASSERT_TRUE(window_.InitRegRepositories());
    struct Case {
        int type;
        QStringList servers;
    };
    // Types 1 and 2 are offered the SQL Server source; type 5 gets an empty list even though a
    // PostgreSQL source is defined.
    for (const Case &c : {Case{1, {"Sales"}}, Case{2, {"Sales"}}, Case{5, {}}}) {
        Tfc_QVRepositoriesDetails d(window_.Registrations(), true, SeededMessage, &window_);
        d.show();
        d.typeButtons->button(c.type)->click();
        // Typed before the list drops down, to show that filling the list does not overwrite what
        // the user has entered.
        d.dbeSrcDBServer->setEditText("typed");
        d.dbeSrcDBServer->showPopup();
        QStringList items;
        for (int i = 0; i < d.dbeSrcDBServer->count(); ++i)
            items << d.dbeSrcDBServer->itemText(i);
        EXPECT_EQ(items, c.servers) << c.type;
        EXPECT_EQ(d.dbeSrcDBServer->currentText(), "typed");
        if (c.type == 1)
            vxtest::SaveGrab(&d, "details_server_list");
        d.dbeSrcDBServer->hidePopup();
    }
}

} // namespace

namespace {

TEST_F(RepositoriesWindow, ABlankFieldTakesTheFocus)
{
    ASSERT_TRUE(window_.InitRegRepositories());
    Tfc_QVRepositoriesDetails d(window_.Registrations(), true, SeededMessage, &window_);
    d.show();
    d.typeButtons->button(1)->click();
    struct Case {
        QLineEdit *filled;  // typed into before the click; null: nothing
        QWidget *focused;
    };
    // Each case fills the field that the case before it focused, and the texts stay. With the name
    // filled the focus goes to the database, then to the user, then to the server.
    for (const Case &c : {Case{nullptr, d.dbeName}, Case{d.dbeName, d.db2UserSchema}, Case{d.db2UserSchema, d.dbeDBUser},
                          Case{d.dbeDBUser, d.dbeSrcDBServer}}) {
        if (c.filled)
            c.filled->setText("x");
        // Moves the focus away first, so that a field still focused from the pass before cannot
        // pass for the answer.
        d.btnSave->setFocus();
        d.btnSave->click();
        // Asks the window for its own focused child, which does not depend on the window being the
        // active one.
        EXPECT_EQ(d.focusWidget(), c.focused) << c.focused->objectName().toStdString();
    }
    // The server is a combo box and not a line edit, so it cannot be in the table and is filled
    // here.
    d.dbeSrcDBServer->setEditText("S");
    d.btnSave->setFocus();
    // Uses Test instead of Ok this time: both check for blank fields and lead to the first one,
    // here the password.
    d.btnTest->click();
    EXPECT_EQ(d.focusWidget(), d.edPassword);
}

TEST_F(RepositoriesWindow, ARegistrationSealedUnderAnotherKeyIsRefusedWithAMessage)
{
    // A file copied from another installation: its passwords are sealed under that one's key.
    platform::SecretBox(platform::SecretBox::defaultKeyFile()).ensureKeyFile();
    platform::SecretBox other(dir_.file("other.key"));
    other.ensureKeyFile();
    {
        // The block closes this connection before the window opens the file.
        auto db = DbConnection::openSqliteFile(file_, SqliteOpenMode::ExistingOnly);
        SqlStatement q(*db);
        // The row is written with plain SQL so that it can carry a password sealed under the other
        // key.
        q.setSql("insert into imp_src (sName, sDBType, sDBServer, sDBSchema, sDBUserName, sDBPassword) "
                 "values ('Copied', 5, 'db:5432', 'verantix', 'etl', :pw)");
        q.setValue(u"pw", other.seal("elsewhere-pw"));
        q.exec();
    }
    ASSERT_TRUE(window_.InitRegRepositories());
    window_.SetButtons(false);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // The password cannot be unsealed here, and the error must become a message inside the click,
    // since an exception must not travel through Qt's event handling. No answer for a details
    // window is set up.
    EXPECT_NO_THROW(window_.pbtnEdit->click());
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_FALSE(prompter_.shown()[0].text.isEmpty());
    EXPECT_FALSE(prompter_.shown()[0].text.contains("elsewhere-pw"));
    // The list is still there to delete or replace the registration.
    EXPECT_EQ(window_.Registrations().count(), 1);
    EXPECT_TRUE(window_.Registrations().isOpen());
}

} // namespace

namespace {

TEST_F(RepositoriesWindow, AnArrowKeyMovesFromTheShownRowAndEnterConnectsIt)
{
    addRegistration({"First", 6, "", sqliteRepository_, "", ""});
    addRegistration({"Second", 1, "SQL01", "Verantix", "sa", "pw"});
    ASSERT_TRUE(window_.InitRegRepositories());
    // Only the keyboard is used: Down goes from the first row to the second, and Enter on the grid
    // does what Connect does.
    vxtest::AnswerNextModal([&](QWidget *) {
        window_.dbgRepList->setFocus();
        QTest::keyClick(window_.dbgRepList, Qt::Key_Down);
        QTest::keyClick(window_.dbgRepList, Qt::Key_Return);
    });
    TChosenRepository chosen;
    ASSERT_TRUE(window_.chooseForLogin(chosen));
    // "First" here would mean that the arrow key had not moved the row before Enter took it.
    EXPECT_EQ(chosen.name, "Second");
    EXPECT_EQ(chosen.dbType, 1);
}

} // namespace
