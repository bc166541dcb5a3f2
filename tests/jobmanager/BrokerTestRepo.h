/*
 * Opens a repository on the chosen backend, fills it with rows for a broker test and reads back
 * what the broker left there. A test builds a BrokerRepo, adds servers, templates and jobs from
 * the small value structs, runs the code under test on the same db and checks the outcome with
 * assignments(), scalar() or dateTime(). Two counters number the servers and space out the submit
 * times, so the order of the add calls matters.
 */
#pragma once
// A real repository (SQLite file or a schema on the PostgreSQL test server) with helpers that
// write the rows the job manager reads: processing servers, broker rows, templates, jobs and
// suspend windows.
#include "DbTestBackends.h"
#include "common/vxSqlStatement.h"
#include "jobmanager/ucBrokerSql.h"
#include "setup/ucRepositoryCreator.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

namespace vxtest {

// The defaults describe an idle, unlocked server for priorities 1 to 10 with none of its two
// threads active. The lock is text here, whereas Job keeps it as a number.
struct Server {
    Server(QString name, int from = 1, int to = 10, QString status = "Idle", int active = 0, int threads = 2,
           QString locked = "No")
        : name(name), from(from), to(to), status(status), active(active), threads(threads), locked(locked)
    {
    }
    QString name;
    int from, to;
    QString status;
    int active, threads;
    QString locked;
};

struct Template {
    Template(qint64 mainCode, QString pin, qint64 balance = 0) : mainCode(mainCode), pin(pin), balance(balance) {}
    qint64 mainCode;
    QString pin;      // sCustFld3
    qint64 balance;   // iCustFld3
};

// The default mainCode of 1000 is only a number: addJob writes no template row, so a test that
// needs one adds it with addTemplate.
struct Job {
    Job(qint64 code, int priority = 5, QString lastServer = {}, qint64 mainCode = 1000, QString status = "Submitted",
        int locked = 0, int jobType = 0)
        : code(code), priority(priority), lastServer(lastServer), mainCode(mainCode), status(status), locked(locked),
          jobType(jobType)
    {
    }
    qint64 code;
    int priority;
    QString lastServer;
    qint64 mainCode;
    QString status;
    int locked;
    int jobType;
};

// Records what the broker logs, for assertions.
class RecordingLog : public vx::jobmanager::TBrokerLog {
public:
    void text(const QString &line) override { lines << line; }
    void event(vx::platform::EventType, int category, const QString &message) override
    {
        events << QString::number(category) + " " + message;
    }
    QStringList lines;
    QStringList events;
};

class BrokerRepo {
public:
    explicit BrokerRepo(Backend kind) : backend(kind), db(backend.open())
    {
        vx::setup::TRepositoryCreator(*db).create();
    }

    void exec(const QString &sql, const QVariantMap &values = {})
    {
        vx::SqlStatement q(*db);
        run(q, sql, values);
    }
    // Gives the first column of the first row. Without a row the result is an invalid QVariant,
    // whose toInt() is 0, so only isValid() tells it from a stored zero.
    QVariant scalar(const QString &sql, const QVariantMap &values = {})
    {
        vx::SqlStatement q(*db);
        run(q, sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    // Keys in values carry no colon: "code" fills :code. The caller owns the statement and can
    // fetch rows after the exec, as scalar() does.
    static void run(vx::SqlStatement &q, const QString &sql, const QVariantMap &values)
    {
        q.setSql(sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setValue(it.key(), it.value());
        q.exec();
    }
    void setDateTime(const QString &table, const QString &column, qint64 jobCode, vx::TDateTime value)
    {
        vx::SqlStatement q(*db);
        // Table and column names cannot be bound as parameters, so they are joined into the text;
        // the table must have an iJobCode column.
        q.setSql("update " + table + " set " + column + " = :v where iJobCode = :c");
        q.setWallClock(u"v", vx::jobmanager::ToWallClock(value));
        q.setValue(u"c", jobCode);
        q.exec();
    }
    vx::TDateTime dateTime(const QString &table, const QString &column, qint64 jobCode)
    {
        vx::SqlStatement q(*db);
        q.setSql("select " + column + " from " + table + " where iJobCode = :c");
        q.setValue(u"c", jobCode);
        q.exec();
        EXPECT_TRUE(q.next());
        return vx::jobmanager::DateTimeColumn(q, column);
    }

    void addServer(const Server &s)
    {
        exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, sStatus, iActiveThreads, "
             "iThreads, sLocked) values (:code, :name, :f, :t, :st, :a, :th, :l)",
             {{"code", ++serverCode_}, {"name", s.name}, {"f", s.from}, {"t", s.to}, {"st", s.status},
              {"a", s.active}, {"th", s.threads}, {"l", s.locked}});
    }
    void addBroker(const QString &machine, const QString &type, const QString &locked, int pollEvery = 5)
    {
        exec("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, iPollEvery) values (:m, :t, :l, :p)",
             {{"m", machine}, {"t", type}, {"l", locked}, {"p", pollEvery}});
    }
    void addTemplate(const Template &t)
    {
        exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sCustFld3, iCustFld3) "
             "values (:c, 1, 'T', 'u', 1, :pin, :bal)",
             {{"c", t.mainCode}, {"pin", t.pin}, {"bal", t.balance}});
    }
    // Jobs are submitted a second apart in the order added.
    void addJob(const Job &j)
    {
        ++submitted_;
        vx::SqlStatement q(*db);
        q.setSql("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, dtSubmited, "
                 "iPriority, sLastProcSvr, sStatus, iLocked, iJobType) "
                 "values (:c, :m, 1, 'ETL', 'u', :sub, :p, :last, :st, :l, :jt)");
        q.setValue(u"c", j.code);
        q.setValue(u"m", j.mainCode);
        // A TDateTime counts days, so one second is 1 / 86400. The first job gets 00:00:01 on 1
        // January 2026, the third 00:00:03; an integer 86400 would round these fractions down to
        // 0.
        q.setWallClock(u"sub", vx::jobmanager::ToWallClock(vx::EncodeDate(2026, 1, 1) + submitted_ / 86400.0));
        q.setValue(u"p", j.priority);
        // A null string is bound as an invalid QVariant and not as text; a test that passes ""
        // gets an empty string bound instead.
        q.setValue(u"last", j.lastServer.isNull() ? QVariant() : QVariant(j.lastServer));
        q.setValue(u"st", j.status);
        q.setValue(u"l", j.locked);
        q.setValue(u"jt", j.jobType);
        q.exec();
    }
    // Job code -> assigned server (empty when none), for every job in the queue.
    QMap<qint64, QString> assignments()
    {
        vx::SqlStatement q(*db);
        // No ordering is needed, as the map sorts by job code.
        q.setSql("select iJobCode, sProcSvr from Sys_Jobs_Que");
        q.exec();
        QMap<qint64, QString> out;
        while (q.next())
            out[vx::jobmanager::IntColumn(q, "iJobCode")] = q.value(1).toString();
        return out;
    }

    // Declared before db, because the constructor calls open() on it to make the connection; it is
    // also destroyed after the connection.
    DbBackend backend;
    std::unique_ptr<vx::DbConnection> db;

private:
    int serverCode_ = 0;
    int submitted_ = 0;
};

} // namespace vxtest
