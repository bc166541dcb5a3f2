// The data folders catalogue on SQLite and the PostgreSQL test server: the templates that name a
// folder (listed, delete refused, edit asked), the dialog's checks in their order, duplicates,
// delete, the CSV export read back by the import, the import layout with a repeated name, and
// the replacement of a text in the paths with and without letter case.
#include "RefDataFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucDataFolders.h"

#include <QFile>

using namespace vx::client;
using namespace reftest;

namespace {

class DataFoldersTest : public RefDataFixture {
protected:
    void SetUp() override
    {
        RefDataFixture::SetUp();
        exec("delete from Sys_Dir");
    }
    void folder(int code, const QString &name, const QString &path, const QString &clientPath)
    {
        SqlStatement q(db());
        q.setSql("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                 "values (:c, :n, :p, :cp, 'SVR1', 'd')");
        q.setValue(u"c", code);
        q.setValue(u"n", name);
        q.setValue(u"p", path);
        q.setValue(u"cp", clientPath);
        q.exec();
    }
    // Stands the list on the folder of that name.
    void at(TDataFolders &folders, const QString &name)
    {
        folders.Open();
        for (folders.Folders().First(); !folders.Folders().Eof(); folders.Folders().Next())
            if (folders.Folders().Text("sDirName") == name)
                return;
        FAIL() << name.toStdString();
    }
};

TEST_P(DataFoldersTest, TemplatesNamingAFolderAreListedAndKeepIt)
{
    folder(7, "Inbox", "/srv/in", "/home/in");
    folder(8, "Spare", "/srv/s", "/home/s");
    exec("insert into Imp_Src (iMainCode, iVerNum, iSrcDirCode) values (3, 2, 7)");
    exec("insert into Imp_Dest_Tbl (iTblCode, iCfgCode, iMainCode, iVerNum, sTblName, iDestDirCode) "
         "values (1, 1, 4, 1, 'A', 7)");
    exec("insert into Imp_Dest_Tbl (iTblCode, iCfgCode, iMainCode, iVerNum, sTblName, iDestDirCode) "
         "values (2, 1, 4, 1, 'B', 7)");
    TDataFolders folders(*dm);
    at(folders, "Inbox");
    EXPECT_TRUE(folders.CheckFolderLinks());
    EXPECT_EQ(folders.sScrLinks, "Source:\n[3:2]   \n");
    // A destination table is listed once per table.
    EXPECT_EQ(folders.sDestLinks, "Destination: \n[4:1]   [4:1]   \n");
    EXPECT_EQ(folders.LinksText(),
              "\"Inbox\" links to existing template(s) : \n\nSource:\n[3:2]   \nDestination: \n[4:1]   [4:1]   \n");
    EXPECT_TRUE(folders.EditQuestion().endsWith("\nDo you want to continue ?"));

    // Sixty source files: fifty listed in two groups, then "...".
    for (int i = 10; i < 70; ++i)
        exec(QString("insert into Imp_Src (iMainCode, iVerNum, iSrcDirCode) values (%1, 1, 8)").arg(i));
    at(folders, "Spare");
    EXPECT_TRUE(folders.CheckFolderLinks());
    EXPECT_EQ(folders.sScrLinks.count('['), 50);
    EXPECT_TRUE(folders.sScrLinks.endsWith("[59:1]   \n" + QString(21, ' ') + "..."));
    EXPECT_TRUE(folders.sDestLinks.isEmpty());

    exec("delete from Imp_Src where iSrcDirCode = 8");
    at(folders, "Spare");
    EXPECT_FALSE(folders.CheckFolderLinks());
    EXPECT_EQ(folders.DeleteQuestion(), dm->Get_Message(14, "System folder definition : \"Spare\""));
    folders.Delete();
    EXPECT_EQ(rows("select sDirName from Sys_Dir"), QStringList{"Inbox"});
    EXPECT_EQ(one("select sActionType, sAction from Sys_Act_Log where sActionType = 'Delete System Folder'"),
              "Delete System Folder|Spare");
    at(folders, "Inbox");
    folders.Delete();
    EXPECT_FALSE(folders.HasFolders());
}

TEST_P(DataFoldersTest, DialogChecksInOrderThenPostsWithANewCode)
{
    struct Case {
        TFolderFields fields;
        int msg;
        const char *param;
    } cases[] = {
        {{"", "", "", "", ""}, 6, "Processing Server"},
        {{"", "SVR1", "", "", ""}, 11, "Folder Name"},
        {{"F1", "SVR1", "", "/srv", " "}, 11, "Design File Path"},
        {{"F1", "SVR1", "", " ", "/home"}, 11, "Execution File Path"},
        {{"F1", "SVR1", "", "/srv", "/home"}, 0, ""},
        {{"F1", "SVR2", "x", "/a", "/b"}, 59, ""},
        {{"F2", "SVR2", "x", "/a", "/b"}, 0, ""},
    };
    TDataFolders folders(*dm);
    folders.Open();
    for (const Case &c : cases) {
        folders.New();
        const TRefOutcome out = folders.Save(c.fields, false);
        EXPECT_EQ(out.iMsg, c.msg) << c.fields.sDirName.toStdString() << c.msg;
        EXPECT_EQ(out.sParam, c.param);
        EXPECT_EQ(folders.Pending(), c.msg != 0);
        folders.Cancel();
    }
    EXPECT_EQ(rows("select sDirName, sProcSvr, sPath, sClientPath from Sys_Dir order by sDirName"),
              (QStringList{"F1|SVR1|/srv|/home", "F2|SVR2|/a|/b"}));
    EXPECT_EQ(one("select count(distinct iDirCode) from Sys_Dir"), "2");

    // Add stores the folder and leaves a fresh row in insert for the next one.
    folders.New();
    EXPECT_TRUE(folders.Save({"F3", "SVR1", "", "/c", "/d"}, true).Done());
    EXPECT_TRUE(folders.Pending());
    EXPECT_TRUE(folders.Current().sDirName.isEmpty());
    folders.Cancel();

    // While a template is open in edit mode nothing is posted.
    dm->bEditTransaction = true;
    folders.New();
    EXPECT_EQ(folders.Save({"F4", "SVR1", "", "/c", "/d"}, false).iMsg, 70);
    folders.Cancel();
    dm->bEditTransaction = false;
    EXPECT_EQ(one("select count(*) from Sys_Dir"), "3");
}

TEST_P(DataFoldersTest, ImportReadsTheImportLayoutAndTheExportItself)
{
    folder(1, "Existing", "/srv/e", "/home/e");
    // The import layout: name, server, description, server path, local path; a repeated name
    // and a line without a server path are skipped silently.
    const QString file = write("folders.csv", "Name,Server,Description,Path,Local\n"
                                              "In,SVR1,incoming,/srv/in,/home/in\n"
                                              "Existing,SVR1,again,/x,/y\n"
                                              "Out,SVR2,,/srv/out,/home/out\n"
                                              "NoPath,SVR2,,,/home/np\n");
    TDataFolders folders(*dm);
    folders.Open();
    EXPECT_TRUE(folders.Import(file).Done());
    EXPECT_EQ(folders.iImported, 2);
    EXPECT_EQ(rows("select sDirName, sProcSvr, sDescription, sPath, sClientPath from Sys_Dir order by sDirName"),
              (QStringList{"Existing|SVR1|d|/srv/e|/home/e", "In|SVR1|incoming|/srv/in|/home/in",
                           "Out|SVR2||/srv/out|/home/out"}));

    // Its own export, read back into an empty catalogue, gives the same folders with new codes.
    const QString exported = files.path() + "/Verantix_folders.csv";
    ASSERT_TRUE(folders.Export(exported));
    QFile f(exported);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("\xEF\xBB\xBF") + "\"Folder Code\",\"Folder Name\","
                                "\"Processing Server\",\"Description\",\"Server Path\",\"Local Path\""))
        << text.toStdString();
    const QStringList before =
        rows("select sDirName, sProcSvr, sDescription, sPath, sClientPath from Sys_Dir order by sDirName");
    exec("delete from Sys_Dir");
    folders.Open();
    EXPECT_TRUE(folders.Import(exported).Done());
    EXPECT_EQ(folders.iImported, 3);
    EXPECT_EQ(rows("select sDirName, sProcSvr, sDescription, sPath, sClientPath from Sys_Dir order by sDirName"),
              before);

    // A line of fewer than five columns ends the import with its error; a file that cannot be
    // read names itself.
    const TRefOutcome shortLines = folders.Import(write("short.csv", "a,b,c\nX,SVR1,d\n"));
    EXPECT_FALSE(shortLines.sText.isEmpty());
    EXPECT_EQ(folders.iImported, 0);
    EXPECT_EQ(folders.Import(files.path() + "/missing.csv").sText,
              "\"missing.csv\" Is already opened exclusively by another user, or you need permission to view the file ");
}

TEST_P(DataFoldersTest, ReplaceInPathsFollowsMatchCase)
{
    struct Case {
        const char *find, *replace;
        bool matchCase;
        int changed;
        const char *after;  // sPath|sClientPath of folder A
    } cases[] = {
        {"", "X", false, 0, "c:\\data\\in|C:\\Data\\work"},
        {"C:\\Data", "D:\\Share", true, 1, "c:\\data\\in|D:\\Share\\work"},
        {"C:\\Data", "D:\\Share", false, 1, "D:\\Share\\in|D:\\Share\\work"},
    };
    for (const Case &c : cases) {
        exec("delete from Sys_Dir");
        folder(1, "A", "c:\\data\\in", "C:\\Data\\work");
        folder(2, "B", "/srv/b", "/home/b");
        TDataFolders folders(*dm);
        folders.Open();
        EXPECT_EQ(folders.ReplaceInPaths(c.find, c.replace, c.matchCase), c.changed) << c.find << c.matchCase;
        EXPECT_EQ(one("select sPath, sClientPath from Sys_Dir where sDirName = 'A'"), c.after);
        EXPECT_EQ(one("select sPath, sClientPath from Sys_Dir where sDirName = 'B'"), "/srv/b|/home/b");
    }
    // With Match case on, a folder holding the text only in another case is left alone.
    exec("delete from Sys_Dir");
    folder(1, "A", "c:\\data\\in", "/home/a");
    TDataFolders folders(*dm);
    folders.Open();
    EXPECT_EQ(folders.ReplaceInPaths("C:\\Data", "D:\\Share", true), 0);
    EXPECT_EQ(one("select sPath from Sys_Dir"), "c:\\data\\in");
}

INSTANTIATE_TEST_SUITE_P(Backends, DataFoldersTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
