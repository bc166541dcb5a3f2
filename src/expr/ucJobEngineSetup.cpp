/*
 * Reads a job's settings from the repository, builds its rule engine and copies the reference
 * lists into it. All reading goes through ForEachRow, which runs one select and passes its rows to
 * a callback. The list loaders first collect a family's header rows, then run one detail select
 * for each header with its key bound. An engine has to exist before the loaders can fill it, and
 * each list is dropped before it is added, so a loader can be run again on the same engine.
 */
#include "expr/ucJobEngineSetup.h"

#include "common/ucDBRoutines.h"
#include "common/ucRepositoryRows.h"
#include "expr/ucAddresParsing.h"
#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vx {

namespace {

// Runs a select and hands each row to fn, at most `limit` rows when limit > 0. The rows are
// read as they arrive, so a limited read holds no more than the rows it keeps.
void ForEachRow(DbConnection &db, const QString &sql, int limit, const std::function<void(SqlStatement &)> &fn,
                const QString &param = QString(), const QVariant &value = {})
{
    SqlStatement q(db);
    q.setForwardOnly(true);
    q.setSql(sql);
    // An empty parameter name means that the select has nothing to bind.
    if (!param.isEmpty())
        q.setValue(param, value);
    q.exec();
    // The limit is tested before next(), so no row beyond it is fetched. A limit of 0 or less
    // reads to the end.
    for (int n = 0; (limit <= 0 || n < limit) && q.next(); ++n)
        fn(q);
    q.close();
}

QString Text(const SqlStatement &q, const QString &column)
{
    return SqlValueText(q.value(column));
}

// A list's name and its key value (bound again as read) from the header rows of a list family.
struct ListHeader {
    QVariant code;
    QString name;
};

// Reads all headers into memory and closes that select before the caller starts the detail
// selects, so the two are never open together on the connection. The key stays a QVariant and is
// bound again without passing through text.
std::vector<ListHeader> ListHeaders(DbConnection &db, const QString &sql, const QString &key)
{
    std::vector<ListHeader> headers;
    ForEachRow(db, sql, 0, [&](SqlStatement &q) { headers.push_back({q.value(key), Text(q, "sName")}); });
    return headers;
}

// A whole number from a settings row; anything else fails the job that reads it.
int SettingNumber(const QString &value, const QString &name)
{
    bool ok = false;
    const QString text = value.trimmed();
    // Blanks around the number are accepted. An empty text, "1.5", "5,000" or a number too large
    // for int all fail and raise the error with the setting's name.
    const int v = text.toInt(&ok);
    if (!ok)
        throw EConvertError("Engine setting " + name + ": '" + text + "' is not a valid integer value");
    return v;
}

// The setting's value; false when there is no such row.
bool ReadSetting(DbConnection &db, const QString &name, QString &value)
{
    // Tells a missing row from a row with an empty value; without a row, value keeps what the
    // caller had in it.
    bool found = false;
    ForEachRow(
        db, "select * from SYS_ENG_CFG\nwhere sParamName =:sParamName", 1,
        [&](SqlStatement &q) {
            found = true;
            value = Text(q, "sParamValue");
        },
        "sParamName", name);
    return found;
}

} // namespace

TEngineSettings ReadEngineSettings(DbConnection &db)
{
    TEngineSettings settings;
    // Each entry ties a setting's name to its default and to the field it fills, so another
    // whole-number setting needs only one more entry.
    struct Numbered {
        const char *name;
        const char *defaultValue;
        const char *description;
        int *target;
    } numbered[] = {
        {"FILE_REFRESH_EVERY", "50000", "Refresh destination file every X records", &settings.iRefreshFileEvery},
        {"FILE_FLUSH_EVERY", "50", "Flush records to disk every X records", &settings.iFlushFileEvery},
    };
    for (const Numbered &n : numbered) {
        const QString name = QString::fromLatin1(n.name);
        QString value;
        if (ReadSetting(db, name, value)) {
            *n.target = SettingNumber(value, name);
            continue;
        }
        // The missing row is stored with its default and the same default is used for this run, so
        // the job does not have to read it back.
        InsertEngineSettingIfAbsent(db, name, QString::fromLatin1(n.defaultValue), QString::fromLatin1(n.description));
        *n.target = QString::fromLatin1(n.defaultValue).toInt();
    }

    // Runs after the loop above so that defaults just inserted are part of the joined text, for
    // example FILE_REFRESH_EVERY=50000|FILE_FLUSH_EVERY=50. The select sets no order, so the order
    // of the entries is not fixed.
    QStringList entries;
    ForEachRow(db, "select * from SYS_ENG_CFG", 0,
               [&](SqlStatement &q) { entries << Text(q, "sParamName") + "=" + Text(q, "sParamValue"); });
    settings.sEngineConfig = entries.join(QLatin1Char('|'));

    // Only this setting has its errors caught; a failure in the reads above reaches the caller.
    // The flag needs an existing row whose value is ON in any letter case, and otherwise stays
    // false.
    try {
        QString value;
        settings.bQVJobLog = ReadSetting(db, QStringLiteral("QV_JOB_LOG"), value)
            && value.toUpper() == QLatin1String("ON");
    } catch (const std::exception &) {
        // The run log is optional: a job whose setting cannot be read runs without it.
    }
    return settings;
}

std::unique_ptr<TExpression> CreateJobEngine(DbConnection &repository, const TJobEngineSetup &setup)
{
    // The formats and encodings are the same for all callers; only the job id, the settings text,
    // the user name and the extra folders come from setup.
    TExpressionOptions options;
    options.dateFormat = QStringLiteral("dd/mm/yyyy");
    options.timeFormat = QStringLiteral("hh:nn:ss");
    options.srcEncoding = QStringLiteral("ANSI");
    options.destEncoding = QStringLiteral("ANSI");
    options.jobId = setup.jobId;
    options.engineConfig = setup.engineConfig;
    options.userName = setup.userName;
    auto engine = std::make_unique<TExpression>(options);
    // The rule language's key counters reserve their blocks in the repository.
    engine->Tables().SetSequenceConnection(&repository);

    QStringList roots;
    // A blank sPath is left out so that it does not become a root.
    ForEachRow(repository, "select sPath from Sys_Dir", 0, [&](SqlStatement &q) {
        const QString path = platform::toLocalPath(Text(q, "sPath").trimmed());
        if (!path.isEmpty())
            roots << path;
    });
    roots << setup.extraFileRoots;
    // Folders that do not exist on this machine drop out here; no root refuses every path.
    engine->Tables().SetFileRoots(roots);
    return engine;
}

QStringList LoadBusinessGroups(TExpression &e, DbConnection &db, int limit)
{
    QStringList names;
    // The limit counts for each group separately: three groups with a limit of 100 may load 300
    // items. The header select has no limit, so every group's name is known even when its items
    // are cut short.
    for (const ListHeader &h : ListHeaders(db, "select * from Sys_Grp_Hdr", "iGrpHdrCode")) {
        // Deleting first keeps a reload from adding the items a second time. Only names found in
        // the header rows are touched, so a group whose header row is gone is not removed here.
        e.DeleteGroup(h.name);
        e.AddGroup(h.name);
        ForEachRow(
            db, "select * from Sys_Grp_Det where iGrpHdrCode=:iGrpHdrCode", limit,
            [&](SqlStatement &q) { e.AddGroupItem(h.name, Text(q, "sValue")); }, "iGrpHdrCode", h.code);
        names << h.name;
    }
    return names;
}

QStringList LoadTranslationTables(TExpression &e, DbConnection &db, int limit)
{
    QStringList names;
    // Works like LoadBusinessGroups, but each item is a pair of source value and replacement
    // value.
    for (const ListHeader &h : ListHeaders(db, "select * from Sys_Dic_Hdr", "iDicCode")) {
        e.Tables().DeleteDictionary(h.name);
        e.Tables().AddDictionary(h.name);
        ForEachRow(
            db, "select * from Sys_Dic_Det where iDicCode=:iDicCode", limit,
            [&](SqlStatement &q) { e.Tables().AddDicItem(h.name, Text(q, "sSrcValue"), Text(q, "sDestValue")); },
            "iDicCode", h.code);
        names << h.name;
    }
    return names;
}

QStringList LoadPatternTables(TExpression &e, DbConnection &db, int limit)
{
    QStringList names;
    for (const ListHeader &h : ListHeaders(db, "select * from Sys_Pattrn_Grp", "iPattrnCode")) {
        e.Tables().DeletePattern(h.name);
        e.Tables().AddPatternsTable(h.name);
        // Patterns are added in the order of iSeqNo, so a limited load keeps the first ones of the
        // sequence. The group and translation selects set no such order.
        ForEachRow(
            db, "select * from Sys_Pattrn_Det where iPattrnCode=:iPattrnCode order by iSeqNo", limit,
            [&](SqlStatement &q) {
                // iTerminate is read as a number and rounded to the nearest whole one before it is
                // passed as an int.
                e.Tables().AddPatternItem(h.name, Text(q, "sPattrnValue"), Text(q, "sReplaceValue"),
                                          int(std::llround(q.numberValue(QStringLiteral("iTerminate")))));
            },
            "iPattrnCode", h.code);
        names << h.name;
    }
    return names;
}

void LoadAddressLists(TExpression &e, DbConnection &db, int limit, bool withStreets)
{
    TAddressParsing &a = e.Tables().AddressParsing();
    // Clearing comes before the first item is added and happens whether or not streets are asked
    // for.
    a.ClearLists();
    ForEachRow(db, "select sName from Sys_ISO_Country order by sName", 0,
               [&](SqlStatement &q) { a.AddCountry(Text(q, "sName")); });
    ForEachRow(db, "select State from Sys_State order by State", 0,
               [&](SqlStatement &q) { a.AddState(Text(q, "State")); });
    // The limit applies from here on, while countries and states are read whole. Sorting by name
    // means that a limited load keeps the alphabetically first localities, and likewise the first
    // streets.
    ForEachRow(db, "select * from Sys_Localities order by Locality", limit,
               [&](SqlStatement &q) { a.AddLocality(Text(q, "Locality"), Text(q, "State"), Text(q, "Pcode")); });
    if (withStreets)
        ForEachRow(db, "select * from Sys_Street order by Street", limit,
                   [&](SqlStatement &q) { a.AddStreet(Text(q, "Street"), Text(q, "Locality")); });
}

void LoadReferenceLists(TExpression &engine, DbConnection &repository, int itemLimit)
{
    // The same item limit goes to all four families, and streets are included. The names the
    // loaders return are not needed here.
    LoadBusinessGroups(engine, repository, itemLimit);
    LoadTranslationTables(engine, repository, itemLimit);
    LoadPatternTables(engine, repository, itemLimit);
    LoadAddressLists(engine, repository, itemLimit, true);
}

} // namespace vx
