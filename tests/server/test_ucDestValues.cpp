// Typed destination values through whole jobs on SQLite and on the PostgreSQL fixture: a
// delimited file's values go into a text column through round(); what the database stored is
// read back by its own client (Python's sqlite3, psql) and Python's Decimal.
#include "ServerTestRepo.h"
#include "StoredDecimals.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vxtest;

namespace {

constexpr qint64 Job = 700;

class DestValuesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        // The repository is the destination; a refused value goes on as a database-error row.
        repo->addTemplate("OLE DB", repo->backend.connectString(), "No");
        repo->insert("Sys_ErrorsSet", {{"iErrorSetCode", 1}, {"sErrorSet", "VALUES"}, {"iMaxErrors", 1000}});
        repo->exec("update IMP_MAIN set iErrorSetCode=1");
        repo->insert("Sys_Jobs_Que", {{"iJobCode", Job},        {"iMainCode", 1},    {"iVerNum", 1},
                                      {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "In Progress"},
                                      {"iLocked", 1},           {"iJobType", 0},     {"iCallerJobCode", 0},
                                      {"iJobRunSeq", 1},        {"iStage", 1}});
        data = repo->backend.tempFile("data");
        QDir().mkpath(data);
        repo->insert("Sys_Dir", {{"iDirCode", 5}, {"sDirName", "IN"}, {"sPath", data}, {"sClientPath", data},
                                 {"sProcSvr", "ENGTEST"}});
        repo->exec("update IMP_SRC set sDBType='Delimited', iSrcDirCode=5, sSrcFieldHdr='Yes', sSrcFieldSep=','");
        repo->exec("update Imp_Cfg set sSrcSqlQry='select ID, V from [values.csv]'");
        int code = 100;
        for (const char *c : {"ID", "V"})
            repo->insert("IMP_SRC_FLD", {{"iFldCode", ++code}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                         {"sFldName", c}, {"sFldType", "STRING"}, {"iFldPosInFile", code - 100},
                                         {"iVertual", 0}});
    }

    bool sqlite() const { return GetParam() == Backend::Sqlite; }

    // values.csv with one record per value, every value quoted; ID counts from 1.
    void writeValues(const QStringList &values)
    {
        QByteArray csv = "ID,V\r\n";
        for (qsizetype i = 0; i < values.size(); ++i)
            csv += QByteArray::number(i + 1) + ",\"" + QString(values[i]).replace("\"", "\"\"").toUtf8() + "\"\r\n";
        QFile f(data + "/values.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }

    // A destination table (ID, V) keyed by ID whose V has the given field type and mapping.
    void addTable(int tblCode, const QString &name, const QString &columnType, const QString &fieldType,
                  const QString &map = "V")
    {
        repo->exec("create table " + name + " (ID integer, V " + columnType + ")");
        repo->addDestTable(tblCode, name, "Insert", "ID");
        repo->addDestField(tblCode, tblCode * 10 + 1, "ID", "INTEGER", "ID");
        repo->addDestField(tblCode, tblCode * 10 + 2, "V", fieldType, map);
    }

    void runJob()
    {
        repo->runEngineJob(Job, 1, 1, "ENGTEST");
        ASSERT_EQ(repo->count("Sys_Jobs_Jnl", QString("iJobCode=%1 and sStatus='Completed'").arg(Job)), 1)
            << repo->rows("select sMsg from Sys_Log").join("\n").toStdString();
    }

    // "ID|V" rows as the database's own client reads them.
    QStringList stored(const QString &table)
    {
        const QString sql = "select ID, V from " + table + " order by ID";
        return sqlite() ? SqliteDecimalRows(repo->backend.tempFile("repo.db"), sql)
                        : PsqlDecimalRows(repo->backend.schema(), sql);
    }

    std::unique_ptr<ServerRepo> repo;
    QString data;
};

// round() scales its rounded whole number back exactly: the text column holds the digits the
// rule meant, on both databases.
TEST_P(DestValuesTest, RoundedValuesKeepTheirDigits)
{
    writeValues({"1234567.891", "123456.7", "2.25"});
    addTable(1, "T_ROUND", "varchar(40)", "STRING", "round(V, (-2))");
    addTable(2, "T_ROUND_NUMBER", "numeric", "NUMBER", "round(V, (-1))");
    runJob();
    EXPECT_EQ(stored("T_ROUND"), (QStringList{"1|1234567.89", "2|123456.7", "3|2.25"}));
    EXPECT_EQ(stored("T_ROUND_NUMBER"), (QStringList{"1|1234567.9", "2|123456.7", "3|2.2"}));
    EXPECT_EQ(repo->count("Sys_DB_Rejected"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DestValuesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

} // namespace
