#pragma once
// A statement with named parameters (":name") over a DbConnection. QtSql ignores a name the
// statement does not have and shifts local date-times to UTC on some drivers; this wrapper
// finds the names itself, compares them without regard to case, raises on an unknown name,
// binds date-times as the wall-clock text the user sees, and reads numbers without the locale.
#include "vxDbConnection.h"
#include "vxDbError.h"
#include "vxSqliteStatement.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// A wall-clock date and time: what a user typed or a rule produced, tied to no time zone.
// An invalid date stands for NULL.
struct WallClock {
    QDate date;
    QTime time;
    bool isNull() const { return !date.isValid(); }
};

class SqlStatement {
public:
    explicit SqlStatement(DbConnection &connection);
    DbConnection &connection() const { return *conn_; }
    const SqlDialect &dialect() const { return conn_->dialect(); }

    // Sets the text and finds its parameters; values of names that stay are kept.
    void setSql(const QString &sql);
    const QString &sql() const { return sql_; }

    // Parameters, in the order of their first use, spelled as first written.
    QStringList paramNames() const;
    bool hasParam(QStringView name) const;
    // Removes a parameter; running a text that still uses it then raises.
    void removeParam(QStringView name);
    // Data-access field type code of a parameter (0 while unknown).
    int paramDataType(QStringView name) const;
    void setParamDataType(QStringView name, int fieldType);

    // Values; a null QVariant binds NULL. Raise EVxError "Parameter 'x' not found".
    void setValue(QStringView name, const QVariant &value);
    void setValue(QStringView name, QVariant &&value);
    void setNull(QStringView name) { setValue(name, QVariant()); }
    void setWallClock(QStringView name, const WallClock &value);
    QVariant paramValue(QStringView name) const;

    // The same by position: paramIndex resolves a name once (-1 when the text has none) for
    // callers that set the same parameters row after row. A position holds until the next
    // setSql; textId() tells the texts apart (a new number for every setSql of any statement).
    int paramIndex(QStringView name) const;
    quint64 textId() const { return textId_; }
    void setValueAt(int index, QVariant &&value);
    const QVariant &paramValueAt(int index) const;
    // A text value given as its UTF-8 bytes (copied): a writer that takes bytes
    // (placeholderValues, paramUtf8At) takes them as they are; anything else reads the text.
    void setUtf8At(int index, QByteArrayView utf8);
    // The bytes setUtf8At gave the parameter (null returned), else its value, in one look-up.
    const QVariant *paramValueOrUtf8At(int index, QByteArrayView &utf8) const;

    // Runs the statement; raises EDbError with the database's message. A select leaves the
    // result positioned before its first row.
    void exec();
    // Large results: rows are fetched as they are read instead of all at once.
    void setForwardOnly(bool forward) { query_.setForwardOnly(forward); }
    // A forward-only stream read row by row on the native handle where the driver has one
    // (SQLite); the rows read as QtSql's would. A read error raises instead of ending the rows.
    void setNativeStream(bool native) { nativeStream_ = native; }
    bool next();
    bool first() { return query_.first(); }
    bool isSelect() const { return nativeRows_ || query_.isSelect(); }
    int rowsAffected() const { return native_ ? native_->rowsAffected() : query_.numRowsAffected(); }
    void close();
    QSqlRecord record() const;
    QVariant value(int column) const { return nativeRows_ ? native_->columnValue(column) : queryValue(column); }
    QVariant value(const QString &column) const;
    // Number read without the process locale (texts use "." as decimal point); 0 for NULL.
    double numberValue(int column) const;
    double numberValue(const QString &column) const { return numberValue(columnIndex(column)); }
    // A date-time column as wall-clock values, whatever form the driver hands back.
    WallClock wallClockValue(int column) const;
    int columnIndex(const QString &column) const;
    QSqlQuery &query() { return query_; }

    // The text QtSql receives, with "?" for every use of a parameter (for tests and logs).
    QString preparedSql() const;
    // Appends the values exec would bind to the placeholders of preparedSql(), in their order
    // (date-times as wall-clock text), to a row buffer; raises as exec does for a parameter
    // without a value, appending nothing. For a writer that runs the same statement on its own
    // prepared copy.
    void placeholderValues(SqliteRowBuffer &out) const;

private:
    struct Param {
        QString name;
        QVariant value;
        int dataType = 0;
        bool assigned = false;
        bool removed = false;
        // The value is the text of these UTF-8 bytes (setUtf8At); valueStale until value
        // holds that text.
        std::string utf8;
        bool isUtf8 = false, valueStale = false;
    };
    struct Piece {
        QString text;
        int param = -1;  // index into params_ after the text, or -1
    };
    Param *find(QStringView name);
    const Param *find(QStringView name) const;
    Param &need(QStringView name);
    Param &needAt(int index);
    static QVariant bindable(const QVariant &v);
    static void materialize(Param &p);
    void materializeUtf8() const;
    void checkAssigned() const;
    EDbError nativeError() const;
    QVariant queryValue(int column) const;
    void keepLeadingMark(QVariant &text, int column) const;

    DbConnection *conn_;
    QSqlQuery query_;
    QString sql_;
    mutable std::vector<Param> params_;  // mutable: a text given as bytes is decoded when read
    mutable size_t lastFound_ = 0;  // the parameter find() found last
    quint64 textId_ = 0;
    std::vector<Piece> pieces_;
    bool prepared_ = false;  // the text is prepared; a new run only binds again
    // On SQLite a statement that returns no rows runs on the native handle (see
    // SqliteNativeStatement); selects stay with QtSql.
    std::unique_ptr<SqliteNativeStatement> native_;
    bool nativeStream_ = false;
    bool nativeRows_ = false;      // the last run returns rows through native_
    bool postgres_ = false;        // QtSql's PostgreSQL driver reads the rows
    int nativeFirst_ = -1;         // the first row found by exec: -1 taken, 0 none, 1 there
};

// Wall-clock text "yyyy-MM-dd hh:mm:ss.zzz" that every repository database reads as a
// date-time value.
QString WallClockText(const WallClock &value);

// Names used with ":" in a statement, outside quotes and comments (exposed for tests).
QStringList FindParamNames(const QString &sql);

} // namespace vx
