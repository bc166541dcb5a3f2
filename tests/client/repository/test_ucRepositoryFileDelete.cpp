// Deleting templates from a repository file (repository log on SQLite and the PostgreSQL test
// server): one template with all its rows and its own links, others untouched even where their
// sequence codes meet; every template, each tried once, despite one that cannot be deleted.
#include "RepositoryFileTestSetup.h"
#include "client/repository/ucRepositoryFileDelete.h"
#include "client/repository/ucTemplateExport.h"

using namespace rftest;
using vx::client::TRepositoryFileDelete;
using vx::client::TTemplateExport;

namespace {

class DeleteTest : public FileFixture {
protected:
    // A file holding templates 12 (from the repository) and 13 and 14 (from the edit buffer,
    // another repository: their sequence codes repeat 12's) and a parallel link of 13 to 12.
    QString fileWithThreeTemplates()
    {
        seed(repo(), kCode);
        seed(*buffer, 13);
        tstest::TemplateShape third;
        third.code = 14;
        third.ver = kVer;
        third.sequences = 0;
        tstest::SeedTemplate(*buffer, third);
        const QString path = newFile("library.dat");
        TTemplateExport(repo(), path).Export(repo(), kCode, kVer);
        TTemplateExport(repo(), path).Export(*buffer, 13, kVer);
        TTemplateExport(repo(), path).Export(*buffer, 14, kVer);
        auto raw = DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        raw->exec("insert into IMP_MAIN_PRL values (13, 3, 12, 3)");
        return path;
    }
    QStringList templateRows(DbConnection &file, qint64 code)
    {
        QStringList rows;
        for (const QString &t : vx::client::kRepositoryFileTables)
            if (!t.startsWith(u"IMP_MAP"))
                rows << t << RowTexts(file, t, "iMainCode = :c", "1, 2, 3, 4", {}, code);
        return rows;
    }
    int loggedDeletes(qint64 code)
    {
        SqlStatement q(repo());
        q.setSql("select count(*) from Sys_Temp_Act_Log where sActionType = 'Local Delete' and iMainCode = :c and "
                 "iVerNum = 3 and sUserID = 'TESTER'");
        q.setValue(u"c", code);
        q.exec();
        return q.next() ? int(q.numberValue(0)) : -1;
    }
};

} // namespace

TEST_P(DeleteTest, DeletingOneTakesItsRowsAndOwnLinksOnly)
{
    const QString path = fileWithThreeTemplates();
    TRepositoryFile file(path);
    DbConnection &f = file.db();
    const QStringList before13 = templateRows(f, 13);
    ASSERT_EQ(Count(f, "select count(*) from Imp_Rules where iMainCode = 12"), 4);
    f.exec("insert into IMP_MAP values (12, 3, 900, 1)");

    TRepositoryFileDelete del(file, *dm);
    EXPECT_TRUE(del.DeleteOne(kCode, kVer));
    for (const QString &t : vx::client::kRepositoryFileTables) {
        if (t.startsWith(u"IMP_MAP"))
            continue;
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(Count(f, "select count(*) from " + t + " where iMainCode = 12"), 0);
    }
    // Template 13 keeps every row, its rules (same sequence codes) and its link to 12 included;
    // the maps are not touched.
    EXPECT_EQ(templateRows(f, 13), before13);
    EXPECT_EQ(Count(f, "select count(*) from IMP_MAIN_PRL where IMAINCODE_PRL = 12"), 1);
    EXPECT_EQ(Count(f, "select count(*) from IMP_MAP"), 1);
    EXPECT_EQ(loggedDeletes(kCode), 1);

    // Exported again, the file holds one set of its rows.
    TTemplateExport(repo(), path).Export(repo(), kCode, kVer);
    EXPECT_EQ(Count(f, "select count(*) from Imp_Main where iMainCode = 12"), 1);
    EXPECT_EQ(Count(f, "select count(*) from Imp_Rules where iMainCode = 12"), 4);
    EXPECT_EQ(Count(f, "select count(*) from IMP_DEST_TBL where iMainCode = 12"), 3);
}

TEST_P(DeleteTest, DeletingAllTriesEachTemplateOnceAndKeepsTheOneThatFails)
{
    const QString path = fileWithThreeTemplates();
    TRepositoryFile file(path);
    DbConnection &f = file.db();
    // The file lists 12 first: it cannot be deleted.
    f.exec("create trigger keep_12 before delete on Imp_Main when old.iMainCode = 12 "
           "begin select raise(abort, 'kept'); end");
    const QStringList before12 = templateRows(f, kCode);

    TRepositoryFileDelete del(file, *dm);
    EXPECT_EQ(del.DeleteAll(), 2);
    EXPECT_EQ(templateRows(f, kCode), before12);
    EXPECT_EQ(Count(f, "select count(*) from Imp_Main"), 1);
    EXPECT_EQ(Count(f, "select count(*) from Imp_Rules where iMainCode <> 12"), 0);
    // The link of 13 to the kept template went with 13.
    EXPECT_EQ(Count(f, "select count(*) from IMP_MAIN_PRL"), 1);
    EXPECT_EQ(loggedDeletes(kCode), 0);
    EXPECT_EQ(loggedDeletes(13), 1);
    EXPECT_EQ(loggedDeletes(14), 1);

    f.exec("drop trigger keep_12");
    EXPECT_EQ(del.DeleteAll(), 1);
    EXPECT_EQ(Count(f, "select count(*) from Imp_Main"), 0);
    EXPECT_EQ(Count(f, "select count(*) from IMP_MAIN_PRL"), 0);
}

INSTANTIATE_TEST_SUITE_P(repofile, DeleteTest, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);
