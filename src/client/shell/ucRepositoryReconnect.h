#pragma once
// The main window's reconnection after a failed read of the repository (a folder's templates
// could not be listed): when the failure is a lost connection, the data module's repository and
// key-counter connections are opened afresh and its standing datasets reopened; any other failure
// is not retried. The caller ends the program when this answers false.
#include <QString>
#include <exception>
#include <functional>

namespace vx::client {

class Tdm_main;

// The text of a failure: the suite's own message, else what the exception says.
QString FailureText(const std::exception &error);

// True when the failure is a lost connection: the database's error code says so (the dialect
// of the repository's type is asked), or the text mentions "CONNECTION" in any case.
bool IsConnectionFailure(const QString &exceptionMessage, const std::exception *error, int dbType);

// What the reconnection shows beside its error boxes.
struct TReconnectView {
    std::function<void(bool)> setWaitCursor;
    std::function<void()> hideSplash;
};

class TRepositoryReconnect {
public:
    explicit TRepositoryReconnect(Tdm_main &dm, TReconnectView view = {}) : dm_(dm), view_(std::move(view)) {}

    // error: the exception raised, when the caller has it (its code is asked first). False when
    // the failure was no lost connection, or after the error box of a reconnection that failed.
    bool ReconnectToDatabase(const QString &sExceptionMsg, const std::exception *error = nullptr);

private:
    Tdm_main &dm_;
    TReconnectView view_;
};

} // namespace vx::client
