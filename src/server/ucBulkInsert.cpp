#include "ucBulkInsert.h"

#include "platform/vxError.h"
#include "server/DataClasses.h"
#include "server/dmMain.h"

namespace vx::server {

namespace {

const QString kSavepoint = QStringLiteral("vx_copy");

QString errorText(const std::exception &e)
{
    const auto *vxe = dynamic_cast<const EVxError *>(&e);
    return vxe ? vxe->message() : QString::fromUtf8(e.what());
}

EDbError asDbError(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const EDbError *>(&e))
        return *db;
    return EDbError(errorText(e), QSqlError::UnknownError, QString());
}

} // namespace

EDestWriteFailure::EDestWriteFailure(const std::exception &cause) : EDbError(asDbError(cause)) {}

TBulkInsert::TBulkInsert(Tdm_Main &dm, DbConnection &connection) : dm_(dm), conn_(connection), copy_(connection)
{
    conn_.setPendingBulkWrite(this);
}

TBulkInsert::~TBulkInsert()
{
    discard();
    if (conn_.pendingBulkWrite() == this)
        conn_.setPendingBulkWrite(nullptr);
}

bool TBulkInsert::suits(const TbcImp_Dest_Tbl &t, Tdm_Main &dm)
{
    if (t.populateType != myPt_Insert || !t.bUseSQLParams || !dm.bTransactionControl || t.doaImp_Dest_Fld.empty())
        return false;
    for (const auto &f : t.doaImp_Dest_Fld)
        if (f->bBlob || f->ftFldType == ftQVBlob)
            return false;
    const TRowSet &cfg = dm.qry_Imp_Cfg;
    if (t.sLog == "Yes" && cfg.HasField("sSrcAcceptedTbl") && !cfg.Text("sSrcAcceptedTbl").trimmed().isEmpty())
        return false;
    if (dm.sDestDBType == "Plug-in")
        return false;
    TRowSet tables = dm.qry_Imp_Dest_Tbl;  // a copy: the data module's cursor stays where it is
    for (tables.First(); !tables.Eof(); tables.Next()) {
        const QString method = tables.Text("sMethod");
        if (method == "BigQuery Table")
            return false;
        if (method.compare("File", Qt::CaseInsensitive) == 0 && tables.HasField("sDestFileType")
            && tables.Text("sDestFileType") == "Binary")
            return false;
    }
    return true;
}

bool TBulkInsert::Takes(TbcImp_Dest_Tbl *t)
{
    if (disabled_)
        return false;
    if (t->iBulkInsert < 0)
        t->iBulkInsert = suits(*t, dm_) ? 1 : 0;
    return t->iBulkInsert == 1 && dm_.InBatch() && conn_.inTransaction();
}

bool TBulkInsert::Add(TBulkRow &&row, const TBulkResolve &resolve)
{
    TbcImp_Dest_Tbl *t = row.table;
    if (copy_.IsOpen() && table_ != t)
        finish();
    if (!copy_.IsOpen()) {
        if (!copy_.Idle())
            return false;
        const SqlDialect &d = conn_.dialect();
        conn_.exec(d.savepointSql(kSavepoint));
        QStringList columns;
        for (const auto &f : t->doaImp_Dest_Fld)
            columns << f->sFldName;
        try {
            copy_.Begin(t->sTblName, columns);
        } catch (const std::exception &) {
            // A view or a table COPY cannot reach: this table keeps to its inserts.
            conn_.exec(d.rollbackToSavepointSql(kSavepoint));
            conn_.exec(d.releaseSavepointSql(kSavepoint));
            t->iBulkInsert = 0;
            return false;
        }
        table_ = t;
    }
    try {
        copy_.PutRow(row.values.data(), qsizetype(row.values.size()));
    } catch (const std::exception &) {
        // The connection failed: nothing of this COPY can be settled.
        discard();
        throw;
    }
    rows_.push_back(std::move(row));
    resolve_ = resolve;
    if (int(rows_.size()) >= iMaxRows)
        finish();
    return true;
}

void TBulkInsert::finish()
{
    if (!copy_.IsOpen())
        return;
    // A settled row's error belongs to an earlier record than the statement that ended the
    // COPY: it ends the job as it would have at that record, never taken for the current
    // record's error.
    try {
        finishCopy();
    } catch (const EDestWriteFailure &) {
        throw;
    } catch (const std::exception &e) {
        throw EDestWriteFailure(e);
    }
}

void TBulkInsert::finishCopy()
{
    // The state is cleared first: settling runs statements on this connection, which come
    // back here.
    std::vector<TBulkRow> rows;
    rows.swap(rows_);
    table_ = nullptr;
    // Repository writes queued up to now came from the records whose rows are settled here;
    // when a row's error ends the job, what the records after it logged goes with the batch,
    // while the rows settled before it and its own error stay.
    const int settleStart = dm_.PendingRepositoryWrites();
    const TBulkResolve resolve = [this, settleStart, settle = resolve_](const TBulkRow &row, int stored,
                                                                     const QString *error) {
        try {
            settle(row, stored, error);
        } catch (...) {
            dm_.DropPendingRepositoryWrites(row.pendingWrites, settleStart);
            throw;
        }
    };
    strikes_ = int(rows.size()) < iMinRows ? strikes_ + 1 : 0;
    if (strikes_ >= 3)
        disabled_ = true;
    qint64 stored = -1;
    try {
        stored = copy_.End();
    } catch (const std::exception &) {
    }
    const SqlDialect &d = conn_.dialect();
    if (stored == qint64(rows.size())) {
        conn_.exec(d.releaseSavepointSql(kSavepoint));
        copied_ += stored;
        for (const TBulkRow &row : rows)
            resolve(row, 1, nullptr);
        return;
    }
    conn_.exec(d.rollbackToSavepointSql(kSavepoint));
    conn_.exec(d.releaseSavepointSql(kSavepoint));
    for (const TBulkRow &row : rows)
        replay(row, resolve);
}

void TBulkInsert::replay(const TBulkRow &row, const TBulkResolve &resolve)
{
    TbcImp_Dest_Tbl *t = row.table;
    int stored = 0;
    try {
        SqlStatement &q = t->qry_Dest();
        for (size_t i = 0; i < row.values.size(); ++i)
            q.setValue(t->doaImp_Dest_Fld[i]->sFldName, row.values[i]);
        stored = t->ExecDest();
    } catch (const std::exception &e) {
        const QString message = errorText(e);
        resolve(row, 0, &message);
        return;
    }
    resolve(row, stored, nullptr);
}

void TBulkInsert::discard() noexcept
{
    copy_.Abort();
    rows_.clear();
    table_ = nullptr;
}

void TBulkInsert::Forget(const TbcImp_Dest_Tbl *t) noexcept
{
    if (table_ != t || !copy_.IsOpen())
        return;
    discard();
    try {
        conn_.exec(conn_.dialect().rollbackToSavepointSql(kSavepoint));
        conn_.exec(conn_.dialect().releaseSavepointSql(kSavepoint));
    } catch (const std::exception &) {
    }
}

} // namespace vx::server
