// Record loading: the current source record becomes named variables of the job's rule engine
// (real columns from the source row, virtual columns from their expressions, plug-in columns
// from the plug-in), the after-load script runs, and every validation rule of every column is
// evaluated; each rule that fires is one business-rule rejection.
#include "server/ucEngineInternal.h"

#include "common/DLLInterface.h"
#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/ucApplication.h"
#include "server/ucSourceCursor.h"

#include <cmath>

namespace vx::server {

QString ErrorText(const std::exception &e)
{
    const auto *vxe = dynamic_cast<const EVxError *>(&e);
    return vxe ? vxe->message() : QString::fromUtf8(e.what());
}

TRecordView CursorView(TEngineJobContext &ctx)
{
    TSourceCursor *c = ctx.qry_Source.get();
    return TRecordView{c && c->Active() ? c : nullptr};
}

bool VariantToDateTime(const QVariant &v, const QString &pattern, double &out)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: out = QDateTimeToDateTime(v.toDateTime()); return true;
    case QMetaType::QDate: out = QDateTimeToDateTime(v.toDate().startOfDay()); return true;
    case QMetaType::QTime: out = double(v.toTime().msecsSinceStartOfDay()) / 86400000.0; return true;
    default: break;
    }
    // Text comes from sources without date types (SQLite, text files): an ISO date-time, date
    // or time of day (a TIME column), else the source's own pattern.
    const QString text = v.toString().trimmed();
    if (const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs); iso.isValid()) {
        out = QDateTimeToDateTime(iso);
        return true;
    }
    if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid()) {
        out = QDateTimeToDateTime(date.startOfDay());
        return true;
    }
    if (const QTime time = QTime::fromString(text, Qt::ISODateWithMs); time.isValid()) {
        out = double(time.msecsSinceStartOfDay()) / 86400000.0;
        return true;
    }
    return TryReadDateTimeByFormat(text, pattern, out);
}

QString GetSourceDateTimeText(TEngineJobContext &ctx, const QVariant &value, TFieldType kind)
{
    double d = 0;
    bool read = false;
    try {
        read = VariantToDateTime(value, ctx.sSourceDateTimeFormat, d);
    } catch (const std::exception &) {
    }
    if (!read) {
        // A value that is no date is refused with the record, not passed on as none (which
        // would store a null in its place); a blank is none.
        const QString text = TRowSet::VariantText(value);
        if (IsBlank(text))
            return {};
        throw EConvertError("'" + text + "' is not a valid "
                            + (kind == ftTime ? "time" : kind == ftDate ? "date" : "date and time"));
    }
    try {
        // A time of day reaches the rules as a time and a date as a date, so that each maps onto
        // a destination column of its own kind.
        if (kind == ftTime)
            return FormatDateTimeText(ctx.sSrcTimeFmt, d - std::floor(d));
        if (kind == ftDate)
            return FormatDateTimeText(ctx.sSrcDateFmt, d);
        return FormatDateTimeText(ctx.sSourceDateTimeFormat, d);
    } catch (const std::exception &) {
        return {};
    }
}

namespace {

// The column's index in the current row; the index is looked up once per cursor opening. A
// column the query does not select is an error of the record, not a null.
int columnIndex(TdcImp_Src_Fld &f, const TSourceCursor &cursor)
{
    if (f.iSrcLayout != cursor.Layout()) {
        f.iSrcColumn = cursor.IndexOf(f.sFldName);
        // A column generated under a name the rules can use (a file's "eol-server" becomes
        // EOL_SERVER) reads the source's column its mapping names.
        if (f.iSrcColumn < 0 && !f.sFldMap.trimmed().isEmpty())
            f.iSrcColumn = cursor.IndexOf(f.sFldMap);
        f.iSrcLayout = cursor.Layout();
    }
    if (f.iSrcColumn < 0)
        throw EVxError(QString("Field '%1' not found").arg(f.sFldName));
    return f.iSrcColumn;
}

// " in record N": the record by its place in the source, counting the records read before it.
QString recordPlace(const TEngineJobContext &ctx)
{
    if (!ctx.doJobResumeInfo)
        return {};
    const TdcJobResume &r = *ctx.doJobResumeInfo;
    return " in record " + QString::number(qint64(r.iSrcAccCnt) + r.iSrcRejCnt + 1);
}

// Sets the field's variable through its kept slot; the slot is looked up (or the variable
// created) again only when the variable store changed owners of its slots.
void setFieldVariable(TExpression &expr, TdcImp_Src_Fld &f, bool isNull)
{
    if (f.iVarGeneration != expr.VariablesGeneration() || f.iVarSlot == 0) {
        f.iVarSlot = expr.VariableSlot(f.sFldName);
        if (f.iVarSlot == 0) {
            expr.SetVariable(f.sFldName, f.sValue, f.FldDBType, isNull);
            f.iVarSlot = expr.VariableSlot(f.sFldName);
            f.iVarGeneration = expr.VariablesGeneration();
            return;
        }
        f.iVarGeneration = expr.VariablesGeneration();
    }
    expr.SetVariableBySlot(f.iVarSlot, f.sValue, f.FldDBType, isNull);
}

// The same for a file's field given as its UTF-8 bytes: neither the variable nor sValue is
// decoded until a rule or a message reads it.
void setFieldVariableUtf8(TExpression &expr, TdcImp_Src_Fld &f, QByteArrayView utf8)
{
    const bool isNull = utf8.isEmpty();
    f.pendingUtf8 = utf8;
    f.bValuePending = true;
    if (f.iVarGeneration != expr.VariablesGeneration() || f.iVarSlot == 0) {
        f.iVarSlot = expr.VariableSlot(f.sFldName);
        if (f.iVarSlot == 0) {
            expr.SetVariable(f.sFldName, f.Value(), f.FldDBType, isNull);
            f.iVarSlot = expr.VariableSlot(f.sFldName);
            f.iVarGeneration = expr.VariablesGeneration();
            return;
        }
        f.iVarGeneration = expr.VariablesGeneration();
    }
    expr.SetVariableBySlotUtf8(f.iVarSlot, utf8, f.FldDBType, isNull);
}

// Loads the columns of the record; the text each column received is kept in its sValue.
void loadColumns(TEngineJobContext &ctx, const TRecordView &record)
{
    TExpression &expr = *ctx.OExpression;
    for (TdcImp_Src_Fld *f : *ctx.lstSrcFld) {
        f->bValuePending = false;
        if (!f->bNotVertual) {
            bool isNull = false;
            f->sValue = expr.ExecExpression(f->sFldMap, isNull);
            expr.SetVariable(f->sFldName, f->sValue, f->FldDBType, false);
            continue;
        }
        // A real column the record does not have (a file record) counts as null.
        bool isNull = true;
        QVariant held;
        const QVariant *v = &held;  // a file's value is read in place, any other is held here
        if (record.cursor) {
            const int column = columnIndex(*f, *record.cursor);
            // A file's column that stays a text is taken as the text it was decoded into, no
            // value made around it; the same text and null flag as through the value.
            if (f->bWideMemo || (!f->bBlob && !f->bDatetime)) {
                QByteArrayView utf8;
                const QString *made = nullptr;
                if (record.cursor->BytesAt(column, utf8, made)) {
                    if (made) {
                        f->sValue = *made;
                        setFieldVariable(expr, *f, made->isNull());
                    } else {
                        setFieldVariableUtf8(expr, *f, utf8);
                    }
                    continue;
                }
                const QString *text = nullptr;
                try {
                    text = record.cursor->TextRefAt(column);
                    if (text) {
                        f->sValue = *text;
                        isNull = text->isNull();
                    }
                } catch (const std::exception &) {
                    f->sValue = QString();
                    isNull = true;
                    text = &f->sValue;
                }
                if (text) {
                    setFieldVariable(expr, *f, isNull);
                    continue;
                }
            }
            try {
                if (const QVariant *in = record.cursor->ValueRefAt(column))
                    v = in;
                else
                    held = record.cursor->ValueAt(column);
                isNull = v->isNull();
            } catch (const std::exception &) {
                v = &held;
                isNull = true;
            }
        }
        if (f->bBlob && !f->bWideMemo) {
            f->BlobValue = isNull ? QByteArray() : v->toByteArray();
            f->sValue.clear();
            continue;
        }
        if (f->bDatetime && !f->bWideMemo) {
            try {
                f->sValue = isNull ? QString() : GetSourceDateTimeText(ctx, *v, f->FldDBType);
            } catch (const EConvertError &e) {
                throw EConvertError("The value of column " + f->sFldName + recordPlace(ctx) + " cannot be read: "
                                    + e.message());
            }
        } else {
            f->sValue = TRowSet::VariantText(*v);
        }
        setFieldVariable(expr, *f, isNull);
    }
    if (ctx.bCFGHasScripts && ctx.RunAfterLoadScript)
        ctx.RunAfterLoadScript();
}

bool checkRules(TEngineJobContext &ctx)
{
    TExpression &expr = *ctx.OExpression;
    bool passed = true;
    for (TdcImp_Src_Fld *f : *ctx.lstSrcFld) {
        for (const auto &rule : f->doaImpRules) {
            bool isNull = false;
            if (expr.ExecExpression(rule->sRulZiv, isNull) != ctx.sRulesTrgOn)
                continue;
            TdcRejected &r = *ctx.doRejected;
            r.iJobCode = ctx.iJobCode;
            r.iRuleCode = rule->iRuleCode;
            r.iFrom = 0;
            r.sParam1 = f->sFldName;
            r.sParam2 = f->Value();
            r.sParam3.clear();
            bool n = false;
            r.sKey1 = ctx.bSrcKey1 ? expr.ExecExpression(ctx.sSrcKey1, n) : QString();
            r.sKey2 = ctx.bSrcKey2 ? expr.ExecExpression(ctx.sSrcKey2, n) : QString();
            r.sKey3 = ctx.bSrcKey3 ? expr.ExecExpression(ctx.sSrcKey3, n) : QString();
            ctx.uoApplication->Log_Bus_Err(&r, true);
            passed = false;
        }
    }
    return passed;
}

} // namespace

bool LoadSourceRecordWithRules(TEngineJobContext &ctx, const TRecordView &record)
{
    try {
        loadColumns(ctx, record);
        return checkRules(ctx);
    } catch (const std::exception &e) {
        throw EVxError("[On load source record]: " + ErrorText(e));
    }
}

bool LoadSourceRecordForCopy(TEngineJobContext &ctx, const TRecordView &record)
{
    try {
        loadColumns(ctx, record);
        return true;
    } catch (const std::exception &e) {
        throw EVxError("[On load source record]: " + ErrorText(e));
    }
}

bool LoadRecordFrom(TEngineJobContext &ctx, const TRecordView &record)
{
    return ctx.bCopy ? LoadSourceRecordForCopy(ctx, record) : LoadSourceRecordWithRules(ctx, record);
}

bool LoadSourceRecord(TEngineJobContext &ctx) { return LoadRecordFrom(ctx, CursorView(ctx)); }

bool LoadPlugInRecord(TEngineJobContext &ctx, TDLLInterface &plugIn)
{
    try {
        TExpression &expr = *ctx.OExpression;
        for (TdcImp_Src_Fld *f : *ctx.lstSrcFld) {
            f->bValuePending = false;
            f->sValue = plugIn.GetFieldByName(f->sFldName);
            expr.SetVariable(f->sFldName, f->sValue, f->FldDBType, false);
        }
        if (ctx.bCFGHasScripts && ctx.RunAfterLoadScript)
            ctx.RunAfterLoadScript();
        return checkRules(ctx);
    } catch (const std::exception &e) {
        throw EVxError("[On load source plug-in record]: " + ErrorText(e));
    }
}

} // namespace vx::server
