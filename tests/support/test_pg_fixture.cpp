/*
 * Checks that the PostgreSQL test server really verifies passwords, by opening one connection with
 * the right password and one with a wrong one.
 */
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <TestServers.h>
#include <TestSupport.h>
#include <gtest/gtest.h>

TEST(PgFixture, AcceptsItsPasswordAndRefusesAWrongOne)
{
    const auto pg = vxtest::pgServer();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "fixture_ok");
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(pg.user);
        db.setPassword(pg.password);
        db.setDatabaseName(pg.database);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // A computed value shows that the server runs statements, beyond accepting the login.
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select 40 + 2"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 42);
        db.close();
        QSqlDatabase bad = QSqlDatabase::addDatabase("QPSQL", "fixture_bad");
        bad.setHostName(pg.host);
        bad.setPort(pg.port);
        bad.setUserName(pg.user);
        bad.setPassword(pg.password + "x");
        bad.setDatabaseName(pg.database);
        EXPECT_FALSE(bad.open());
    }
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed, hence
    // the inner block that ends their lives first.
    QSqlDatabase::removeDatabase("fixture_ok");
    QSqlDatabase::removeDatabase("fixture_bad");
}
