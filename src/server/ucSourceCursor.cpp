#include "server/ucSourceCursor.h"

#include "platform/vxError.h"
#include "server/dmMain.h"
#include "common/ucRowSet.h"
#include "common/ucConnector.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <atomic>

namespace vx::server {

namespace {
std::atomic<uint64_t> lastLayout{0};
}

TSourceCursor::TSourceCursor(DbConnection &conn) : conn_(&conn), stmt_(std::make_unique<SqlStatement>(conn)) {}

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
    Close();
    stmt_.reset();
}

void TSourceCursor::Open()
{
    Close();
    if (stream_) {
        if (opened_)
            stream_->restart();
        opened_ = true;
        setColumns(stream_->names());
        active_ = true;
        eof_ = false;
        Next();
        return;
    }
    if (searchPath_.isEmpty() && conn_->database().driverName() == QLatin1String("QPSQL")) {
        SqlStatement q(*conn_);
        q.setSql("show search_path");
        q.exec();
        if (q.next())
            searchPath_ = q.value(0).toString();
    }
    stmt_->setForwardOnly(true);
    stmt_->setNativeStream(true);
    stmt_->exec();
    const QSqlRecord rec = stmt_->record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    setColumns(names);
    active_ = true;
    eof_ = false;
    Next();
}

void TSourceCursor::setColumns(const QStringList &names)
{
    names_ = names;
    index_.clear();
    recent_ = {};
    for (int i = 0; i < names.size(); ++i)
        index_.insert(names[i].toUpper(), i);
    layout_ = lastLayout.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TSourceCursor::Close()
{
    if (active_ && !stream_)
        stmt_->close();
    active_ = false;
    eof_ = true;
}

bool TSourceCursor::Next()
{
    if (!active_ || eof_)
        return false;
    if (stream_ ? stream_->next() : stmt_->next())
        return true;
    eof_ = true;
    return false;
}

bool TSourceCursor::HasField(const QString &name) const { return IndexOf(name) >= 0; }

int TSourceCursor::IndexOf(const QString &name) const
{
    for (const Recent &r : recent_)
        if (!r.name.isNull() && r.name.constData() == name.constData() && r.name == name)
            return r.column;
    const int column = index_.value(name.trimmed().toUpper(), -1);
    if (!name.isNull()) {
        recent_[nextRecent_] = Recent{name, column};
        nextRecent_ = (nextRecent_ + 1) % recent_.size();
    }
    return column;
}

bool TSourceCursor::ColumnValue(const QString &name, QVariant &value) const
{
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
    return src.dbType >= 0 && !src.textFolder && src.dbType == dest.dbType
           && SameDatabase(src.dbType, dm.sSrcConn_Str, dest.dbType, dm.sDestConn_Str);
}

std::unique_ptr<DbConnection> openTwin(Tdm_Main &dm, const QString &searchPath)
{
    const TConnTarget target = sourceTarget(dm);
    std::unique_ptr<DbConnection> twin;
    if (target.dbType == dm.iDBType && SameDatabase(dm.iDBType, dm.sSrcConn_Str, dm.iDBType, dm.sADOString))
        twin = std::make_unique<DbConnection>(dm.iDBType, dm.sADOString);
    else
        twin = OpenTargetConnection(target, dm.sSrcConn_Str);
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
        conn_ = &conn;
    } else {
        twin_ = openTwin(dm, reading->SearchPath());
        conn_ = twin_.get();
    }
    stmt_ = std::make_unique<SqlStatement>(*conn_);
}

TAcceptedInsert::~TAcceptedInsert()
{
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
