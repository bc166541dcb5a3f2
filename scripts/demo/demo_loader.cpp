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
#include "DemoTemplates.h"
#include "client/common/ucSecurity.h"
#include "common/ucIniFile.h"
#include "common/ucSysConfig.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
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
using namespace vx::demo;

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
