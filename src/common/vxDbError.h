#pragma once
// EDbError: a database error that carries, beside the message, what the driver says went wrong,
// so that code can tell a lost connection or a duplicate key from other failures through the
// connection's SqlDialect instead of reading message texts.
#include "platform/vxError.h"

#include <QSqlError>
#include <QString>

namespace vx {

class EDbError : public EVxError {
public:
    // kind: the driver's classification (QSQLITE calls every failed step a connection error,
    // QPSQL every failed statement a statement error, so code asks the dialect, not the kind).
    // nativeCode: what the database reports: the SQLite extended result code, the PostgreSQL
    // SQLSTATE, the ODBC driver's native error number; empty when there is none.
    EDbError(QString message, QSqlError::ErrorType kind, QString nativeCode)
        : EVxError(std::move(message)), kind_(kind), nativeCode_(std::move(nativeCode))
    {
    }
    // The error's own text as the message.
    explicit EDbError(const QSqlError &error) : EDbError(error.text(), error.type(), error.nativeErrorCode()) {}
    // Another message over the error's kind and code.
    EDbError(QString message, const QSqlError &error)
        : EDbError(std::move(message), error.type(), error.nativeErrorCode())
    {
    }

    QSqlError::ErrorType kind() const noexcept { return kind_; }
    const QString &nativeCode() const noexcept { return nativeCode_; }

private:
    QSqlError::ErrorType kind_;
    QString nativeCode_;
};

} // namespace vx
