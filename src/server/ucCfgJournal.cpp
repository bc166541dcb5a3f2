// The sequence journal of a configuration run (Sys_Cfg_Jnl) and incremental extraction: the
// run's lower bound, the highest value read, and moving the configuration's last value and run
// counter forward after the run.
#include "server/ucEngineInternal.h"

#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucIncrementalField.h"
#include "server/ucSourceCursor.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vx::server {

namespace {

qint64 code(double v) { return qint64(std::llround(v)); }

// Moves a configuration's running bounds by one value; true when it raised the maximum.
template <typename T>
bool moveBounds(T value, T &min, T &max, bool first)
{
    const bool raised = first || value > max;
    if (raised)
        max = value;
    min = first ? value : std::min(min, value);
    return raised;
}

TIncrementalField fieldOf(const TEngineJobContext &ctx, const QString &type)
{
    return TIncrementalField(type, ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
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
            if (ctx.bIncremental && fieldOf(ctx, ctx.sIncFldType).Beyond(ctx.sIncFldValue, jnl->sMinIncFieldValue)) {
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
    const TIncrementalField field = fieldOf(ctx, ctx.sIncFldType);
    // The run's lower bound (sMinIncFieldValue) stays what the source query was opened with, so
    // that a resumed run reads the same rows in the same order; only the highest value and the
    // last value move. The highest value starts from the configuration's first record ("no
    // value yet" is no value at all, so midnight and negative numbers count like any other).
    const bool first = !ctx.bIncFieldSeen;
    bool raised = false;
    switch (field.kind()) {
    case TIncrementalField::DateTime:
    case TIncrementalField::Date:
    case TIncrementalField::Time: {
        const double d = field.SourceDate(v);
        raised = moveBounds(d, ctx.dtMinIncField, ctx.dtMaxIncField, first);
        if (raised)
            jnl.sMaxIncFieldValue = field.DateText(d);
        break;
    }
    case TIncrementalField::Integer: {
        const qint64 n = field.SourceWhole(v);
        raised = moveBounds(n, ctx.dlMinIncField, ctx.dlMaxIncField, first);
        if (raised)
            jnl.sMaxIncFieldValue = QString::number(n);
        break;
    }
    case TIncrementalField::Float: {
        // Kept as read: a whole-number copy of 12.7 would make the next run read (12, 12.7] again.
        const bool isDouble = v.typeId() == QMetaType::Double;
        const double x = isDouble ? v.toDouble() : field.SourceNumber(v);
        raised = moveBounds(x, ctx.dfMinIncField, ctx.dfMaxIncField, first);
        // A double in as many digits as tell it from its neighbours: fifteen would let the next
        // run read again, or skip, the rows the rounding passed over.
        if (raised)
            jnl.sMaxIncFieldValue = isDouble ? QString::number(x, 'g', QLocale::FloatingPointShortest)
                                             : TRowSet::VariantText(v).trimmed();
        break;
    }
    case TIncrementalField::Text: {
        const QString s = TRowSet::VariantText(v);
        if (ctx.sMaxIncField.isEmpty() || s > ctx.sMaxIncField)
            ctx.sMaxIncField = s;
        if (ctx.sMinIncField.isEmpty() || s < ctx.sMinIncField)
            ctx.sMinIncField = s;
        raised = true;
        jnl.sMaxIncFieldValue = ctx.sMaxIncField;
        break;
    }
    case TIncrementalField::None: return;
    }
    ctx.bIncFieldSeen = true;
    if (raised && field.Beyond(jnl.sMaxIncFieldValue, jnl.sIncFieldLastValue))
        jnl.sIncFieldLastValue = jnl.sMaxIncFieldValue;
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
    ctx.ldm_Main->RepositoryWrite([=](DbConnection &conn) { WriteCfgJnlIncBounds(conn, job, cfg, minV, maxV); });
}

void WriteCfgJnlIncBounds(DbConnection &conn, qint64 jobCode, qint64 cfgCode, const QString &minValue,
                          const QString &maxValue)
{
    SqlStatement q(conn);
    q.setSql("Update Sys_Cfg_Jnl set sMinIncFieldValue=:sMinIncFieldValue,sMaxIncFieldValue=:sMaxIncFieldValue "
             "where iJobCode=:iJobCode and iCfgCode=:iCfgCode ");
    q.setValue(u"sMinIncFieldValue", minValue.left(50));
    q.setValue(u"sMaxIncFieldValue", maxValue.left(50));
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"iCfgCode", cfgCode);
    q.exec();
}

void UpdateCfgSequence(TEngineJobContext &ctx)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    const TRowSet &cfg = dm.qry_Imp_Cfg;
    const qint64 cfgCode = cfg.Integer("iCfgCode"), mainCode = cfg.Integer("iMainCode"),
                 verNum = cfg.Integer("iVerNum");
    const TIncrementalField field = fieldOf(ctx, cfg.Text("sIncFieldType"));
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
    // Text values leave the configuration's last value alone; every other kind moves it forward.
    if (field.kind() == TIncrementalField::Text || field.kind() == TIncrementalField::None)
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        SqlStatement r(conn);
        r.setSql("select sIncFieldLastValue from Imp_Cfg" + where);
        keys(r);
        r.exec();
        const QVariant current = r.next() ? r.value(0) : QVariant();
        r.close();
        const QString cur = TRowSet::VariantText(current);
        // Numbers compare as numbers (a stored text that is none raises), dates and times as
        // dates and times.
        if (!field.Beyond(jnlLast, cur))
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
