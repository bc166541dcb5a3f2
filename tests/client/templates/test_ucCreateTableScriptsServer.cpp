// A template made as the client makes it runs through the processing server's engine: source
// columns generated from the source query's result, the destination table created by the CREATE
// TABLE script for the destination's own database, each destination column mapped to the source
// column of its name. Every row the job writes holds the source's values (64-bit integers, a
// float's fraction, dates, date-times and bytes included). SQLite and the PostgreSQL test
// server.
#include "ServerTestRepo.h"
#include "client/common/ucQueryDataSet.h"
#include "client/templates/ucCreateTableScripts.h"
#include "client/templates/ucSourceColumnsGenerator.h"
#include "common/ucConnector.h"
#include "common/vxTextDriver.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vxtest;
using vx::client::TCreateTableScripts;
using vx::client::TGeneratedColumn;
using vx::client::TQueryDataSet;
using vx::client::TSourceColumnsGenerator;

namespace {

constexpr qint64 Job = 800;

class GeneratedTemplateRunTest : public ::testing::TestWithParam<Backend> {};

// The destination table from the client's script for the destination's own database, made from
// the sequence's source columns, as its one table; then one job of the template. Returns the script.
QString createTableAndRunJob(ServerRepo &repo, const QString &typedName)
{
    QStringList lines;
    {
        TQueryDataSet fields(repo.dm->Main());
        fields.SetSQL("select * from IMP_SRC_FLD where iCfgCode = 1 order by iFldPosInFile");
        fields.Open();
        vx::client::CheckScriptColumnNames(fields, &repo.dm->Main().dialect());
        vx::client::CreateTableScripts(lines, TCreateTableScripts::TableName(typedName), fields, ";", "OLE DB",
                                       &repo.dm->Main().dialect());
    }
    QString script = lines.join('\n').trimmed();
    script.chop(1);
    repo.exec(script);
    repo.insert("IMP_DEST_TBL", {{"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iTblSeq", 1},
                                 {"sTblName", TCreateTableScripts::TableName(typedName)}, {"sMethod", "Insert"},
                                 {"sLog", "Yes"}});
    repo.insert("Sys_Jobs_Que", {{"iJobCode", Job}, {"iMainCode", 1}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                                 {"sSubmitedBy", "T"}, {"sStatus", "Submitted"}, {"iLocked", 1}, {"iJobType", 0},
                                 {"iCallerJobCode", 0}, {"iJobRunSeq", 0}, {"iStage", 1}});
    repo.runEngineJob(Job, 1, 1, "DDLTEST");
    return script;
}

TEST_P(GeneratedTemplateRunTest, TheServerWritesTheSourceRowsIntoTheScriptsTable)
{
    const bool pg = GetParam() == Backend::Postgres;
    ServerRepo repo(GetParam());
    const QString conn = repo.backend.connectString();
    repo.exec(QString("create table SRC_ALL (TXT varchar(20), NOTE text, QTY integer, AMOUNT numeric(12,2), "
                      "BIG bigint, RATIO %1, BORN date, SEEN %2, PHOTO %3)")
                  .arg(pg ? "double precision" : "double", pg ? "timestamp" : "datetime", pg ? "bytea" : "blob"));
    repo.insert("SRC_ALL", {{"TXT", "first"}, {"NOTE", QString(300, 'n')}, {"QTY", 1}, {"AMOUNT", 1234.56},
                            {"BIG", qint64(12345678901)}, {"RATIO", 1.5}, {"BORN", QDate(2024, 2, 29)},
                            {"SEEN", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))},
                            {"PHOTO", QByteArray("\x00\x01\xfe\xff bytes", 11)}});
    repo.insert("SRC_ALL", {{"TXT", "second"}, {"NOTE", "short"}, {"QTY", 2}, {"AMOUNT", -0.5},
                            {"BIG", qint64(-9007199254740993)}, {"RATIO", 0.25}, {"BORN", QDate(1999, 1, 1)},
                            {"SEEN", QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))},
                            {"PHOTO", QByteArray("second")}});

    // The source columns as the Source Columns window generates them.
    QList<TGeneratedColumn> columns;
    {
        TQueryDataSet result(repo.dm->Main());
        result.SetSQL("select * from SRC_ALL");
        result.Open();
        columns = TSourceColumnsGenerator::FromResult(result, "OLE DB", "dd/mm/yyyy", "hh:nn:ss");
    }
    repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Generated"}, {"sCreatedBy", "TEST"},
                             {"iErrorSetCode", 0}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}});
    repo.insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn}});
    repo.insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn},
                             {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", 10}});
    repo.insert("IMP_CFG", {{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1},
                            {"sSrcSqlQry", "select * from SRC_ALL order by QTY"}});
    for (int i = 0; i < columns.size(); ++i) {
        const TGeneratedColumn &c = columns[i];
        repo.insert("IMP_SRC_FLD", {{"iFldCode", 100 + i}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                    {"sFldName", c.name}, {"sFldMap", c.name}, {"sFldType", c.type},
                                    {"iFldLen", c.len}, {"iDecimals", c.decimals}, {"iFldPosInFile", i + 1},
                                    {"iVertual", 0}});
        repo.insert("IMP_DEST_FLD", {{"iFldCode", 200 + i}, {"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1},
                                     {"iVerNum", 1}, {"sFldName", c.name}, {"sFldType", c.type}, {"iFldLen", c.len},
                                     {"iDecimals", c.decimals}, {"sFldMap", c.name}, {"iFldPosInFile", i + 1}});
    }

    // The destination table from the script for the destination's own database.
    const QString script = createTableAndRunJob(repo, "DST ALL");

    EXPECT_EQ(repo.count("Sys_Jobs_Que"), 0) << repo.rows("select sMsg from Sys_Log").join("\n").toStdString();
    const QString select = "select TXT, NOTE, QTY, AMOUNT, BIG, RATIO, BORN, SEEN, PHOTO from %1 order by QTY";
    const QStringList written = repo.rows(select.arg("DST_ALL"));
    EXPECT_EQ(written, repo.rows(select.arg("SRC_ALL"))) << script.toStdString();
    EXPECT_EQ(written.size(), 2);
}

// A delimited file's columns whose names the rule language cannot name ("eol-server" reads as
// eol minus server) are generated under names it can, which the client's script takes as plain
// column names; the server reads the file's columns under them. Every column is mapped by its
// generated default rule and one validation rule names a hyphenated column.
TEST_P(GeneratedTemplateRunTest, AFilesHyphenatedColumnsAreGeneratedUnderNamesTheRulesCanUse)
{
    ServerRepo repo(GetParam());
    const QString conn = repo.backend.connectString();
    const QString data = repo.backend.tempFile("files");
    QDir().mkpath(data);
    {
        QFile f(data + "/ubuntu.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("version,codename,series,created,release,eol,eol-server,eol-esm\n"
                "4.10,Warty Warthog,warty,2004-03-05,2004-10-20,2006-04-30,,\n"
                "6.06 LTS,Dapper Drake,dapper,2005-10-12,2006-06-01,2009-07-14,2011-06-01,\n"
                "14.04 LTS,Trusty Tahr,trusty,2013-10-17,2014-04-17,2019-04-25,2019-04-25,2024-04-25\n");
    }
    const QString sep = ",";
    const QString sql = "select * from [ubuntu.csv]";
    QList<TGeneratedColumn> columns;
    {
        auto folder = vx::TextFolderSource::fromConnectString(vx::ConnStrText(data + "/", "Yes", &sep));
        TQueryDataSet result(folder->connection());
        result.SetSQL(folder->prepare(sql));
        result.Open();
        columns = TSourceColumnsGenerator::FromResult(result, "Delimited", "yyyy-mm-dd", "hh:nn:ss");
    }
    QStringList names;
    for (const TGeneratedColumn &c : columns)
        names << c.name;
    EXPECT_EQ(names, QStringList({"VERSION", "CODENAME", "SERIES", "CREATED", "RELEASE", "EOL", "EOL_SERVER",
                                  "EOL_ESM"}));
    repo.insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                            {"sProcSvr", "DDLTEST"}});
    repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Ubuntu"}, {"sCreatedBy", "TEST"},
                             {"iErrorSetCode", 0}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}});
    repo.insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "Delimited"}, {"iSrcDirCode", 5},
                            {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}});
    repo.insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn},
                             {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", 10}});
    repo.insert("IMP_CFG", {{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1}, {"sSrcSqlQry", sql}});
    // The rows as the Source Columns window writes them; each destination column takes its
    // source column's name as its default mapping rule.
    qint64 code = 100;
    TSourceColumnsGenerator::Write(repo.dm->Main(), {1, 1, 1}, columns, true, [&code] { return ++code; });
    for (int i = 0; i < columns.size(); ++i) {
        const TGeneratedColumn &c = columns[i];
        repo.insert("IMP_DEST_FLD", {{"iFldCode", 200 + i}, {"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1},
                                     {"iVerNum", 1}, {"sFldName", c.name}, {"sFldType", c.type}, {"iFldLen", c.len},
                                     {"iDecimals", c.decimals}, {"sFldMap", c.name}, {"iFldPosInFile", i + 1}});
    }
    EXPECT_EQ(repo.rows("select sFldName, sFldMap from IMP_SRC_FLD where iFldPosInFile = 7"),
              QStringList{"EOL_SERVER|EOL-SERVER"});
    // Releases without server support are rejected by a rule on the hyphenated column.
    const QString eolServer = repo.scalar("select iFldCode from IMP_SRC_FLD where sFldName = 'EOL_SERVER'").toString();
    repo.addRule(eolServer.toInt(), 7, "EOL_SERVER = \"\"");
    const QString script = createTableAndRunJob(repo, "UBUNTU RELEASES");

    EXPECT_EQ(repo.count("Sys_Jobs_Que"), 0) << repo.rows("select sMsg from Sys_Log").join("\n").toStdString();
    EXPECT_EQ(repo.rows("select VERSION, EOL_SERVER, EOL_ESM from UBUNTU_RELEASES order by VERSION"),
              QStringList({"14.04 LTS|2019-04-25|2024-04-25", "6.06 LTS|2011-06-01|"}))
        << script.toStdString();
    EXPECT_EQ(repo.rows("select sParam1, sParam2 from Sys_Rejected"), QStringList{"EOL_SERVER|"});
}

// A template reading one delimited file (a header line, "," between values) with the columns
// generated from it, each destination column mapped by its generated default rule, run once into
// the table of the client's script. Returns the generated names.
QStringList generateFromFileAndRun(ServerRepo &repo, const QByteArray &file, const QString &table)
{
    const QString data = repo.backend.tempFile("files");
    QDir().mkpath(data);
    {
        QFile f(data + "/in.csv");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const QString sep = ",";
    const QString sql = "select * from [in.csv]";
    QList<TGeneratedColumn> columns;
    {
        auto folder = vx::TextFolderSource::fromConnectString(vx::ConnStrText(data + "/", "Yes", &sep));
        TQueryDataSet result(folder->connection());
        result.SetSQL(folder->prepare(sql));
        result.Open();
        columns = TSourceColumnsGenerator::FromResult(result, "Delimited", "yyyy-mm-dd", "hh:nn:ss");
    }
    QStringList names;
    for (const TGeneratedColumn &c : columns)
        names << c.name;
    EXPECT_EQ(TSourceColumnsGenerator::Refusal(columns), QString());
    repo.insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                            {"sProcSvr", "DDLTEST"}});
    repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Eol"}, {"sCreatedBy", "TEST"},
                             {"iErrorSetCode", 0}, {"sWhatIf", "No"}});
    repo.insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "Delimited"}, {"iSrcDirCode", 5},
                            {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}});
    repo.insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                             {"sDBConnStr", repo.backend.connectString()}, {"sStopDBErr", "Yes"},
                             {"sTransControl", "Yes"}, {"iCommitEvery", 10}});
    repo.insert("IMP_CFG", {{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1}, {"sSrcSqlQry", sql}});
    qint64 code = 100;
    TSourceColumnsGenerator::Write(repo.dm->Main(), {1, 1, 1}, columns, true, [&code] { return ++code; });
    for (int i = 0; i < columns.size(); ++i) {
        const TGeneratedColumn &c = columns[i];
        repo.insert("IMP_DEST_FLD", {{"iFldCode", 200 + i}, {"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1},
                                     {"iVerNum", 1}, {"sFldName", c.name}, {"sFldType", c.type}, {"iFldLen", c.len},
                                     {"iDecimals", c.decimals}, {"sFldMap", c.name}, {"iFldPosInFile", i + 1}});
    }
    try {
        const QString script = createTableAndRunJob(repo, table);
        EXPECT_EQ(repo.count("Sys_Jobs_Que"), 0) << repo.rows("select sMsg from Sys_Log").join("\n").toStdString()
                                                 << script.toStdString();
    } catch (const vx::EVxError &e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    return names;
}

// Names of a file that become one rule-safe name ("eol_server", "eol-server", "eol server") are
// generated under names of their own, none of them another file column's name, and each reads its
// own column; a leading digit gets a "_".
TEST_P(GeneratedTemplateRunTest, FileNamesThatBecomeOneSafeNameEachKeepTheirOwnColumn)
{
    ServerRepo repo(GetParam());
    const QStringList names = generateFromFileAndRun(repo,
                                                     "eol-server,eol_server,eol server,2nd\n"
                                                     "hyphen,underscore,blank,digit\n",
                                                     "EOL");
    EXPECT_EQ(names, QStringList({"EOL_SERVER_2", "EOL_SERVER", "EOL_SERVER_3", "_2ND"}));
    EXPECT_EQ(repo.rows("select EOL_SERVER_2, EOL_SERVER, EOL_SERVER_3, _2ND from EOL"),
              QStringList{"hyphen|underscore|blank|digit"});
}

// A file's column whose name the rule language reads as one of its words ("in", "mod", "lf") or
// as a value of its own ("_date"), or a destination database reserves ("order", "current_date",
// "xmin"), is generated under a name it reads as the column and the script's table can take.
TEST_P(GeneratedTemplateRunTest, FileNamesThatAreWordsOfTheRulesAreGeneratedApart)
{
    ServerRepo repo(GetParam());
    const QStringList names = generateFromFileAndRun(repo,
                                                     "id,in,mod,lf,_date,Order,current_date,xmin\n"
                                                     "1,inside,modulo,line,day,first,today,x\n",
                                                     "WORDS");
    EXPECT_EQ(names, QStringList({"ID", "IN_", "MOD_", "LF_", "_DATE_", "ORDER_", "CURRENT_DATE_", "XMIN_"}));
    EXPECT_EQ(repo.rows("select ID, IN_, MOD_, LF_, _DATE_, ORDER_, CURRENT_DATE_, XMIN_ from WORDS"),
              QStringList{"1|inside|modulo|line|day|first|today|x"});
}

INSTANTIATE_TEST_SUITE_P(Backends, GeneratedTemplateRunTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

} // namespace
