// The sequence journal of a configuration run (Sys_Cfg_Jnl) and incremental extraction: the
// run's lower bound, the highest value read, and moving the configuration's last value and run
// counter forward after the run.
#include "server/ucEngineInternal.h"

#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucSourceCursor.h"

#include <cmath>

namespace vx::server {

namespace {

qint64 code(double v) { return qint64(std::llround(v)); }

enum class IncKind { DateTime, Date, Time, Number, Text, None };

IncKind kindOf(const QString &type)
{
    const QString t = type.toUpper();
    if (t == "DATE_TIME")
        return IncKind::DateTime;
    if (t == "DATE")
        return IncKind::Date;
    if (t == "TIME")
        return IncKind::Time;
    if (t == "INTEGER" || t == "FLOAT" || t == "AUTO_INC")
        return IncKind::Number;
    if (t == "STRING" || t == "UNKNOWN")
        return IncKind::Text;
    return IncKind::None;
}

QString patternOf(const TEngineJobContext &ctx, IncKind kind)
{
    switch (kind) {
    case IncKind::DateTime: return ctx.sSrcDateFmt + ' ' + ctx.sSrcTimeFmt;
    case IncKind::Date: return ctx.sSrcDateFmt;
    case IncKind::Time: return ctx.sSrcTimeFmt;
    default: return {};
    }
}

double readDate(const QString &text, const QString &pattern)
{
    const double v = StrToDateTimeByFormat(text.trimmed(), pattern);
    if (v == 0 && !text.trimmed().isEmpty())
        throw EConvertError("'" + text + "' is not a valid date and time");
    return v;
}

qint64 readWhole(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return qint64(std::trunc(d));
}

// Whether a is beyond b for the incremental type (a blank b is always passed).
bool beyond(const TEngineJobContext &ctx, const QString &type, const QString &a, const QString &b)
{
    if (IsBlank(a))
        return false;
    if (IsBlank(b))
        return true;
    const IncKind kind = kindOf(type);
    switch (kind) {
    case IncKind::DateTime:
    case IncKind::Date:
    case IncKind::Time: {
        const QString pattern = patternOf(ctx, kind);
        return readDate(a, pattern) > readDate(b, pattern);
    }
    case IncKind::Number: return readWhole(a) > readWhole(b);
    case IncKind::Text: return a > b;
    case IncKind::None: return false;
    }
    return false;
}

double dateValue(const TEngineJobContext &ctx, const QVariant &v, IncKind kind)
{
    double d = 0;
    if (!VariantToDateTime(v, patternOf(ctx, kind), d))
        throw EConvertError("'" + v.toString() + "' is not a valid date and time");
    return d;
}

} // namespace

std::unique_ptr<Tdc_Cfg_Jnl> LoadCfgJournal(TEngineJobContext &ctx, int pi_iCfgCode, bool pi_bAfterResume)
{
    auto jnl = std::make_unique<Tdc_Cfg_Jnl>();
    jnl->iJobCode = ctx.iJobCode;
    jnl->iCfgCode = pi_iCfgCode;
    SqlStatement &q = ctx.ldm_Main->qry_General();
    q.setSql("select * from Sys_Cfg_Jnl where iJobCode = :iJobCode and iCfgCode=:iCfgCode ");
    q.setValue(u"iJobCode", code(ctx.iJobCode));
    q.setValue(u"iCfgCode", pi_iCfgCode);
    TRowSet row;
    row.Open(q);
    if (row.RecordCount() == 1) {
        jnl->iCurrentCounter = int(row.Integer("iCurrentCounter"));
        jnl->iIncFldVisable = int(row.Integer("iIncFldVisable"));
        jnl->sParamListValue = row.Text("sParamListValue");
        jnl->sIncFieldLastValue = row.Text("sIncFieldLastValue");
        jnl->sMaxIncFieldValue = row.Text("sMaxIncFieldValue");
        if (pi_bAfterResume) {
            jnl->sMinIncFieldValue = row.Text("sMinIncFieldValue");
        } else {
            // A repeating job keeps the journal row of its submission: a new run starts from the
            // configuration's last value when an earlier run has moved it past that row's value.
            jnl->sMinIncFieldValue = jnl->sIncFieldLastValue;
            if (ctx.bIncremental && beyond(ctx, ctx.sIncFldType, ctx.sIncFldValue, jnl->sMinIncFieldValue)) {
                jnl->sMinIncFieldValue = ctx.sIncFldValue;
                jnl->sIncFieldLastValue = ctx.sIncFldValue;
            }
        }
    } else {
        jnl->iCurrentCounter = 0;
        jnl->iIncFldVisable = 1;
        jnl->sMinIncFieldValue = ctx.sIncFldValue;
    }
    return jnl;
}

void TrackIncrementalValue(TEngineJobContext &ctx, const QVariant &v)
{
    if (!ctx.bIncremental || !ctx.do_Cfg_Jnl || v.isNull())
        return;
    Tdc_Cfg_Jnl &jnl = *ctx.do_Cfg_Jnl;
    const IncKind kind = kindOf(ctx.sIncFldType);
    // The run's lower bound (sMinIncFieldValue) stays what the source query was opened with, so
    // that a resumed run reads the same rows in the same order; only the highest value and the
    // last value move.
    switch (kind) {
    case IncKind::DateTime:
    case IncKind::Date:
    case IncKind::Time: {
        const double d = dateValue(ctx, v, kind);
        ctx.dtMaxIncField = std::max(ctx.dtMaxIncField, d);
        ctx.dtMinIncField = std::min(ctx.dtMinIncField, d);
        const QString pattern = patternOf(ctx, kind);
        jnl.sMaxIncFieldValue = FormatDateTimeText(pattern, ctx.dtMaxIncField);
        if (IsBlank(jnl.sIncFieldLastValue) || readDate(jnl.sIncFieldLastValue, pattern) < ctx.dtMaxIncField)
            jnl.sIncFieldLastValue = jnl.sMaxIncFieldValue;
        break;
    }
    case IncKind::Number: {
        const qint64 n = readWhole(TRowSet::VariantText(v));
        ctx.dlMaxIncField = std::max(ctx.dlMaxIncField, n);
        ctx.dlMinIncField = std::min(ctx.dlMinIncField, n);
        jnl.sMaxIncFieldValue = QString::number(ctx.dlMaxIncField);
        if (IsBlank(jnl.sIncFieldLastValue) || readWhole(jnl.sIncFieldLastValue) < ctx.dlMaxIncField)
            jnl.sIncFieldLastValue = jnl.sMaxIncFieldValue;
        break;
    }
    case IncKind::Text: {
        const QString s = TRowSet::VariantText(v);
        if (ctx.sMaxIncField.isEmpty() || s > ctx.sMaxIncField)
            ctx.sMaxIncField = s;
        if (ctx.sMinIncField.isEmpty() || s < ctx.sMinIncField)
            ctx.sMinIncField = s;
        jnl.sMaxIncFieldValue = ctx.sMaxIncField;
        if (IsBlank(jnl.sIncFieldLastValue) || ctx.sMaxIncField > jnl.sIncFieldLastValue)
            jnl.sIncFieldLastValue = ctx.sMaxIncField;
        break;
    }
    case IncKind::None: break;
    }
}

void TrackIncrementalField(TEngineJobContext &ctx)
{
    if (!ctx.bIncremental || !ctx.qry_Source || ctx.qry_Source->Eof())
        return;
    TrackIncrementalValue(ctx, ctx.qry_Source->Value(ctx.sIncFldName));
}

void UpdateCfgJnlIncBounds(TEngineJobContext &ctx)
{
    if (!ctx.do_Cfg_Jnl)
        return;
    const Tdc_Cfg_Jnl &jnl = *ctx.do_Cfg_Jnl;
    const QString minV = jnl.sMinIncFieldValue.left(50), maxV = jnl.sMaxIncFieldValue.left(50);
    const qint64 job = code(ctx.iJobCode);
    const qint64 cfg = ctx.ldm_Main->qry_Imp_Cfg.Integer("iCfgCode");
    ctx.ldm_Main->RepositoryWrite([=](DbConnection &conn) {
        SqlStatement q(conn);
        q.setSql("Update Sys_Cfg_Jnl set sMinIncFieldValue=:sMinIncFieldValue,sMaxIncFieldValue=:sMaxIncFieldValue "
                 "where iJobCode=:iJobCode and iCfgCode=:iCfgCode ");
        q.setValue(u"sMinIncFieldValue", minV);
        q.setValue(u"sMaxIncFieldValue", maxV);
        q.setValue(u"iJobCode", job);
        q.setValue(u"iCfgCode", cfg);
        q.exec();
    });
}

void UpdateCfgSequence(TEngineJobContext &ctx)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    const TRowSet &cfg = dm.qry_Imp_Cfg;
    const qint64 cfgCode = cfg.Integer("iCfgCode"), mainCode = cfg.Integer("iMainCode"),
                 verNum = cfg.Integer("iVerNum");
    const QString type = cfg.Text("sIncFieldType");
    const IncKind kind = kindOf(type);
    const QString jnlLast = ctx.do_Cfg_Jnl ? ctx.do_Cfg_Jnl->sIncFieldLastValue : QString();
    const QString where = " where iCfgCode=:iCfgCode and iMainCode=:iMainCode and iVerNum=:iVerNum";
    const auto keys = [&](SqlStatement &q) {
        q.setValue(u"iCfgCode", cfgCode);
        q.setValue(u"iMainCode", mainCode);
        q.setValue(u"iVerNum", verNum);
    };
    // Several jobs of one template may end at the same moment: the counter moves in one
    // statement, and the last value only by a conditional update that fails when another job
    // changed it since it was read (then it is read again).
    DbConnection &conn = dm.Main();
    conn.inOwnTransaction([&] {
        SqlStatement q(conn);
        q.setSql("update Imp_Cfg set iCurrentCounter = case when coalesce(iCurrentCounter,0) < coalesce(iMaxCounter,0) "
                 "then coalesce(iCurrentCounter,0) + 1 else coalesce(iMinCounter,0) end" + where);
        keys(q);
        q.exec();
    });
    if (kind != IncKind::Number && kind != IncKind::DateTime && kind != IncKind::Date)
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        SqlStatement r(conn);
        r.setSql("select sIncFieldLastValue from Imp_Cfg" + where);
        keys(r);
        r.exec();
        const QVariant current = r.next() ? r.value(0) : QVariant();
        r.close();
        const QString cur = TRowSet::VariantText(current);
        // Numbers compare as numbers; dates are read with the source date and time formats.
        bool move = false;
        if (IsBlank(jnlLast))
            move = false;
        else if (kind == IncKind::Number)
            move = IsBlank(cur) || jnlLast.trimmed().toDouble() > cur.trimmed().toDouble();
        else
            move = beyond(ctx, "DATE_TIME", jnlLast, cur);
        if (!move)
            return;
        SqlStatement u(conn);
        u.setSql("update Imp_Cfg set sIncFieldLastValue=:sNew" + where
                 + (current.isNull() ? " and sIncFieldLastValue is null" : " and sIncFieldLastValue=:sOld"));
        u.setValue(u"sNew", jnlLast.left(50));
        keys(u);
        if (!current.isNull())
            u.setValue(u"sOld", cur);
        conn.inOwnTransaction([&] { u.exec(); });
        if (u.rowsAffected() > 0)
            return;
    }
    throw EVxError("The incremental last value of configuration " + QString::number(cfgCode)
                   + " is changed by other jobs all the time");
}

} // namespace vx::server
