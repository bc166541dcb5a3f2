// Engine settings and the reference lists a job copies into its rule engine once, before its
// rules run: business groups, translation tables, pattern tables and the address lists.
#include "server/ZREngineThd.h"

#include "expr/ucAddresParsing.h"
#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "server/dmMain.h"

namespace vx::server {

namespace {

// Runs one query on the statement from qry_General() and returns its rows; a value is bound only
// when a parameter name is given. The loaders below call it again while still walking an outer
// result, so a returned TRowSet must stay readable after the next query has run.
TRowSet Select(Tdm_Main &dm, const QString &sql, const QString &param = QString(), const QVariant &value = {})
{
    SqlStatement &q = dm.qry_General();
    q.setSql(sql);
    if (!param.isEmpty())
        q.setValue(param, value);
    TRowSet rows;
    rows.Open(q);
    return rows;
}

// A whole number from a settings row; anything else fails the job that reads it.
int SettingNumber(const TRowSet &row, const QString &name)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 500 " gives 500. An empty value, "5k" or a number too
    // large for int, such as 3000000000, leaves ok false and throws.
    const QString text = row.Text("sParamValue").trimmed();
    const int v = text.toInt(&ok);
    if (!ok)
        throw EConvertError("Engine setting " + name + ": '" + text + "' is not a valid integer value");
    return v;
}

} // namespace

// Works in three steps: read the numeric settings, adding rows that are absent, then gather the
// whole table into sEngineConfig, then decide on the run log. The order matters, since rows added
// in the first step must already exist when the table is gathered.
void ZREngineThd::LoadEngineSettings()
{
    Tdm_Main &dm = *DataModule();
    // Each entry ties a setting name to its default, its description and the member that receives
    // the value. A new whole-number setting needs only another entry here.
    struct Numbered {
        const char *name;
        const char *defaultValue;
        const char *description;
        int *target;
    } numbered[] = {
        {"FILE_REFRESH_EVERY", "50000", "Refresh destination file every X records", &iRefreshFileEvery},
        {"FILE_FLUSH_EVERY", "50", "Flush records to disk every X records", &iFlushFileEvery},
    };
    for (const Numbered &n : numbered) {
        TRowSet row = Select(dm, "select * from SYS_ENG_CFG\nwhere sParamName =:sParamName", "sParamName",
                             QString::fromLatin1(n.name));
        if (!row.IsEmpty()) {
            *n.target = SettingNumber(row, QString::fromLatin1(n.name));
            // A stored row wins over the default, and nothing is written for it.
            continue;
        }
        // Servers starting jobs at the same moment race for the missing row: one statement
        // that inserts only when it is still absent.
        DbConnection &conn = dm.Main();
        SqlStatement &ins = dm.qry_General();
        ins.setSql(conn.dialect().insertIfAbsentSql(QStringLiteral("SYS_ENG_CFG"), {QStringLiteral("sParamName")},
                                                    {QStringLiteral("sParamValue"), QStringLiteral("sParamDesc")}));
        ins.setValue(u"sParamName", QString::fromLatin1(n.name));
        ins.setValue(u"sParamValue", QString::fromLatin1(n.defaultValue));
        ins.setValue(u"sParamDesc", QString::fromLatin1(n.description));
        // The insert gets a transaction of its own. The member then takes the default directly,
        // without reading the row back.
        conn.inOwnTransaction([&] { ins.exec(); });
        *n.target = QString::fromLatin1(n.defaultValue).toInt();
    }

    QStringList entries;
    // Builds name=value pairs joined by a bar, for example
    // FILE_FLUSH_EVERY=50|FILE_REFRESH_EVERY=50000. The query has no ORDER BY, so readers must not
    // count on the order of pairs, and a bar inside a value is not escaped.
    for (TRowSet all = Select(dm, "select * from SYS_ENG_CFG"); !all.Eof(); all.Next())
        entries << all.Text("sParamName") + "=" + all.Text("sParamValue");
    sEngineConfig = entries.join(QLatin1Char('|'));

    bQVJobLog = false;
    try {
        TRowSet row = Select(dm, "select * from SYS_ENG_CFG\nwhere  sParamName =:sParamName", "sParamName",
                             QStringLiteral("QV_JOB_LOG"));
        // Letter case is ignored but blanks are not trimmed: "on" matches, "ON " with a trailing
        // blank does not.
        if (!row.IsEmpty() && row.Text("sParamValue").toUpper() == QLatin1String("ON")) {
            bQVJobLog = true;
            const QString table = Tdm_Main::GetJobLogTableName(ctx.iMainCode, ctx.iVerNum);
            if (!dm.TableExist(table))
                dm.CreateJobLog(table);
        }
    } catch (const std::exception &) {
        // The run log is optional: a job whose log table cannot be made runs without it.
    }
}

// Header and detail rows are linked by iGrpHdrCode in the repository, but the rule engine knows a
// group by its name alone. The name is registered before its items, so a group without detail rows
// still exists there, empty.
void ZREngineThd::LoadBusinessGroups()
{
    Tdm_Main &dm = *DataModule();
    TExpression &e = *Expression();
    for (TRowSet hdr = Select(dm, "select * from Sys_Grp_Hdr"); !hdr.Eof(); hdr.Next()) {
        const QString name = hdr.Text("sName");
        e.AddGroup(name);
        for (TRowSet det = Select(dm, "select * from Sys_Grp_Det where iGrpHdrCode=:iGrpHdrCode", "iGrpHdrCode",
                                  hdr.Integer("iGrpHdrCode"));
             !det.Eof(); det.Next())
            e.AddGroupItem(name, det.Text("sValue"));
    }
}

// Follows the same header and detail walk as the business groups, with one detail query per
// dictionary. Each item maps a source value to its destination value under the dictionary's name.
void ZREngineThd::LoadTranslationTables()
{
    Tdm_Main &dm = *DataModule();
    TExpression &e = *Expression();
    for (TRowSet hdr = Select(dm, "select * from Sys_Dic_Hdr"); !hdr.Eof(); hdr.Next()) {
        const QString name = hdr.Text("sName");
        e.Tables().AddDictionary(name);
        for (TRowSet det = Select(dm, "select * from Sys_Dic_Det where iDicCode=:iDicCode", "iDicCode",
                                  hdr.Integer("iDicCode"));
             !det.Eof(); det.Next())
            e.Tables().AddDicItem(name, det.Text("sSrcValue"), det.Text("sDestValue"));
    }
}

// Unlike the group and dictionary details, these rows are read in iSeqNo order, so patterns reach
// the engine in their configured sequence. Keep the ORDER BY when changing the query.
void ZREngineThd::LoadPatternTables()
{
    Tdm_Main &dm = *DataModule();
    TExpression &e = *Expression();
    for (TRowSet hdr = Select(dm, "select * from Sys_Pattrn_Grp"); !hdr.Eof(); hdr.Next()) {
        const QString name = hdr.Text("sName");
        e.Tables().AddPatternsTable(name);
        for (TRowSet det = Select(dm, "select * from Sys_Pattrn_Det where iPattrnCode=:iPattrnCode order by iSeqNo",
                                  "iPattrnCode", hdr.Integer("iPattrnCode"));
             !det.Eof(); det.Next())
            e.Tables().AddPatternItem(name, det.Text("sPattrnValue"), det.Text("sReplaceValue"),
                             int(det.Integer("iTerminate")));
    }
}

// Collects the folders in Sys_Dir and then the job's own roots, and hands them over in a single
// SetFileRoots call. Paths are trimmed and converted to local form first.
void ZREngineThd::LoadFileRoots()
{
    Tdm_Main &dm = *DataModule();
    QStringList roots;
    for (TRowSet r = Select(dm, "select sPath from Sys_Dir"); !r.Eof(); r.Next()) {
        const QString path = platform::toLocalPath(r.Text("sPath").trimmed());
        // A blank row is dropped here so that it does not become a root.
        if (!path.isEmpty())
            roots << path;
    }
    // The job's own roots are added after the table's, as they stand, without the trimming and
    // conversion above.
    roots << job_.lstRuleFileRoots;
    // Folders that do not exist on this machine drop out here; no root refuses every path.
    Expression()->Tables().SetFileRoots(roots);
}

// Fills the address parser's lists of countries, states, localities and streets, each read in
// alphabetical order of its name.
void ZREngineThd::LoadAddressLists()
{
    Tdm_Main &dm = *DataModule();
    TAddressParsing &e = Expression()->Tables().AddressParsing();
    // Without this clear, loading again would add the same entries a second time.
    e.ClearLists();
    for (TRowSet r = Select(dm, "select sName from Sys_ISO_Country order by sName"); !r.Eof(); r.Next())
        e.AddCountry(r.Text("sName"));
    for (TRowSet r = Select(dm, "select State from Sys_State order by State"); !r.Eof(); r.Next())
        e.AddState(r.Text("State"));
    // A locality is stored with its state and postcode, and a street below with its locality, as
    // text rather than by key.
    for (TRowSet r = Select(dm, "select * from Sys_Localities order by Locality"); !r.Eof(); r.Next())
        e.AddLocality(r.Text("Locality"), r.Text("State"), r.Text("Pcode"));
    for (TRowSet r = Select(dm, "select * from Sys_Street order by Street"); !r.Eof(); r.Next())
        e.AddStreet(r.Text("Street"), r.Text("Locality"));
}

} // namespace vx::server
