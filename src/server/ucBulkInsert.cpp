#include "ucBulkInsert.h"

#include "common/vxSqlStatement.h"
#include "common/vxSqliteStatement.h"
#include "platform/vxError.h"
#include "server/DataClasses.h"
#include "server/dmMain.h"

#include <algorithm>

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
    // COPY lines are sent on the engine thread: a row's values crossing to another thread cost
    // more than the send.
    if (copy_)
        return nullptr;
    if (dm_.PlaceStage) {
        cores_ = dm_.PlaceStage();
        // A second thread on the job's one core only slows the job.
        if (cores_.mask == 0)
            return nullptr;
    }
    settleAsWritten_ = &conn_ != &dm_.Main();
    const int64_t mask = cores_.mask;
    writer_ = std::make_unique<TDestWriter>([](TDestBatch &batch, TDestWrite &row) { writeRow(batch, row); },
                                            [mask] {
                                                if (mask != 0)
                                                    SetThreadAffinity(pthread_self(), mask);
                                            });
    return writer_.get();
}

// On the writing thread.
void TBulkInsert::writeRow(TDestBatch &batch, TDestWrite &row)
{
    SqliteNativeStatement &s = *row.statement;
    s.reset();
    s.bindRow(batch.values, row.firstValue, row.valueCount);
    // The writing thread's steps have a role of their own: they interleave with the engine's.
    const StepGate::Verdict verdict = s.connection().stepVerdictAs(StepRole::DestinationWriter, s.sql());
    if (verdict == StepGate::Verdict::LoseConnection)
        throw DbConnection::lostConnectionError();
    if (verdict == StepGate::Verdict::Refuse) {
        row.stored = TDestWrite::kFailed;
        batch.errors.push_back(QStringLiteral("The database refused the statement (a fault the test armed)"));
        return;
    }
    if (s.exec()) {
        row.stored = s.rowsAffected();
        return;
    }
    // Nothing after a transaction SQLite took back may count as written.
    if (!s.inTransaction())
        throw s.error();
    row.stored = TDestWrite::kFailed;
    batch.errors.push_back(s.error().message());
}

SqliteNativeStatement *TBulkInsert::statementFor(TbcImp_Dest_Tbl *t, SqlStatement &insert)
{
    auto &slot = statements_[t];
    if (!slot) {
        // Preparing uses the connection, which SQLite lets only one thread use at a time: the
        // writer finishes the rows it holds first.
        finishSqlite();
        slot = SqliteNativeStatement::prepare(conn_, insert.preparedSql());
    }
    return slot.get();
}

bool TBulkInsert::addSqlite(TBulkRow &&row, SqlStatement &insert, const TBulkResolve &resolve)
{
    TbcImp_Dest_Tbl *t = row.table;
    SqliteNativeStatement *statement = statementFor(t, insert);
    if (!statement) {
        t->iBulkInsert = 0;
        return false;
    }
    // The values go into the batch's buffer, bound from there by the writing thread.
    TDestBatch &batch = writer_->Filling();
    TDestWrite write;
    write.statement = statement;
    write.firstValue = batch.values.size();
    insert.placeholderValues(batch.values);
    write.valueCount = int(batch.values.size() - write.firstValue);
    resolve_ = resolve;
    batch.rows.push_back(std::move(row));
    batch.writes.push_back(write);
    bool handedOver = false;
    try {
        handedOver = writer_->Added();
    } catch (const std::exception &) {
        discard();
        throw;
    }
    // Rows are settled as their batches come back, so each batch goes round again soon, its
    // memory still warm, and what its rows hold is freed soon after it was made. Not where the
    // destination is the repository: settling writes there, which needs the writer idle.
    if (handedOver && settleAsWritten_)
        settleWritten();
    if (writer_->Held() >= iMaxRows)
        finish();
    return true;
}

bool TBulkInsert::Add(TBulkRow &&row, SqlStatement &insert, const TBulkResolve &resolve)
{
    if (!copy_)
        return addSqlite(std::move(row), insert, resolve);
    TbcImp_Dest_Tbl *t = row.table;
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
        lines_.truncate(0);
        sent_ = 0;
        types_.clear();
    }
    // The row's line, written from the parameters as they are: no value is copied.
    row.copyLine = lines_.size();
    const size_t typesBefore = types_.size();
    try {
        bool first = true;
        for (const auto &f : t->doaImp_Dest_Fld) {
            if (!first)
                lines_.appendSeparator();
            first = false;
            const int at = TbcImp_Dest_Tbl::DestParamIndex(insert, *f);
            QByteArrayView utf8;
            if (at >= 0) {
                if (const QVariant *value = insert.paramValueOrUtf8At(at, utf8)) {
                    lines_.appendValue(*value);
                    types_.push_back(value->typeId());
                } else {
                    lines_.appendUtf8(utf8);
                    types_.push_back(QMetaType::QString);
                }
            } else {
                const QVariant value = insert.paramValue(f->sFldName);
                lines_.appendValue(value);
                types_.push_back(value.typeId());
            }
        }
        lines_.endLine();
    } catch (...) {
        lines_.truncate(row.copyLine);
        types_.resize(typesBefore);
        throw;
    }
    resolve_ = resolve;
    try {
        rows_.push_back(std::move(row));
        if (lines_.size() - sent_ >= PgCopy::kSendSize) {
            copy_->PutLines(lines_.data() + sent_, lines_.size() - sent_);
            sent_ = lines_.size();
        }
    } catch (const EDestWriteFailure &) {
        discard();
        throw;
    } catch (const std::exception &e) {
        // The connection failed: nothing of this COPY can be settled.
        discard();
        throw EDestWriteFailure(e);
    }
    if (rows_.size() >= size_t(iMaxRows))
        finish();
    return true;
}

void TBulkInsert::finish()
{
    // A held row's error belongs to an earlier record than the statement that drained it: it
    // ends the job as it would have at that record, never taken for the current record's error.
    try {
        if (copy_)
            finishCopy();
        else
            finishSqlite();
    } catch (const EDestWriteFailure &) {
        throw;
    } catch (const std::exception &e) {
        throw EDestWriteFailure(e);
    }
}

TBulkResolve TBulkInsert::settling() const
{
    // Writes that records queued after a row come before this point; the settled rows' own come
    // after it.
    const int drainStart = dm_.PendingRepositoryWrites();
    return [this, drainStart, resolve = resolve_](const TBulkRow &row, int rows, const QString *error) {
        try {
            resolve(row, rows, error);
        } catch (...) {
            // The job ends at this row, as it would have at its record: what the records after
            // it logged meanwhile goes; the rows settled before it and its own error stay.
            dropLaterWrites(row.pendingWrites, drainStart);
            throw;
        }
    };
}

void TBulkInsert::dropLaterWrites(int from, int to) const
{
    // Rows settled earlier in the batch wrote in between: their writes stay.
    for (auto kept = settledWrites_.rbegin(); kept != settledWrites_.rend() && to > from; ++kept) {
        if (kept->first >= to)
            continue;
        dm_.DropPendingRepositoryWrites(std::max(from, kept->second), to);
        to = kept->first;
    }
    if (to > from)
        dm_.DropPendingRepositoryWrites(from, to);
}

qsizetype TBulkInsert::settleRows(const TDestBatch &batch, const TBulkResolve &resolve)
{
    size_t failed = 0;
    for (size_t i = 0; i < batch.rows.size(); ++i) {
        const int stored = batch.writes[i].stored;
        if (stored == TDestWrite::kFailed) {
            resolve(batch.rows[i], 0, &batch.errors[failed++]);
            continue;
        }
        copied_ += stored;
        resolve(batch.rows[i], stored, nullptr);
    }
    return qsizetype(batch.rows.size());
}

void TBulkInsert::settleWritten()
{
    const int before = dm_.PendingRepositoryWrites();
    const TBulkResolve resolve = settling();
    try {
        writer_->SettleWritten([&](TDestBatch &batch) { settled_ += settleRows(batch, resolve); });
    } catch (const EDestWriteFailure &) {
        throw;
    } catch (const std::exception &e) {
        // A held row's error belongs to an earlier record: it ends the job, as finish() says.
        throw EDestWriteFailure(e);
    }
    const int after = dm_.PendingRepositoryWrites();
    if (after > before)
        settledWrites_.emplace_back(before, after);
}

void TBulkInsert::countDrain(size_t rows)
{
    strikes_ = int(rows) < iMinRows ? strikes_ + 1 : 0;
    if (strikes_ >= 3)
        disabled_ = true;
}

void TBulkInsert::finishSqlite()
{
    if (!writer_ || (writer_->Held() == 0 && settled_ == 0))
        return;
    const TBulkResolve resolve = settling();
    try {
        writer_->Drain([&](TDestBatch &batch) { settled_ += settleRows(batch, resolve); });
    } catch (const EDestWriteFailure &) {
        discard();
        throw;
    }
    countDrain(size_t(settled_));
    settled_ = 0;
    settledWrites_.clear();
}

void TBulkInsert::finishCopy()
{
    if (!copy_->IsOpen())
        return;
    // The state is cleared first: settling runs statements on this connection, which come
    // back here.
    std::vector<TBulkRow> rows;
    rows.swap(rows_);
    table_ = nullptr;
    const TBulkResolve resolve = settling();
    countDrain(rows.size());
    qint64 stored = -1;
    try {
        copy_->PutLines(lines_.data() + sent_, lines_.size() - sent_);
        sent_ = lines_.size();
        stored = copy_->End();
    } catch (const std::exception &) {
    }
    const SqlDialect &d = conn_.dialect();
    if (stored == qint64(rows.size())) {
        conn_.exec(d.releaseSavepointSql(kSavepoint));
        copied_ += stored;
        for (const TBulkRow &row : rows)
            resolve(row, 1, nullptr);
        keepRoom(rows);
        return;
    }
    conn_.exec(d.rollbackToSavepointSql(kSavepoint));
    conn_.exec(d.releaseSavepointSql(kSavepoint));
    // Kept aside while the rows are replayed, whatever settling them runs.
    PgCopyText lines;
    std::vector<int> types;
    std::swap(lines, lines_);
    std::swap(types, types_);
    for (size_t i = 0; i < rows.size(); ++i) {
        const qsizetype from = rows[i].copyLine;
        const qsizetype to = i + 1 < rows.size() ? rows[i + 1].copyLine : lines.size();
        const size_t columns = rows[i].table->doaImp_Dest_Fld.size();
        // Without its line feed.
        replay(rows[i], lines.view(from, to - 1), types.data() + i * columns, resolve);
    }
    if (!table_) {
        std::swap(lines, lines_);
        std::swap(types, types_);
    }
    keepRoom(rows);
}

void TBulkInsert::keepRoom(std::vector<TBulkRow> &settled)
{
    // The next COPY's rows go where these were, without growing a new vector.
    settled.clear();
    if (rows_.empty())
        rows_.swap(settled);
}

void TBulkInsert::replay(const TBulkRow &row, QByteArrayView line, const int *types, const TBulkResolve &resolve)
{
    TbcImp_Dest_Tbl *t = row.table;
    int stored = 0;
    try {
        SqlStatement &q = t->qry_Dest();
        const std::vector<QVariant> values = PgCopy::ReadLine(line, types, qsizetype(t->doaImp_Dest_Fld.size()));
        for (size_t i = 0; i < values.size(); ++i)
            q.setValue(t->doaImp_Dest_Fld[i]->sFldName, values[i]);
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
    settled_ = 0;
    settledWrites_.clear();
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
