// Source query preparation: the run's parameter lists, the configuration's statement with its
// job-specific XML staging names, the resumed form that leaves out already accepted records,
// bound "B_" parameters and "@_" placeholders, the accepted-key insert, and the statements of a
// configuration's SQL header.
#include "server/ucEngineInternal.h"

#include "common/ucDBRoutines.h"
#include "common/ucDailyLog.h"
#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "common/ucTextSourceStatement.h"
#include "common/vxSqlDialect.h"
#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucIncrementalField.h"
#include "server/ucSourceCursor.h"

#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace vx::server {

namespace {

// The file is parsed on a thread of its own, on the cores the dispatcher spares for it (held as
// long as the stream is); where it spares none the job's thread parses it.
void parseAhead(TEngineJobContext &ctx, TextFileStream &stream)
{
    if (!ctx.PlaceStage) {
        stream.readAhead();
        return;
    }
    TStageCores cores = ctx.PlaceStage();
    if (cores.mask == 0)
        return;
    stream.readAhead([cores = std::move(cores)] { SetThreadAffinity(pthread_self(), cores.mask); });
}

QString stamp() { return FormatDateTimeText("yyyy-mm-dd hh:nn:ss", NowDateTime()); }

// The incremental lower bound goes in as a date first: a date column compares with it, and so
// does a text column holding dates in the kept form. The first row then tells how the column
// really holds its values (the declared type may say otherwise): where they are texts in the
// source patterns (compact dates in a text column) or compact dates in whole numbers (SQLite
// keeps '20240115' in a column declared a date as a number), the bound goes in in that form and
// the statement runs again. A column that gave no row for the date and may hold texts or numbers
// (a text column; on SQLite any column, typed by its stored values) is asked with the bound in
// those forms, since its values may sort below the date's own text form or apart from texts.
void followIncrementalColumn(TEngineJobContext &ctx, const TIncrementalField &field, const QString &kept)
{
    TSourceCursor &c = *ctx.qry_Source;
    const int column = c.IndexOf(ctx.ldm_Main->qry_Imp_Cfg.Text("sIncFieldName").trimmed());
    if (column < 0)
        return;
    using Held = TIncrementalField::Held;
    const auto held = [&] { return c.Eof() ? Held::Unknown : field.HeldAs(c.ValueAt(column)); };
    const auto rebind = [&](Held form) {
        c.Close();
        field.Bind(c.Statement(), "_INC_FLD_VAL", kept, ctx.sSrcDBType, form);
        c.Open();
    };
    if (!c.Eof()) {
        if (const Held form = held(); form == Held::Texts || form == Held::Numbers)
            rebind(form);
        return;
    }
    switch (c.Statement().record().field(column).metaType().id()) {
    case QMetaType::QString:
    case QMetaType::UnknownType:
    case QMetaType::Int:
    case QMetaType::LongLong: break;
    default: return;
    }
    for (const Held form : {Held::Texts, Held::Numbers}) {
        rebind(form);
        if (c.Eof())
            continue;
        if (const Held got = held(); got == form)
            return;
        else if (got == Held::Texts || got == Held::Numbers) {
            rebind(got);
            return;
        }
    }
    rebind(Held::Dates);
}

// Fills the statement's parameters and placeholders; true when the incremental lower bound was
// bound as a date, which the first row may correct (followIncrementalColumn).
bool setSourceQueryParams(TEngineJobContext &ctx, SqlStatement &q)
{
    const TRowSet &cfg = ctx.ldm_Main->qry_Imp_Cfg;
    ctx.lstParam_Name.clear();
    for (int i = 0; i < ctx.lstParam_Name_Value.size(); ++i) {
        const QString &line = ctx.lstParam_Name_Value[i];
        if (!line.startsWith("B_"))
            continue;
        const qsizetype eq = line.indexOf('=');
        const QString name = line.left(eq < 0 ? line.size() : eq).mid(2).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // Fewer types than names fails the pairing, as fewer values than names does.
        if (i >= ctx.lstParameterTypes.size())
            throw EVxError(QString("List index out of bounds (%1)").arg(i));
        const QString type = ctx.lstParameterTypes[i];
        ctx.lstParam_Name << name;
        ctx.lstLog << stamp() + ":> Parameter Name:" + name;
        ctx.lstLog << stamp() + ":> Parameter Value:" + value;
        SetQueryParamValue(q, name, type, value, ctx.sSrcDBType, ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
    }
    // Placeholders become quoted literals (quotes inside a value are doubled by the dialect);
    // @_SYSDATETIME goes before @_SYSDATE so that neither disturbs the other.
    const double now = NowDateTime();
    const TIncrementalField incField(cfg.Text("sIncFieldType"), ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
    const QList<QPair<QString, QString>> placeholders{
        {"@_RUN_COUNTER", QString::number(cfg.Integer("iCurrentCounter"))},
        {"@_SYSDATETIME", FormatDateTimeText(ctx.sSrcDateFmt + ' ' + ctx.sSrcTimeFmt, now)},
        {"@_SYSDATE", FormatDateTimeText(ctx.sSrcDateFmt, now)},
        {"@_SYSTIME", FormatDateTimeText(ctx.sSrcTimeFmt, now)},
        {"@_JOBID", QString::number(qint64(ctx.iJobCode))},
        {"@_JOB_RUN_SEQ", QString::number(qint64(ctx.iJobRunSeq))},
        {"@_DESCRIPTION", cfg.Text("sDescription")},
        {"@_INC_FLD_VAL", q.sql().contains("@_INC_FLD_VAL", Qt::CaseInsensitive)
                              ? incField.PlaceholderText(cfg.Text("sIncFieldLastValue"))
                              : QString()},
    };
    for (const auto &p : placeholders)
        if (q.sql().toUpper().contains(p.first))
            ReplaceQueryParamText(q, p.first, p.second);
    bool boundAsDate = false;
    if (q.sql().contains(":_INC_FLD_VAL", Qt::CaseInsensitive) && ctx.do_Cfg_Jnl
        && IsNotBlank(ctx.do_Cfg_Jnl->sMinIncFieldValue)) {
        incField.Bind(q, "_INC_FLD_VAL", ctx.do_Cfg_Jnl->sMinIncFieldValue, ctx.sSrcDBType);
        const TIncrementalField::Kind k = incField.kind();
        boundAsDate = (k == TIncrementalField::DateTime || k == TIncrementalField::Date || k == TIncrementalField::Time)
                      && ctx.sSrcDBType != QLatin1String("DB2");
    }
    QStringList keep = ctx.lstParam_Name;
    keep << "_INC_FLD_VAL" << "JOBID_ACC_TBL";
    RemoveUnlistedParams(q, keep);
    return boundAsDate;
}

void openSource(TEngineJobContext &ctx, bool express)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    ctx.CloseSourceQueries();
    const TRowSet &cfg = dm.qry_Imp_Cfg;
    QString sql = cfg.Text("sSrcSqlQry");
    TRowSet &xml = dm.qry_xml_List;
    for (xml.First(); !xml.Eof(); xml.Next()) {
        const QString table = xml.Text("sTableName");
        if (!table.isEmpty())
            sql.replace(table, table + "_" + QString::number(qint64(ctx.iJobCode)), Qt::CaseInsensitive);
    }
    xml.First();
    const QString accepted = cfg.Text("sSrcAcceptedTbl");
    const bool wrap = ctx.bFirstAftResume && IsNotBlank(accepted);
    ctx.bResumedByAcceptedTbl = wrap;
    if (wrap) {
        CheckSqlIdentifier(accepted.trimmed(), "table");
        QStringList lines{"Select * from (", sql, ") result100",
                          "where not exists(select * from " + accepted.trimmed() + " DetTbl100",
                          "where DetTbl100.JOBID =:JOBID_ACC_TBL"};
        const QString keys[3] = {ctx.sSrcKey1, ctx.sSrcKey2, ctx.sSrcKey3};
        const bool set[3] = {true, ctx.bSrcKey2, ctx.bSrcKey3};
        for (int i = 0; i < 3; ++i) {
            if (!set[i])
                continue;
            CheckSqlIdentifier(keys[i].trimmed(), "column");
            lines << "and result100." + keys[i].trimmed() + "= DetTbl100." + keys[i].trimmed();
        }
        lines << ")";
        sql = lines.join('\n');
        ctx.bFirstAftResume = false;
    }
    const int st = ctx.iSourceType;
    if (st == 101 || st == 102) {
        auto text = TextFolderSource::fromConnectString(dm.sSrcConn_Str);
        // A statement that only selects columns of one file (no parameters, no placeholders)
        // reads the file straight from disk instead of loading it into the bridge first.
        const bool bound = std::any_of(ctx.lstParam_Name_Value.cbegin(), ctx.lstParam_Name_Value.cend(),
                                       [](const QString &line) { return line.startsWith("B_"); });
        TTextSourceStatement read = ReadTextSourceStatement(*text, sql, !wrap && !bound);
        if (read.stream) {
            parseAhead(ctx, *read.stream);
            ctx.qry_Source = std::make_unique<TSourceCursor>(std::move(text), std::move(read.stream));
        } else {
            ctx.qry_Source = std::make_unique<TSourceCursor>(std::move(text));
            sql = read.sql;
        }
        // A file read as ANSI that also holds UTF-8 sequences is named in the job's log.
        for (const QString &notice : ctx.qry_Source->TextSource()->takeNotices())
            ctx.lstLog << stamp() + ":> " + notice;
    } else {
        ctx.qry_Source = std::make_unique<TSourceCursor>(dm.Source());
    }
    bool incrementalDate = false;
    if (ctx.qry_Source->Streamed()) {
        ctx.lstParam_Name.clear();
    } else {
        SqlStatement &q = ctx.qry_Source->Statement();
        q.setSql(sql);
        if (wrap)
            SetQueryParamValue(q, "JOBID_ACC_TBL", "INTEGER", QString::number(qint64(ctx.iJobCode)), ctx.sSrcDBType,
                               ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
        incrementalDate = setSourceQueryParams(ctx, q);
        // A "@" parameter stands bare in the text and may name a file: it is read once it is in,
        // as the client reads the statement after binding it.
        if (TextFolderSource *text = ctx.qry_Source->TextSource())
            q.setSql(ReadTextSourceStatement(*text, q.sql(), false).sql);
        sql = q.sql();
    }
    if (express)
        ctx.lstLog << stamp() + ":> " + sql;
    ctx.qry_Source->Open();
    if (incrementalDate)
        followIncrementalColumn(
            ctx, TIncrementalField(cfg.Text("sIncFieldType"), ctx.sSrcDateFmt, ctx.sSrcTimeFmt),
            ctx.do_Cfg_Jnl->sMinIncFieldValue);
    // The rule language's column functions read the record the cursor stands on.
    if (ctx.OExpression)
        ctx.OExpression->Tables().SetSourceRecord(ctx.qry_Source.get());
    FlushThreadLog(ctx);
    ctx.iDebugPosition = 35;
}

void prepareAccepted(TEngineJobContext &ctx)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    const QString table = dm.qry_Imp_Cfg.Text("sSrcAcceptedTbl").trimmed();
    ctx.qry_Source_Succ.reset();
    if (table.isEmpty()) {
        ctx.bSuccessful_Table = false;
        ctx.iDebugPosition = 36;
        return;
    }
    CheckSqlIdentifier(table, "table");
    QStringList keys;
    QStringList types;
    const QString names[3] = {ctx.sSrcKey1, ctx.sSrcKey2, ctx.sSrcKey3};
    const bool set[3] = {ctx.bSrcKey1, ctx.bSrcKey2, ctx.bSrcKey3};
    const QString typeNames[3] = {ctx.sSrcKey1Type, ctx.sSrcKey2Type, ctx.sSrcKey3Type};
    for (int i = 0; i < 3; ++i) {
        if (!set[i])
            continue;
        CheckSqlIdentifier(names[i].trimmed(), "column");
        keys << names[i].trimmed();
        types << typeNames[i];
    }
    QStringList lines{"Insert into " + table, "(", "  JobID"};
    for (const QString &k : keys)
        lines << "  ," + k;
    lines << ")" << "values" << "(" << "  :JobID";
    for (const QString &k : keys)
        lines << "  ,:" + k;
    lines << ")";
    ctx.qry_Source_Succ = std::make_unique<TAcceptedInsert>(dm, ctx.qry_Source.get());
    SqlStatement &q = ctx.qry_Source_Succ->Statement();
    q.setSql(lines.join('\n'));
    SetQueryParamType(q, "JobID", "INTEGER", ctx.sSrcDBType, ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
    for (int i = 0; i < keys.size(); ++i)
        if (IsNotBlank(types[i]))
            SetQueryParamType(q, keys[i], types[i], ctx.sSrcDBType, ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
    ctx.bSuccessful_Table = true;
    ctx.iDebugPosition = 36;
}

} // namespace

void FlushThreadLog(TEngineJobContext &ctx)
{
    if (ctx.lstLog.isEmpty())
        return;
    WriteLogFile("JobID_" + QString::number(qint64(ctx.iJobCode)), ctx.sMachineName, ctx.sLogPath, ctx.sAppID,
                 ctx.lstLog);
    ctx.lstLog.clear();
}

void SetParameterLists(TEngineJobContext &ctx)
{
    ctx.lstParameterNames.clear();
    ctx.lstParameterTypes.clear();
    ctx.lstParameterValues.clear();
    ctx.lstParam_Name_Value.clear();
    ctx.lstParam_Name.clear();
    const TRowSet &cfg = ctx.ldm_Main->qry_Imp_Cfg;
    SplitText(cfg.Text("sParamListName"), ',', ctx.lstParameterNames);
    SplitText(cfg.Text("sParamListType"), ',', ctx.lstParameterTypes);
    if (ctx.do_Cfg_Jnl)
        SplitText(ctx.do_Cfg_Jnl->sParamListValue, '|', ctx.lstParameterValues);
    for (int i = 0; i < ctx.lstParameterNames.size(); ++i) {
        if (i >= ctx.lstParameterValues.size())
            throw EVxError(QString("List index out of bounds (%1)").arg(i));
        ctx.lstParam_Name_Value << ctx.lstParameterNames[i] + "=" + ctx.lstParameterValues[i];
    }
}

void OpenSourceQuery(TEngineJobContext &ctx) { openSource(ctx, false); }
void OpenSourceQueryExpress(TEngineJobContext &ctx) { openSource(ctx, true); }
void PrepareAcceptedInsert(TEngineJobContext &ctx) { prepareAccepted(ctx); }
void PrepareAcceptedInsertExpress(TEngineJobContext &ctx) { prepareAccepted(ctx); }

QStringList SplitSqlHeader(const QString &pi_sText)
{
    QStringList out;
    QString rest = pi_sText;
    while (!rest.trimmed().isEmpty()) {
        const QString trimmed = rest.trimmed();
        if (trimmed.startsWith("--")) {
            // A comment line ends at its line break (CR LF, or LF alone).
            const qsizetype lb = trimmed.indexOf('\n');
            rest = lb < 0 ? QString() : trimmed.mid(lb + 1);
            continue;
        }
        const qsizetype semi = rest.indexOf(';');
        if (semi >= 0) {
            out << rest.left(semi).trimmed();
            rest = rest.mid(semi + 1);
        } else {
            out << rest.trimmed();
            rest.clear();
        }
    }
    return out;
}

} // namespace vx::server
