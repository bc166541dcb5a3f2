// TucApplication: writing the current source record into one destination table by its
// population method (insert, copy, update, update-or-insert, delete, text file, binary file,
// BigQuery, plug-in), with the column rules, what-if counting, the run log, database errors and
// the identity-insert switch.
#include "ucApplication.h"

#include "common/ucTextRoutines.h"
#include "common/vxSqlDialectText.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucBulkInsert.h"

#include <QRegularExpression>

namespace vx::server {

namespace {

QString errorText(const std::exception &e)
{
    const auto *vxe = dynamic_cast<const EVxError *>(&e);
    return vxe ? vxe->message() : QString::fromUtf8(e.what());
}

// " (source A = 'x', B = 'y')": the record's values of the source columns a rule names, for a
// message about the value the rule gave.
QString sourceValuesNamedIn(const TSrcFieldList *fields, const QString &rule)
{
    if (!fields)
        return {};
    // Names outside text literals, not followed by "(" (a function's name).
    static const QRegularExpression token(R"re("(?:[^"]|"")*"|([A-Za-z_][A-Za-z0-9_.]*)(\s*\()?)re");
    QStringList named;
    for (auto m = token.globalMatch(rule); m.hasNext();) {
        const auto match = m.next();
        if (match.captured(1).isEmpty() || !match.captured(2).isEmpty())
            continue;
        for (TdcImp_Src_Fld *f : *fields) {
            const QString item = f->sFldName + " = '" + f->Value() + "'";
            if (f->sFldName.compare(match.captured(1), Qt::CaseInsensitive) == 0 && !named.contains(item))
                named << item;
        }
    }
    return named.isEmpty() ? QString() : " (source " + named.join(", ") + ")";
}

// The value of one column in the current record.
struct FieldValue {
    TdcImp_Dest_Fld *field;
    QString value;
    bool isNull;
    // The column's parameter holds the bytes of a file's field already (value is then empty):
    // see bytesField.
    bool bytesSet = false;
};

// Whether the column's value may go to the writer as the bytes its file's field was read as:
// a mapping that only names a variable, no rule of the column's own and no default to put in
// its place, and not a key the run log keeps as text.
// Decided once per column: the Insert that asks keeps the same table, keys and run log.
bool bytesField(const TbcImp_Dest_Tbl &t, TdcImp_Dest_Fld &f, bool jobLog)
{
    if (f.bytesTaken < 0) {
        const bool key = jobLog && (f.sFldName == t.sPrmyKey || f.sFldName == t.sKey2 || f.sFldName == t.sKey3);
        f.bytesTaken = !f.bBlob && f.doaImpRules.empty() && IsBlank(f.sFldDefValue) && !key ? 1 : 0;
    }
    return f.bytesTaken == 1;
}

} // namespace

// Whether the batch can no longer be written: the destination's connection is lost, or the
// database has taken the batch's transaction back. Asked once the writing thread has written
// what it holds and left the connection (SQLite's own state is read here).
static bool batchLost(Tdm_Main &dm)
{
    if (!dm.HasDestination())
        return false;
    DbConnection &conn = dm.Destination();
    return conn.connectionLost() || conn.transactionTakenBack();
}

void TucApplication::populate_Destination(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                          const QString &k3, int &count, bool &ok, int)
{
    iRowsAffected = 0;
    count = 1;
    try {
        switch (t->populateType) {
        case myPt_Insert:
        case myPt_XML_ADO_RS:
        case myPt_XML_RS:
        case myPt_Oracle_RDF: Insert(t, job, k1, k2, k3, count, ok); break;
        case myPt_Update: Update(t, job, k1, k2, k3, count, ok); break;
        case myPt_Copy: Copy(t, job, k1, k2, k3, count, ok); break;
        case myPt_Update_Insert: Update_Insert(t, job, k1, k2, k3, count, ok); break;
        case myPt_Delete: Delete(t, job, k1, k2, k3, count, ok); break;
        case myPt_Binary: CreateBinaryFile(t, job, k1, k2, k3, count, ok); break;
        case myPt_Text: InsertToFile(t, job, k1, k2, k3, count, ok); break;
        case myPt_JSON:
        case myPt_WS: break;
        case myPt_PI: InsertIntoPlugin(t, job, k1, k2, k3, count, ok); break;
        case myPt_Dictionary: Dictionary(t, job, k1, k2, k3, count, ok); break;
        case myPt_Classification: Classification(t, job, k1, k2, k3, count, ok); break;
        case myPt_Ontology: Ontology(t, job, k1, k2, k3, count, ok); break;
        case myPt_Q_Grams: Q_Grams(t, job, k1, k2, k3, count, ok); break;
        case myPt_Word_Source: Word_Source(t, job, k1, k2, k3, count, ok); break;
        case myPt_Google_BigQuery: CreateGoogleBigQueryTable(t, job, k1, k2, k3, count, ok); break;
        }
    } catch (const std::exception &e) {
        // No record's error: the job ends at its last commit point, whatever the table's rule for
        // database errors.
        if (dynamic_cast<const EDestWriteFailure *>(&e))
            throw;
        // Rows of earlier records still held by the destination's writer (a COPY still open) are
        // settled first: an error of theirs came before this record's and ends the job in its
        // place, or is logged before it.
        ldm_Main->FinishBulkWrites();
        if (t->populateType < myPt_Binary && batchLost(*ldm_Main))
            throw;
        QString message = errorText(e);
        if (const auto *unstorable = dynamic_cast<const EUnstorableValue *>(&e); unstorable && doJobResumeInfo) {
            // The record by its place in the source, counting the records read before it.
            const qint64 record = qint64(doJobResumeInfo->iSrcAccCnt) + doJobResumeInfo->iSrcRejCnt + 1;
            message = "The value of column " + unstorable->sColumn + " in record " + QString::number(record)
                + " holds a character the destination cannot store";
        }
        if (const auto *bad = dynamic_cast<const EDestValueError *>(&e); bad && doJobResumeInfo) {
            const qint64 record = qint64(doJobResumeInfo->iSrcAccCnt) + doJobResumeInfo->iSrcRejCnt + 1;
            message = "The value of column " + bad->sColumn + " in record " + QString::number(record)
                + " cannot be written: " + bad->message() + sourceValuesNamedIn(lstSrcFld, bad->sMapping);
        }
        const QString key1 = doJobLog ? doJobLog->sDestKey1Value : QString();
        if (t->populateType >= myPt_Binary)
            throw EVxError(message + " Table Name: " + t->sTblName + " " + t->sPrmyKey + ": " + key1);
        if (t->bStopOnDBError)
            throw EVxError(message);
        t->iRejcted += 1;
        if (t->sLog == "Yes")
            ok = false;
        Insert_On_DB_Error(t->sTblName, sAction, t->sPrmyKey, t->sKey2, t->sKey3, key1,
                           doJobLog ? doJobLog->sDestKey2Value : QString(),
                           doJobLog ? doJobLog->sDestKey3Value : QString(), message);
    }
}

bool TucApplication::RunRules(TbcImp_Dest_Tbl *t, TdcImp_Dest_Fld *f, const QString &value, double job,
                              const QString &k1, const QString &k2, const QString &k3, int &count)
{
    bool fired = false;
    for (const auto &rule : f->doaImpRules) {
        const QString result = Eval(rule->sRulZiv, bIsNull);
        if (result != sRulesTrgOn)
            continue;
        fired = true;
        count = 0;
        doRejected->iJobCode = job;
        doRejected->iRuleCode = rule->iRuleCode;
        doRejected->iFrom = 1;
        doRejected->sParam1 = f->sFldName;
        doRejected->sParam2 = value;
        doRejected->sParam3 = t->sTblName;
        bool n = false;
        doRejected->sKey1 = IsNotBlank(k1) ? Eval(k1, n) : QString();
        doRejected->sKey2 = IsNotBlank(k2) ? Eval(k2, n) : QString();
        doRejected->sKey3 = IsNotBlank(k3) ? Eval(k3, n) : QString();
        doRejected->MapExc.clear();
        if (t->sLog == "Yes")
            Log_Bus_Err(doRejected.get(), true);
    }
    return fired;
}

void TucApplication::RejectRecord(TbcImp_Dest_Tbl *t, bool &ok)
{
    t->iRejcted += 1;
    if (t->sLog == "Yes")
        ok = false;
}

bool TucApplication::NotWritten(TbcImp_Dest_Tbl *t, bool fired, bool &ok, int *whatIfCounter)
{
    if (fired) {
        RejectRecord(t, ok);
        return true;
    }
    if (bSimulation) {
        if (whatIfCounter)
            *whatIfCounter += 1;
        return true;
    }
    return false;
}

void TucApplication::TrackKeys(TbcImp_Dest_Tbl *t, TdcImp_Dest_Fld *f, const QString &value)
{
    if (!doJobLog)
        return;
    if (f->sFldName == t->sPrmyKey)
        doJobLog->sDestKey1Value = value;
    if (f->sFldName == t->sKey2)
        doJobLog->sDestKey2Value = value;
    if (f->sFldName == t->sKey3)
        doJobLog->sDestKey3Value = value;
}

void TucApplication::SetKeyParams(TbcImp_Dest_Tbl *t, TdcImp_Dest_Fld *f, const QString &value, bool remember,
                                  bool &keyFound)
{
    if (IsNotBlank(t->sPrmyKey) && f->sFldName == t->sPrmyKey) {
        t->Set_DBDestParamValue("_" + t->sPrmyKey, f->ftFldType, value, bIsNull, f);
        if (remember)
            fDestPrmyKey_Type = f->ftFldType;
        keyFound = true;
    }
    if (IsNotBlank(t->sKey2) && f->sFldName == t->sKey2) {
        t->Set_DBDestParamValue("_" + t->sKey2, f->ftFldType, value, bIsNull, f);
        if (remember)
            fDestKey2_Type = f->ftFldType;
    }
    if (IsNotBlank(t->sKey3) && f->sFldName == t->sKey3) {
        t->Set_DBDestParamValue("_" + t->sKey3, f->ftFldType, value, bIsNull, f);
        if (remember)
            fDestKey3_Type = f->ftFldType;
    }
}

void TucApplication::KeyExpressionFallback(TbcImp_Dest_Tbl *t)
{
    if (IsBlank(t->sPrmyKey))
        return;
    t->Set_DBDestParamValue("_" + t->sPrmyKey, fDestPrmyKey_Type, Eval(t->sPrmyKey, bIsNull), bIsNull, nullptr);
    if (IsNotBlank(t->sKey2))
        t->Set_DBDestParamValue("_" + t->sKey2, fDestKey2_Type, Eval(t->sKey2, bIsNull), bIsNull, nullptr);
    if (IsNotBlank(t->sKey3))
        t->Set_DBDestParamValue("_" + t->sKey3, fDestKey3_Type, Eval(t->sKey3, bIsNull), bIsNull, nullptr);
}

void TucApplication::WriteRunLog(TbcImp_Dest_Tbl *t, int rows)
{
    iRowsAffected = rows;
    if (!doJobLog)
        return;
    doJobLog->iCfgCode = t->iCfgCode;
    doJobLog->iTblCode = t->iTblCode;
    doJobLog->iCount = rows;
    doJobLog->InsertQVJobLog();
}

// The shared value-and-rule pass. blobMarker: a blob column's value is "BLOB" (its content
// travels separately); keys: key values are kept for the run log; copy: values are read as
// variables and no rules run.
// The callables are template parameters: a std::function holding a lambda with this many
// captures would allocate on every record.
template <typename Eval, typename Rules, typename Track>
static std::vector<FieldValue> valuePass(TucApplication &app, TbcImp_Dest_Tbl *t, double job, const QString &k1,
                                         const QString &k2, const QString &k3, int &count, bool blobMarker,
                                         bool keys, bool copy, bool &fired, const Eval &eval, const Rules &rules,
                                         const Track &track, SqlStatement *bytesInto = nullptr)
{
    std::vector<FieldValue> values;
    values.reserve(t->doaImp_Dest_Fld.size());
    fired = false;
    for (const auto &fp : t->doaImp_Dest_Fld) {
        TdcImp_Dest_Fld *f = fp.get();
        QString value;
        bool isNull = false;
        if (bytesInto && bytesField(*t, *f, app.doJobLog != nullptr)) {
            QByteArrayView utf8;
            if (app.EvalMappingUtf8(*f, utf8, isNull) && !utf8.isEmpty()) {
                app.bsDestValueIsNull = isNull;
                // The bytes are the variable store's, which a later column's rule may move by
                // making a variable: they are set now, or kept as the text they are.
                if (t->Set_DBDestFieldUtf8(*bytesInto, f, utf8))
                    values.push_back({f, QString(), isNull, true});
                else
                    values.push_back({f, platform::fromUtf8KeepingMark(utf8), isNull});
                continue;
            }
        }
        if (blobMarker && f->bBlob) {
            value = "BLOB";
        } else if (copy) {
            value = app.OExpression->GetVariable(f->sFldMap, isNull, app.DestFieldType);
        } else {
            value = eval(*f, isNull);
        }
        app.bsDestValueIsNull = isNull;
        if (IsBlank(value) && IsNotBlank(f->sFldDefValue))
            value = f->sFldDefValue;
        if (!copy && rules(f, value))
            fired = true;
        if (keys)
            track(f, value);
        values.push_back({f, value, isNull});
    }
    (void)job;
    (void)k1;
    (void)k2;
    (void)k3;
    (void)count;
    return values;
}

#define VX_PASS(blob, keys, copy, ...)                                                                              \
    valuePass(*this, t, job, k1, k2, k3, count, blob, keys, copy, fired,                                            \
              [this](TdcImp_Dest_Fld &f, bool &n) { return EvalMapping(f, n); },                                   \
              [&](TdcImp_Dest_Fld *f, const QString &v) { return RunRules(t, f, v, job, k1, k2, k3, count); },      \
              [&](TdcImp_Dest_Fld *f, const QString &v) { TrackKeys(t, f, v); } __VA_OPT__(, ) __VA_ARGS__)

// What populate_Destination and WriteRunLog do for a row inserted on its own.
static void SettleBulkRow(TucApplication &app, const TBulkRow &row, int rows, const QString *error)
{
    TbcImp_Dest_Tbl *t = row.table;
    if (error) {
        if (t->bStopOnDBError)
            throw EVxError(*error);
        t->iRejcted += 1;
        app.Insert_On_DB_Error(t->sTblName, row.action, t->sPrmyKey, t->sKey2, t->sKey3, row.destKeys[0],
                               row.destKeys[1], row.destKeys[2], *error);
        return;
    }
    t->iInserted += rows;
    if (!app.doJobLog || !app.doJobLog->lbQVJobLog)
        return;
    // The run log writes from its current fields: the row's own go in for the moment.
    TdcJobLog &log = *app.doJobLog;
    const double cfg = log.iCfgCode, tbl = log.iTblCode;
    const int count = log.iCount;
    QString *keys[6] = {&log.sSrcKey1Value,  &log.sSrcKey2Value,  &log.sSrcKey3Value,
                        &log.sDestKey1Value, &log.sDestKey2Value, &log.sDestKey3Value};
    QString saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = *keys[i];
    for (int i = 0; i < 3; ++i) {
        *keys[i] = row.srcKeys[i];
        *keys[i + 3] = row.destKeys[i];
    }
    log.iCfgCode = row.cfgCode;
    log.iTblCode = row.tblCode;
    log.iCount = rows;
    const auto restore = [&] {
        for (int i = 0; i < 6; ++i)
            *keys[i] = saved[i];
        log.iCfgCode = cfg;
        log.iTblCode = tbl;
        log.iCount = count;
    };
    try {
        log.InsertQVJobLog();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The record's row goes to the destination's writer, its values as the insert would bind them;
// counts, the run-log row or the database-error row follow when its rows are settled
// (SettleBulkRow).
static bool BulkInsert(TucApplication &app, TbcImp_Dest_Tbl *t)
{
    TBulkInsert *bulk = app.ldm_Main->BulkInsert();
    if (!bulk || !bulk->Takes(t))
        return false;
    TBulkRow row;
    row.table = t;
    row.action = app.sAction;
    row.pendingWrites = app.ldm_Main->PendingRepositoryWrites();
    if (TdcJobLog *log = app.doJobLog) {
        row.cfgCode = t->iCfgCode;
        row.tblCode = t->iTblCode;
        row.srcKeys[0] = log->sSrcKey1Value;
        row.srcKeys[1] = log->sSrcKey2Value;
        row.srcKeys[2] = log->sSrcKey3Value;
        row.destKeys[0] = log->sDestKey1Value;
        row.destKeys[1] = log->sDestKey2Value;
        row.destKeys[2] = log->sDestKey3Value;
    }
    return bulk->Add(std::move(row), t->qry_Dest(), [&app](const TBulkRow &r, int rows, const QString *error) {
        SettleBulkRow(app, r, rows, error);
    });
}

// Insert and Copy differ only in how values are read: Copy takes each mapped variable as it is
// and runs no rules.
void TucApplication::InsertRecord(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                  const QString &k3, int &count, bool &ok, bool copy)
{
    sAction = copy ? "Copy" : "Insert";
    if (!t->bUseSQLParams)
        t->SetDestText(t->FInsert);
    bool fired = false;
    // A row the writing stage takes gets the file's fields as their bytes: they reach its
    // buffer without being made into texts.
    TBulkInsert *bulk = copy ? nullptr : ldm_Main->BulkInsert();
    SqlStatement *bytesInto = bulk && bulk->Takes(t) ? &t->qry_Dest() : nullptr;
    const auto values = VX_PASS(true, true, copy, bytesInto);
    if (NotWritten(t, fired, ok, &t->iInserted))
        return;
    for (const FieldValue &v : values)
        if (!v.bytesSet)
            t->Set_DBDestFieldValue(v.field, v.value, v.isNull);
    if (!copy && BulkInsert(*this, t))
        return;
    const int rows = t->ExecDest();
    t->iInserted += rows;
    WriteRunLog(t, rows);
}

void TucApplication::Insert(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                            int &count, bool &ok)
{
    InsertRecord(t, job, k1, k2, k3, count, ok, false);
}

void TucApplication::Copy(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                          int &count, bool &ok)
{
    InsertRecord(t, job, k1, k2, k3, count, ok, true);
}

void TucApplication::Update(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                            int &count, bool &ok)
{
    sAction = "Update";
    if (!t->bUseSQLParams)
        t->SetDestText(t->FUpdate);
    bool fired = false;
    const auto values = VX_PASS(true, true, false);
    if (NotWritten(t, fired, ok, &t->iUpdated))
        return;
    bool keyFound = false;
    for (const FieldValue &v : values) {
        t->Set_DBDestFieldValue(v.field, v.value, v.isNull);
        SetKeyParams(t, v.field, v.value, true, keyFound);
    }
    if (!keyFound)
        KeyExpressionFallback(t);
    const int rows = t->ExecDest();
    t->iUpdated += rows;
    WriteRunLog(t, rows);
}

void TucApplication::Update_Insert(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                   const QString &k3, int &count, bool &ok)
{
    lstTemp.clear();
    sAction = "Update/Insert";
    if (!t->bUseSQLParams)
        t->SetDestText(t->FUpdate);
    bool fired = false;
    const auto values = VX_PASS(true, true, false);
    for (const FieldValue &v : values)
        lstTemp << v.field->sFldName + "=" + v.value;
    if (fired)
        return RejectRecord(t, ok);
    if (bSimulation) {
        t->iUpdated += 1;
        t->iInserted += 1;
        return;
    }
    const auto tempValue = [this](const QString &name) {
        for (const QString &line : std::as_const(lstTemp)) {
            const qsizetype eq = line.indexOf('=');
            if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        return QString();
    };
    bool keyFound = false;
    for (const FieldValue &v : values) {
        const QString value = tempValue(v.field->sFldName);
        t->Set_DBDestFieldValue(v.field, value, bIsNull);
        SetKeyParams(t, v.field, value, true, keyFound);
    }
    if (!keyFound)
        KeyExpressionFallback(t);
    int rows = t->ExecDest();
    t->iUpdated += rows;
    WriteRunLog(t, rows);
    if (rows > 0)
        return;
    t->Set_Insert();
    for (const FieldValue &v : values)
        t->Set_DBDestFieldValue(v.field, tempValue(v.field->sFldName), bIsNull);
    rows = t->ExecDest();
    t->Set_Update();
    t->iInserted += rows;
    WriteRunLog(t, rows);
}

void TucApplication::Delete(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                            int &count, bool &ok)
{
    sAction = "Delete";
    if (!t->bUseSQLParams)
        t->SetDestText(t->FDelete);
    bool fired = false;
    const auto values = VX_PASS(true, true, false);
    if (NotWritten(t, fired, ok, nullptr))
        return;
    bool keyFound = false;
    for (const FieldValue &v : values)
        SetKeyParams(t, v.field, v.value, false, keyFound);
    const int rows = t->ExecDest();
    t->iDeleted += rows;
    WriteRunLog(t, rows);
}

void TucApplication::InsertToFile(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                  const QString &k3, int &count, bool &ok)
{
    bool fired = false;
    const auto values = VX_PASS(false, false, false);
    for (const FieldValue &v : values)
        v.field->sValue = v.value;
    if (NotWritten(t, fired, ok, &t->iInserted))
        return;
    iFlushFileEveryCounter += 1;
    iRefreshFileEveryCounter += 1;
    t->iInserted += t->InsertRec();
    if (iFlushFileEveryCounter >= iFlushFileEvery) {
        t->FlushBoadyFile();
        iFlushFileEveryCounter = 0;
        if (iRefreshFileEveryCounter >= iRefreshFileEvery) {
            t->RefreshBoadyFile();
            iRefreshFileEveryCounter = 0;
        }
    }
}

void TucApplication::CreateBinaryFile(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                      const QString &k3, int &count, bool &ok)
{
    bool fired = false;
    const auto values = VX_PASS(true, true, false);
    if (NotWritten(t, fired, ok, &t->iInserted))
        return;
    t->sBinaryFile_Name.clear();
    t->FldBlobvalue = nullptr;
    for (const FieldValue &v : values)
        t->Set_BinaryFileValues(v.field->sFldName, v.field->ftFldType, v.value, v.isNull, v.field);
    t->iInserted += t->CreateBinFile();
}

void TucApplication::CreateGoogleBigQueryTable(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                               const QString &k3, int &count, bool &ok)
{
    t->sBigQueryCreateExtTbl_WithParam = t->sBigQueryCreateExtTbl;
    t->sBigQueryLoadFromExtTbl_WithParam = t->sBigQueryLoadFromExtTbl;
    t->sBigQueryDeleteExtTbl_WithParam = t->sBigQueryDeleteExtTbl;
    bool fired = false;
    const auto values = VX_PASS(false, true, false);
    if (NotWritten(t, fired, ok, &t->iInserted))
        return;
    for (const FieldValue &v : values)
        t->Set_GoogleBigQueryParams(v.field->sFldName, v.field->ftFldType, v.value, v.isNull, v.field);
    t->iInserted += t->CreateGoogleBigQueryTable();
}

void TucApplication::InsertIntoPlugin(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                      const QString &k3, int &count, bool &ok)
{
    bool fired = false;
    const auto values = VX_PASS(false, false, false);
    for (const FieldValue &v : values)
        v.field->sValue = v.value;
    if (fired)
        return RejectRecord(t, ok);
    if (bSimulation) {
        if (t->sMethod == "Insert" || t->sMethod == "Plug-in")
            t->iInserted += 1;
        else if (t->sMethod == "Update" || t->sMethod == "Update/Insert")
            t->iUpdated += 1;
        else if (t->sMethod == "Delete")
            t->iDeleted += 1;
        return;
    }
    if (t->InsertIntoPlugin() != 0)
        return;
    bool n = false;
    doRejected->iJobCode = job;
    doRejected->iRuleCode = 0;
    doRejected->iFrom = 1;
    doRejected->sParam3 = t->sTblName;
    doRejected->MapExc.clear();
    if (IsNotBlank(k1)) {
        doRejected->sKey1 = Eval(k1, n);
        doRejected->sParam1 = k1;
        doRejected->sParam2 = doRejected->sKey1;
    } else {
        doRejected->sKey1.clear();
        doRejected->sParam1 = "UNKNOWN";
        doRejected->sParam2 = "UNKNOWN";
    }
    doRejected->sKey2 = IsNotBlank(t->sKey2) && IsNotBlank(k2) ? Eval(k2, n) : QString();
    doRejected->sKey3 = IsNotBlank(t->sKey3) && IsNotBlank(k3) ? Eval(k3, n) : QString();
    Log_Bus_Err(doRejected.get(), false);
}

bool TucApplication::Set_SQLServerIdintity(TbcImp_Dest_Tbl *t, const QString &pis_Idntity)
{
    if (t->sFooterSep != "ON")
        return true;
    try {
        SqlStatement &q = t->qry_DestGeneral();
        q.setSql(t->IdentityInsertText(pis_Idntity));
        q.exec();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace vx::server
