/*
 * Reads the rows of a job's source one at a time, from a SQL statement or straight from a text
 * file, and runs the statements that go back to the source database meanwhile. Open sets up the
 * columns and steps onto the first row; Next then moves on, and values are fetched by index or by
 * name from the current row only. Decimal columns of PostgreSQL and ODBC take a path of their own
 * that keeps digits a double would lose. The second class picks its connection according to
 * whether a cursor is still reading, so it is built after that cursor has been opened.
 */
#include "server/ucSourceCursor.h"

#include "platform/vxError.h"
#include "server/dmMain.h"
#include "common/ucRowSet.h"
#include "common/ucConnector.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace vx::server {

namespace {
// Raised before use, so layouts start at 1 and 0 stays the mark of a cursor never opened. Only
// uniqueness matters, hence the relaxed order.
std::atomic<uint64_t> lastLayout{0};

// Type codes of exact decimal columns as the drivers report them: PostgreSQL's numeric (the
// type's oid) and ODBC's SQL_NUMERIC and SQL_DECIMAL.
constexpr int pgNumericOid = 1700;
constexpr int odbcNumeric = 2, odbcDecimal = 3;

// An exact decimal given as the driver's text. Within 15 significant digits it becomes the
// double it was always read as, so that its text (3.50 as "3.5", 1e-7 as "1e-07") and every
// use of it stay as they were; longer, a double would lose digits, and it stays a text with
// every digit, zeros that end its fraction left off.
QVariant exactNumber(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    qsizetype i = latin.startsWith('-') ? 1 : 0;
    int significant = 0, zeros = 0;
    bool point = false, digits = false;
    for (; i < latin.size(); ++i) {
        const char c = latin[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        digits = true;
        // Zeros are held back until a nonzero digit follows, so leading and trailing ones do not
        // count. "1200.50" gives 2 after "12", holds two zeros, reaches 2 + 2 + 1 = 5 at the 5 and
        // leaves the last zero out.
        if (c == '0') {
            zeros += significant > 0 ? 1 : 0;
        } else {
            significant += zeros + 1;
            zeros = 0;
        }
    }
    bool ok = false;
    const double d = latin.toDouble(&ok);
    if (!digits) {
        if (ok)
            return d;
        // PostgreSQL's numbers that are none: the doubles its driver reads them as in low precision.
        const QByteArray word = latin.trimmed().toLower();
        if (word == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (word == "infinity" || word == "+infinity")
            return std::numeric_limits<double>::infinity();
        if (word == "-infinity")
            return -std::numeric_limits<double>::infinity();
        // An empty text or a lone sign ends here as null.
        return QVariant();
    }
    // A number can have few significant digits and still be too large for a double, such as 1
    // followed by 400 zeros; it stays a text.
    if (significant <= 15 && ok && std::isfinite(d))
        return d;
    QString exact = text;
    // Only a fraction may lose its zeros: "12345678901234567.500" becomes "12345678901234567.5",
    // while the zeros of a whole number carry its size.
    if (point) {
        while (exact.endsWith(u'0'))
            exact.chop(1);
        if (exact.endsWith(u'.'))
            exact.chop(1);
    }
    return exact;
}
} // namespace

TSourceCursor::TSourceCursor(DbConnection &conn) : conn_(&conn), stmt_(std::make_unique<SqlStatement>(conn)) {}

// conn_ is taken from text_, not from the emptied parameter; this relies on text_ being declared
// before conn_.
TSourceCursor::TSourceCursor(std::unique_ptr<TextFolderSource> text)
    : text_(std::move(text)), conn_(&text_->connection()), stmt_(std::make_unique<SqlStatement>(*conn_))
{
}

TSourceCursor::TSourceCursor(std::unique_ptr<TextFolderSource> text, std::unique_ptr<TextFileStream> stream)
    : TSourceCursor(std::move(text))
{
    stream_ = std::move(stream);
}

TSourceCursor::~TSourceCursor()
{
    // The statement must go while its connection still exists, and text_ may own that connection.
    Close();
    stmt_.reset();
}

void TSourceCursor::Open()
{
    Close();
    if (stream_) {
        // A new stream already stands at its start; only a second opening has to rewind it.
        if (opened_)
            stream_->restart();
        opened_ = true;
        setColumns(stream_->names());
        active_ = true;
        eof_ = false;
        Next();
        return;
    }
    // Asked once and kept for later openings. The block ends this query before the main statement
    // runs on the same connection.
    if (searchPath_.isEmpty() && conn_->database().driverName() == QLatin1String("QPSQL")) {
        SqlStatement q(*conn_);
        q.setSql("show search_path");
        q.exec();
        if (q.next())
            searchPath_ = q.value(0).toString();
    }
    stmt_->setForwardOnly(true);
    stmt_->setNativeStream(true);
    // In high precision PostgreSQL gives only its numeric columns as text; ODBC would give its
    // double columns so too, and is switched column by column instead (exactValueAt).
    const QString driver = conn_->database().driverName();
    odbc_ = driver == QLatin1String("QODBC");
    stmt_->query().setNumericalPrecisionPolicy(driver == QLatin1String("QPSQL") ? QSql::HighPrecision
                                                                               : QSql::LowPrecisionDouble);
    stmt_->exec();
    const QSqlRecord rec = stmt_->record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    setColumns(names);
    findExactColumns();
    // Next refuses to move unless the cursor is active and not at its end, so both flags are set
    // first. An empty source is left active with Eof true.
    active_ = true;
    eof_ = false;
    Next();
}

void TSourceCursor::setColumns(const QStringList &names)
{
    names_ = names;
    index_.clear();
    // Remembered indexes belong to the previous column list and could point at the wrong column
    // now.
    recent_ = {};
    // When two columns share a name apart from case, the later one is found by name; the earlier
    // is reachable only by index.
    for (int i = 0; i < names.size(); ++i)
        index_.insert(names[i].toUpper(), i);
    layout_ = lastLayout.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TSourceCursor::findExactColumns()
{
    exact_.clear();
    odbcRead_ = 0;
    const QString driver = conn_->database().driverName();
    const bool pg = driver == QLatin1String("QPSQL");
    if (!pg && !odbc_)
        return;
    const QSqlRecord rec = stmt_->record();
    std::vector<bool> exact(size_t(rec.count()), false);
    bool any = false;
    for (int i = 0; i < rec.count(); ++i) {
        const int type = rec.field(i).typeID();
        exact[size_t(i)] = pg ? type == pgNumericOid : type == odbcNumeric || type == odbcDecimal;
        any = any || exact[size_t(i)];
    }
    // Left empty when no column is exact, so that ValueAt goes straight to the statement.
    if (any)
        exact_ = std::move(exact);
}

QVariant TSourceCursor::exactValueAt(int column) const
{
    const bool exact = column >= 0 && size_t(column) < exact_.size() && exact_[size_t(column)];
    if (odbc_) {
        // The ODBC driver reads the columns before the one asked for into its row with the
        // precision of the moment: each is read first with its own.
        QSqlQuery &q = stmt_->query();
        // With only column 1 exact and column 2 asked for first, column 0 is read in low
        // precision, 1 in high, then 2 in low. Asking for column 1 afterwards skips the loop, and
        // odbcRead_ stays at 3.
        for (; odbcRead_ < column && size_t(odbcRead_) < exact_.size(); ++odbcRead_) {
            q.setNumericalPrecisionPolicy(exact_[size_t(odbcRead_)] ? QSql::HighPrecision : QSql::LowPrecisionDouble);
            q.value(odbcRead_);
        }
        q.setNumericalPrecisionPolicy(exact ? QSql::HighPrecision : QSql::LowPrecisionDouble);
        odbcRead_ = std::max(odbcRead_, column + 1);
    }
    const QVariant v = stmt_->value(column);
    // A null needs no case of its own: if it comes as a text it has no digits, and exactNumber
    // gives null again.
    if (!exact || v.typeId() != QMetaType::QString)
        return v;
    return exactNumber(v.toString());
}

void TSourceCursor::Close()
{
    // A stream is not closed here; the next Open restarts it.
    if (active_ && !stream_)
        stmt_->close();
    active_ = false;
    eof_ = true;
}

bool TSourceCursor::Next()
{
    if (!active_ || eof_)
        return false;
    // The driver has read no column of the new row yet.
    odbcRead_ = 0;
    if (stream_ ? stream_->next() : stmt_->next())
        return true;
    eof_ = true;
    return false;
}

bool TSourceCursor::HasField(const QString &name) const { return IndexOf(name) >= 0; }

int TSourceCursor::IndexOf(const QString &name) const
{
    // The kept copy holds its buffer, so an equal address cannot come from a newer string placed
    // where an old one was freed. Empty slots have null names and are passed over.
    for (const Recent &r : recent_)
        if (!r.name.isNull() && r.name.constData() == name.constData() && r.name == name)
            return r.column;
    const int column = index_.value(name.trimmed().toUpper(), -1);
    if (!name.isNull()) {
        // Misses are kept too, as -1. The slots are refilled in turn, so a fifth name replaces the
        // first.
        recent_[nextRecent_] = Recent{name, column};
        nextRecent_ = (nextRecent_ + 1) % recent_.size();
    }
    return column;
}

bool TSourceCursor::ColumnValue(const QString &name, QVariant &value) const
{
    // Unlike Value, an unknown column gives false rather than an exception; a column that holds
    // null still gives true.
    if (!active_ || eof_)
        return false;
    const int c = IndexOf(name);
    if (c < 0)
        return false;
    value = ValueAt(c);
    return true;
}

int TSourceCursor::column(const QString &name) const
{
    const int c = IndexOf(name);
    if (c < 0)
        throw EVxError(QString("Field '%1' not found").arg(name));
    return c;
}

QVariant TSourceCursor::Value(const QString &name) const
{
    return ValueAt(column(name));
}

QString TSourceCursor::Text(const QString &name) const
{
    const int c = column(name);
    // A file read straight from disk gives the text its field was decoded into.
    if (const QString *text = TextRefAt(c))
        return *text;
    return TRowSet::VariantText(ValueAt(c));
}

// ---- TAcceptedInsert ----

namespace {

TConnTarget sourceTarget(Tdm_Main &dm)
{
    return ResolveConnTarget(dm.sSrcDBType, dm.sSrcConn_Str, dm.iDBType, dm.sADOString);
}

bool sourceIsDestination(Tdm_Main &dm)
{
    if (!dm.HasDestination() || dm.sSrcConn_Str.isEmpty() || dm.sDestConn_Str.isEmpty())
        return false;
    const TConnTarget src = sourceTarget(dm);
    const TConnTarget dest =
        ResolveConnTarget(dm.qry_IMP_DEST.Text("sDBType"), dm.sDestConn_Str, dm.iDBType, dm.sADOString);
    // A text folder or a negative type never counts as the destination, even if the connection
    // strings agree.
    return src.dbType >= 0 && !src.textFolder && src.dbType == dest.dbType
           && SameDatabase(src.dbType, dm.sSrcConn_Str, dest.dbType, dm.sDestConn_Str);
}

std::unique_ptr<DbConnection> openTwin(Tdm_Main &dm, const QString &searchPath)
{
    const TConnTarget target = sourceTarget(dm);
    std::unique_ptr<DbConnection> twin;
    if (target.dbType == dm.iDBType && SameDatabase(dm.iDBType, dm.sSrcConn_Str, dm.iDBType, dm.sADOString))
        twin = std::make_unique<DbConnection>(dm.iDBType, dm.sADOString, GetOdbcDriverNames(),
                                              SqliteOpenMode::ExistingOnly);
    else
        twin = OpenTargetConnection(target, dm.sSrcConn_Str);
    dm.TagJobConnection(*twin, StepRole::Source);
    // Without this, unqualified table names could resolve to another schema than the one being
    // read.
    if (!searchPath.isEmpty())
        twin->exec("set search_path to " + searchPath);
    return twin;
}

} // namespace

TAcceptedInsert::TAcceptedInsert(Tdm_Main &dm, TSourceCursor *reading)
{
    DbConnection &conn = reading ? reading->Connection() : dm.Source();
    if (sourceIsDestination(dm)) {
        conn_ = &dm.Destination();
        borrowed_ = true;
    } else if (!reading || !reading->Active()) {
        // With no result open, the reading connection is free and is used itself. A cursor that
        // has reached its end but is not closed still counts as active and leads to a twin.
        conn_ = &conn;
    } else {
        twin_ = openTwin(dm, reading->SearchPath());
        conn_ = twin_.get();
    }
    stmt_ = std::make_unique<SqlStatement>(*conn_);
}

TAcceptedInsert::~TAcceptedInsert()
{
    // The statement goes before the twin it runs on. Work the twin has not committed is rolled
    // back, and errors are swallowed because a destructor must not throw.
    stmt_.reset();
    if (twin_ && twin_->inTransaction()) {
        try {
            twin_->rollback();
        } catch (...) {
        }
    }
}

void TAcceptedInsert::Begin()
{
    // A transaction already open is joined, not nested. On the destination's connection Begin,
    // Commit and Rollback do nothing, since ending its transaction here would split the
    // destination's batch.
    if (!borrowed_ && !conn_->inTransaction())
        conn_->beginTransaction();
}

void TAcceptedInsert::Commit()
{
    if (!borrowed_ && conn_->inTransaction())
        conn_->commit();
}

void TAcceptedInsert::Rollback()
{
    if (!borrowed_ && conn_->inTransaction())
        conn_->rollback();
}

} // namespace vx::server
