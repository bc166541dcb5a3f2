// Typed destination values through whole jobs on SQLite and on the PostgreSQL fixture: a
// delimited file's values go into NUMBER, FLOAT and CURRENCY columns and into a text column
// through round(); what the database stored is read back by its own client (Python's sqlite3,
// psql) and Python's Decimal, and every refused value is a database-error row with its message.
#include "ServerTestRepo.h"
#include "StoredDecimals.h"

#include <QDir>
#include <QFile>
#include <QMap>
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

constexpr const char *Refused = nullptr;

struct ValueCase {
    const char *value;
    // What each column holds afterwards, SQLite first, then PostgreSQL; Refused: no row, and a
    // database-error row for the record saying the value is no number.
    const char *number[2];
    const char *floating[2];
    const char *currency[2];
};

// SQLite keeps a number in its NUMERIC and REAL columns as a double (by its own conversion of
// the text) where it is no 64-bit integer; PostgreSQL's numeric keeps every digit.
const ValueCase kValues[] = {
    {"12.5", {"12.5", "12.5"}, {"12.5", "12.5"}, {"12.5", "12.5"}},
    {" -1.5E3 ", {"-1500", "-1500"}, {"-1500", "-1500"}, {"-1500", "-1500"}},
    {"", {"NULL", "NULL"}, {"NULL", "NULL"}, {"NULL", "NULL"}},
    {"  ", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"1,000", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"1,5", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"0x1F", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"NaN", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"Infinity", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"-Infinity", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"1e400", {Refused, Refused}, {Refused, Refused}, {Refused, Refused}},
    {"922337203685477.5807", {"922337203685477.6", "922337203685477.5807"},
     {"922337203685477.6", "922337203685477.6"}, {"922337203685477.6", "922337203685477.5807"}},
    {"-922337203685477.5808", {"-922337203685477.6", "-922337203685477.5808"},
     {"-922337203685477.6", "-922337203685477.6"}, {"-922337203685477.6", "-922337203685477.5808"}},
    {"922337203685477.5808", {"922337203685477.6", "922337203685477.5808"},
     {"922337203685477.6", "922337203685477.6"}, {Refused, Refused}},
    {"9223372036854775807", {"9223372036854775807", "9223372036854775807"},
     {"9223372036854776000", "9223372036854776000"}, {Refused, Refused}},
    {"1234567890123456789012345678.1234567891",
     {"1234567890123456900000000000", "1234567890123456789012345678.1234567891"},
     {"1234567890123456900000000000", "1234567890123456900000000000"}, {Refused, Refused}},
    // A currency value keeps four decimals, the fifth rounding half away from zero.
    {"1.23456789", {"1.23456789", "1.23456789"}, {"1.23456789", "1.23456789"}, {"1.2346", "1.2346"}},
    {"-0.00005", {"-0.00005", "-0.00005"}, {"-0.00005", "-0.00005"}, {"-0.0001", "-0.0001"}},
    {"123456789012.34565", {"123456789012.34566", "123456789012.34565"},
     {"123456789012.34566", "123456789012.34566"}, {"123456789012.3457", "123456789012.3457"}},
};

TEST_P(DestValuesTest, NumbersAreStoredExactlyOrRefused)
{
    QStringList values;
    for (const ValueCase &c : kValues)
        values << c.value;
    writeValues(values);
    const bool lite = sqlite();
    addTable(1, "T_NUMBER", "numeric", "NUMBER");
    addTable(2, "T_FLOAT", lite ? "real" : "double precision", "FLOAT");
    addTable(3, "T_CURRENCY", lite ? "decimal(19,4)" : "numeric(19,4)", "CURRENCY");
    runJob();

    const std::pair<const char *, const char *const(ValueCase::*)[2]> columns[] = {
        {"T_NUMBER", &ValueCase::number}, {"T_FLOAT", &ValueCase::floating}, {"T_CURRENCY", &ValueCase::currency}};
    const int db = lite ? 0 : 1;
    for (const auto &[table, expected] : columns) {
        SCOPED_TRACE(table);
        QMap<QString, QString> errors;  // record ID -> message
        for (const QString &r : repo->rows(QString("select sKey1_Val, sError from Sys_DB_Rejected where sTableName='%1'")
                                               .arg(table)))
            errors.insert(r.section('|', 0, 0), r.section('|', 1));
        QStringList rows;
        qsizetype refused = 0;
        for (size_t i = 0; i < std::size(kValues); ++i) {
            const QString id = QString::number(i + 1);
            if (const char *v = (kValues[i].*expected)[db]) {
                rows << id + "|" + v;
                continue;
            }
            ++refused;
            // The message may carry more around it (the column, the record); it holds the value's.
            const QString message = QString("'%1' is not a valid floating point value").arg(kValues[i].value);
            EXPECT_TRUE(errors.value(id).contains(message)) << id.toStdString() << ": " << errors.value(id).toStdString();
        }
        EXPECT_EQ(stored(table), rows);
        EXPECT_EQ(errors.size(), refused);
    }
}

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

// A blank or empty value takes the column's default where it has one, as the rule editor's
// check expects it to.
TEST_P(DestValuesTest, BlankNumbersTakeTheDefault)
{
    writeValues({"  ", ""});
    repo->exec("create table T_DEFAULT (ID integer, V numeric)");
    repo->addDestTable(1, "T_DEFAULT", "Insert", "ID");
    repo->addDestField(1, 11, "ID", "INTEGER", "ID");
    repo->addDestField(1, 12, "V", "FLOAT", "V", "5");
    runJob();
    EXPECT_EQ(stored("T_DEFAULT"), (QStringList{"1|5", "2|5"}));
    EXPECT_EQ(repo->count("Sys_DB_Rejected"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DestValuesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

} // namespace
