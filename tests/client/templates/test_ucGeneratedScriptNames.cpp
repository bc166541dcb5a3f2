// The table and column names of every script the client generates (a destination table from the
// source columns, the processed-records table, a destination table's detail table, an XML
// staging table) pass one check on the database the script is for: a name that database cannot
// take unquoted is refused, named, before anything runs; an accepted name's script runs there and
// its table reads back (SQLite and the PostgreSQL test server).
#include "SessionTestSetup.h"
#include "client/mapping/ucDestTableEditor.h"
#include "client/mapping/ucDestTables.h"
#include "client/mapping/ucScriptRunner.h"
#include "client/templates/ucCreateTableScripts.h"
#include "client/templates/ucSequenceEditor.h"
#include "client/templates/ucSourceColumnsGenerator.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/ucXmlTables.h"
#include "common/vxDbError.h"
#include "common/vxSqlDestinationDialect.h"
#include "platform/vxError.h"

#include <QFile>
#include <limits>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

// Where a name stands in the script, and what each database makes of it. PostgreSQL keeps 63
// bytes of a name and reads a longer one as its first 63, so two names could become one: there a
// name is refused, with the limit, where it or what the script makes of it ("IDX1_" + the table's
// name for its index) is longer; SQLite keeps any length.
struct NameCase {
    const char *name;  // "SCHEMA." stands for a schema of the database ("main" on SQLite); "#n"
                       // fills the name with "x" to n bytes
    bool refusedTablePg, refusedTableSqlite;
    bool refusedColumnPg, refusedColumnSqlite;
    bool longPg = false;       // a part of the name is longer than PostgreSQL keeps
    bool longIndexPg = false;  // so is the name of an index made of the table's name
};

const NameCase kNames[] = {
    {"a.b.c", true, true, true, true},  // more parts than either database takes
    {"order", true, true, true, true},
    {"select", true, true, true, true},
    {"my-table", true, true, true, true},
    {"current_date", true, false, true, true},  // a column of that name reads as today's date on SQLite
    {"sqlite_x", false, true, false, false},   // SQLite keeps such tables for itself
    {"xmin", false, false, true, false},       // a system column of PostgreSQL
    {"NAME_OK", false, false, false, false},
    {"SCHEMA.NAME_QUAL", false, false, true, true},
    {"T#58", false, false, false, false, false, false},  // "IDX1_" and 58 bytes: 63
    {"T#59", false, false, false, false, false, true},
    {"T#63", false, false, false, false, false, true},
    {"T#64", false, false, false, false, true, true},
    {"SCHEMA.T#58", false, false, true, true, false, false},
    {"SCHEMA.T#59", false, false, true, true, false, true},
    {"SCHEMA.T#64", false, false, true, true, true, true},
    // 32 characters of two bytes in UTF-8: no plain name on either database, whatever its length
    {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
     "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
     true, true, true, true},
};

enum class Use { Table, Column };
// What the script adds to a table's name where it makes another name of it: "IDX1_" for an
// index's name, "_" and a job's code (a 64-bit number: up to 19 digits) for a job's staging table.
enum class Added { Nothing, IndexPrefix, JobSuffix };
constexpr int kJobSuffixBytes = 20;

class GeneratedScriptNamesTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        pg = GetParam() == Backend::Postgres;
        // The template reads from and writes to the test's own database, as "OLE DB".
        SeedTemplate(repo(), {.status = QStringLiteral("Edit"), .srcType = QStringLiteral("OLE DB"), .sequences = 1});
        const QString own = pg ? "Provider=QPSQL;" + inst->repo.connectString()
                               : "Provider=QSQLITE;Data Source=" + inst->repo.name;
        for (const char *table : {"Imp_Src", "Imp_Dest"})
            repo().exec(QString("update %1 set sDBType = 'OLE DB', sDBConnStr = '%2' where iMainCode = 12")
                            .arg(QLatin1String(table), own));
        repo().exec("update Imp_Dest_Tbl set sMethod = 'Dictionary'");
        session = open(vx::client::mytEdit);
        schema = pg ? stored("select current_schema()") : QStringLiteral("main");
        ASSERT_TRUE(xmlDir.isValid());
    }

    QString realName(const char *name) const
    {
        QString n = QString::fromUtf8(name);
        n.replace(QLatin1String("SCHEMA."), schema + ".");
        if (const qsizetype hash = n.indexOf(u'#'); hash >= 0) {
            const qsizetype part = n.lastIndexOf(u'.', hash) + 1;
            n = n.left(hash).leftJustified(part + n.mid(hash + 1).toInt(), u'x');
        }
        return n;
    }
    // Refused for the words of the name, whatever its length.
    bool refusedWords(const NameCase &c, Use use, int partsTaken) const
    {
        if (use == Use::Column)
            return pg ? c.refusedColumnPg : c.refusedColumnSqlite;
        const bool qualified = QString::fromLatin1(c.name).startsWith(QLatin1String("SCHEMA."));
        return (pg ? c.refusedTablePg : c.refusedTableSqlite) || (qualified && partsTaken < 2);
    }
    // Refused for its length: where the script names an index after the table, that name counts;
    // where a job stages the table under the name, "_" and its code, the longest code's 20 bytes.
    bool refusedLength(const NameCase &c, Use use, Added added) const
    {
        const bool table = use == Use::Table;
        return pg
               && (c.longPg || (table && added == Added::IndexPrefix && c.longIndexPg)
                   || (table && added == Added::JobSuffix && realName(c.name).toUtf8().size() + kJobSuffixBytes > 63));
    }
    // A table the script may have left; a name the database cannot drop was never created.
    void dropTable(const QString &table)
    {
        try {
            repo().exec("drop table if exists " + table);
        } catch (const EDbError &) {
        }
    }

    // ---- the generators ----------------------------------------------------------------------
    // Each builds its script for the table and column names, raising where it refuses one, and
    // gives back the run: the script run on the database and the value read back from its table.
    using Run = std::function<QString()>;

    // The destination's CREATE TABLE from the sequence's source columns (one column, an integer).
    Run destinationTable(const QString &table, const QString &column)
    {
        TQueryDataSet result(repo());
        result.SetSQL("select 1 as C");
        result.Open();
        qint64 code = 900;
        session->Buffer().Connection().exec("delete from Imp_Src_Fld where iCfgCode = 501");
        TSourceColumnsGenerator::Write(session->Buffer().Connection(), {501, kCode, kVer},
                                       TSourceColumnsGenerator::FromResult(result, "OLE DB", "dd/mm/yyyy", "hh:nn:ss"),
                                       true, [&] { return ++code; });
        result.Close();
        session->OpenSequenceDetails();
        put(session->qry_Imp_Src_Fld(), "sFldName", column);
        QString script = TCreateTableScripts(*session).Lines(table).join('\n').trimmed();
        script.chop(1);  // the terminator
        return [=, this] {
            repo().exec(script);
            repo().exec("insert into " + table + " (" + column + ") values (2)");
            return stored("select " + column + " from " + table);
        };
    }
    // The processed-records table of the sequence window, keyed by `column`, run on the source
    // as the script window runs it there (the whole text at once).
    Run processedRecords(const QString &table, const QString &column)
    {
        const SqlDialect *dialect = TemplateDatabaseDialect(*session, TConnectionSide::Source, QString());
        const QStringList lines = AcceptedTableScript("OLE DB", table, {{{column, "STRING"}, {}, {}}}, dialect);
        return [=, this] {
            TScriptRunner::RunWholeText(repo(), lines.join('\n'));
            repo().exec("insert into " + table + " (JobID, " + column + ") values (7, 'kept')");
            return stored("select " + column + " from " + table + " where JobID = 7");
        };
    }
    // The destination table dialog's detail table ("Dictionary") of the current table, run as
    // the script window runs a destination's script (statement by statement).
    Run detailTable(const QString &table)
    {
        session->qry_Imp_Cfg().First();
        session->OpenDestTblSrcFlds(false);
        TDestTables window(*session);
        put(window.Tables(), "sTblName", table);
        const QString script = TDestTableEditor(window, nullptr).DetailScript({});
        return [=, this] {
            const QStringList failures =
                TScriptRunner::RunStatements(repo(), SplitScript(script, ScriptLexingOf(repo().dialect())));
            if (!failures.isEmpty())
                throw EVxError(failures.join('\n'));
            repo().exec("insert into " + table + " (SOURCE_TABLE, SOURCE_FIELD, WORD_VALUE, WORD_COUNT) "
                                                 "values ('t', 'f', 'kept', '1')");
            return stored("select WORD_VALUE from " + table);
        };
    }
    // An XML staging table of an "XML-RS" source whose records hold one element, `column`. The
    // element names are known only once the file is read, so building and running are one step:
    // what the database refused is handed on to the run.
    Run xmlTable(const QString &table, const QString &column)
    {
        QFile file(xmlDir.filePath("names.xml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("<?xml version=\"1.0\"?><rows><row><%1>kept</%1></row></rows>").arg(column).toUtf8());
        file.close();
        if (const QString refusal = TXmlTables::StagingNameRefusal(table, repo().dialect()); !refusal.isEmpty())
            throw EVxError(refusal);
        TXmlTables::TStaging staging;
        staging.folder = xmlDir.path() + "/";
        staging.xmlType = QStringLiteral("XML-RS");
        staging.entries = {{table, QStringLiteral("names.xml"), QStringLiteral("row")}};
        try {
            TXmlTables::Stage(staging, repo());
        } catch (const EDbError &e) {
            return [message = e.message()]() -> QString { throw EVxError(message); };
        }
        return [=, this] { return stored("select " + column + " from " + table); };
    }

    // Runs the generator on every name of the table, as a table's name and, where the generator
    // takes the column's name from outside, as a column's.
    void RunTable(const char *generator, int partsPg, int partsSqlite, bool columns, Added added,
                  const std::function<Run(const QString &table, const QString &column)> &build)
    {
        int n = 0;
        for (const NameCase &c : kNames) {
            for (Use use : {Use::Table, Use::Column}) {
                if (use == Use::Column && !columns)
                    continue;
                const QString name = realName(c.name);
                const QString table = use == Use::Table ? name : QString("SN_%1").arg(++n);
                const QString column = use == Use::Table ? QStringLiteral("K1") : name;
                SCOPED_TRACE(std::string(generator) + ": " + name.toStdString()
                             + (use == Use::Table ? " as a table" : " as a column"));
                const bool words = refusedWords(c, use, pg ? partsPg : partsSqlite);
                const bool refused = words || refusedLength(c, use, added);
                Run run;
                try {
                    run = build(table, column);
                } catch (const std::exception &e) {
                    const QString message = QString::fromUtf8(e.what());
                    EXPECT_TRUE(refused) << "refused: " << message.toStdString();
                    EXPECT_TRUE(message.contains("\"" + name + "\"")) << message.toStdString();
                    if (!words)
                        EXPECT_TRUE(message.contains("63 bytes")) << message.toStdString();
                    continue;
                }
                EXPECT_FALSE(refused) << "not refused";
                try {
                    const QString back = run();
                    EXPECT_TRUE(back == "2" || back == "kept") << back.toStdString();
                } catch (const std::exception &e) {
                    ADD_FAILURE() << "the database refused the script: " << e.what();
                }
                dropTable(table);
            }
        }
    }

    bool pg = false;
    QString schema;
    QTemporaryDir xmlDir;
};

// The numbers are the parts of a table name each script takes on PostgreSQL and on SQLite; then
// whether the script takes column names from outside, and what it adds to the table's name to make
// another name of it.
TEST_P(GeneratedScriptNamesTest, DestinationTableFromTheSourceColumns)
{
    RunTable("destination table", 2, 2, true, Added::Nothing, [this](const QString &t, const QString &c) {
        return destinationTable(t, c);
    });
}

// The index is named after the whole table name: a schema's name before it cannot stand.
TEST_P(GeneratedScriptNamesTest, ProcessedRecordsTableAndItsKey)
{
    RunTable("processed records", 1, 1, true, Added::IndexPrefix, [this](const QString &t, const QString &c) {
        return processedRecords(t, c);
    });
}

// SQLite's CREATE INDEX takes the table after ON without a schema.
TEST_P(GeneratedScriptNamesTest, DestinationDetailTable)
{
    RunTable("detail table", 2, 1, false, Added::IndexPrefix, [this](const QString &t, const QString &) { return detailTable(t); });
}

// The staging tables are the repository's own tables of one part; a job stages them under the
// name and its code.
TEST_P(GeneratedScriptNamesTest, XmlStagingTableAndItsElements)
{
    RunTable("XML table", 1, 1, true, Added::JobSuffix,
             [this](const QString &t, const QString &c) { return xmlTable(t, c); });
}

// The client stages an XML list under the names alone, a job under each name, "_" and the job's
// code: a name the client accepts is one the job of the longest code stages too, and a name that
// job refuses the client refuses (on PostgreSQL 43 bytes and the 20 of the code make 63).
TEST_P(GeneratedScriptNamesTest, XmlStagingNameTheClientAcceptsIsOneEveryJobStages)
{
    QFile file(xmlDir.filePath("names.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><rows><row><V>kept</V></row></rows>");
    file.close();
    const double longestJob = double(std::numeric_limits<qint64>::max());
    for (int bytes : {42, 43, 44, 63, 64}) {
        const QString table = QString("X%1_").arg(bytes).leftJustified(bytes, u'x');
        SCOPED_TRACE(table.toStdString());
        const bool refused = pg && bytes > 63 - kJobSuffixBytes;
        const QString client = TXmlTables::StagingNameRefusal(table, repo().dialect());
        EXPECT_EQ(!client.isEmpty(), refused) << client.toStdString();
        if (refused) {
            EXPECT_TRUE(client.contains("\"" + table + "\"") && client.contains("63 bytes")) << client.toStdString();
        }
        const QList<TXmlListEntry> list{{table, QStringLiteral("names.xml"), QStringLiteral("row")}};
        const QString staged = TXmlLib::StagingTableName(table, longestJob);
        ASSERT_EQ(staged.size(), table.size() + kJobSuffixBytes);
        TXmlLib server;
        try {
            server.Gen_xml_Tables(xmlDir.path(), list, repo(), "XML-RS", longestJob);
        } catch (const EVxError &e) {
            EXPECT_TRUE(refused) << "the job refused: " << e.message().toStdString();
            continue;
        }
        EXPECT_FALSE(refused) << "the job staged it";
        EXPECT_EQ(stored("select V from " + staged), "kept");
        server.Drop_xml_Tables(list, repo(), longestJob);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, GeneratedScriptNamesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
