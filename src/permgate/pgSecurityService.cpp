/*
 * Manages the users, rights and log of a security database and answers what the logged-on user may
 * do. A session begins with init, or initInstall for an installer, which opens the connection and
 * starts with fresh state in s_; rtlogin then stores the agent on whom the permission queries
 * depend. The defining methods first ask mayDefine, turn call ids into numeric ids and write
 * through a few shared helpers. Numeric ids come from nextKey and start at 1, so 0 can mean "not
 * found". Database access goes through db(), which throws while no database is open.
 */
#include "pgSecurityService.h"

#include <QHash>
#include <QMutex>

#include "pgMessages.h"
#include "pgPasswordHash.h"
#include "pgSchema.h"

#include "common/ucConnector.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QDateTime>

namespace vx::permgate {

namespace {

using Params = QList<QPair<QString, QVariant>>;

void bindAll(SqlStatement &q, const Params &params)
{
    // Names are given without the colon they have in the SQL. Values are bound by name, so the
    // order of the list does not matter.
    for (const auto &p : params)
        q.setValue(p.first, p.second);
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString message(int number)
{
    QString text;
    // MessageText leaves its output alone for an unknown number, so such a number gives an empty
    // string here.
    MessageText(number, {}, {}, {}, text);
    return text;
}

// A hash of no password at the iteration count real hashes are made with, compared against
// when the user is unknown, so that a wrong user name costs as much time as a wrong password.
QString dummyHash(int iterations)
{
    static QMutex mutex;
    static QHash<int, QString> hashes;
    // Each count's hash is made once and kept for the life of the process, because making it anew
    // for every unknown user would add a second derivation to the check. The lock is held
    // meanwhile, so two threads do not both make it.
    QMutexLocker lock(&mutex);
    auto it = hashes.find(iterations);
    if (it == hashes.end())
        it = hashes.insert(iterations, HashPassword(QStringLiteral("unused"), iterations));
    return *it;
}

} // namespace

QString SecurityService::ConnectString(const QString &name, const QString &server, const QString &user,
                                       const QString &password)
{
    // The four values go in with one arg call, so a password that contains "%1" is not filled in a
    // second time.
    return QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
        .arg(ConnValue(server), ConnValue(name), ConnValue(user), ConnValue(password));
}

DbConnection &SecurityService::db()
{
    // Methods that can run before init, such as rtlogin and addSecLog, test s_.db themselves to
    // report a result instead of reaching this exception.
    if (!s_.db)
        throw EVxError(message(6));
    return *s_.db;
}

int SecurityService::init(const QString &name, const QString &server, const QString &user, const QString &password,
                          const QString &systemCallId, int dbType)
{
    // Closing first also drops the earlier log-on and install mode, so nothing of the old session
    // carries over to the new database.
    closeDb();
    // The security database is the installer's to make; a missing SQLite file is an error naming it.
    s_.db = std::make_unique<DbConnection>(dbType, ConnectString(name, server, user, password), GetOdbcDriverNames(),
                                           SqliteOpenMode::ExistingOnly);
    s_.systemCallId = systemCallId;
    s_.systemId = systemId(systemCallId);
    // A system that is not in sec_system gives 0 while the connection stays open; rtlogin then
    // answers LogonNotInitialised because the system id is 0.
    return s_.systemId ? 1 : 0;
}

int SecurityService::initInstall(const QString &name, const QString &server, const QString &user,
                                 const QString &password, int dbType)
{
    closeDb();
    // The installer's opening: it makes the security database it is about to fill.
    s_.db = std::make_unique<DbConnection>(dbType, ConnectString(name, server, user, password), GetOdbcDriverNames(),
                                           SqliteOpenMode::CreateIfMissing);
    // Unlocks installTables, uninstall and setInstallPassword, which refuse to work without it. It
    // has to be set after closeDb, which replaces the whole session state.
    s_.installMode = true;
    return 1;
}

void SecurityService::closeDb()
{
    // An open transaction is rolled back before the connection goes. A failure to do so is
    // ignored, since the connection is given up in any case.
    if (s_.db && s_.db->inTransaction()) {
        try {
            s_.db->rollback();
        } catch (const std::exception &) {
        }
    }
    // Replacing the whole object clears the connection, system, log-on, install mode and
    // transaction flag together, so a field added to ThreadSession is reset here as well.
    s_ = ThreadSession();
}

// Returns the first column of the first row as a number. No row and a NULL both give 0, so callers
// can use the result directly as a found/not found test; for the count(*) queries 0 simply means
// no match.
qint64 SecurityService::lookup(const QString &sql, const Params &params)
{
    SqlStatement q(db());
    q.setSql(sql);
    bindAll(q, params);
    q.exec();
    return q.next() ? q.value(0).toLongLong() : 0;
}

qint64 SecurityService::systemId(const QString &callId)
{
    return lookup("select system_id from sec_system where call_id = :call_id", {{"call_id", callId}});
}

qint64 SecurityService::domainId(const QString &callId)
{
    return lookup("select domain_id from sec_domain where Call_id = :call_id", {{"call_id", callId}});
}

qint64 SecurityService::agentId(const QString &user)
{
    return lookup("select agent_id from sec_agent where login_id = :login_id", {{"login_id", user}});
}

qint64 SecurityService::nextKey(const QString &table)
{
    // One short transaction: the row lock (PostgreSQL) or the write lock (SQLite) taken by the
    // update keeps two callers from drawing the same id.
    return db().inOwnTransaction([&] {
        // The counter is raised first and read afterwards in the same transaction, so the value
        // read is the caller's own. A counter seeded with 0 becomes 1 and 1 is returned, which
        // keeps 0 free to mean "not found" in lookup.
        SqlStatement q(db());
        q.setSql("update sec_keys set key_value = key_value + 1 where key_name = :key_name");
        q.setValue(u"key_name", table);
        q.exec();
        // An update that matches no row raises no error by itself; without this test the lookup
        // below would return 0 as if it were an id.
        if (q.rowsAffected() != 1)
            throw EVxError("Missing key counter " + table);
        return lookup("select key_value from sec_keys where key_name = :key_name", {{"key_name", table}});
    });
}

// A missing row, a text that is not a number, a value of 0 or less and a failed query all lead to
// the default. "5000" gives 5000, "200" is raised to 1000, and "abc" gives 600000.
int SecurityService::hashIterations()
{
    try {
        SqlStatement q(db());
        q.setSql("select setting_value from sec_setting where setting_name = :n");
        q.setValue(u"n", "PWD_HASH_ITERATIONS");
        q.exec();
        if (q.next()) {
            bool ok = false;
            const int n = q.value(0).toString().trimmed().toInt(&ok);
            if (ok && n > 0)
                return std::max(n, kMinimumHashIterations);
        }
    } catch (const std::exception &) {
    }
    return kDefaultHashIterations;
}

void SecurityService::writeLog(const QString &login, const QString &action, const QString &note)
{
    // The log never stops the operation it records.
    db().tryGuarded([&] {
        db().inOwnTransaction([&] {
            const qint64 id = nextKey("sec_log");
            SqlStatement q(db());
            // The timestamp is an SQL expression of the dialect, so it is joined into the
            // statement text; the other values are bound.
            q.setSql("insert into sec_log (log_id, dt_action, system_call_id, login_id, action, note) values (:id, "
                     + db().dialect().currentTimestamp() + ", :sys, :login, :action, :note)");
            q.setValue(u"id", id);
            // The texts are cut to the column widths of sec_log in pgSchema.cpp, so that a long
            // user name or note does not make the insert fail. A change of width there has to be
            // made here too.
            q.setValue(u"sys", s_.systemCallId.left(30));
            q.setValue(u"login", login.left(30));
            q.setValue(u"action", action.left(100));
            q.setValue(u"note", note.left(255));
            q.exec();
        });
    });
}

// Returns -1 outside install mode, 1 when the tables were newly made and 0 when sec_agent was
// already there. In the last two cases adminId receives the log-in name of the administrator with
// the lowest id, who is created if there is none.
int SecurityService::installTables(QString &adminId)
{
    if (!s_.installMode)
        return -1;
    // Has to be asked before CreateSchema, after which the answer would be true in either case.
    const bool created = !SchemaInstalled(db());
    CreateSchema(db());
    // The first administrator has no password until the installer sets one
    // (set_install_password): there is no built-in password to guess.
    SqlStatement q(db());
    q.setSql("select login_id from sec_agent where sec_admin = 1 order by agent_id");
    q.exec();
    if (q.next()) {
        adminId = q.value(0).toString();
    } else {
        db().inOwnTransaction([&] {
            const qint64 id = nextKey("sec_agent");
            SqlStatement ins(db());
            // The empty pwd_hash keeps this account from logging on, because rtlogin refuses an
            // empty hash before it checks any password.
            ins.setSql("insert into sec_agent (agent_id, login_id, description, pwd_hash, sec_admin, must_change_pwd, "
                       "single_sign_on, failed_count, locked_until) values (:id, :login, :descr, '', 1, 1, 0, 0, 0)");
            ins.setValue(u"id", id);
            ins.setValue(u"login", QString::fromLatin1(kInstallAdmin));
            ins.setValue(u"descr", "Security administrator");
            ins.exec();
        });
        adminId = QString::fromLatin1(kInstallAdmin);
    }
    writeLog(adminId, "Install", created ? "tables created" : "tables kept");
    return created ? 1 : 0;
}

int SecurityService::uninstall()
{
    if (!s_.installMode)
        return 0;
    // Nothing is logged here, as sec_log is one of the tables that go. The connection stays open.
    DropSchema(db());
    return 1;
}

// The password parameter works both ways: with generate set, the new 20-character password is
// handed back in it, otherwise it is read from it and must have the minimum length. A generated
// password must be changed at the first log-on, one chosen by the installer need not be. Both
// cases also lift a lockout.
int SecurityService::setInstallPassword(const QString &user, QString &password, bool generate)
{
    if (!s_.installMode)
        return 0;
    const qint64 id = agentId(user);
    if (!id)
        return 0;
    if (generate)
        password = GeneratePassword(20);
    else if (password.size() < kMinPasswordLength)
        return 0;
    SqlStatement q(db());
    q.setSql("update sec_agent set pwd_hash = :h, must_change_pwd = :m, failed_count = 0, locked_until = 0 "
             "where agent_id = :id");
    q.setValue(u"h", HashPassword(password, hashIterations()));
    q.setValue(u"m", generate ? 1 : 0);
    q.setValue(u"id", id);
    q.exec();
    writeLog(user, "Set password", generate ? "generated" : "given by the installer");
    return 1;
}

// The tests run in a fixed order: session ready, user known, not locked, password right, linked to
// system and domain, no change of password pending. The previous log-on is dropped at the start
// and s_ is filled only at the end, so every refusal leaves nobody logged on. With
// allowMustChange, a user whose change is pending is logged on all the same and LogonMustChange is
// returned, which lets changePassword run next.
int SecurityService::rtlogin(const QString &user, const QString &password, const QString &domain, bool allowMustChange,
                             bool accountLockout)
{
    s_.logOff();
    if (!s_.db || !s_.systemId)
        return LogonNotInitialised;
    SqlStatement q(db());
    q.setSql("select agent_id, pwd_hash, failed_count, locked_until, must_change_pwd, sec_admin from sec_agent "
             "where login_id = :login_id");
    q.setValue(u"login_id", user);
    q.exec();
    if (!q.next()) {
        q.close();
        // The result is dropped on purpose; the call is made for the time it takes.
        VerifyPassword(password, dummyHash(hashIterations()));
        writeLog(user, "Logon failed", "unknown user");
        return LogonInvalid;
    }
    // The values are copied out so that the query can be closed before later statements update the
    // same row.
    const qint64 id = q.value(0).toLongLong();
    const QString hash = q.value(1).toString();
    const int failed = q.value(2).toInt();
    const qint64 lockedUntil = q.value(3).toLongLong();
    const bool mustChange = q.value(4).toInt() != 0;
    const bool admin = q.value(5).toInt() != 0;
    q.close();
    // The lock is tested before the password, so even the right password is refused until the time
    // has passed, and attempts made meanwhile do not raise the count. A locked_until of 0 means
    // not locked.
    if (accountLockout && lockedUntil > nowSeconds()) {
        writeLog(user, "Logon refused", "locked after repeated failures");
        return LogonLockedOut;
    }
    // A user without a password gets the same answer as one who typed a wrong password, and the
    // attempt counts as a failure.
    if (hash.isEmpty() || !VerifyPassword(password, hash)) {
        // With accountLockout off, the failure count and the lock time are neither tested nor
        // changed.
        if (!accountLockout) {
            writeLog(user, "Logon failed", "wrong password");
            return LogonInvalid;
        }
        // Repeated failures lock the user out for a time that doubles with every further one.
        const int count = failed + 1;
        qint64 until = 0;
        if (count >= kLockoutThreshold) {
            // The failure that reaches the threshold locks for kLockoutBaseSeconds, the next for
            // twice that, the one after for four times. The shift stops at 10 steps (1024 times)
            // and the result at kLockoutMaxSeconds. The count is not cleared when a lock runs out,
            // so one more wrong password locks again, for longer unless a cap is reached.
            const int steps = std::min(count - kLockoutThreshold, 10);
            until = nowSeconds() + std::min<qint64>(qint64(kLockoutBaseSeconds) << steps, kLockoutMaxSeconds);
        }
        SqlStatement u(db());
        u.setSql("update sec_agent set failed_count = :c, locked_until = :u where agent_id = :id");
        u.setValue(u"c", count);
        u.setValue(u"u", until);
        u.setValue(u"id", id);
        db().tryGuarded([&] { u.exec(); });
        writeLog(user, "Logon failed", until ? "wrong password; locked" : "wrong password");
        return LogonInvalid;
    }
    // The right password clears the count even if the log-on is refused further down for a missing
    // link or a pending change.
    if (failed != 0 && accountLockout) {
        SqlStatement u(db());
        u.setSql("update sec_agent set failed_count = 0, locked_until = 0 where agent_id = :id");
        u.setValue(u"id", id);
        db().tryGuarded([&] { u.exec(); });
    }
    // The user must be linked to this system and, through one of the system's domains, to the
    // domain asked for (any domain of the system when none is named).
    const Params linkParams = {{"a", id}, {"s", s_.systemId}, {"d", domain}};
    // The extra condition and the parameter :d go together: with a blank domain both are left out,
    // so the bound names always match those in the SQL.
    const QString domainTest = domain.trimmed().isEmpty() ? QString() : QString(" and d.Call_id = :d");
    // Counts the domains that user and system share. A user in domains 2 and 3 on a system with
    // domains 3 and 4 gives 1 and may log on; without the row in sec_agent_system the count is 0
    // whatever the domains.
    const qint64 allowed = lookup(
        "select count(*) from sec_agent_system x, sec_agent_domain ad, sec_system_domain sd, sec_domain d "
        "where x.agent_id = :a and x.system_id = :s and ad.agent_id = :a and sd.system_id = :s "
        "and sd.domain_id = ad.domain_id and d.domain_id = ad.domain_id"
            + domainTest,
        domainTest.isEmpty() ? Params{{"a", id}, {"s", s_.systemId}} : linkParams);
    if (!allowed) {
        writeLog(user, "Logon refused", "not linked to system " + s_.systemCallId + " and domain " + domain);
        return LogonNotAllowed;
    }
    if (mustChange && !allowMustChange) {
        writeLog(user, "Logon refused", "password change required");
        return LogonMustChange;
    }
    s_.agentId = id;
    s_.loginId = user;
    s_.admin = admin;
    writeLog(user, "Logon", domain);
    // The session is fully set by now in both cases; the return value alone tells the caller that
    // a new password is still due.
    return mustChange ? LogonMustChange : LogonOk;
}

// Needs no logged-on user, only the system chosen by init. Each entry pairs the call id with the
// numeric id as text.
ListEntries SecurityService::getTypes()
{
    ListEntries out;
    SqlStatement q(db());
    q.setSql("select call_id, rectype_id from sec_record_type where system_id = :s order by rectype_id");
    q.setValue(u"s", s_.systemId);
    q.exec();
    while (q.next())
        out.emplace_back(q.value(0).toString(), QString::number(q.value(1).toLongLong()));
    return out;
}

// The highest class level up to which the user holds a permission of at least perm's rank.
static const char *kGrantedLevelSql =
    "select max(m.class_level) from sec_user_record_map m, sec_record_type t, sec_record_perm p, "
    "sec_record_perm q where m.agent_id = :a and t.rectype_id = m.rectype_id and t.system_id = :s "
    "and t.call_id = :t and p.perm_id = m.perm_id and q.system_id = :s and q.call_id = :p "
    "and p.sec_level >= q.sec_level";

// Lists the classes up to the highest level at which the user holds the asked permission or one of
// higher rank. With a permission of sec_level 20 granted up to class 3, a question about one of
// sec_level 10 lists classes 1 to 3. Without a grant max() gives NULL, the comparison is not true
// for any row, and the list is empty.
ListEntries SecurityService::getClassifications(const QString &typeCallId, const QString &permCallId)
{
    ListEntries out;
    if (!loggedOn())
        return out;
    SqlStatement q(db());
    q.setSql(QString("select description, class_level from sec_record_class where system_id = :s "
                     "and class_level <= (%1) order by class_level")
                 .arg(kGrantedLevelSql));
    bindAll(q, {{"a", s_.agentId}, {"s", s_.systemId}, {"t", typeCallId}, {"p", permCallId}});
    q.exec();
    while (q.next())
        out.emplace_back(q.value(0).toString(), QString::number(q.value(1).toLongLong()));
    return out;
}

ListEntries SecurityService::getCaveats()
{
    ListEntries out;
    if (!loggedOn())
        return out;
    SqlStatement q(db());
    // sec_user_caveat does not record a system, so the join to sec_record_caveat is what limits
    // the list to the current one.
    q.setSql("select c.description, c.caveat_id from sec_record_caveat c, sec_user_caveat u where u.agent_id = :a "
             "and c.caveat_id = u.caveat_id and c.system_id = :s order by c.caveat_id");
    bindAll(q, {{"a", s_.agentId}, {"s", s_.systemId}});
    q.exec();
    while (q.next())
        out.emplace_back(q.value(0).toString(), QString::number(q.value(1).toLongLong()));
    return out;
}

bool SecurityService::hasPermission(const QString &typeCallId, const QString &classLevel, const QString &permCallId)
{
    if (!loggedOn())
        return false;
    bool ok = false;
    const qint64 level = classLevel.trimmed().toLongLong(&ok);
    // A class level that is not a number is refused rather than read as 0, the level that asks for
    // least among those from 0 up.
    if (!ok)
        return false;
    SqlStatement q(db());
    q.setSql(kGrantedLevelSql);
    bindAll(q, {{"a", s_.agentId}, {"s", s_.systemId}, {"t", typeCallId}, {"p", permCallId}});
    q.exec();
    // max() returns one row even when nothing is granted, with NULL in it. Without the isNull test
    // that NULL would turn into 0 and grant access to level 0. An unknown type or permission ends
    // here in the same way.
    return q.next() && !q.value(0).isNull() && q.value(0).toLongLong() >= level;
}

// A row in sec_user_fun_map is enough: the sec_level of a function is not compared, unlike the
// rank of record permissions.
bool SecurityService::hasFunPermission(const QString &funCallId)
{
    if (!loggedOn())
        return false;
    return lookup("select count(*) from sec_user_fun_map m, sec_fun_perm f where m.agent_id = :a "
                  "and f.fun_id = m.fun_id and f.system_id = :s and f.call_id = :f",
                  {{"a", s_.agentId}, {"s", s_.systemId}, {"f", funCallId}})
        > 0;
}

int SecurityService::registerObject(const QString &objectId, const QString &caveatId)
{
    if (!loggedOn())
        return 0;
    bool ok = false;
    const qint64 caveat = caveatId.trimmed().toLongLong(&ok);
    if (!ok || objectId.trimmed().isEmpty())
        return 0;
    if (caveat == 0)
        return 1;  // no caveat: nothing to record
    // The caveat must belong to the current system; an id from another system is refused even
    // though it exists.
    if (!lookup("select caveat_id from sec_record_caveat where caveat_id = :c and system_id = :s",
                {{"c", caveat}, {"s", s_.systemId}}))
        return 0;
    // The object id is stored trimmed, and both unregister methods trim it as well, so that they
    // find the row again. Registering the same pair twice also gives 1.
    return insertLink("sec_object", {"system_id", "object_id", "caveat_id"}, {s_.systemId, objectId.trimmed(), caveat});
}

int SecurityService::unregisterObject(const QString &objectId, const QString &caveatId)
{
    if (!loggedOn())
        return 0;
    bool ok = false;
    const qint64 caveat = caveatId.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    SqlStatement q(db());
    q.setSql("delete from sec_object where system_id = :s and object_id = :o and caveat_id = :c");
    bindAll(q, {{"s", s_.systemId}, {"o", objectId.trimmed()}, {"c", caveat}});
    q.exec();
    // Gives 1 even when no row matched, so removing a caveat the object does not have counts as
    // done.
    return 1;
}

int SecurityService::unregisterAllCaveats(const QString &objectId)
{
    if (!loggedOn())
        return 0;
    SqlStatement q(db());
    q.setSql("delete from sec_object where system_id = :s and object_id = :o");
    bindAll(q, {{"s", s_.systemId}, {"o", objectId.trimmed()}});
    q.exec();
    return 1;
}

// An unknown user gives 0, just like a known one who is no administrator. The question concerns
// the user named, not the one logged on.
int SecurityService::isAdmin(const QString &user)
{
    return lookup("select sec_admin from sec_agent where login_id = :l", {{"l", user}}) == 1 ? 1 : 0;
}

int SecurityService::isSingleSignOn(const QString &user)
{
    return lookup("select single_sign_on from sec_agent where login_id = :l", {{"l", user}}) == 1 ? 1 : 0;
}

// Needs an open database but no log-on; before one, the entry carries whatever s_.loginId holds
// then. The 1 means that writing was attempted, as writeLog reports no outcome.
int SecurityService::addSecLog(const QString &action, const QString &note)
{
    if (!s_.db)
        return 0;
    writeLog(s_.loginId, action, note);
    return 1;
}

// Updates the row with this key in the system, or inserts it with a new id. Table and column names
// are joined into the SQL, so callers must pass fixed names; the values are bound. For a
// permission the insert reads "insert into sec_record_perm (perm_id, system_id, call_id,
// description, sec_level) values (:id, :s, :k, :description, :sec_level)". Names in values serve
// as column and parameter, so they must not be id, s or k.
int SecurityService::upsertDefinition(const QString &table, const QString &idColumn, qint64 system,
                                      const QString &keyColumn, const QVariant &key, const Params &values)
{
    return db().inOwnTransaction([&] {
        const qint64 existing = lookup(QString("select %1 from %2 where system_id = :s and %3 = :k")
                                           .arg(idColumn, table, keyColumn),
                                       {{"s", system}, {"k", key}});
        SqlStatement q(db());
        QStringList sets, cols, vals;
        for (const auto &v : values) {
            sets << v.first + " = :" + v.first;
            cols << v.first;
            vals << ":" + v.first;
        }
        if (existing) {
            q.setSql(QString("update %1 set %2 where %3 = :id").arg(table, sets.join(", "), idColumn));
            q.setValue(u"id", existing);
        } else {
            q.setSql(QString("insert into %1 (%2, system_id, %3%4) values (:id, :s, :k%5)")
                         .arg(table, idColumn, keyColumn, cols.isEmpty() ? "" : ", " + cols.join(", "),
                              vals.isEmpty() ? "" : ", " + vals.join(", ")));
            // An id is drawn for a new row only; an update keeps the old id, to which the rows in
            // the link tables refer.
            q.setValue(u"id", nextKey(table));
            q.setValue(u"s", system);
            q.setValue(u"k", key);
        }
        bindAll(q, values);
        // A caveat has no columns besides its key, so for an existing one the update would have an
        // empty set list, which is not valid SQL; it is skipped and still counts as success.
        if (!sets.isEmpty() || !existing)
            q.exec();
        return 1;
    });
}

// Columns and values are paired by position and must have the same length. All columns are passed
// as key columns with nothing to update, so a link that already exists is no error and gives 1
// too.
int SecurityService::insertLink(const QString &table, const QStringList &columns, const QList<QVariant> &values)
{
    SqlStatement q(db());
    q.setSql(db().dialect().insertIfAbsentSql(table, columns, {}));
    for (int i = 0; i < columns.size(); ++i)
        q.setValue(columns[i], values[i]);
    q.exec();
    return 1;
}

// The counterpart of upsertDefinition for sec_domain and sec_system, which have no system_id
// column: here the call id alone identifies the row. A second call with the same call id changes
// just the description.
int SecurityService::addNamedEntry(const QString &table, const QString &idColumn, const QString &callId,
                                   const QString &description)
{
    if (!mayDefine() || callId.trimmed().isEmpty())
        return 0;
    return db().inOwnTransaction([&] {
        const qint64 id = lookup(QString("select %1 from %2 where call_id = :c").arg(idColumn, table), {{"c", callId}});
        SqlStatement q(db());
        if (id)
            q.setSql(QString("update %1 set description = :d where %2 = :id").arg(table, idColumn));
        else
            q.setSql(QString("insert into %1 (%2, call_id, description) values (:id, :c, :d)").arg(table, idColumn));
        // The parameter :c occurs in the insert alone, so it is bound for that case only.
        if (!id)
            q.setValue(u"c", callId);
        bindAll(q, {{"d", description}, {"id", id ? id : nextKey(table)}});
        q.exec();
        return 1;
    });
}

int SecurityService::addSecDomain(const QString &callId, const QString &description)
{
    return addNamedEntry("sec_domain", "domain_id", callId, description);
}

int SecurityService::addSystem(const QString &callId, const QString &description)
{
    return addNamedEntry("sec_system", "system_id", callId, description);
}

int SecurityService::linkSystemDomain(const QString &systemCallId, const QString &domainCallId)
{
    if (!mayDefine())
        return 0;
    // Both ends must exist already, so addSystem and addSecDomain come first; an unknown call id
    // gives 0 and writes nothing.
    const qint64 sys = systemId(systemCallId), dom = domainId(domainCallId);
    if (!sys || !dom)
        return 0;
    return insertLink("sec_system_domain", {"system_id", "domain_id"}, {sys, dom});
}

int SecurityService::addAgent(const QString &user, const QString &password, const QString &description, int secAdmin)
{
    // 30 is the width of login_id in sec_agent. Longer names are refused instead of cut, as a cut
    // name could no longer be used to log on.
    if (!mayDefine() || user.trimmed().isEmpty() || user.size() > 30)
        return 0;
    // An empty password is accepted and stored as an empty hash: the user exists and can be given
    // rights, but cannot log on until a password is set.
    if (!password.isEmpty() && password.size() < kMinPasswordLength)
        return 0;
    return db().inOwnTransaction([&] {
        if (agentId(user))
            return 0;  // an existing user's password is changed on purpose only
        SqlStatement q(db());
        q.setSql("insert into sec_agent (agent_id, login_id, description, pwd_hash, sec_admin, must_change_pwd, "
                 "single_sign_on, failed_count, locked_until) values (:id, :l, :d, :h, :adm, 0, 0, 0, 0)");
        bindAll(q, {{"id", nextKey("sec_agent")},
                    {"l", user},
                    {"d", description},
                    {"h", password.isEmpty() ? QString("") : HashPassword(password, hashIterations())},
                    {"adm", secAdmin ? 1 : 0}});
        q.exec();
        return 1;
    });
}

// For a log-on this link is not enough: rtlogin also wants the one made by linkAgentSystem, and
// the domain must belong to the system through linkSystemDomain.
int SecurityService::linkAgentDomain(const QString &user, const QString &domainCallId)
{
    if (!mayDefine())
        return 0;
    const qint64 a = agentId(user), d = domainId(domainCallId);
    if (!a || !d)
        return 0;
    return insertLink("sec_agent_domain", {"agent_id", "domain_id"}, {a, d});
}

int SecurityService::linkAgentSystem(const QString &user, const QString &systemCallId)
{
    if (!mayDefine())
        return 0;
    const qint64 a = agentId(user), s = systemId(systemCallId);
    if (!a || !s)
        return 0;
    return insertLink("sec_agent_system", {"agent_id", "system_id"}, {a, s});
}

int SecurityService::addRecordType(const QString &systemCallId, const QString &callId, const QString &description)
{
    // A missing right and an unknown system both end up as 0, so one test covers the two, and the
    // system is not looked up for a caller without the right. The methods below use the same form.
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    if (!s || callId.trimmed().isEmpty())
        return 0;
    return upsertDefinition("sec_record_type", "rectype_id", s, "call_id", callId, {{"description", description}});
}

int SecurityService::addRecordClass(const QString &systemCallId, int level, const QString &description)
{
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    if (!s)
        return 0;
    // The level is the key, so a second call with the same level renames that class. Levels are
    // ordered: a grant up to level 3 covers the lower ones as well.
    return upsertDefinition("sec_record_class", "class_id", s, "class_level", level, {{"description", description}});
}

int SecurityService::addRecordPermission(const QString &systemCallId, const QString &callId,
                                         const QString &description, int level)
{
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    if (!s || callId.trimmed().isEmpty())
        return 0;
    // sec_level is the rank that kGrantedLevelSql compares: holding a permission covers those of
    // equal or lower rank in the same system. Changing the rank therefore changes what existing
    // grants allow.
    return upsertDefinition("sec_record_perm", "perm_id", s, "call_id", callId,
                            {{"description", description}, {"sec_level", level}});
}

int SecurityService::addRecordCaveat(const QString &systemCallId, const QString &description)
{
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    if (!s || description.trimmed().isEmpty())
        return 0;
    // The description itself is the key, so a changed wording makes a new caveat and leaves the
    // old one in place.
    return upsertDefinition("sec_record_caveat", "caveat_id", s, "description", description, {});
}

int SecurityService::addUserRecordMap(const QString &systemCallId, const QString &user, const QString &recTypeCallId,
                                      int level, const QString &permCallId)
{
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    const qint64 a = s ? agentId(user) : 0;
    if (!a)
        return 0;
    const qint64 t = lookup("select rectype_id from sec_record_type where system_id = :s and call_id = :c",
                            {{"s", s}, {"c", recTypeCallId}});
    const qint64 p = lookup("select perm_id from sec_record_perm where system_id = :s and call_id = :c",
                            {{"s", s}, {"c", permCallId}});
    if (!t || !p)
        return 0;
    // All four columns form the key, so a user can have several rows for the same type and
    // permission, and the permission query takes the highest level. Adding level 2 beside an
    // existing level 4 thus leaves the right at 4.
    return insertLink("sec_user_record_map", {"agent_id", "rectype_id", "class_level", "perm_id"}, {a, t, level, p});
}

int SecurityService::addFunPermission(const QString &systemCallId, const QString &callId, const QString &description,
                                      int level)
{
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    if (!s || callId.trimmed().isEmpty())
        return 0;
    return upsertDefinition("sec_fun_perm", "fun_id", s, "call_id", callId,
                            {{"description", description}, {"sec_level", level}});
}

int SecurityService::addUserFunMap(const QString &systemCallId, const QString &user, const QString &funCallId)
{
    // Each step runs only if the one before found something, so f is 0 when the right, the system,
    // the user or the function is missing. The function is searched in the named system, as
    // different systems may use the same call id.
    const qint64 s = mayDefine() ? systemId(systemCallId) : 0;
    const qint64 a = s ? agentId(user) : 0;
    const qint64 f = a ? lookup("select fun_id from sec_fun_perm where system_id = :s and call_id = :c",
                                {{"s", s}, {"c", funCallId}})
                       : 0;
    if (!f)
        return 0;
    return insertLink("sec_user_fun_map", {"agent_id", "fun_id"}, {a, f});
}

int SecurityService::beginUpdates()
{
    // Refuses to start inside a transaction that is already open. The flag marks the transaction
    // as the caller's own, and applyUpdates and cancelUpdates act on no other.
    if (s_.userTransaction || db().inTransaction())
        return 0;
    db().beginTransaction();
    s_.userTransaction = true;
    return 1;
}

int SecurityService::applyUpdates()
{
    if (!s_.userTransaction)
        return 0;
    // Cleared before the commit, so that a commit that throws does not leave the flag set; closeDb
    // rolls back a transaction that is still open then.
    s_.userTransaction = false;
    db().commit();
    return 1;
}

int SecurityService::cancelUpdates()
{
    if (!s_.userTransaction)
        return 0;
    s_.userTransaction = false;
    db().rollback();
    return 1;
}

int SecurityService::tryLogon(const QString &user, const QString &password, const QString &domain, QString &text)
{
    // Passes true for allowMustChange, so with LogonMustChange the user is logged on and can go on
    // to changePassword.
    const int r = rtlogin(user, password, domain, true);
    switch (r) {
    case LogonOk: text.clear(); break;
    case LogonMustChange: text = message(5); break;
    case LogonNotAllowed: text = message(2); break;
    case LogonLockedOut: text = message(4); break;
    case LogonNotInitialised: text = message(6); break;
    // An unknown user and a wrong password share this text, so the answer does not tell which of
    // the two it was.
    default: text = message(1); break;
    }
    return r;
}

// The row is chosen by the agent id of the session, so users can change only their own password,
// and they must give the old one again although they are logged on. Clearing must_change_pwd lets
// the next rtlogin return LogonOk.
int SecurityService::changePassword(const QString &oldPassword, const QString &newPassword, QString &text)
{
    if (!loggedOn()) {
        text = message(6);
        return 0;
    }
    SqlStatement q(db());
    q.setSql("select pwd_hash from sec_agent where agent_id = :id");
    q.setValue(u"id", s_.agentId);
    q.exec();
    if (!q.next() || !VerifyPassword(oldPassword, q.value(0).toString())) {
        q.close();
        writeLog(s_.loginId, "Password change failed", "wrong password");
        text = message(1);
        return 0;
    }
    q.close();
    // Comparing with oldPassword is enough to rule out reuse of the current password, because
    // oldPassword has just been verified against the stored hash.
    if (newPassword.size() < kMinPasswordLength || newPassword == oldPassword) {
        text = QString("The new password must differ from the old one and have at least %1 characters.")
                   .arg(kMinPasswordLength);
        return 0;
    }
    SqlStatement u(db());
    u.setSql("update sec_agent set pwd_hash = :h, must_change_pwd = 0 where agent_id = :id");
    bindAll(u, {{"h", HashPassword(newPassword, hashIterations())}, {"id", s_.agentId}});
    u.exec();
    writeLog(s_.loginId, "Password changed", {});
    text.clear();
    return 1;
}

// Works without a log-on, since only the system id is used. After an init that returned 0 the list
// is empty, as no row has system id 0.
QStringList SecurityService::domains()
{
    QStringList out;
    SqlStatement q(db());
    q.setSql("select d.Call_id from sec_domain d, sec_system_domain sd where sd.system_id = :s "
             "and d.domain_id = sd.domain_id order by d.domain_id");
    q.setValue(u"s", s_.systemId);
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList SecurityService::users()
{
    QStringList out;
    // A caller without the right gets an empty list, not an error.
    if (!mayDefine())
        return out;
    SqlStatement q(db());
    q.setSql("select login_id from sec_agent order by login_id");
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int SecurityService::addUser(const QString &user, const QString &password, const QString &description, bool admin,
                             QString &text)
{
    // addAgent answers 0 for each kind of refusal without saying which, so one text has to serve
    // for them. The log entry is written for a successful call only and names the logged-on user
    // as the one who acted.
    const int r = addAgent(user, password, description, admin ? 1 : 0);
    if (r == 1) {
        writeLog(s_.loginId, "Add user", user);
        text.clear();
    } else {
        text = QString("The user could not be added (an existing id, or a password of fewer than %1 characters).")
                   .arg(kMinPasswordLength);
    }
    return r;
}

int SecurityService::resetPassword(const QString &user, const QString &password, QString &text)
{
    const qint64 a = mayDefine() ? agentId(user) : 0;
    if (!a || password.size() < kMinPasswordLength) {
        text = QString("The password must have at least %1 characters.").arg(kMinPasswordLength);
        return 0;
    }
    SqlStatement u(db());
    // A password set by an administrator is known to two people: the user changes it at once.
    u.setSql("update sec_agent set pwd_hash = :h, must_change_pwd = 1, failed_count = 0, locked_until = 0 "
             "where agent_id = :id");
    // The same statement sets the failure count and the lock time to 0, so a locked-out user can
    // log on with the new password at once.
    bindAll(u, {{"h", HashPassword(password, hashIterations())}, {"id", a}});
    u.exec();
    writeLog(s_.loginId, "Reset password", user);
    text.clear();
    return 1;
}

// Returns every domain, system or function on offer, each with a flag that tells whether the user
// has it, so the result can fill a list of check boxes. The inner count is 0 or 1, since the two
// ids form the primary key of the link table.
QList<CheckItem> SecurityService::userLinks(const QString &user, LinkKind kind)
{
    QList<CheckItem> out;
    const qint64 a = mayDefine() ? agentId(user) : 0;
    if (!a)
        return out;
    SqlStatement q(db());
    switch (kind) {
    case LinkKind::Domain:
        q.setSql("select d.Call_id, d.description, (select count(*) from sec_agent_domain x where x.agent_id = :a "
                 "and x.domain_id = d.domain_id) from sec_domain d order by d.domain_id");
        break;
    case LinkKind::System:
        q.setSql("select s.call_id, s.description, (select count(*) from sec_agent_system x where x.agent_id = :a "
                 "and x.system_id = s.system_id) from sec_system s order by s.system_id");
        break;
    case LinkKind::FunctionRight:
        q.setSql("select f.call_id, f.description, (select count(*) from sec_user_fun_map x where x.agent_id = :a "
                 "and x.fun_id = f.fun_id) from sec_fun_perm f where f.system_id = :s order by f.fun_id");
        // Only function rights belong to one system, so :s occurs in this query alone and is bound
        // here rather than after the switch.
        q.setValue(u"s", s_.systemId);
        break;
    }
    q.setValue(u"a", a);
    q.exec();
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong() > 0});
    return out;
}

// Granting goes through the link methods, which check the right and look up the ids again.
// Revoking deletes directly and gives 1 even if there was nothing to remove: for an unknown key
// the inner select finds no id and no row matches.
int SecurityService::setUserLink(const QString &user, LinkKind kind, const QString &key, bool linked, QString &text)
{
    const qint64 a = mayDefine() ? agentId(user) : 0;
    if (!a) {
        text = message(3);
        return 0;
    }
    int r = 0;
    if (linked) {
        switch (kind) {
        case LinkKind::Domain: r = linkAgentDomain(user, key); break;
        case LinkKind::System: r = linkAgentSystem(user, key); break;
        case LinkKind::FunctionRight: r = addUserFunMap(s_.systemCallId, user, key); break;
        }
    } else {
        SqlStatement q(db());
        switch (kind) {
        case LinkKind::Domain:
            q.setSql("delete from sec_agent_domain where agent_id = :a and domain_id = "
                     "(select domain_id from sec_domain where Call_id = :k)");
            break;
        case LinkKind::System:
            q.setSql("delete from sec_agent_system where agent_id = :a and system_id = "
                     "(select system_id from sec_system where call_id = :k)");
            break;
        case LinkKind::FunctionRight:
            // The call id of a function is looked up within the current system, so a function of
            // the same name in another system keeps its link.
            q.setSql("delete from sec_user_fun_map where agent_id = :a and fun_id = "
                     "(select fun_id from sec_fun_perm where system_id = :s and call_id = :k)");
            q.setValue(u"s", s_.systemId);
            break;
        }
        bindAll(q, {{"a", a}, {"k", key}});
        q.exec();
        r = 1;
    }
    writeLog(s_.loginId, linked ? "Grant" : "Revoke", user + " " + key);
    text = r == 1 ? QString() : message(3);
    return r;
}

} // namespace vx::permgate
