// The repository file: a new file as sqlite3 sees it, the opening checks, and the link tables an
// older file lacks.
#include "RepositoryFileTestSetup.h"

#include <QDir>
#include <QFileInfo>

using namespace rftest;

namespace {

std::unique_ptr<DbConnection> Raw(const QString &file) { return DbConnection::openSqliteFile(file); }

// Makes a file or folder read-only for the test's user, root included (held off by the immutable
// flag), and gives it its permissions back at the end. held() is false where the user still
// writes it.
class ReadOnly {
public:
    ReadOnly(const QString &path, QFileDevice::Permissions readOnly) : path_(path), before_(QFile::permissions(path))
    {
        QFile::setPermissions(path, readOnly);
        if (QFileInfo(path).isWritable())
            immutable_ = QProcess::execute("chattr", {"+i", path}) == 0;
    }
    ~ReadOnly()
    {
        if (immutable_)
            QProcess::execute("chattr", {"-i", path_});
        QFile::setPermissions(path_, before_);
    }
    bool held() const { return !QFileInfo(path_).isWritable(); }

private:
    QString path_;
    QFileDevice::Permissions before_;
    bool immutable_ = false;
};

} // namespace

TEST(repofile, NewFileHasTheTwelveTablesAndPassesTheIntegrityCheck)
{
    vxtest::TempDir dir;
    const QString file = dir.file("library.dat");
    vx::client::CreateRepositoryFile(file);

    QStringList tables = Sqlite3(file, ".tables").split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    QStringList expected = vx::client::kRepositoryFileTables;
    const auto upper = [](QStringList l) {
        for (QString &s : l)
            s = s.toUpper();
        l.sort();
        return l;
    };
    EXPECT_EQ(upper(tables), upper(expected));
    EXPECT_EQ(Sqlite3(file, "pragma integrity_check"), "ok");
    // The optional columns are there, typed like the repository's.
    EXPECT_TRUE(Sqlite3(file, "select count(*) from pragma_table_info('IMP_SRC') where name = 'sFolderName'") == "1");
    EXPECT_TRUE(Sqlite3(file, "select count(*) from pragma_table_info('IMP_DEST_TBL') where name = 'sFolderName'") ==
                "1");
    const auto typeOf = [&](const QString &table, const QString &column) {
        return Sqlite3(file, "select type from pragma_table_info('" + table + "') where name = '" + column + "'")
            .toLower();
    };
    const auto repositoryType = [](const QString &table, const QString &column) {
        return vx::setup::SchemaRenderer::columnType(vx::SqlDialect::forType(6), table, column).toLower();
    };
    EXPECT_EQ(typeOf("Imp_Main", "sNotes"), repositoryType("Imp_Main", "sNotes"));
    EXPECT_EQ(typeOf("IMP_CFG", "ICFGCODE"), repositoryType("Imp_Cfg", "iCfgCode"));
    EXPECT_EQ(typeOf("Imp_Main", "dtApproved"), repositoryType("Imp_Main", "dtApproved"));

    TRepositoryFile opened(file);
    EXPECT_TRUE(opened.bHasFolderName);
    EXPECT_TRUE(opened.bHasNotes);
    EXPECT_TRUE(opened.bIMP_MAIN_PRL && opened.bIMP_MAP && opened.bIMP_MAP_2);
    // A second creation over it is refused and leaves it as it is.
    EXPECT_THROW(vx::client::CreateRepositoryFile(file), vx::EVxError);
    EXPECT_EQ(Sqlite3(file, "pragma integrity_check"), "ok");
}

TEST(repofile, OpeningRefusesWhatIsNoRepositoryFileAndMakesNone)
{
    vxtest::TempDir dir;
    const QString jet = dir.file("jet.dat");
    vxtest::writeFile(jet, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\x5a'));
    const QString otherDb = dir.file("other.dat");
    Raw(otherDb)->exec("create table notes (x integer)");
    // Another program's database, as that program made it.
    const QString foreign = dir.file("foreign.db");
    Sqlite3(foreign, "create table notes (x integer)");
    // A zero-byte file chosen by mistake: SQLite would take it for an empty database.
    const QString empty = dir.file("empty.dat");
    vxtest::writeFile(empty, QByteArray());

    struct Case {
        const char *name;
        QString path;
        const char *words;  // in the error text
    } cases[] = {
        {"missing", dir.file("missing/none.dat"), "does not exist"},
        {"empty path", QString(), "No repository file"},
        {"Jet file", jet, "cannot be opened as a template repository"},
        {"SQLite file without Imp_Main", otherDb, "no table Imp_Main"},
        {"another program's database", foreign, "no table Imp_Main"},
        {"zero-byte file", empty, "is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TRepositoryFile f(c.path);
            ADD_FAILURE() << "opened";
        } catch (const vx::EVxError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.words))) << e.what();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing/none.dat")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
    // Opened by mistake, it keeps the journal its program chose.
    EXPECT_EQ(Sqlite3(foreign, "pragma journal_mode"), "delete");
    // Left untouched: still zero bytes, no journal or WAL beside it.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList({"empty.dat*"}, QDir::Files), QStringList{"empty.dat"});
}

TEST(repofile, OpeningMakesMissingLinkTablesAndEmptiesTheMaps)
{
    vxtest::TempDir dir;
    const QString file = dir.file("old.dat");
    vx::client::CreateRepositoryFile(file);
    {
        auto raw = Raw(file);
        raw->exec("drop table IMP_MAIN_PRL");
        raw->exec("drop table IMP_MAP_2");
        raw->exec("insert into IMP_MAP values (1, 1, 7, 1)");
        raw->exec("alter table IMP_SRC drop column sFolderName");
        raw->exec("alter table Imp_Main drop column sNotes");
    }
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        {
            TRepositoryFile f(file);
            EXPECT_TRUE(f.bIMP_MAIN_PRL && f.bIMP_MAP && f.bIMP_MAP_2);
            EXPECT_FALSE(f.bHasFolderName);
            EXPECT_FALSE(f.bHasNotes);
            EXPECT_EQ(Count(f.db(), "select count(*) from IMP_MAP"), 0);
            EXPECT_EQ(Count(f.db(), "select count(*) from IMP_MAP_2"), 0);
            f.db().exec("insert into IMP_MAP_2 values (2, 1, 8, 1)");
            f.db().exec("insert into IMP_MAIN_PRL values (2, 1, 3, 1)");
        }
        // Made as the repository's link tables are: four codes, not null.
        EXPECT_EQ(Sqlite3(file, "select group_concat(name || ' ' || type || ' ' || \"notnull\", ',') from "
                                "pragma_table_info('IMP_MAIN_PRL')"),
                  "IMAINCODE Numeric(19,0) 1,IVERNUM Numeric(19,0) 1,IMAINCODE_PRL Numeric(19,0) 1,"
                  "IVERNUM_PRL Numeric(19,0) 1");
    }
    // The parallel links stay from one opening to the next.
    EXPECT_EQ(Sqlite3(file, "select count(*) from IMP_MAIN_PRL"), "2");
    EXPECT_EQ(Sqlite3(file, "pragma integrity_check"), "ok");
}

TEST(repofile, AReadOnlyFileWithoutLinkTablesOpensWithoutThem)
{
    vxtest::TempDir dir;
    const QString file = dir.file("ro.dat");
    vx::client::CreateRepositoryFile(file);
    Raw(file)->exec("drop table IMP_MAP");
    Raw(file)->exec("pragma journal_mode=delete");
    const ReadOnly readOnly(file, QFileDevice::ReadOwner);
    if (!readOnly.held())
        GTEST_SKIP() << "running as a user who writes read-only files";
    TRepositoryFile f(file);
    EXPECT_TRUE(f.bIMP_MAIN_PRL);
    EXPECT_FALSE(f.bIMP_MAP);
    // IMP_MAP_2 is there but cannot be emptied: rows of an earlier opening must restore no link.
    EXPECT_FALSE(f.bIMP_MAP_2);
    EXPECT_EQ(Count(f.db(), "select count(*) from Imp_Main"), 0);
}

TEST(repofile, AFileTheClientClosedOpensFromAReadOnlyShare)
{
    vxtest::TempDir dir;
    QDir(dir.path()).mkdir("share");
    const QString file = dir.file("share/library.dat");
    vx::client::CreateRepositoryFile(file);
    EXPECT_EQ(Sqlite3(file, "pragma journal_mode"), "delete");
    {
        TRepositoryFile opened(file);
        opened.db().exec("insert into Imp_Main (iMainCode, iVerNum, sName) values (12, 3, 'Orders')");
    }
    EXPECT_EQ(Sqlite3(file, "pragma journal_mode"), "delete");

    // Nothing can be made beside the file.
    const ReadOnly readOnly(dir.file("share"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!readOnly.held())
        GTEST_SKIP() << "running as a user who writes into read-only folders";
    EXPECT_EQ(Sqlite3(file, "select sName from Imp_Main"), "Orders");
    TRepositoryFile f(file);
    EXPECT_EQ(Count(f.db(), "select count(*) from Imp_Main"), 1);
}
