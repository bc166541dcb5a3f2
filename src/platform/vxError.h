#pragma once
// Errors are exceptions that carry the system's message text.
#include <QString>
#include <exception>

namespace vx {

// The suite's general error; every other error of the system derives from it.
class EVxError : public std::exception {
public:
    explicit EVxError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A text that is not the number, date or digit it should be.
class EConvertError : public EVxError {
public:
    using EVxError::EVxError;
};

// A file that cannot be opened, read, written or created.
class EInOutError : public EVxError {
public:
    using EVxError::EVxError;
};

// An allocation the system refused.
class EOutOfMemory : public EVxError {
public:
    using EVxError::EVxError;
};

} // namespace vx
