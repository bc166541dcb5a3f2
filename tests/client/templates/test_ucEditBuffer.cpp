// The edit buffer on SQLite and PostgreSQL repositories: a version copied in and written back
// unchanged, changes written by key in one transaction while others write, conflicts and
// failures that write nothing and keep the work, and the data module's edit state.
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucEditBuffer.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace dmtest;
using namespace tstest;

namespace {

// Every value of the version's rows as text, table by table, in key order: what the repository
// holds of the template.
QStringList Snapshot(DbConnection &db)
{
    QStringList out;
    for (const QString &table : TTemplateEditBuffer::Tables()) {
        const auto &def = setup::RepositorySchema::instance().table(table);
        QStringList columns;
        for (const auto &c : def.columns) {
            if (!c.oracleOnly)
                columns << c.name;
        }
        TRowSet rows = Rows(db, "select " + columns.join(',') + " from " + table +
                                    " where iMainCode = 12 order by " + columns.join(','));
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i)
                values << TRowSet::VariantText(rows.Value(i));
            out << table + ": " + values.join('|');
        }
    }
    return out;
}

class EditBufferTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
        edit = std::make_unique<TTemplateEditBuffer>(*dm, repo(), true);
        edit->Load(kCode, kVer);
    }
    void TearDown() override
    {
        edit.reset();
        StoreFixture::TearDown();
    }
    DbConnection &buf() { return edit->Connection(); }
    // The work every conflict and failure case does: a changed sequence, a deleted source
    // column, a new rule (the last table written).
    void changeThreeTables()
    {
        buf().exec("update Imp_Cfg set sDescription = 'Changed here' where iCfgCode = 501");
        buf().exec("delete from Imp_Src_Fld where iCfgCode = 502 and iFldCode = 22");
        buf().exec("insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iErrorNum) "
                   "values (999, 501, 11, 12, 2, 5)");
    }
    std::unique_ptr<TTemplateEditBuffer> edit;
};

// The copy holds the version's rows (the template's own parallel links among them); rows that
// went through SQLite and back are no change, and a commit then writes nothing.
TEST_P(EditBufferTest, RoundTripIsNoChange)
{
    const QStringList before = Snapshot(repo());
    const auto repoCounts = VersionCounts(repo(), kCode, kVer);
    for (const QString &table : kVersionTables)
        EXPECT_EQ(CountRows(buf(), table, "1 = 1", 0, 0), repoCounts.at(table)) << table.toStdString();
    EXPECT_EQ(CountRows(buf(), "IMP_MAIN_PRL", "1 = 1", 0, 0), 1);
    EXPECT_FALSE(edit->HasChanges());
    edit->Commit();
    EXPECT_EQ(Snapshot(repo()), before);
    EXPECT_FALSE(repo().inTransaction());
}

// Changes reach the repository by key, each table's rows as the buffer holds them; another
// connection writes to the same template's other rows meanwhile and is never blocked.
TEST_P(EditBufferTest, CommitWritesChangesWhileOthersWrite)
{
    changeThreeTables();
    buf().exec("update Imp_Src set sDBServer = 'host-2' where iMainCode = 12");
    EXPECT_TRUE(edit->HasChanges());

    auto other = repo().openSibling();
    other->inOwnTransaction([&] {
        other->exec("update Imp_Cfg set sDescription = 'Theirs' where iCfgCode = 502");
        other->exec("update Imp_Main set sNotes = 'note' where iMainCode = 12");
    });
    edit->Commit();

    EXPECT_EQ(Rows(repo(), "select sDescription from Imp_Cfg where iCfgCode = 501").Text("sDescription"),
              "Changed here");
    EXPECT_EQ(Rows(repo(), "select sDescription from Imp_Cfg where iCfgCode = 502").Text("sDescription"), "Theirs");
    EXPECT_EQ(CountRows(repo(), "Imp_Src_Fld", "iCfgCode = 502", 0, 0), 1);
    EXPECT_EQ(CountRows(repo(), "Imp_Rules", "iRuleCode = 999 and iErrorNum = 5", 0, 0), 1);
    EXPECT_EQ(Rows(repo(), "select sDBServer from Imp_Src where iMainCode = 12").Text("sDBServer"), "host-2");
    EXPECT_EQ(Rows(repo(), "select sNotes from Imp_Main where iMainCode = 12").Text("sNotes"), "note");
    // After the commit the buffer's rows are the loaded ones.
    EXPECT_FALSE(edit->HasChanges());
    edit->Commit();
}

// A row to write that another user changed or removed, a key another user stored, or a failing
// last statement: nothing is written, the buffer keeps its work, and once the cause is gone
// the same commit succeeds.
TEST_P(EditBufferTest, RefusedOrFailedCommitWritesNothing)
{
    struct Case {
        const char *name;
        QString cause, cure;       // statements on the repository
        QString table;             // the table the refusal names; empty for an injected failure
    };
    const bool sqlite = repo().dbType() == 6;
    const Case cases[] = {
        {"changed", "update Imp_Cfg set sSrcBefProc = 'x' where iCfgCode = 501",
         "update Imp_Cfg set sSrcBefProc = '%1' where iCfgCode = 501", "Imp_Cfg"},
        {"deleted", "delete from Imp_Src_Fld where iCfgCode = 502 and iFldCode = 22", QString(), "Imp_Src_Fld"},
        {"key taken",
         "insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iErrorNum) "
         "values (999, 501, 11, 12, 2, 1)",
         "delete from Imp_Rules where iRuleCode = 999", "Imp_Rules"},
        {"last row fails", QString(),
         sqlite ? "drop trigger vx_fail_imp_rules" : "drop trigger vx_fail_imp_rules on Imp_Rules", QString()},
    };
    changeThreeTables();
    const QString srcBefProc = Rows(repo(), "select sSrcBefProc from Imp_Cfg where iCfgCode = 501").Text("sSrcBefProc");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRowSet fld = Rows(repo(), "select * from Imp_Src_Fld where iCfgCode = 502 and iFldCode = 22");
        if (c.cause.isEmpty())
            FailOn(repo(), "insert", "Imp_Rules");
        else
            repo().exec(c.cause);
        const QStringList before = Snapshot(repo());
        try {
            edit->Commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            if (!c.table.isEmpty()) {
                EXPECT_TRUE(message.contains("Template 12 : 2") || message.contains("(12 : 2)"))
                    << message.toStdString();
                EXPECT_TRUE(message.contains(c.table)) << message.toStdString();
            }
        }
        EXPECT_EQ(Snapshot(repo()), before);
        EXPECT_FALSE(repo().inTransaction());
        EXPECT_TRUE(edit->HasChanges());
        EXPECT_EQ(Rows(buf(), "select sDescription from Imp_Cfg where iCfgCode = 501").Text("sDescription"),
                  "Changed here");
        // The cure: the other user's change undone.
        if (c.cure.isEmpty()) {
            SqlStatement q(repo());
            QStringList columns, params;
            for (const QString &name : fld.FieldNames()) {
                columns << name;
                params << ":" + name;
            }
            q.setSql("insert into Imp_Src_Fld (" + columns.join(',') + ") values (" + params.join(',') + ")");
            for (const QString &name : fld.FieldNames())
                q.setValue(name, fld.Value(name));
            q.exec();
        } else {
            repo().exec(c.cure.contains("%1") ? c.cure.arg(srcBefProc) : c.cure);
        }
    }
    edit->Commit();
    EXPECT_EQ(Rows(repo(), "select sDescription from Imp_Cfg where iCfgCode = 501").Text("sDescription"),
              "Changed here");
    EXPECT_EQ(CountRows(repo(), "Imp_Src_Fld", "iCfgCode = 502 and iMainCode = 12", 0, 0), 1);
    EXPECT_EQ(CountRows(repo(), "Imp_Rules", "iRuleCode = 999 and iErrorNum = 5", 0, 0), 1);
}

// Discard puts the loaded rows back; the edit state follows the buffer of an editing window,
// a viewing window's buffer leaves it alone.
TEST_P(EditBufferTest, DiscardAndEditState)
{
    EXPECT_TRUE(dm->bEditTransaction);
    EXPECT_TRUE(dm->InTransaction());
    changeThreeTables();
    edit->Discard();
    EXPECT_FALSE(edit->HasChanges());
    edit.reset();
    EXPECT_FALSE(dm->bEditTransaction);
    {
        TTemplateEditBuffer view(*dm, repo(), false);
        EXPECT_FALSE(dm->bEditTransaction);
    }
    TTemplateEditBuffer editing(*dm, repo(), true);
    editing.Close();
    EXPECT_FALSE(dm->bEditTransaction);
}

// Values of every form pass through the buffer unchanged: date-times with and without a
// fraction (microseconds where the repository keeps them), NULL beside empty text, large codes.
// A commit writes only the changed columns and leaves the others exactly as stored; a changed
// NULL or empty text reaches the repository as that, and a date-time the buffer wrote is read
// back as the loaded value, so the next commit of the row is no conflict.
TEST_P(EditBufferTest, ValueFormsRoundTrip)
{
    const bool pg = repo().dbType() != 6;
    const QString micro = pg ? "timestamp '2024-05-06 07:08:09.123456'" : "'2024-05-06 07:08:09.123456'";
    repo().exec("update Imp_Main set dtApproved = " + micro + ", dtCustFld1 = " +
                (pg ? QString("timestamp '2024-05-06 07:08:09'") : QString("'2024-05-06 07:08:09'")) +
                ", sNotes = NULL, sDescription = '', iCustFld1 = 9007199254740993 where iMainCode = 12");
    const auto storedText = [&](const QString &column) {
        TRowSet r = Rows(repo(), (pg ? "select cast(" + column + " as text) as v" : "select " + column + " as v") +
                                     " from Imp_Main where iMainCode = 12");
        return r.IsNull("v") ? QStringLiteral("<null>") : r.Text("v");
    };
    const QStringList columns = {"dtApproved", "dtCustFld1", "sNotes", "sDescription", "iCustFld1"};
    QStringList before;
    for (const QString &c : columns)
        before << storedText(c);
    edit->Load(kCode, kVer);
    EXPECT_FALSE(edit->HasChanges());
    EXPECT_EQ(Rows(buf(), "select iCustFld1 from Imp_Main").Value(0).toLongLong(), 9007199254740993LL);

    buf().exec("update Imp_Main set sName = 'Renamed'");
    edit->Commit();
    QStringList after;
    for (const QString &c : columns)
        after << storedText(c);
    EXPECT_EQ(after, before);

    struct Case {
        const char *name;
        QString set;            // on the buffer's template row
        QString column, stored; // what the repository then holds
    };
    const Case cases[] = {
        {"NULL to empty", "sNotes = ''", "sNotes", ""},
        {"empty to NULL", "sDescription = NULL", "sDescription", "<null>"},
        {"code", "iCustFld1 = 9007199254740995", "iCustFld1", "9007199254740995"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buf().exec("update Imp_Main set " + c.set);
        edit->Commit();
        EXPECT_EQ(storedText(c.column), c.stored);
        EXPECT_FALSE(edit->HasChanges());
    }
    // A time written into the buffer (as Save stamps dtApproved), committed twice.
    for (int i = 0; i < 2; ++i) {
        SqlStatement q(buf());
        q.setSql("update Imp_Main set dtApproved = :t, sName = :n");
        q.setValue(u"t", QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678 + i)));
        q.setValue(u"n", QString("Saved %1").arg(i));
        q.exec();
        edit->Commit();
        EXPECT_FALSE(edit->HasChanges());
    }
    EXPECT_EQ(storedText("sName"), "Saved 1");
}

// A new version's rows, all of them, reach the repository as the buffer holds them, a column
// left NULL as NULL though the table has a default for it; the next commit of those rows is
// no conflict.
TEST_P(EditBufferTest, NewVersionAllRowsInserted)
{
    TTemplateEditBuffer fresh(*dm, repo(), true);
    fresh.Load(kCode, 7);
    EXPECT_FALSE(fresh.HasChanges());
    SeedTemplate(fresh.Connection(), {.ver = 7, .status = QStringLiteral("Edit")});
    fresh.Connection().exec("delete from IMP_MAIN_PRL where iMainCode <> 12 or iVerNum <> 7");
    fresh.Connection().exec("update Imp_Main set sEncoding = NULL, iDeleted = NULL");
    fresh.Connection().exec("update Imp_Cfg set iTruncateAccTbl = NULL");
    fresh.Commit();
    EXPECT_EQ(CountRows(repo(), "Imp_Main",
                        "iMainCode = 12 and iVerNum = 7 and sEncoding is null and iDeleted is null", 0, 0), 1);
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iMainCode = 12 and iVerNum = 7 and iTruncateAccTbl is null", 0, 0), 2);
    fresh.Connection().exec("update Imp_Main set sName = 'Next'");
    fresh.Connection().exec("update Imp_Cfg set sDescription = 'Next'");
    fresh.Commit();
    const auto stored = VersionCounts(repo(), kCode, 7);
    for (const QString &table : kVersionTables)
        EXPECT_EQ(stored.at(table), CountRows(fresh.Connection(), table, "1 = 1", 0, 0)) << table.toStdString();
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = 12 and iVerNum = 7", 0, 0), 1);
    EXPECT_FALSE(fresh.HasChanges());
}

// Rows deleted and added again with the same key in one session, before and after a commit,
// and parallel links (no key of their own) stored twice by older clients.
TEST_P(EditBufferTest, SameKeyAgainAndParallelLinks)
{
    const QString seq501 = "delete from Imp_Cfg where iCfgCode = 501";
    const QString add501 = "insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq, sDescription) "
                           "values (501, 12, 2, 1, '%1')";
    // Deleted and added in one go: an update of the stored row.
    buf().exec(seq501);
    buf().exec(add501.arg("Again"));
    edit->Commit();
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iCfgCode = 501", 0, 0), 1);
    EXPECT_EQ(Rows(repo(), "select sDescription from Imp_Cfg where iCfgCode = 501").Text("sDescription"), "Again");
    // Deleted, committed, added, committed.
    buf().exec(seq501);
    edit->Commit();
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iCfgCode = 501", 0, 0), 0);
    buf().exec(add501.arg("Third"));
    edit->Commit();
    EXPECT_EQ(Rows(repo(), "select sDescription from Imp_Cfg where iCfgCode = 501").Text("sDescription"), "Third");

    // A link stored twice: kept as it is until removed, then removed whole.
    repo().exec("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (12, 2, 30, 1)");
    edit->Load(kCode, kVer);
    EXPECT_FALSE(edit->HasChanges());
    buf().exec("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (12, 2, 31, 1)");
    edit->Commit();
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = 12 and iMainCode_Prl = 30", 0, 0), 2);
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = 12 and iMainCode_Prl = 31", 0, 0), 1);
    buf().exec("delete from IMP_MAIN_PRL where iMainCode_Prl = 30");
    edit->Commit();
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = 12 and iMainCode_Prl = 30", 0, 0), 0);
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = 40", 0, 0), 1);
}

// The work file lives as long as the buffer.
TEST_P(EditBufferTest, WorkFileRemovedWithTheBuffer)
{
    const QString file = buf().database().databaseName();
    ASSERT_TRUE(QFileInfo::exists(file));
    changeThreeTables();
    edit.reset();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path()));
}

INSTANTIATE_TEST_SUITE_P(Backends, EditBufferTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
