/*
 * Describes the security tables as data and turns that description into SQL for the connection's
 * dialect. SchemaTables and SchemaStatements walk the same static list and each append
 * Sec_Sys_Info last, so entry i of one belongs to entry i of the other; CreateSchema depends on
 * that pairing. Creation and removal both ask tableExists for each table first, which lets them
 * run on a database that holds only part of the set.
 */
#include "pgSchema.h"

#include "common/ucFieldTypes.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

namespace vx::permgate {

// These are the tables whose rows get a drawn id; link tables use composite keys and need no
// counter. SecurityService::nextKey throws for a name without a counter row, so a new table with
// drawn ids must be listed here too.
const char *const kKeyNames[] = {"sec_domain", "sec_system", "sec_agent", "sec_record_type", "sec_record_class",
                                 "sec_record_perm", "sec_record_caveat", "sec_fun_perm", "sec_log"};
const int kKeyCount = int(std::size(kKeyNames));

namespace {

// One table to create. The order of cols is the column order in the database, and primaryKey is
// the raw text put between the brackets of the constraint, so it may name several columns.
struct Table {
    const char *name;
    // Column lines: name, field type, size ("" for numbers and dates), " not null" etc.
    struct Col {
        const char *name;
        int type;
        const char *size;
        const char *extra;
    };
    std::vector<Col> cols;
    const char *primaryKey;
};

const std::vector<Table> &tables()
{
    // The order here is the creation order, and DropSchema runs it backwards. Primary keys are the
    // only constraints besides "not null": no foreign keys are declared, so the ids in link tables
    // are matched up by the queries alone.
    static const std::vector<Table> t = {
        {"sec_keys", {{"key_name", ftString, "30", " not null"}, {"key_value", ftInteger, "", " not null"}}, "key_name"},
        {"sec_setting", {{"setting_name", ftString, "60", " not null"}, {"setting_value", ftWideString, "255", ""}},
         "setting_name"},
        {"sec_domain",
         {{"domain_id", ftInteger, "", " not null"}, {"Call_id", ftWideString, "30", " not null"},
          {"description", ftWideString, "255", ""}},
         "domain_id"},
        {"sec_system",
         {{"system_id", ftInteger, "", " not null"}, {"call_id", ftWideString, "30", " not null"},
          {"description", ftWideString, "255", ""}},
         "system_id"},
        {"sec_system_domain", {{"system_id", ftInteger, "", " not null"}, {"domain_id", ftInteger, "", " not null"}},
         "system_id, domain_id"},
        {"sec_agent",
         {{"agent_id", ftInteger, "", " not null"},
          {"login_id", ftWideString, "30", " not null"},
          {"description", ftWideString, "255", ""},
          {"pwd_hash", ftString, "255", ""},
          {"sec_admin", ftInteger, "", " not null"},
          {"must_change_pwd", ftInteger, "", " not null"},
          {"single_sign_on", ftInteger, "", " not null"},
          {"failed_count", ftInteger, "", " not null"},
          {"locked_until", ftInteger, "", " not null"}},
         "agent_id"},
        {"sec_agent_domain", {{"agent_id", ftInteger, "", " not null"}, {"domain_id", ftInteger, "", " not null"}},
         "agent_id, domain_id"},
        {"sec_agent_system", {{"agent_id", ftInteger, "", " not null"}, {"system_id", ftInteger, "", " not null"}},
         "agent_id, system_id"},
        {"sec_record_type",
         {{"rectype_id", ftInteger, "", " not null"}, {"system_id", ftInteger, "", " not null"},
          {"call_id", ftWideString, "30", " not null"}, {"description", ftWideString, "255", ""}},
         "rectype_id"},
        {"sec_record_class",
         {{"class_id", ftInteger, "", " not null"}, {"system_id", ftInteger, "", " not null"},
          {"class_level", ftInteger, "", " not null"}, {"description", ftWideString, "100", ""}},
         "class_id"},
        {"sec_record_perm",
         {{"perm_id", ftInteger, "", " not null"}, {"system_id", ftInteger, "", " not null"},
          {"call_id", ftWideString, "30", " not null"}, {"description", ftWideString, "255", ""},
          {"sec_level", ftInteger, "", " not null"}},
         "perm_id"},
        {"sec_record_caveat",
         {{"caveat_id", ftInteger, "", " not null"}, {"system_id", ftInteger, "", " not null"},
          {"description", ftWideString, "100", " not null"}},
         "caveat_id"},
        {"sec_user_record_map",
         {{"agent_id", ftInteger, "", " not null"}, {"rectype_id", ftInteger, "", " not null"},
          {"class_level", ftInteger, "", " not null"}, {"perm_id", ftInteger, "", " not null"}},
         "agent_id, rectype_id, class_level, perm_id"},
        {"sec_user_caveat", {{"agent_id", ftInteger, "", " not null"}, {"caveat_id", ftInteger, "", " not null"}},
         "agent_id, caveat_id"},
        {"sec_fun_perm",
         {{"fun_id", ftInteger, "", " not null"}, {"system_id", ftInteger, "", " not null"},
          {"call_id", ftWideString, "30", " not null"}, {"description", ftWideString, "255", ""},
          {"sec_level", ftInteger, "", " not null"}},
         "fun_id"},
        {"sec_user_fun_map", {{"agent_id", ftInteger, "", " not null"}, {"fun_id", ftInteger, "", " not null"}},
         "agent_id, fun_id"},
        {"sec_object",
         {{"system_id", ftInteger, "", " not null"}, {"object_id", ftWideString, "100", " not null"},
          {"caveat_id", ftInteger, "", " not null"}},
         "system_id, object_id, caveat_id"},
        {"sec_log",
         {{"log_id", ftInteger, "", " not null"},
          {"dt_action", ftDateTime, "", ""},
          {"system_call_id", ftWideString, "30", ""},
          {"login_id", ftWideString, "30", ""},
          {"action", ftWideString, "100", ""},
          {"note", ftWideString, "255", ""}},
         "log_id"},
    };
    return t;
}

// The dialects' queries may differ in their parameters, so the names are read from the statement
// itself: TblName gets the table name in the form the dialect wants, and whatever else the query
// asks for gets "U".
bool tableExists(DbConnection &db, const QString &table)
{
    SqlStatement q(db);
    q.setSql(db.dialect().tableExistsSql());
    for (const QString &p : q.paramNames()) {
        if (p.compare("TblName", Qt::CaseInsensitive) == 0)
            q.setValue(p, db.dialect().tableExistsName(table));
        else
            q.setValue(p, "U");
    }
    q.exec();
    return q.next();
}

} // namespace

QStringList SchemaTables()
{
    QStringList names;
    for (const Table &t : tables())
        names << t.name;
    // Must stay last, because SchemaStatements adds the matching statement at the same position.
    names << "Sec_Sys_Info";
    return names;
}

QStringList SchemaStatements(const SqlDialect &d)
{
    QStringList out;
    for (const Table &t : tables()) {
        QStringList lines;
        // The pattern puts no space between name and type, so the text from columnType has to
        // bring its own. The key follows as a last line, for example "primary key (agent_id,
        // domain_id)".
        for (const auto &c : t.cols)
            lines << QString("%1%2%3").arg(c.name, d.columnType(c.type, c.size), c.extra);
        lines << QString("primary key (%1)").arg(t.primaryKey);
        out << QString("create table %1 (%2)").arg(t.name, lines.join(", "));
    }
    out << SecSysInfoStatement(d);
    return out;
}

QString SecSysInfoStatement(const SqlDialect &d)
{
    // Where the dialect writes its integer type with "(15)", this one column gets "(19,0)"
    // instead; a type without that text passes unchanged. All five values are filled in by one arg
    // call, so a percent sign in a dialect's text is not taken for a placeholder.
    return QString("create table Sec_Sys_Info (iVerNum%1 not null, dtAction%2 default (%3), "
                   "sUserID%4 not null, sAction%5)")
        .arg(d.columnType(ftInteger, "").replace("(15)", "(19,0)"), d.columnType(ftDateTime, ""),
             d.currentTimestamp(), d.columnType(ftWideString, "30"), d.columnType(ftWideString, "255"));
}

void CreateSchema(DbConnection &db)
{
    const QStringList names = SchemaTables();
    const QStringList statements = SchemaStatements(db.dialect());
    db.inOwnTransaction([&] {
        // Names and statements are paired by position: index 0 is sec_keys in both lists, and the
        // last index is Sec_Sys_Info in both.
        for (int i = 0; i < names.size(); ++i) {
            if (!tableExists(db, names[i]))
                db.exec(statements[i]);
        }
        for (int i = 0; i < kKeyCount; ++i) {
            SqlStatement q(db);
            // Insert-if-absent, because a repeated installation finds counters that have already
            // advanced; putting one back to 0 would hand out ids that are taken.
            q.setSql(db.dialect().insertIfAbsentSql("sec_keys", {"key_name"}, {"key_value"}));
            q.setValue(u"key_name", kKeyNames[i]);
            q.setValue(u"key_value", 0);
            q.exec();
        }
    });
}

bool SchemaInstalled(DbConnection &db)
{
    // One table stands for the whole set here. CreateSchema does not rely on this answer and tests
    // each table by itself.
    return tableExists(db, "sec_agent");
}

void DropSchema(DbConnection &db)
{
    const QStringList names = SchemaTables();
    db.inOwnTransaction([&] {
        for (int i = names.size() - 1; i >= 0; --i) {
            if (tableExists(db, names[i]))
                db.exec(db.dialect().dropTableSql(names[i]));
        }
    });
}

} // namespace vx::permgate
