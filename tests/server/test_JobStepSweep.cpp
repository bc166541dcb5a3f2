// Every step of a job failed in turn. One small job per configuration (three commit batches,
// records refused by a source rule, rows the destination refuses as database errors) runs once
// uninterrupted, counting the statements, commits and file steps it sends; then, for each step,
// the job runs again with that step refused as the database or the disk refuses it, with its
// connection lost from there on, or with the process ended there (in a child process). The
// service handles the failure as it does; the test then resumes the job as an operator does
// (unlocks it) until it completes. What the job leaves (the warehouse's rows, each destination
// file byte for byte and the files beside it, both rejection logs, the accepted-records table,
// every journal and the run number) must equal the uninterrupted run's.
//
// By default the sweep takes, for refusals and lost connections, the first, a middle and the
// last occurrence of each statement text, and every commit and file step for ended processes.
// VX_SWEEP=all (make sweep) takes every step with every fault, and every configuration.
#include "ServerTestRepo.h"
#include "common/vxStepGate.h"
#include "server/srvMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

using namespace vxtest;

namespace {

const QString Machine = QStringLiteral("SWEEP");
constexpr int Rows = 30;
constexpr int CommitEvery = 10;
constexpr int SourceRuleEvery = 7;  // refused by the source rule
constexpr int HeldEvery = 11;       // already in the keyed table: a database error

enum class Dest { SqliteTable, PostgresTable, TwoTables, TextFixed, TextTimed, TextPurge, Xml };

struct SweepConfig {
    const char *name;
    Backend repository;
    Dest dest;
    bool accepted;  // the source keeps an accepted-records table
    bool transactionControl;
    // Known to lose or repeat data at some step still: runs only in the whole sweep.
    bool open = false;
    // Outside the whole sweep, only the steps of the connection the row is for (its PostgreSQL
    // repository or destination): the other roles' steps are the SQLite rows' own.
    std::vector<StepRole> focus = {};
};

const SweepConfig Configs[] = {
    {"SqliteTable", Backend::Sqlite, Dest::SqliteTable, false, true},
    {"TwoTables", Backend::Sqlite, Dest::TwoTables, false, true},
    {"PostgresTable", Backend::Sqlite, Dest::PostgresTable, false, true, false, {StepRole::Destination}},
    {"PostgresRepository", Backend::Postgres, Dest::SqliteTable, false, true, true, {StepRole::Repository}},
    {"SqliteTableNoTransactionControl", Backend::Sqlite, Dest::SqliteTable, false, false, true},
    {"AcceptedTable", Backend::Sqlite, Dest::SqliteTable, true, true, true},
    {"TextFixedName", Backend::Sqlite, Dest::TextFixed, false, true, true},
    {"TextFixedNameNoTransactionControl", Backend::Sqlite, Dest::TextFixed, false, false, true},
    {"TextTimedName", Backend::Sqlite, Dest::TextTimed, false, true, true},
    {"TextPurge", Backend::Sqlite, Dest::TextPurge, false, true, true},
    {"XmlExport", Backend::Sqlite, Dest::Xml, false, true, true},
    {"XmlExportNoTransactionControl", Backend::Sqlite, Dest::Xml, false, false, true},
    {"PostgresRepositoryAndTableAccepted", Backend::Postgres, Dest::PostgresTable, true, true, true,
     {StepRole::Repository, StepRole::Destination}},
};

// The whole sweep (VX_SWEEP=all): every configuration, every step, every fault.
bool WholeSweep()
{
    return qgetenv("VX_SWEEP") == "all";
}

std::vector<int> SweptConfigs()
{
    std::vector<int> rows;
    for (int i = 0; i < int(std::size(Configs)); ++i)
        if (WholeSweep() || !Configs[i].open)
            rows.push_back(i);
    return rows;
}

bool isFileDest(Dest d) { return d == Dest::TextFixed || d == Dest::TextTimed || d == Dest::TextPurge || d == Dest::Xml; }

QStringList rowsOf(DbConnection &c, const QString &sql, const QSet<QString> &skipColumns = {})
{
    SqlStatement q(c);
    q.setSql(sql);
    q.exec();
    QStringList out;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            if (!skipColumns.contains(r.fieldName(i).toLower()))
                cells << r.fieldName(i).toLower() + "=" + TRowSet::VariantText(q.value(i));
        out << cells.join('|');
    }
    out.sort();
    return out;
}

void insertRow(DbConnection &c, const QString &table, const QVariantMap &values)
{
    QStringList cols, params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        params << ":" + it.key();
    }
    SqlStatement q(c);
    q.setSql("insert into " + table + " (" + cols.join(',') + ") values (" + params.join(',') + ")");
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
}

// A one-time job that completed has left the queue for the journal.
const QString Completed = QStringLiteral("journal Completed");

// Where one configuration's job lives; handed to a child process as JSON.
struct World {
    int config = 0;
    int repoType = 6;
    QString repoConnect, repoSchema;
    QString sourceFile, warehouse, warehouseConnect, out, app;
    QStringList repositoryTables, warehouseTables;  // before the first job

    QJsonObject json() const
    {
        return {{"config", config},       {"repoType", repoType},   {"repoConnect", repoConnect},
                {"repoSchema", repoSchema}, {"sourceFile", sourceFile}, {"warehouse", warehouse},
                {"warehouseConnect", warehouseConnect}, {"out", out}, {"app", app},
                {"repositoryTables", repositoryTables.join(',')}, {"warehouseTables", warehouseTables.join(',')}};
    }
    static World fromJson(const QJsonObject &o)
    {
        World w;
        w.config = o["config"].toInt();
        w.repoType = o["repoType"].toInt();
        w.repoConnect = o["repoConnect"].toString();
        w.repoSchema = o["repoSchema"].toString();
        w.sourceFile = o["sourceFile"].toString();
        w.warehouse = o["warehouse"].toString();
        w.warehouseConnect = o["warehouseConnect"].toString();
        w.out = o["out"].toString();
        w.app = o["app"].toString();
        w.repositoryTables = o["repositoryTables"].toString().split(',');
        w.warehouseTables = o["warehouseTables"].toString().split(',');
        return w;
    }
    const SweepConfig &kind() const { return Configs[config]; }

    std::unique_ptr<DbConnection> openRepository() const
    {
        auto c = std::make_unique<DbConnection>(repoType, repoConnect);
        if (!repoSchema.isEmpty())
            c->exec("set search_path to " + repoSchema);
        return c;
    }
    std::unique_ptr<DbConnection> openWarehouse() const
    {
        if (kind().dest == Dest::PostgresTable)
            return std::make_unique<DbConnection>(5, warehouseConnect);
        return DbConnection::openSqliteFile(warehouse);
    }

    TServerSettings settings() const
    {
        TServerSettings s;
        s.iDBType = repoType;
        s.sADOString = repoConnect;
        s.sMachineName = Machine;
        s.wsAppPath = app + "/";
        s.sLogPath = app;
        const QString schema = repoSchema;
        s.onOpen = [schema](DbConnection &c) {
            if (!schema.isEmpty())
                c.exec("set search_path to " + schema);
        };
        return s;
    }
};

// The in-process processing service, its cycles run back to back.
struct Service {
    explicit Service(const World &w)
        : daemon("VerantixServer", "Verantix Server 2.0", "Verantix Server", QStringList{"VerantixSvc", "SWEEP"})
    {
        daemon.requestStop();  // cycles do not wait for the poll interval
        service = std::make_unique<TVerantixServer>(daemon);
        service->ServiceStart(w.settings());
    }
    ~Service() { service->dispatcher().WaitForAll(); }
    // Cycles until the job has left the queue's working states and its thread has ended.
    QString runUntilSettled(DbConnection &repo, qint64 job)
    {
        QString status;
        for (int cycle = 0; cycle < 12; ++cycle) {
            service->RunCycle();
            service->dispatcher().WaitForAll();
            service->dispatcher().ReapFinished();
            status = statusOf(repo, job);
            // The first cycle only connects.
            if (cycle > 0 && status != "Submitted" && status != "In Progress" && status != "Waiting"
                && status != "Standby" && service->dispatcher().ThreadCount() == 0)
                break;
        }
        return status;
    }
    static QString statusOf(DbConnection &repo, qint64 job)
    {
        const QStringList r = rowsOf(repo, QString("select sStatus from Sys_Jobs_Que where iJobCode = %1").arg(job));
        if (!r.isEmpty())
            return r.first().section('=', 1);
        const QStringList j = rowsOf(repo, QString("select sStatus from Sys_Jobs_Jnl where iJobCode = %1").arg(job));
        return j.isEmpty() ? QString("gone") : "journal " + j.first().section('=', 1);
    }
    platform::Daemon daemon;
    std::unique_ptr<TVerantixServer> service;
};

// What a job left, as texts to compare; volatile columns (times, generated keys) are found by
// comparing two uninterrupted runs.
struct Outcome {
    std::map<QString, QStringList> parts;
    QStringList differences(const Outcome &other) const
    {
        QStringList out;
        for (const auto &[name, rows] : parts) {
            const auto it = other.parts.find(name);
            const QStringList theirs = it == other.parts.end() ? QStringList() : it->second;
            if (rows != theirs) {
                const QSet<QString> a(rows.begin(), rows.end()), b(theirs.begin(), theirs.end());
                QStringList only, missing;
                for (const QString &r : rows)
                    if (!b.contains(r))
                        only << r;
                for (const QString &r : theirs)
                    if (!a.contains(r))
                        missing << r;
                out << QString("%1: %2 rows against %3; extra [%4]; missing [%5]")
                           .arg(name)
                           .arg(rows.size())
                           .arg(theirs.size())
                           .arg(only.mid(0, 3).join("; ").left(400), missing.mid(0, 3).join("; ").left(400));
            }
        }
        return out;
    }
};

QString field(const QString &row, const QString &name)
{
    for (const QString &cell : row.split('|'))
        if (cell.section('=', 0, 0) == name)
            return cell.section('=', 1);
    return QString();
}

// A destination refused one of its row writes: the suite logs it as a database error and goes
// on, so the outcome is the reference's with the refused records moved from the tables to the
// database-error log, each record in one of the two exactly once, and the journal's counts
// moved alike.
QStringList refusedRowDifferences(const Outcome &got, const Outcome &reference)
{
    QStringList out;
    const QSet<QString> moved{"DSTK", "DSTN", "Sys_DB_Rejected", "Sys_Jobs_DstCnt", "Sys_Jobs_Jnl"};
    for (const auto &[name, rows] : reference.parts) {
        if (moved.contains(name))
            continue;
        Outcome a, b;
        a.parts[name] = got.parts.at(name);
        b.parts[name] = rows;
        out << a.differences(b);
    }
    const auto ledger = [](const Outcome &o, const QString &table) {
        QStringList ids;
        if (const auto it = o.parts.find(table); it != o.parts.end())
            for (const QString &r : it->second)
                ids << "row " + field(r, "id");
        for (const QString &r : o.parts.at("Sys_DB_Rejected"))
            if (field(r, "stablename").compare(table, Qt::CaseInsensitive) == 0)
                ids << "error " + field(r, "skey1_val");
        return ids;
    };
    for (const QString &table : {QStringLiteral("DSTK"), QStringLiteral("DSTN")}) {
        if (!reference.parts.count(table))
            continue;
        QStringList want = ledger(reference, table), have = ledger(got, table);
        // Every record once: as a row, or (its refusal) as a logged error; keyless tables log
        // no key, so only the count holds there.
        for (QString &id : want)
            id = table == "DSTN" ? QString() : id.section(' ', 1);
        for (QString &id : have)
            id = table == "DSTN" ? QString() : id.section(' ', 1);
        want.sort();
        have.sort();
        if (want != have)
            out << QString("%1: rows and logged errors %2 against %3").arg(table, have.join(',').left(300), want.join(',').left(300));
    }
    const auto total = [](const Outcome &o) {
        const QString j = o.parts.at("Sys_Jobs_Jnl").value(0);
        return field(j, "idestacccnt").toLongLong() + field(j, "idestrejcnt").toLongLong();
    };
    if (total(got) != total(reference))
        out << QString("the journal counts %1 destination rows, not %2").arg(total(got)).arg(total(reference));
    return out;
}

const char *const JobTables[] = {"Sys_Jobs_Jnl", "Sys_Jobs_DstCnt", "Sys_Jobs_SrcCnt", "Sys_DestTbl_Jnl",
                                 "Sys_Rejected", "Sys_DB_Rejected"};

class StepSweep : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const SweepConfig &c = Configs[GetParam()];
        repo = std::make_unique<ServerRepo>(c.repository);
        world.config = GetParam();
        world.repoType = repo->backend.dbType();
        world.repoConnect = repo->backend.connectString();
        world.repoSchema = repo->schema;
        world.sourceFile = repo->backend.tempFile("source.db");
        world.out = repo->backend.tempFile("out");
        world.app = repo->backend.tempFile("app");
        QDir().mkpath(world.out);
        QDir().mkpath(world.app);
        if (c.dest == Dest::PostgresTable) {
            const PgServer pg = pgServer();
            warehouseDb = QString("vxsweep_%1_%2").arg(QCoreApplication::applicationPid()).arg(GetParam());
            auto admin = pgAdmin();
            admin->exec("drop database if exists " + warehouseDb + " with (force)");
            admin->exec("create database " + warehouseDb);
            world.warehouseConnect = QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3:%4;Initial Catalog=%5")
                                         .arg(pg.password, pg.user, pg.host, QString::number(pg.port), warehouseDb);
        } else {
            world.warehouse = repo->backend.tempFile("warehouse.db");
            world.warehouseConnect = "Provider=QSQLITE;Data Source=" + world.warehouse;
        }
        {
            auto src = DbConnection::openSqliteFile(world.sourceFile);
            src->inOwnTransaction([&] {
                src->exec("create table SRC (ID integer, NAME varchar(20))");
                for (int i = 1; i <= Rows; ++i)
                    src->exec(QString("insert into SRC values (%1, 'N%1')").arg(i));
                src->exec("create table ACC (JobID integer, ID integer)");
            });
        }
        if (!isFileDest(c.dest)) {
            auto w = world.openWarehouse();
            w->inOwnTransaction([&] {
                w->exec("create table DSTK (ID integer primary key, NAME varchar(20))");
                w->exec("create table DSTN (ID integer, NAME varchar(20))");
            });
        }
        addTemplate();
        world.repositoryTables = tablesOf(*world.openRepository());
        if (!isFileDest(c.dest))
            world.warehouseTables = tablesOf(*world.openWarehouse());
    }
    void TearDown() override
    {
        repo.reset();
        if (!warehouseDb.isEmpty()) {
            try {
                pgAdmin()->exec("drop database if exists " + warehouseDb + " with (force)");
            } catch (...) {
            }
        }
    }
    static std::unique_ptr<DbConnection> pgAdmin()
    {
        const PgServer pg = pgServer();
        return std::make_unique<DbConnection>(
            5, QString("Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                   .arg(pg.host, QString::number(pg.port), pg.database, pg.user, pg.password));
    }

    void addTemplate()
    {
        const SweepConfig &c = Configs[GetParam()];
        ServerRepo &r = *repo;
        r.insert("Sys_ErrorsSet", {{"iErrorSetCode", 1}, {"sErrorSet", "Sweep"}, {"iMaxErrors", 1000000}});
        r.insert("Sys_Proc_Svr", {{"iServerCode", 1}, {"sProcSvr", Machine}, {"iThreads", 2}, {"sStatus", "Installed"},
                                  {"sLocked", "No"}, {"iPollEvery", 5}});
        r.insert("Sys_Dir", {{"iDirCode", 1}, {"sDirName", "OUT"}, {"sPath", world.out}, {"sClientPath", world.out},
                             {"sProcSvr", Machine}});
        r.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Sweep"}, {"sCreatedBy", "TEST"},
                              {"iErrorSetCode", 1}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}, {"sStatus", "Ready"}});
        r.insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                             {"sDBConnStr", "Provider=QSQLITE;Data Source=" + world.sourceFile}});
        const bool file = isFileDest(c.dest);
        r.insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", file ? "File" : "OLE DB"},
                              {"sDBConnStr", file ? QString() : world.warehouseConnect}, {"iDestDirCode", 1},
                              {"sStopDBErr", "No"}, {"sTransControl", c.transactionControl ? "Yes" : "No"},
                              {"iCommitEvery", CommitEvery}});
        QVariantMap cfg{{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 10},
                        {"sSrcSqlQry", "select ID, NAME from SRC order by ID"}, {"sSrcKey1", "ID"}};
        if (c.accepted) {
            cfg["sSrcAcceptedTbl"] = "ACC";
            cfg["sSrcKey1Type"] = "INTEGER";
        }
        if (c.dest == Dest::TextFixed || c.dest == Dest::TextTimed || c.dest == Dest::TextPurge) {
            cfg["sSqlHeader"] = "ID,NAME";
            cfg["sSqlFooter"] = "select 'END' as e";
        }
        r.insert("IMP_CFG", cfg);
        const QStringList names{"ID", "NAME"}, types{"INTEGER", "STRING"};
        for (int f = 0; f < 2; ++f)
            r.insert("IMP_SRC_FLD", {{"iFldCode", 100 + f}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                     {"sFldName", names[f]}, {"sFldType", types[f]}, {"iFldPosInFile", f + 1},
                                     {"iVertual", 0}});
        r.addRule(100, 1, QString("ID mod %1 = 0").arg(SourceRuleEvery));
        QList<QVariantMap> tables;
        if (file) {
            QVariantMap t{{"sTblName", "DST"}, {"sMethod", "File"}, {"iDestDirCode", 1}, {"sLog", "No"}};
            if (c.dest == Dest::Xml) {
                t["sDestFileType"] = "XML-RS";
                t["sSqlFileName"] = "dst.xml";
            } else {
                t["sDestFileType"] = "Text";
                t["sBodySep"] = ",";
                t["sPurge"] = c.dest == Dest::TextPurge ? "Yes" : "No";
                t["sSqlFileName"] = c.dest == Dest::TextTimed
                                        ? "select 'dst_' || strftime('%Y%m%d%H%M%f', 'now') || '.csv'"
                                        : "dst.csv";
            }
            tables << t;
        } else {
            tables << QVariantMap{{"sTblName", "DSTK"}, {"sMethod", "Insert"}, {"sPrmyKey", "ID"}, {"sLog", "No"}};
            if (c.dest == Dest::TwoTables)
                tables << QVariantMap{{"sTblName", "DSTN"}, {"sMethod", "Insert"}, {"sLog", "Yes"}};
        }
        for (int t = 0; t < tables.size(); ++t) {
            QVariantMap v = tables[t];
            v.insert({{"iTblCode", t + 1}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iTblSeq", t + 1}});
            r.insert("IMP_DEST_TBL", v);
            for (int f = 0; f < 2; ++f)
                r.insert("IMP_DEST_FLD", {{"iFldCode", 10 * (t + 1) + f}, {"iTblCode", t + 1}, {"iCfgCode", 1},
                                          {"iMainCode", 1}, {"iVerNum", 1}, {"sFldName", names[f]},
                                          {"sFldType", file ? "STRING" : types[f]}, {"sFldMap", names[f]},
                                          {"iFldPosInFile", f + 1}});
        }
    }

public:
    static QStringList tablesOf(DbConnection &c)
    {
        QStringList names;
        for (const QString &r : rowsOf(c, PgHandleOf(c) ? "select tablename from pg_tables where schemaname = current_schema()"
                                                        : "select name from sqlite_master where type = 'table'"))
            names << r.section('=', 1).toLower();
        return names;
    }
    // Drops the tables a job made on first use (commit points, run logs), so that every run sends
    // the same steps as the first.
    static void dropTablesSince(DbConnection &c, const QStringList &before)
    {
        for (const QString &t : tablesOf(c))
            if (!before.contains(t))
                c.inOwnTransaction([&] { c.exec("drop table " + t); });
    }

    // The state every run starts from: the warehouse and the repository with the tables they had
    // before the first job, the warehouse's rows as before the job, the output folder empty (but
    // for the earlier file a purging job joins), the job queued.
    static void prepareRun(const World &w, qint64 job)
    {
        const SweepConfig &c = w.kind();
        {
            auto r = w.openRepository();
            dropTablesSince(*r, w.repositoryTables);
        }
        if (!isFileDest(c.dest)) {
            auto wh = w.openWarehouse();
            dropTablesSince(*wh, w.warehouseTables);
            wh->inOwnTransaction([&] {
                wh->exec("delete from DSTK");
                wh->exec("delete from DSTN");
                for (int i = HeldEvery; i <= Rows; i += HeldEvery)
                    wh->exec(QString("insert into DSTK values (%1, 'there')").arg(i));
            });
        }
        QDir out(w.out);
        for (const QString &f : out.entryList(QDir::Files | QDir::Hidden))
            out.remove(f);
        if (c.dest == Dest::TextPurge)
            vxtest::writeFile(w.out + "/dst.csv", "\xEF\xBB\xBFID,NAME\r\n0,earlier\r\nEND\r\n");
        auto r = w.openRepository();
        r->inOwnTransaction([&] {
            insertRow(*r, "Sys_Jobs_Que",
                              {{"iJobCode", job},        {"iMainCode", 1},      {"iVerNum", 1},
                               {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                               {"iLocked", 0},           {"iJobType", 0},      {"iCallerJobCode", 0},
                               {"iPriority", 5},         {"sRunType", "Once"}, {"iStage", 1},
                               {"iJobRunSeq", 0},        {"sJobsList", QString::number(job)},
                               {"sJobAffinity", QString(32, '0')}, {"sThreadsPriority", "Normal"},
                               {"sProcSvr", Machine}});
        });
    }

    // What job left.
    static Outcome outcomeOf(const World &w, qint64 job, const std::map<QString, QSet<QString>> &volatileColumns)
    {
        Outcome o;
        const SweepConfig &c = w.kind();
        auto r = w.openRepository();
        const QString where = QString(" where iJobCode = %1").arg(job);
        const auto skip = [&](const QString &part) {
            QSet<QString> s{"ijobcode", "jobid"};
            if (const auto it = volatileColumns.find(part); it != volatileColumns.end())
                s.unite(it->second);
            return s;
        };
        for (const char *t : JobTables)
            o.parts[t] = rowsOf(*r, QString("select * from ") + t + where, skip(t));
        o.parts["status"] = {Service::statusOf(*r, job)};
        if (c.accepted) {
            auto s = DbConnection::openSqliteFile(w.sourceFile);
            o.parts["ACC"] = rowsOf(*s, QString("select * from ACC where JobID = %1").arg(job), skip("ACC"));
        }
        if (!isFileDest(c.dest)) {
            auto wh = w.openWarehouse();
            for (const char *t : {"DSTK", "DSTN"})
                o.parts[t] = rowsOf(*wh, QString("select * from ") + t);
        } else {
            // Each file under a name that a time in it does not change, with its bytes.
            static const QRegularExpression time("\\d{14}\\.\\d{3}");
            QStringList files;
            for (const QString &f : QDir(w.out).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                QFile file(w.out + "/" + f);
                file.open(QIODevice::ReadOnly);
                files << QString(f).replace(time, "<time>") + ": " + QString::fromLatin1(file.readAll().toPercentEncoding(" ,=<>/\r\n"));
            }
            o.parts["files"] = files;
        }
        return o;
    }

    // Columns whose values differ between two uninterrupted runs; rows are compared in their
    // order without the columns found so far, until no more are found.
    static std::map<QString, QSet<QString>> volatileBetween(const World &w, qint64 a, qint64 b)
    {
        std::map<QString, QSet<QString>> cols;
        auto r = w.openRepository();
        for (const char *t : JobTables) {
            QSet<QString> &skip = cols[t];
            skip << "ijobcode";
            for (bool more = true; more;) {
                more = false;
                const QStringList ra = rowsOf(*r, QString("select * from %1 where iJobCode = %2").arg(t).arg(a), skip);
                const QStringList rb = rowsOf(*r, QString("select * from %1 where iJobCode = %2").arg(t).arg(b), skip);
                for (int i = 0; i < std::min(ra.size(), rb.size()); ++i) {
                    const QStringList ca = ra[i].split('|'), cb = rb[i].split('|');
                    for (int k = 0; k < std::min(ca.size(), cb.size()); ++k)
                        if (ca[k] != cb[k]) {
                            skip.insert(ca[k].section('=', 0, 0));
                            more = true;
                        }
                }
            }
        }
        return cols;
    }

    World world;
    std::unique_ptr<ServerRepo> repo;
    QString warehouseDb;
};

// One step to fail.
struct SweepPoint {
    StepRecord step;
    StepFault fault;
};

// The steps the sweep fails: every step with every fault, or for refusals and lost connections
// the first, a middle and the last occurrence of each text, and every commit and file step for
// ended processes.
std::vector<SweepPoint> pointsOf(const std::vector<StepRecord> &steps, bool all)
{
    std::vector<SweepPoint> points;
    std::map<std::pair<int, QString>, std::vector<const StepRecord *>> sites;
    for (const StepRecord &s : steps)
        sites[{int(s.role), s.text}].push_back(&s);
    for (const StepRecord &s : steps) {
        const auto &same = sites[{int(s.role), s.text}];
        const bool site = all || &s == same.front() || &s == same.back() || &s == same[same.size() / 2];
        if (site && s.kind != StepKind::File) {
            points.push_back({s, StepFault::Refuse});
            points.push_back({s, StepFault::LoseConnection});
        } else if (site && s.kind == StepKind::File) {
            points.push_back({s, StepFault::Refuse});
        }
        if (all || s.kind != StepKind::Statement)
            points.push_back({s, StepFault::EndProcess});
    }
    return points;
}

// A statement that writes records into a destination table.
bool isRowWrite(const StepRecord &s)
{
    if (s.role != StepRole::Destination && s.role != StepRole::DestinationWriter)
        return false;
    const QString t = s.text.trimmed().toUpper();
    return t.startsWith("INSERT INTO DST") || t.startsWith("COPY DST") || t.startsWith("UPDATE DST");
}

QString describe(const SweepPoint &p)
{
    return QString("%1 at %2 step %3 (%4 \"%5\")")
        .arg(StepFaultName(p.fault), StepRoleName(p.step.role))
        .arg(p.step.index)
        .arg(StepKindName(p.step.kind), p.step.text.simplified().left(120));
}

// A child process runs the job with the gate armed to end it; it reports when the step never came.
int runChild(const World &w, qint64 job, const StepGate::Arming &arming)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QJsonObject o = w.json();
    o["job"] = job;
    o["role"] = int(arming.role);
    o["index"] = qint64(arming.index);
    env.insert("VX_SWEEP_CHILD", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StepSweepChild.*", "--gtest_brief=1"});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
}

TEST_P(StepSweep, EveryStepFailedInTurnLeavesWhatAnUninterruptedRunLeaves)
{
    const bool all = WholeSweep();
    auto r = world.openRepository();
    qint64 job = 100;
    // Two uninterrupted runs: the reference, its steps, and the columns that differ by time.
    StepGate::Record(true);
    StepGate::Restart();
    prepareRun(world, job);
    {
        Service s(world);
        ASSERT_EQ(s.runUntilSettled(*r, job), Completed) << "the reference run did not complete";
    }
    const std::vector<StepRecord> steps = StepGate::Recorded();
    StepGate::Record(false);
    if (const QString list = qEnvironmentVariable("VX_SWEEP_STEPS"); !list.isEmpty()) {
        QFile f(list);
        f.open(QIODevice::WriteOnly | QIODevice::Append);
        for (const StepRecord &s : steps)
            f.write(QString("%1 %2 %3 %4: %5\n")
                        .arg(Configs[GetParam()].name, StepRoleName(s.role))
                        .arg(s.index)
                        .arg(StepKindName(s.kind), s.text.simplified())
                        .toUtf8());
    }
    prepareRun(world, job + 1);
    {
        Service s(world);
        ASSERT_EQ(s.runUntilSettled(*r, job + 1), Completed);
    }
    const auto volatileColumns = volatileBetween(world, job, job + 1);
    const Outcome reference = outcomeOf(world, job, volatileColumns);
    ASSERT_TRUE(outcomeOf(world, job + 1, volatileColumns).differences(reference).isEmpty())
        << outcomeOf(world, job + 1, volatileColumns).differences(reference).join("\n").toStdString();

    std::vector<SweepPoint> points = pointsOf(steps, all);
    if (const auto &focus = Configs[GetParam()].focus; !all && !focus.empty())
        std::erase_if(points, [&](const SweepPoint &p) {
            return std::find(focus.begin(), focus.end(), p.step.role) == focus.end();
        });
    // VX_SWEEP_ONLY=<role>:<index>: the points of one step alone (the numbers StepRole and the
    // step list give), to look at one failure.
    if (const QStringList only = qEnvironmentVariable("VX_SWEEP_ONLY").split(':'); only.size() == 2)
        std::erase_if(points, [&](const SweepPoint &p) {
            return int(p.step.role) != only[0].toInt() || p.step.index != only[1].toULongLong();
        });
    int failed = 0, notReached = 0;
    std::map<QString, int> byKind;
    job += 2;
    for (const SweepPoint &p : points) {
        ++job;
        prepareRun(world, job);
        StepGate::Restart();
        const StepGate::Arming arming{p.step.role, p.step.index, p.fault};
        QStringList problems;
        bool completedAtOnce = false;
        if (p.fault == StepFault::EndProcess) {
            const int status = runChild(world, job, arming);
            if (status == 0) {
                ++notReached;
                std::cout << "not reached: " << describe(p).toStdString() << "\n";
            } else if (status != StepGate::EndedProcessStatus) {
                problems << QString("the child process ended with %1").arg(status);
            }
        } else {
            StepGate::Arm(arming);
            Service s(world);
            s.runUntilSettled(*r, job);
            if (!StepGate::Fired()) {
                ++notReached;
                std::cout << "not reached: " << describe(p).toStdString() << "\n";
            }
            StepGate::Disarm();
            completedAtOnce = Service::statusOf(*r, job) == Completed;
            if (Service::statusOf(*r, job) == "In Progress")
                problems << "the job stays \"In Progress\" after its thread ended";
        }
        if (qEnvironmentVariableIsSet("VX_SWEEP_DUMP"))
            for (const char *t : {"SysResumeJobsSeq", "Sys_Resume_Jobs", "Sys_DB_Rejected", "Sys_Rejected"})
                std::cout << t << ": " << rowsOf(*r, QString("select * from %1 where iJobCode = %2").arg(t).arg(job)).join("\n  ").toStdString() << "\n";
        // The operator: a restarted service, then unlock and resume until the job completes.
        QString status;
        for (int attempt = 0; attempt < 4; ++attempt) {
            Service s(world);
            status = s.runUntilSettled(*r, job);
            if (status == Completed)
                break;
            if (status == "In Progress" || status == "Submitted") {
                problems << "the job stays \"" + status + "\"";
                break;
            }
            r->inOwnTransaction([&] { r->exec(QString("update Sys_Jobs_Que set iLocked = 0 where iJobCode = %1").arg(job)); });
        }
        if (status != Completed)
            problems << QString("never completed: %1; %2")
                            .arg(status)
                            .arg(rowsOf(*r, QString("select sMsg from Sys_Log where iJobCode = %1").arg(job)).join(" / ").left(600));
        else if (p.fault == StepFault::Refuse && completedAtOnce && isRowWrite(p.step))
            problems << refusedRowDifferences(outcomeOf(world, job, volatileColumns), reference);
        else
            problems << outcomeOf(world, job, volatileColumns).differences(reference);
        if (!problems.isEmpty()) {
            if (const QString keep = qEnvironmentVariable("VX_SWEEP_LOGS"); !keep.isEmpty())
                for (QDirIterator it(world.app, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                    const QString f = it.next();
                    QDir().mkpath(keep);
                    QFile::copy(f, keep + "/" + QString::number(job) + "_" + QFileInfo(f).fileName());
                }
            problems << "the job's log: " + rowsOf(*r, QString("select sMsg from Sys_Log where iJobCode = %1").arg(job)).join(" / ").left(800);
            ++failed;
            byKind[StepFaultName(p.fault)] += 1;
            ADD_FAILURE() << describe(p).toStdString() << ":\n  " << problems.join("\n  ").toStdString();
        }
        // A job left in the queue would be claimed by the next run's service.
        r->inOwnTransaction([&] { r->exec(QString("delete from Sys_Jobs_Que where iJobCode = %1").arg(job)); });
    }
    std::cout << Configs[GetParam()].name << ": " << steps.size() << " steps, " << points.size() << " faulted runs, "
              << notReached << " steps not reached, " << failed << " runs failed\n";
}

INSTANTIATE_TEST_SUITE_P(Configurations, StepSweep, ::testing::ValuesIn(SweptConfigs()),
                         [](const testing::TestParamInfo<int> &info) { return std::string(Configs[info.param].name); });

// The child process of a fault that ends the process: runs the job with the gate armed.
TEST(StepSweepChild, RunsTheJobUntilTheGateEndsIt)
{
    const QByteArray child = qgetenv("VX_SWEEP_CHILD");
    if (child.isEmpty())
        GTEST_SKIP() << "runs only as the sweep's child process";
    const QJsonObject o = QJsonDocument::fromJson(child).object();
    const World w = World::fromJson(o);
    StepGate::Arm({StepRole(o["role"].toInt()), std::uint64_t(o["index"].toInteger()), StepFault::EndProcess});
    auto r = w.openRepository();
    Service s(w);
    s.runUntilSettled(*r, o["job"].toInteger());
}

} // namespace
