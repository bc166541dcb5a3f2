// The demo's loader: what a person would otherwise do in the client after installing.
//
//   vx_demo_loader prepare --repository R --security S --machine M --port P --data D
//                          --warehouse W --user U --password-file F [--smtp HOST:PORT]
//     registers user U for both products the web service logs on to, points the job manager's
//     web service at loopback port P, creates the destination table in the SQLite file W and
//     stores the "Demo customers" template (the customer file in folder D into W) as Ready;
//     with --smtp, the jobs' notification mail goes to demo@localhost through that local sink.
//     Prints the template code.
//   vx_demo_loader bench --repository R --machine M --data D (--warehouse W | --dest-pg F)
//                        [--straight] [--jobs N] [--unassigned]
//     stores the load benchmark's template (rows.csv of folder D into table BENCH of W, or of
//     the PostgreSQL database whose "Provider=QPSQL;..." connection string file F holds) and
//     queues a job for it on machine M; prints the job code. --straight: every column mapped
//     by a rule that only names it, no validation rules, into table BENCH0. --jobs N: N jobs,
//     one code a line.
//     --unassigned: the jobs name no server (the job manager hands them out). --spread-cores:
//     job i keeps to core i modulo the machine's cores (servers sharing one host would otherwise
//     each put their first job on the same core).
//
// R is an SQLite repository file; --repository-pg F instead names a file holding a PostgreSQL
// repository's connection string ("Data Source=host:port;Initial Catalog=...").
//   vx_demo_loader wait --repository R --job J --timeout SECONDS
//     waits until the job's journal says "Completed"; an error when it fails or time runs out.
//   vx_demo_loader journal --repository R (--warehouse W | --dest-pg F) --job J
//                          [--expect READ,WRITTEN,REJECTED]
//     prints the job's journal and the destination's row count; with --expect, a difference
//     from the expected counts is an error.
//
// Everything goes through the suite's own classes, and every value travels as a bound
// parameter: file and folder names are never pasted into SQL text.
#include "client/common/ucSecurity.h"
#include "common/ucIniFile.h"
#include "common/ucSysConfig.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "platform/vxPrivateFile.h"
#include "setup/ucRegistration.h"
#include "setup/ucSecuritySetup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vx;

namespace {

void out(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

QString option(const QStringList &args, const QString &name)
{
    const int i = args.indexOf(QStringLiteral("--") + name);
    if (i < 0 || i + 1 >= args.size())
        throw EVxError(QStringLiteral("missing option --%1").arg(name));
    return args.at(i + 1);
}

void insert(DbConnection &db, const QString &table, const QVariantMap &values)
{
    QStringList cols, params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        params << QLatin1Char(':') + it.key();
    }
    SqlStatement q(db);
    q.setSql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')),
                                                                   params.join(QLatin1Char(','))));
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
}

QVariant scalar(DbConnection &db, const QString &sql, const QVariantMap &params = {})
{
    SqlStatement q(db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// The demo user in the rights database, with what the web service's log-on asks for.
void RegisterUser(const QString &securityFile, const QString &user, const QString &password)
{
    client::TSecurity s(platform::executableFolder() + QStringLiteral("/Lib/"));
    if (s.init_install(securityFile, QString(), QString(), QString(), 6) != 1)
        throw EVxError(QStringLiteral("registering the demo user: init_install failed"));
    setup::TSecuritySetup(s).GrantWebServiceLogon(user, password, QStringLiteral("Demo SOAP caller"));
    s.closedb();
}

// The web service listens on loopback only, on the port stored with this machine's server row.
void PointWebService(DbConnection &repo, const QString &machine, int port)
{
    repo.inOwnTransaction([&] {
        SqlStatement q(repo);
        // The shortest polls both daemons take, so that the demo's job starts soon after it is
        // submitted.
        q.setSql(QStringLiteral("update Sys_Proc_Svr set iIPPort = :port, iPollEvery = 5 where sProcSvr = :machine"));
        q.setValue(u"port", port);
        q.setValue(u"machine", machine);
        q.exec();
        q.setSql(QStringLiteral("update Sys_Proc_Broker set iPollEvery = 5 where sProcSvr = :machine"));
        q.setValue(u"machine", machine);
        q.exec();
    });
    if (scalar(repo, QStringLiteral("select count(*) from Sys_Proc_Svr where sProcSvr = :m and iIPPort = :p"),
               {{QStringLiteral("m"), machine}, {QStringLiteral("p"), port}})
            .toInt()
        != 1)
        throw EVxError(QStringLiteral("machine %1 is not registered in the repository").arg(machine));
    TSysConfig config(false, ReadInitialConfigFileName());
    if (!config.OIniFile
        || !config.OIniFile->WriteString(QStringLiteral("Main"), QStringLiteral("WebServiceBindAddress"),
                                         QStringLiteral("127.0.0.1")))
        throw EVxError(QStringLiteral("cannot write the server's settings file"));
}

// The success and failure mail of this machine's jobs, to a local SMTP sink (host:port) without
// log-on or TLS: nothing leaves the machine.
void ConfigureMail(DbConnection &repo, const QString &machine, const QString &sink, const QString &recipient)
{
    const QString host = sink.section(QLatin1Char(':'), 0, 0);
    const int port = sink.section(QLatin1Char(':'), 1).toInt();
    if (host.isEmpty() || port <= 0 || port > 65535)
        throw EVxError(QStringLiteral("--smtp takes host:port, not %1").arg(sink));
    const QVariant server = scalar(repo, QStringLiteral("select iServerCode from Sys_Proc_Svr where sProcSvr = :m"),
                                   {{QStringLiteral("m"), machine}});
    repo.inOwnTransaction([&] {
        insert(repo, QStringLiteral("Sys_Proc_Svr_Email"),
               {{"iServerCode", server}, {"sSMTP", host}, {"iIPPort", port}, {"iAnonymousAuth", 1},
                {"sTLS", "NoTLSSupport"}, {"sSucEmail", recipient}, {"sFailEmail", recipient}, {"iSSL", 0},
                {"iActive", 1}});
    });
}

struct Column {
    QString name, type, map;
};

struct Rule {
    QString column, expression; // the destination column it belongs to; true rejects the row
};

// A translation table the rules read with trans(: its name and its item-to-value pairs.
struct Dictionary {
    QString name;
    QList<std::pair<QString, QString>> items;
};

// A template that reads one delimited file (header line, "," separated) of the data folder and
// writes one table of an SQLite warehouse by Insert, with the translation tables its rules use.
// The destination database: an SQLite file, or a PostgreSQL database by its connection string
// (read from a file, so that the password stays off the command line).
struct Warehouse {
    QString sqliteFile, pgConnect;
    QString connectString() const
    {
        return pgConnect.isEmpty() ? "Provider=QSQLITE;Data Source=" + sqliteFile : pgConnect;
    }
    QString label() const { return pgConnect.isEmpty() ? sqliteFile : QStringLiteral("PostgreSQL"); }
    std::unique_ptr<DbConnection> open() const
    {
        if (pgConnect.isEmpty()) {
            platform::CreatePrivateFile(sqliteFile);
            return DbConnection::openSqliteFile(sqliteFile);
        }
        return std::make_unique<DbConnection>(5, pgConnect);
    }
};

struct TemplateSpec {
    QString name, file, table, createTable;
    QList<Column> source, dest;
    QList<Rule> rules;
    QList<Dictionary> dictionaries;
    int commitEvery = 1000;
};

// "Demo customers": the customer file into table CUSTOMER, committing every 1000 rows. Mapping
// rules put the names in proper and upper case, name the country through the translation table
// "COUNTRY_NAMES" and write the compact sign-up date as yyyy-mm-dd; two validation rules reject
// rows with an e-mail address without "@" or a negative limit.
TemplateSpec DemoTemplate()
{
    TemplateSpec t;
    t.name = QStringLiteral("Demo customers");
    t.file = QStringLiteral("customers.csv");
    t.table = QStringLiteral("CUSTOMER");
    t.createTable = QStringLiteral("create table CUSTOMER (CUST_ID integer primary key, FULL_NAME varchar(81), "
                                   "EMAIL varchar(80), COUNTRY varchar(2), COUNTRY_NAME varchar(40), "
                                   "CREDIT_LIMIT numeric(12,2), SIGNUP_DATE varchar(10))");
    t.source = {{"CUST_ID", "INTEGER", {}},      {"FIRST_NAME", "STRING", {}}, {"LAST_NAME", "STRING", {}},
                {"EMAIL", "STRING", {}},         {"COUNTRY", "STRING", {}},    {"CREDIT_LIMIT", "FLOAT", {}},
                {"SIGNUP_DATE", "STRING", {}}};
    t.dest = {{"CUST_ID", "INTEGER", "CUST_ID"},
              {"FULL_NAME", "STRING", "tittlecase(trim(FIRST_NAME)) | \" \" | upper(trim(LAST_NAME))"},
              {"EMAIL", "STRING", "EMAIL"},
              {"COUNTRY", "STRING", "COUNTRY"},
              {"COUNTRY_NAME", "STRING", "trans(\"COUNTRY_NAMES\", COUNTRY, \"1\")"},
              {"CREDIT_LIMIT", "FLOAT", "CREDIT_LIMIT * 1.5"},
              {"SIGNUP_DATE", "STRING", "formatdatetime(strtodatetime(SIGNUP_DATE, \"yyyymmdd\"), \"yyyy-mm-dd\")"}};
    t.rules = {{"EMAIL", "not(EMAIL like \"%@%\")"}, {"CREDIT_LIMIT", "CREDIT_LIMIT < 0"}};
    t.dictionaries = {{"COUNTRY_NAMES",
                       {{"GB", "United Kingdom"}, {"DE", "Germany"}, {"FR", "France"}, {"IT", "Italy"},
                        {"ES", "Spain"}, {"NL", "Netherlands"}, {"PL", "Poland"}, {"SE", "Sweden"},
                        {"PT", "Portugal"}, {"IE", "Ireland"}}}};
    return t;
}

// The load benchmark's template: ten columns C1..C10 of rows.csv into table BENCH, each column
// mapped by a rule, two validation rules, a commit every 10,000 rows. Straight: each rule only
// names its column and there are no validation rules (what the pipeline itself costs).
TemplateSpec BenchTemplate(bool straight)
{
    TemplateSpec t;
    t.name = straight ? QStringLiteral("Load benchmark (straight)") : QStringLiteral("Load benchmark");
    t.file = QStringLiteral("rows.csv");
    t.table = straight ? QStringLiteral("BENCH0") : QStringLiteral("BENCH");
    t.commitEvery = 10000;
    QStringList cols;
    for (int i = 1; i <= 10; ++i) {
        const QString c = QStringLiteral("C%1").arg(i);
        const QString type = i == 1 ? QStringLiteral("INTEGER") : i <= 4 ? QStringLiteral("FLOAT") : QStringLiteral("STRING");
        const QString map = straight || i == 1 ? c : i <= 4 ? c + QStringLiteral(" * 1") : c + QStringLiteral(" | \"\"");
        t.source << Column{c, type, {}};
        t.dest << Column{c, type, map};
        cols << c + (i == 1 ? QStringLiteral(" integer") : i <= 4 ? QStringLiteral(" real") : QStringLiteral(" text"));
    }
    t.createTable = QStringLiteral("create table %1 (%2)").arg(t.table, cols.join(QStringLiteral(", ")));
    if (!straight)
        t.rules = {{"C2", "C2 < 0"}, {"C5", "not(C5 like \"%@%\")"}};
    return t;
}

qint64 LoadTemplate(DbConnection &repo, const TemplateSpec &t, const QString &machine, const QString &dataFolder,
                    const Warehouse &warehouse)
{
    using setup::GetNextSequenceValue;
    const qint64 main = GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpMainCode"));
    const qint64 cfg = GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpCfgCode"));
    const qint64 tbl = GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpTblCode"));
    const qint64 dir = GetNextSequenceValue(repo, QStringLiteral("SEQ_DirCode"));
    QList<qint64> srcCodes, destCodes, ruleCodes;
    for (int i = 0; i < t.source.size(); ++i)
        srcCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpFldCode"));
    for (int i = 0; i < t.dest.size(); ++i)
        destCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpFldCode"));
    for (int i = 0; i < t.rules.size(); ++i)
        ruleCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpRulCode"));
    QList<qint64> dicCodes;
    for (int i = 0; i < t.dictionaries.size(); ++i)
        dicCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_DicCode"));
    const QVariant errorSet = scalar(repo, QStringLiteral("select min(iErrorSetCode) from Sys_ErrorsSet"));
    QStringList names;
    for (const Column &c : t.source)
        names << c.name;

    repo.inOwnTransaction([&] {
        // Translation tables are the repository's, not the template's: every job's engine loads them.
        for (int i = 0; i < t.dictionaries.size(); ++i) {
            insert(repo, QStringLiteral("Sys_Dic_Hdr"),
                   {{"iDicCode", dicCodes[i]}, {"sName", t.dictionaries[i].name}, {"sDesc", "Demo lookup"}});
            for (const auto &[item, value] : t.dictionaries[i].items)
                insert(repo, QStringLiteral("Sys_Dic_Det"),
                       {{"iDicCode", dicCodes[i]}, {"sSrcValue", item}, {"sDestValue", value}});
        }
        insert(repo, QStringLiteral("Sys_Dir"),
               {{"iDirCode", dir}, {"sDirName", "DATA_" + QString::number(dir)}, {"sPath", dataFolder},
                {"sClientPath", dataFolder}, {"sProcSvr", machine}});
        insert(repo, QStringLiteral("IMP_MAIN"),
               {{"iMainCode", main}, {"iVerNum", 1}, {"sName", t.name}, {"sCreatedBy", "DEMO"},
                {"iErrorSetCode", errorSet}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}, {"sStatus", "Ready"},
                {"iclass_level", 20}});
        insert(repo, QStringLiteral("IMP_SRC"),
               {{"iMainCode", main}, {"iVerNum", 1}, {"sDBType", "Delimited"}, {"iSrcDirCode", dir},
                {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}});
        insert(repo, QStringLiteral("IMP_DEST"),
               {{"iMainCode", main}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                {"sDBConnStr", warehouse.connectString()}, {"sStopDBErr", "Yes"},
                {"sTransControl", "Yes"}, {"iCommitEvery", t.commitEvery}});
        insert(repo, QStringLiteral("IMP_CFG"),
               {{"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", 1}, {"iCfgSeq", 10},
                {"sSrcSqlQry", QStringLiteral("select %1 from [%2]").arg(names.join(QStringLiteral(", ")), t.file)},
                {"sSrcKey1", names.first()}});
        for (int i = 0; i < t.source.size(); ++i)
            insert(repo, QStringLiteral("IMP_SRC_FLD"),
                   {{"iFldCode", srcCodes[i]}, {"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", 1},
                    {"sFldName", t.source[i].name}, {"sFldType", t.source[i].type}, {"iFldPosInFile", i + 1},
                    {"iVertual", 0}});
        insert(repo, QStringLiteral("IMP_DEST_TBL"),
               {{"iTblCode", tbl}, {"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", 1}, {"iTblSeq", 1},
                {"sTblName", t.table}, {"sMethod", "Insert"}, {"sLog", "Yes"}, {"sPrmyKey", names.first()}});
        for (int i = 0; i < t.dest.size(); ++i) {
            insert(repo, QStringLiteral("IMP_DEST_FLD"),
                   {{"iFldCode", destCodes[i]}, {"iTblCode", tbl}, {"iCfgCode", cfg}, {"iMainCode", main},
                    {"iVerNum", 1}, {"sFldName", t.dest[i].name}, {"sFldType", t.dest[i].type},
                    {"sFldMap", t.dest[i].map}, {"iFldPosInFile", i + 1}});
            for (int r = 0; r < t.rules.size(); ++r)
                if (t.rules[r].column == t.dest[i].name)
                    insert(repo, QStringLiteral("IMP_RULES"),
                           {{"iRuleCode", ruleCodes[r]}, {"iCfgCode", cfg}, {"iFldCode", destCodes[i]},
                            {"iMainCode", main}, {"iVerNum", 1}, {"iErrorNum", r + 1},
                            {"sRulZiv", t.rules[r].expression}});
        }
    });

    auto wh = warehouse.open();
    wh->exec(t.createTable);
    return main;
}

// Jobs for the template, queued as a person submits them in the client, all in one transaction
// so that they are seen at once: on the machine given, or on none (the job manager assigns them).
QList<qint64> Submit(DbConnection &repo, qint64 main, const QString &machine, int count = 1, bool spreadCores = false)
{
    // A core text has 32 places, the last one standing for core 0.
    const int cores = std::clamp(QThread::idealThreadCount(), 1, 32);
    const auto affinity = [&](int i) {
        QString text(32, QLatin1Char('0'));
        if (spreadCores)
            text[31 - i % cores] = QLatin1Char('1');
        return text;
    };
    QList<qint64> jobs;
    for (int i = 0; i < count; ++i)
        jobs << setup::GetNextSequenceValue(repo, QStringLiteral("SEQ_JobCode"));
    repo.inOwnTransaction([&] {
        for (int i = 0; i < jobs.size(); ++i) {
            const qint64 job = jobs[i];
            QVariantMap row{{"iJobCode", job}, {"iMainCode", main}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                            {"sSubmitedBy", "DEMO"}, {"sStatus", "Submitted"}, {"iLocked", 0}, {"iJobType", 0},
                            {"iCallerJobCode", 0}, {"iPriority", 5}, {"iStage", 1}, {"iJobRunSeq", 0},
                            {"sRunType", "Once"}, {"sJobsList", QString::number(job)},
                            {"sJobAffinity", affinity(i)}, {"sThreadsPriority", "Normal"}};
            if (!machine.isEmpty())
                row.insert(QStringLiteral("sProcSvr"), machine);
            insert(repo, QStringLiteral("Sys_Jobs_Que"), row);
        }
    });
    return jobs;
}

// A stored date and time: SQLite keeps it as text, other databases as a timestamp.
QDateTime jnlTime(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString text = v.toString();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return {};
}

QString jnlText(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("-") : v.toString();
}

qint64 sum(DbConnection &db, const QString &sql, qint64 job)
{
    return qint64(scalar(db, sql, {{QStringLiteral("job"), job}}).toDouble());
}

// Prints the job's journal: its runs, the rows each sequence read and each destination table
// took or rejected, and the destination's row count. With expected counts ("read,written,
// rejected") a difference is an error.
int Journal(DbConnection &repo, const Warehouse &warehouse, qint64 job, const QString &expected)
{
    SqlStatement q(repo);
    q.setSql(QStringLiteral("select iJobRunSeq, sStatus, sProcSvr, sJobType, dtSubmited, dtProcStarted, dtProcCompleted "
                            "from Sys_Jobs_Jnl where iJobCode = :job order by iJobRunSeq"));
    q.setValue(u"job", job);
    q.exec();
    int runs = 0;
    QString status;
    while (q.next()) {
        ++runs;
        status = q.value(1).toString();
        const QDateTime submitted = jnlTime(q.value(4)), started = jnlTime(q.value(5)), completed = jnlTime(q.value(6));
        out(QStringLiteral("Job %1 run %2 (%3) on %4: %5")
                .arg(job)
                .arg(q.value(0).toInt())
                .arg(q.value(3).toString(), q.value(2).toString(), status));
        if (submitted.isValid() && started.isValid() && completed.isValid())
            out(QStringLiteral("  submitted %1, started %2, completed %3: processing time %4 s")
                    .arg(submitted.toString(QStringLiteral("HH:mm:ss.zzz")),
                         started.toString(QStringLiteral("HH:mm:ss.zzz")),
                         completed.toString(QStringLiteral("HH:mm:ss.zzz")))
                    .arg(started.msecsTo(completed) / 1000.0, 0, 'f', 2));
    }
    q.close();
    if (runs == 0)
        throw EVxError(QStringLiteral("job %1 has no journal row").arg(job));

    q.setSql(QStringLiteral("select iCfgCode, iSourceCnt, iRejcted from Sys_Jobs_SrcCnt where iJobCode = :job "
                            "order by iJobRunSeq, iCfgCode"));
    q.setValue(u"job", job);
    q.exec();
    while (q.next())
        out(QStringLiteral("  sequence %1: rows read %2, rejected at the source %3")
                .arg(q.value(0).toString(), jnlText(q.value(1)), jnlText(q.value(2))));
    q.close();
    q.setSql(QStringLiteral("select sTblName, iInserted, iUpdated, iDeleted, iRejcted from Sys_Jobs_DstCnt "
                            "where iJobCode = :job order by iJobRunSeq, iCfgCode, sTblName"));
    q.setValue(u"job", job);
    q.exec();
    while (q.next())
        out(QStringLiteral("  table %1: rows written %2 (inserted %2, updated %3, deleted %4), rejected %5")
                .arg(q.value(0).toString(), jnlText(q.value(1)), jnlText(q.value(2)), jnlText(q.value(3)),
                     jnlText(q.value(4))));
    q.close();
    out(QStringLiteral("  rule failures recorded: %1")
            .arg(sum(repo, QStringLiteral("select count(*) from Sys_Rejected where iJobCode = :job"), job)));

    // The table the job's template writes; a name this loader stored, checked all the same.
    const QString table = scalar(repo, QStringLiteral("select t.sTblName from Imp_Dest_Tbl t join Sys_Jobs_Jnl j on "
                                                      "j.iMainCode = t.iMainCode and j.iVerNum = t.iVerNum "
                                                      "where j.iJobCode = :job"),
                                 {{QStringLiteral("job"), job}})
                              .toString();
    if (!QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")).match(table).hasMatch())
        throw EVxError(QStringLiteral("unexpected destination table name %1").arg(table));
    auto wh = warehouse.open();
    const qint64 rowsInTable = scalar(*wh, QStringLiteral("select count(*) from ") + table).toLongLong();
    out(QStringLiteral("%1 rows in %2: %3").arg(table, warehouse.label()).arg(rowsInTable));

    if (expected.isEmpty())
        return 0;
    const QStringList e = expected.split(QLatin1Char(','));
    const qint64 read = sum(repo, QStringLiteral("select sum(iSourceCnt) from Sys_Jobs_SrcCnt where iJobCode = :job"), job);
    const qint64 written = sum(repo, QStringLiteral("select sum(iInserted) from Sys_Jobs_DstCnt where iJobCode = :job"), job);
    const qint64 rejected = sum(repo, QStringLiteral("select sum(iRejcted) from Sys_Jobs_DstCnt where iJobCode = :job"), job);
    const QString got = QStringLiteral("%1,%2,%3").arg(read).arg(written).arg(rejected);
    if (status != QLatin1String("Completed") || e.size() != 3 || got != expected || rowsInTable != e.value(1).toLongLong())
        throw EVxError(QStringLiteral("the journal does not match the file: status %1, read,written,rejected %2 "
                                     "(expected %3), %4 rows in the table")
                           .arg(status, got, expected)
                           .arg(rowsInTable));
    return 0;
}

// Waits for the job's journal row: 0 when it says "Completed", 1 with the reason otherwise.
int Wait(DbConnection &repo, qint64 job, int timeoutSeconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(timeoutSeconds) * 1000) {
        const QString status =
            scalar(repo, QStringLiteral("select sStatus from Sys_Jobs_Jnl where iJobCode = :job"), {{QStringLiteral("job"), job}})
                .toString();
        const QString queued =
            scalar(repo, QStringLiteral("select sStatus from Sys_Jobs_Que where iJobCode = :job"), {{QStringLiteral("job"), job}})
                .toString();
        if (status == QLatin1String("Completed"))
            return 0;
        if (queued == QLatin1String("Error"))
            throw EVxError(QStringLiteral("job %1 ended with status Error").arg(job));
        QThread::msleep(200);
    }
    throw EVxError(QStringLiteral("job %1 not Completed after %2 s").arg(job).arg(timeoutSeconds));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        const QString command = args.value(1);
        const auto readFile = [](const QString &name) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("cannot read %1").arg(f.fileName()));
            return QString::fromUtf8(f.readAll()).trimmed();
        };
        auto repo = args.contains(QStringLiteral("--repository-pg"))
                        ? std::make_unique<DbConnection>(5, readFile(option(args, QStringLiteral("repository-pg"))))
                        : DbConnection::openSqliteFile(option(args, QStringLiteral("repository")));
        auto absolute = [&args](const QString &name) { return QFileInfo(option(args, name)).absoluteFilePath(); };
        const auto warehouse = [&] {
            Warehouse w;
            if (args.contains(QStringLiteral("--dest-pg"))) {
                w.pgConnect = readFile(option(args, QStringLiteral("dest-pg")));
            } else {
                w.sqliteFile = absolute(QStringLiteral("warehouse"));
            }
            return w;
        };
        if (command == QLatin1String("prepare")) {
            QFile pw(option(args, QStringLiteral("password-file")));
            if (!pw.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("cannot read %1").arg(pw.fileName()));
            const QString password = QString::fromUtf8(pw.readAll()).trimmed();
            const QString machine = option(args, QStringLiteral("machine"));
            RegisterUser(option(args, QStringLiteral("security")), option(args, QStringLiteral("user")), password);
            PointWebService(*repo, machine, option(args, QStringLiteral("port")).toInt());
            if (args.contains(QStringLiteral("--smtp")))
                ConfigureMail(*repo, machine, option(args, QStringLiteral("smtp")), QStringLiteral("demo@localhost"));
            out(QString::number(LoadTemplate(*repo, DemoTemplate(), machine, absolute(QStringLiteral("data")),
                                             warehouse())));
            return 0;
        }
        if (command == QLatin1String("bench")) {
            const QString machine = option(args, QStringLiteral("machine"));
            const qint64 main = LoadTemplate(*repo, BenchTemplate(args.contains(QStringLiteral("--straight"))), machine,
                                             absolute(QStringLiteral("data")), warehouse());
            const int jobs = args.contains(QStringLiteral("--jobs")) ? option(args, QStringLiteral("jobs")).toInt() : 1;
            if (jobs < 1)
                throw EVxError(QStringLiteral("--jobs takes a number of jobs"));
            const QString server = args.contains(QStringLiteral("--unassigned")) ? QString() : machine;
            for (const qint64 job : Submit(*repo, main, server, jobs, args.contains(QStringLiteral("--spread-cores"))))
                out(QString::number(job));
            return 0;
        }
        if (command == QLatin1String("wait"))
            return Wait(*repo, option(args, QStringLiteral("job")).toLongLong(),
                        option(args, QStringLiteral("timeout")).toInt());
        if (command == QLatin1String("journal"))
            return Journal(*repo, warehouse(), option(args, QStringLiteral("job")).toLongLong(),
                           args.contains(QStringLiteral("--expect")) ? option(args, QStringLiteral("expect")) : QString());
        throw EVxError(QStringLiteral("usage: vx_demo_loader prepare|bench|wait|journal --repository FILE ..."));
    } catch (const std::exception &e) {
        const auto *vxe = dynamic_cast<const EVxError *>(&e);
        std::fprintf(stderr, "vx_demo_loader: %s\n",
                     vxe ? vxe->message().toUtf8().constData() : e.what());
        return 1;
    }
}
