#include "ucBulkInsert.h"

#include "common/vxSqlStatement.h"
#include "common/vxSqliteStatement.h"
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

} // namespace

bool TBulkInsert::Supports(const DbConnection &connection)
{
    return PgCopy::Supports(connection) || (SqliteHandleOf(connection) && SqliteNativeStatement::Serialized());
}

TBulkInsert::TBulkInsert(Tdm_Main &dm, DbConnection &connection) : dm_(dm), conn_(connection)
{
    if (PgCopy::Supports(connection))
        copy_ = std::make_unique<PgCopy>(connection);
    conn_.setPendingBulkWrite(this);
}

TBulkInsert::~TBulkInsert()
{
    discard();
    writer_.reset();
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
    if (t->iBulkInsert != 1 || !dm_.InBatch() || !conn_.inTransaction())
        return false;
    // SQLite gains only where the inserts run beside the engine thread.
    return copy_ || writer();
}

TDestWriter *TBulkInsert::writer()
{
    if (writerChecked_)
        return writer_.get();
    writerChecked_ = true;
    if (dm_.PlaceStage) {
        cores_ = dm_.PlaceStage();
        // A second thread on the job's one core only slows the job.
        if (cores_.mask == 0)
            return nullptr;
    }
    const int64_t mask = cores_.mask;
    writer_ = std::make_unique<TDestWriter>([this](TBulkRow &row) { writeRow(row); },
                                            [mask] {
                                                if (mask != 0)
                                                    SetThreadAffinity(pthread_self(), mask);
                                            });
    return writer_.get();
}

// On the writing thread.
void TBulkInsert::writeRow(TBulkRow &row)
{
    if (copy_) {
        copy_->PutRow(row.values.data(), qsizetype(row.values.size()));
        return;
    }
    SqliteNativeStatement &s = *row.statement;
    s.reset();
    for (size_t i = 0; i < row.values.size(); ++i)
        s.bind(int(i), row.values[i]);
    if (s.exec()) {
        row.stored = s.rowsAffected();
        return;
    }
    // Nothing after a transaction SQLite took back may count as written.
    if (!s.inTransaction())
        throw s.error();
    row.failed = true;
    row.error = s.error().message();
}

SqliteNativeStatement *TBulkInsert::statementFor(TbcImp_Dest_Tbl *t, SqlStatement &insert)
{
    auto &slot = statements_[t];
    if (!slot)
        slot = SqliteNativeStatement::prepare(conn_, insert.preparedSql());
    return slot.get();
}

bool TBulkInsert::addSqlite(TBulkRow &&row, SqlStatement &insert, const TBulkResolve &resolve)
{
    TbcImp_Dest_Tbl *t = row.table;
    row.statement = statementFor(t, insert);
    if (!row.statement) {
        t->iBulkInsert = 0;
        return false;
    }
    row.values = takeValues();
    insert.placeholderValues(row.values);
    resolve_ = resolve;
    try {
        writer_->Push(std::move(row));
    } catch (const std::exception &) {
        discard();
        throw;
    }
    // Rows written are settled as they come back: their values are freed soon after they were
    // made instead of thousands at once, which the allocator serves far better.
    if (++sinceTaken_ >= TDestWriter::kBatchRows) {
        sinceTaken_ = 0;
        std::vector<TBulkRow> rows;
        writer_->TakeWritten(rows);
        settleSqlite(rows);
    }
    if (writer_->Held() >= iMaxRows)
        finish();
    return true;
}

bool TBulkInsert::Add(TBulkRow &&row, SqlStatement &insert, const TBulkResolve &resolve)
{
    if (!copy_)
        return addSqlite(std::move(row), insert, resolve);
    TbcImp_Dest_Tbl *t = row.table;
    row.values = takeValues();
    row.values.reserve(t->doaImp_Dest_Fld.size());
    for (const auto &f : t->doaImp_Dest_Fld) {
        const int at = TbcImp_Dest_Tbl::DestParamIndex(insert, *f);
        row.values.push_back(at < 0 ? insert.paramValue(f->sFldName) : insert.paramValueAt(at));
    }
    if (copy_->IsOpen() && table_ != t)
        finish();
    if (!copy_->IsOpen()) {
        if (!copy_->Idle())
            return false;
        const SqlDialect &d = conn_.dialect();
        conn_.exec(d.savepointSql(kSavepoint));
        QStringList columns;
        for (const auto &f : t->doaImp_Dest_Fld)
            columns << f->sFldName;
        try {
            copy_->Begin(t->sTblName, columns);
        } catch (const std::exception &) {
            // A view or a table COPY cannot reach: this table keeps to its inserts.
            conn_.exec(d.rollbackToSavepointSql(kSavepoint));
            conn_.exec(d.releaseSavepointSql(kSavepoint));
            t->iBulkInsert = 0;
            return false;
        }
        table_ = t;
    }
    resolve_ = resolve;
    try {
        if (TDestWriter *w = writer()) {
            w->Push(std::move(row));
        } else {
            copy_->PutRow(row.values.data(), qsizetype(row.values.size()));
            rows_.push_back(std::move(row));
        }
    } catch (const std::exception &) {
        // The connection failed: nothing of this COPY can be settled.
        discard();
        throw;
    }
    if (rows_.size() + size_t(writer_ ? writer_->Held() : 0) >= size_t(iMaxRows))
        finish();
    return true;
}

void TBulkInsert::finish()
{
    if (copy_)
        finishCopy();
    else
        finishSqlite();
}

void TBulkInsert::countDrain(size_t rows)
{
    strikes_ = int(rows) < iMinRows ? strikes_ + 1 : 0;
    if (strikes_ >= 3)
        disabled_ = true;
}

std::vector<QVariant> TBulkInsert::takeValues()
{
    if (spareValues_.empty())
        return {};
    std::vector<QVariant> values = std::move(spareValues_.back());
    spareValues_.pop_back();
    return values;
}

void TBulkInsert::keepValues(std::vector<TBulkRow> &rows)
{
    for (TBulkRow &row : rows) {
        row.values.clear();
        spareValues_.push_back(std::move(row.values));
    }
}

void TBulkInsert::finishSqlite()
{
    if (!writer_ || writer_->Held() == 0)
        return;
    std::vector<TBulkRow> rows;
    try {
        writer_->Drain(rows);
    } catch (const std::exception &) {
        discard();
        throw;
    }
    countDrain(rows.size() + size_t(settledSinceDrain_));
    settledSinceDrain_ = 0;
    settleSqlite(rows);
    settledSinceDrain_ = 0;
}

void TBulkInsert::settleSqlite(std::vector<TBulkRow> &rows)
{
    const TBulkResolve resolve = resolve_;
    settledSinceDrain_ += qsizetype(rows.size());
    for (const TBulkRow &row : rows) {
        if (!row.failed)
            copied_ += row.stored;
        resolve(row, row.stored, row.failed ? &row.error : nullptr);
    }
    keepValues(rows);
}

void TBulkInsert::finishCopy()
{
    if (!copy_->IsOpen())
        return;
    // The state is cleared first: settling runs statements on this connection, which come
    // back here.
    std::vector<TBulkRow> rows;
    rows.swap(rows_);
    if (writer_) {
        try {
            writer_->Drain(rows);
        } catch (const std::exception &) {
            discard();
            throw;
        }
    }
    table_ = nullptr;
    const TBulkResolve resolve = resolve_;
    countDrain(rows.size());
    qint64 stored = -1;
    try {
        stored = copy_->End();
    } catch (const std::exception &) {
    }
    const SqlDialect &d = conn_.dialect();
    if (stored == qint64(rows.size())) {
        conn_.exec(d.releaseSavepointSql(kSavepoint));
        copied_ += stored;
        for (const TBulkRow &row : rows)
            resolve(row, 1, nullptr);
        keepValues(rows);
        return;
    }
    conn_.exec(d.rollbackToSavepointSql(kSavepoint));
    conn_.exec(d.releaseSavepointSql(kSavepoint));
    for (const TBulkRow &row : rows)
        replay(row, resolve);
    keepValues(rows);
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
    if (writer_)
        writer_->Drop();
    if (copy_)
        copy_->Abort();
    rows_.clear();
    table_ = nullptr;
}

void TBulkInsert::Forget(const TbcImp_Dest_Tbl *t) noexcept
{
    if (!copy_) {
        // Tables go when their configuration ends, its rows settled; rows still held belong
        // to a batch that goes back.
        if (writer_ && writer_->Held() > 0)
            discard();
        statements_.erase(t);
        return;
    }
    if (table_ != t || !copy_->IsOpen())
        return;
    discard();
    try {
        conn_.exec(conn_.dialect().rollbackToSavepointSql(kSavepoint));
        conn_.exec(conn_.dialect().releaseSavepointSql(kSavepoint));
    } catch (const std::exception &) {
    }
}

} // namespace vx::server
