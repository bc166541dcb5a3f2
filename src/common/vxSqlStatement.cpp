/*
 * Splits a text with named parameters into plain pieces and parameter indexes, keeps one value per
 * distinct name, and runs the result as it stands, with literals written in, or as a prepared
 * statement on QtSql or a native SQLite handle. setSql comes first, because the setters, exec and
 * placeholderValues all work on the pieces and parameters it builds. exec checks that the
 * parameters in use have values and then binds them by position. Afterwards next, record and close
 * follow the native handle if the last run returned rows there, and the QSqlQuery otherwise. Texts
 * given as UTF-8 bytes are decoded only when their value is needed.
 */
#include "vxSqlStatement.h"
#include "ucWallClock.h"

#include "vxDbError.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <atomic>
#include <cstring>
#include <libpq-fe.h>

namespace vx {

namespace {

bool isNameChar(QChar c)
{
    // Letters and digits of any script count, not just ASCII. The first character has no rule of
    // its own, so ":1" is a parameter named "1".
    return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#';
}

// Calls onParam(start, end, name) for every ":name" outside literals, quoted names and
// comments. "::" (a PostgreSQL cast) and ":=" are no parameters.
template <typename F>
void scanParams(const QString &sql, F onParam)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Leaves i just past the closing mark. If that mark is missing, i ends at n + 1, so the loops
    // here must test i < n and not i != n.
    auto skipTo = [&](QChar close) {
        ++i;
        while (i < n && sql[i] != close)
            ++i;
        ++i;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            skipTo(c);  // a doubled quote reads as two literals side by side: same effect
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf("*/", i + 2);
            // A comment that is never closed swallows the rest of the text, so no parameter is
            // found in it.
            i = end < 0 ? n : end + 2;
        } else if (c == ':') {
            if (i + 1 < n && sql[i + 1] == ':') {
                // Both colons and the type name are stepped over together. Moving on by one
                // character would let the second colon of "x::int" start a parameter named "int".
                i += 2;
                while (i < n && isNameChar(sql[i]))
                    ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // For "a=:id" i is 2 and j is 5, which gives the name "id" and the range 2 to 5 with
            // the colon included. A lone colon or ":=" has no name character after it and stays
            // plain text.
            if (j > i + 1) {
                onParam(i, j, sql.mid(i + 1, j - i - 1));
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
}


} // namespace

QString WallClockText(const WallClock &value)
{
    if (value.isNull())
        return {};
    // A date without a time counts as midnight: 5 March 2024 gives "2024-03-05 00:00:00.000".
    const QTime t = value.time.isValid() ? value.time : QTime(0, 0);
    return value.date.toString(QStringLiteral("yyyy-MM-dd")) + ' ' + t.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QStringList FindParamNames(const QString &sql)
{
    QStringList names;
    scanParams(sql, [&](qsizetype, qsizetype, const QString &name) {
        // The first spelling wins: ":Id" followed by ":ID" lists only "Id".
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    return names;
}

// The driver name is compared once here, so reading a value only tests a flag.
SqlStatement::SqlStatement(DbConnection &connection)
    : conn_(&connection), query_(connection.database()),
      postgres_(connection.database().driverName() == QLatin1String("QPSQL"))
{
}

void SqlStatement::setSql(const QString &sql)
{
    // The counter is shared by all statements and may be raised from several threads. The first
    // text gets 1, so 0 means that no text has been set yet.
    static std::atomic<quint64> texts{0};
    textId_ = ++texts;
    // Only the decoded value is carried over below, not the UTF-8 bytes, so pending bytes must be
    // decoded before the old parameters are swapped out.
    materializeUtf8();
    std::vector<Param> old;
    old.swap(params_);
    pieces_.clear();
    sql_ = sql;
    qsizetype last = 0;
    scanParams(sql, [&](qsizetype start, qsizetype end, const QString &name) {
        Param *p = find(name);
        if (!p) {
            Param np;
            np.name = name;
            // A removed parameter is not carried over: if the new text uses its name, it starts
            // again without a value and must be set before exec.
            for (const Param &o : old)
                if (!o.removed && o.name.compare(name, Qt::CaseInsensitive) == 0) {
                    np.value = o.value;
                    np.dataType = o.dataType;
                    np.assigned = o.assigned;
                }
            params_.push_back(np);
            p = &params_.back();
        }
        // A repeated name adds a piece but no parameter. "a=:x and b=:X" becomes "a=" with index
        // 0, " and b=" with index 0, and an empty tail with -1. The index is stored rather than
        // the pointer because a later push_back may move the parameters.
        pieces_.push_back({sql.mid(last, start - last), int(p - params_.data())});
        last = end;
    });
    pieces_.push_back({sql.mid(last), -1});
    // Clearing a QSqlQuery also resets its forward-only setting, so it is saved and put back for
    // the new text.
    const bool forward = query_.isForwardOnly();
    query_.finish();
    query_.clear();
    query_.setForwardOnly(forward);
    prepared_ = false;
    native_.reset();
    nativeRows_ = false;
}

SqlStatement::Param *SqlStatement::find(QStringView name)
{
    // Callers that fill a row set the parameters in the order of the text: the one after the
    // last found is tried first.
    if (!params_.empty()) {
        // Wraps to the first parameter after the last one, which suits the start of the next row.
        // The bounds test also covers a lastFound_ left over from a longer, earlier text.
        const size_t guess = lastFound_ + 1 < params_.size() ? lastFound_ + 1 : 0;
        Param &p = params_[guess];
        if (!p.removed && p.name == name) {
            lastFound_ = guess;
            return &p;
        }
    }
    // Names are unique without regard to case; callers mostly spell them as written, which
    // the exact comparison finds faster.
    for (size_t i = 0; i < params_.size(); ++i)
        if (!params_[i].removed && params_[i].name == name) {
            lastFound_ = i;
            return &params_[i];
        }
    for (size_t i = 0; i < params_.size(); ++i)
        if (!params_[i].removed && params_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            lastFound_ = i;
            return &params_[i];
        }
    return nullptr;
}

// Even this const look-up writes lastFound_, so two threads must not use one statement at the same
// time, not even just to read parameters.
const SqlStatement::Param *SqlStatement::find(QStringView name) const
{
    return const_cast<SqlStatement *>(this)->find(name);
}

SqlStatement::Param &SqlStatement::need(QStringView name)
{
    Param *p = find(name);
    if (!p)
        throw EVxError("Parameter '" + name.toString() + "' not found");
    return *p;
}

SqlStatement::Param &SqlStatement::needAt(int index)
{
    if (index < 0 || size_t(index) >= params_.size())
        throw EVxError("Parameter " + QString::number(index) + " not found");
    Param &p = params_[size_t(index)];
    if (p.removed)
        throw EVxError("Parameter '" + p.name + "' not found");
    return p;
}

int SqlStatement::paramIndex(QStringView name) const
{
    const Param *p = find(name);
    // The index counts removed parameters too, so removing one does not shift the positions of the
    // others.
    return p ? int(p - params_.data()) : -1;
}

void SqlStatement::setValueAt(int index, QVariant &&value)
{
    Param &p = needAt(index);
    p.value = std::move(value);
    p.assigned = true;
    // Without this, placeholderValues would go on handing out the bytes of an earlier setUtf8At
    // instead of the new value.
    p.isUtf8 = false;
}

void SqlStatement::setUtf8At(int index, QByteArrayView utf8)
{
    Param &p = needAt(index);
    // The bytes are copied, so the caller's buffer may be reused at once. Assigning to the same
    // string lets later rows reuse its memory. Zero bytes mean an empty text, not NULL.
    p.utf8.assign(utf8.data(), size_t(utf8.size()));
    p.isUtf8 = p.valueStale = p.assigned = true;
}

const QVariant *SqlStatement::paramValueOrUtf8At(int index, QByteArrayView &utf8) const
{
    const Param &p = const_cast<SqlStatement *>(this)->needAt(index);
    if (!p.isUtf8)
        return &p.value;
    utf8 = QByteArrayView(p.utf8.data(), qsizetype(p.utf8.size()));
    return nullptr;
}

const QVariant &SqlStatement::paramValueAt(int index) const
{
    Param &p = const_cast<SqlStatement *>(this)->needAt(index);
    materialize(p);
    return p.value;
}

void SqlStatement::materialize(Param &p)
{
    if (!p.isUtf8 || !p.valueStale)
        return;
    // Only the stale mark is cleared. isUtf8 stays set, so the bytes can still be handed out as
    // they are, while repeated reads of the value decode them just once.
    p.valueStale = false;
    p.value = QVariant(platform::fromUtf8KeepingMark(QByteArrayView(p.utf8.data(), qsizetype(p.utf8.size()))));
}

void SqlStatement::materializeUtf8() const
{
    for (Param &p : params_)
        materialize(p);
}

QStringList SqlStatement::paramNames() const
{
    QStringList names;
    for (const Param &p : params_)
        if (!p.removed)
            names << p.name;
    return names;
}

bool SqlStatement::hasParam(QStringView name) const { return find(name) != nullptr; }

// The entry is only marked, not erased, because the pieces refer to parameters by index and
// erasing one would make them point at the wrong values.
void SqlStatement::removeParam(QStringView name) { need(name).removed = true; }

int SqlStatement::paramDataType(QStringView name) const
{
    const Param *p = find(name);
    if (!p)
        throw EVxError("Parameter '" + name.toString() + "' not found");
    return p->dataType;
}

void SqlStatement::setParamDataType(QStringView name, int fieldType) { need(name).dataType = fieldType; }

void SqlStatement::setValue(QStringView name, const QVariant &value)
{
    Param &p = need(name);
    p.value = value;
    p.assigned = true;
    p.isUtf8 = false;
}

void SqlStatement::setValue(QStringView name, QVariant &&value)
{
    Param &p = need(name);
    p.value = std::move(value);
    p.assigned = true;
    p.isUtf8 = false;
}

void SqlStatement::setWallClock(QStringView name, const WallClock &value)
{
    // An invalid date must become a null QVariant here: WallClockText would give an empty text for
    // it, which is not the same as NULL.
    setValue(name, value.isNull() ? QVariant() : QVariant(WallClockText(value)));
}

QVariant SqlStatement::paramValue(QStringView name) const
{
    const Param *p = find(name);
    if (!p)
        throw EVxError("Parameter '" + name.toString() + "' not found");
    materialize(const_cast<Param &>(*p));
    return p->value;
}

// Date-times travel as wall-clock text: a local QDateTime inside a daylight-saving gap is
// invalid (QtSql would write NULL) and QPSQL would shift a local time to UTC.
QVariant SqlStatement::bindable(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Tests isNull and not isValid, because a time inside a daylight-saving gap is invalid but
        // not null, and it must be written, not turned into NULL.
        if (dt.isNull())
            return {};
        return WallClockText({dt.date(), dt.time()});
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss.zzz"))) : QVariant();
    }
    default:
        return v;
    }
}

QString SqlStatement::preparedSql() const
{
    QString out;
    for (const Piece &piece : pieces_) {
        out += piece.text;
        if (piece.param >= 0)
            out += '?';
    }
    return out;
}

void SqlStatement::exec()
{
    conn_->finishBulkWrite();
    conn_->passStep(StepKind::Statement, sql_);
    checkAssigned();
    // The binding and literal code below reads only Param::value, so texts given as bytes have to
    // be decoded first.
    materializeUtf8();
    bool anyParam = false;
    for (const Piece &piece : pieces_)
        anyParam = anyParam || piece.param >= 0;
    query_.finish();
    bool ok;
    // A text without parameters goes straight to QtSql and is not prepared, unless a native stream
    // was asked for, which needs the prepared route.
    if (!anyParam && !nativeStream_) {
        ok = query_.exec(sql_);
    } else if (!dialect().canPrepare(sql_)) {
        QString text;
        for (const Piece &piece : pieces_) {
            text += piece.text;
            // bindable runs first, so a date-time is written as the same wall-clock text that a
            // prepared statement would receive.
            if (piece.param >= 0)
                text += dialect().literal(bindable(params_[size_t(piece.param)].value));
        }
        ok = query_.exec(text);
    } else {
        // Prepared once per text: repeated runs (a row per record) only bind again.
        if (!prepared_) {
            const QString text = preparedSql();
            // The stream and forward-only settings are read only while the text is unprepared, so
            // they must be set before its first run. A null result means that QtSql prepares the
            // text instead.
            native_ = SqliteNativeStatement::prepare(*conn_, text, nativeStream_ && query_.isForwardOnly());
            prepared_ = native_ || query_.prepare(text);
        }
        ok = prepared_;
        if (ok && native_) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset comes before the first bind.
            native_->reset();
            int pos = 0;
            for (const Piece &piece : pieces_) {
                if (piece.param < 0)
                    continue;
                const QVariant &value = params_[size_t(piece.param)].value;
                const int type = value.typeId();
                if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime) {
                    // The wall-clock text is encoded into the statement's own buffer for the
                    // position: the converted value need not outlive the call.
                    native_->bind(pos++, bindable(value));
                } else {
                    native_->bind(pos++, value);  // bound as it is: bindable() would copy it unchanged
                }
            }
            nativeRows_ = native_->columnCount() > 0;
            if (nativeRows_) {
                // Like QtSql, running a select steps to its first row so that errors show here.
                const auto step = native_->step();
                if (step == SqliteNativeStatement::Step::Error)
                    throw nativeError();
                // This step has already used up the first row, so its outcome is kept for the
                // first call of next. Otherwise that row would be lost.
                nativeFirst_ = step == SqliteNativeStatement::Step::Row ? 1 : 0;
                return;
            }
            if (!native_->exec())
                throw nativeError();
            return;
        }
        if (ok) {
            int pos = 0;
            // Binding goes by use and not by name: for "a=:x or b=:x" the same value is bound at
            // positions 0 and 1, matching the two "?" marks.
            for (const Piece &piece : pieces_)
                if (piece.param >= 0)
                    query_.bindValue(pos++, bindable(params_[size_t(piece.param)].value));
            ok = query_.exec();
        }
    }
    // Reached by the direct, literal and QtSql routes, including a failed prepare. Failures of a
    // native run have already been raised above.
    if (!ok)
        throw conn_->error(query_.lastError());
}

void SqlStatement::checkAssigned() const
{
    for (const Piece &piece : pieces_) {
        if (piece.param < 0)
            continue;
        const Param &p = params_[size_t(piece.param)];
        if (p.removed)
            throw EVxError("Parameter '" + p.name + "' was removed but the statement still uses it");
        // NULL has to be set on purpose, through setNull or a null value. A forgotten parameter
        // raises here instead of quietly writing NULL.
        if (!p.assigned)
            throw EVxError("Parameter '" + p.name + "' has no value");
    }
}

void SqlStatement::placeholderValues(SqliteRowBuffer &out) const
{
    // Checked before the first append, so a missing value leaves the caller's buffer as it was.
    checkAssigned();
    for (const Piece &piece : pieces_) {
        if (piece.param < 0)
            continue;
        const Param &p = params_[size_t(piece.param)];
        if (p.isUtf8) {
            // The bytes go out without being decoded to a QString and encoded again, which is the
            // gain of setUtf8At for writers that fill many rows.
            out.appendUtf8(QByteArrayView(p.utf8.data(), qsizetype(p.utf8.size())));
            continue;
        }
        const QVariant &value = p.value;
        const int type = value.typeId();
        if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime)
            out.append(bindable(value));
        else
            out.append(value);
    }
}

EDbError SqlStatement::nativeError() const { return native_->error(); }

bool SqlStatement::next()
{
    if (!nativeRows_)
        return query_.next();
    // The first call after exec reports the row that exec stepped to and does not step again.
    // Later calls move the native handle themselves.
    if (nativeFirst_ >= 0) {
        const bool row = nativeFirst_ == 1;
        nativeFirst_ = -1;
        return row;
    }
    switch (native_->step()) {
    case SqliteNativeStatement::Step::Row: return true;
    case SqliteNativeStatement::Step::Done: return false;
    case SqliteNativeStatement::Step::Error: break;
    }
    throw nativeError();
}

void SqlStatement::close()
{
    if (nativeRows_) {
        // The handle is reset but kept prepared, so a later exec only has to bind again. Clearing
        // nativeFirst_ drops a first row that was never read.
        native_->reset();
        nativeFirst_ = -1;
    }
    query_.finish();
}

QSqlRecord SqlStatement::record() const
{
    if (!nativeRows_)
        return query_.record();
    QSqlRecord rec;
    // These fields carry names only. Their types are not set, so they must not be relied on for a
    // native stream.
    for (int i = 0; i < native_->columnCount(); ++i)
        rec.append(QSqlField(native_->columnName(i)));
    return rec;
}

int SqlStatement::columnIndex(const QString &column) const
{
    // QSqlRecord::indexOf ignores case and returns the first match when names repeat. The record
    // is fetched on each call, so loops over many rows do better to look up the index once and
    // read by number.
    const int i = record().indexOf(column);
    if (i < 0)
        throw EVxError("Field '" + column + "' not found");
    return i;
}

QVariant SqlStatement::value(const QString &column) const { return value(columnIndex(column)); }

QVariant SqlStatement::queryValue(int column) const
{
    QVariant v = query_.value(column);
    // Only texts can have lost a mark. Other types and other drivers skip the look at the raw row.
    if (postgres_ && v.typeId() == QMetaType::QString)
        keepLeadingMark(v, column);
    return v;
}

// QtSql's PostgreSQL driver decodes a text with QString::fromUtf8, which takes a leading U+FEFF
// for a byte-order mark and drops it; in a value it is a character, so it is put back from the
// row's own bytes.
void SqlStatement::keepLeadingMark(QVariant &text, int column) const
{
    const QSqlResult *result = query_.result();
    // The handle is an untyped QVariant, so its type name must be checked before the cast below.
    // Under another name the text is left as the driver gave it.
    const QVariant handle = result ? result->handle() : QVariant();
    // The driver registers the pointer under libpq's struct name.
    if (qstrcmp(handle.typeName(), "pg_result*") != 0 && qstrcmp(handle.typeName(), "PGresult*") != 0)
        return;
    const PGresult *rows = *static_cast<PGresult *const *>(handle.constData());
    // In forward-only mode QtSql fetches PostgreSQL rows one at a time, so the current result
    // holds a single row at index 0, whatever at() says.
    const int row = query_.isForwardOnly() ? 0 : query_.at();
    if (!rows || row < 0 || row >= PQntuples(rows) || column < 0 || column >= PQnfields(rows))
        return;
    // strncmp stops at the terminating zero, so values shorter than three bytes are not read past
    // their end. PQgetvalue gives an empty string for NULL, so a NULL never matches and stays
    // NULL.
    if (std::strncmp(PQgetvalue(rows, row, column), "\xEF\xBB\xBF", 3) == 0)
        text = QString(QChar(0xFEFF) + text.toString());
}

double SqlStatement::numberValue(int column) const
{
    const QVariant v = query_.value(column);
    if (v.isNull())
        return 0;
    // Numbers may arrive as text, such as " 12.50 ", which gives 12.5 under any process locale. An
    // empty text that is not NULL raises instead of counting as 0.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        if (!ok)
            throw EConvertError("'" + v.toString() + "' is not a valid floating point value");
        return d;
    }
    return v.toDouble();
}

WallClock SqlStatement::wallClockValue(int column) const
{
    return WallClockOf(query_.value(column));
}

} // namespace vx
