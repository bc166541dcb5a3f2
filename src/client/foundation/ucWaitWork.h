#pragma once
// The worker behind the wait form: the work runs on a thread of its own with its own database
// connection and no windows; a step that changes widgets is handed to the main thread, which
// runs it inside the form's loop while the worker waits. Whatever the work raises is kept and
// given back to the caller once the form has closed, so an error never passes unnoticed.
#include "common/vxDbConnection.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace vx::client {

// The error text the wait form shows: every "The Microsoft Jet database" (in any case) reads
// "The database".
QString WaitErrorText(const QString &text);
// The elapsed clock of the wait form, "hh:nn:ss".
QString ElapsedClockText(qint64 milliseconds);
// The text of an error caught as an exception: the suite's message, or the standard one.
QString ExceptionText(std::exception_ptr error);

// What the work sees while it runs on the worker thread.
class TWaitWorkContext {
public:
    // The worker's own connection; raises EVxError when the work was started without one.
    DbConnection &Connection();
    bool HasConnection() const { return connection_ != nullptr; }
    // Runs `step` on the main thread (which runs it inside the wait form's loop) and returns when
    // it is done; what the step raises is raised here.
    void OnMainThread(const std::function<void()> &step);

private:
    friend class TWaitWorker;
    TWaitWorkContext(DbConnection *connection, QObject *mainThreadObject)
        : connection_(connection), mainThreadObject_(mainThreadObject)
    {
    }
    DbConnection *connection_;
    QObject *mainThreadObject_;
};

using TWaitWork = std::function<void(TWaitWorkContext &)>;

// Runs one work at a time on a worker thread. It lives on the main thread, which receives
// Finished through its event loop.
class TWaitWorker : public QObject {
    Q_OBJECT
public:
    explicit TWaitWorker(QObject *parent = nullptr);
    ~TWaitWorker() override;

    // Starts `work`. With a `base` connection the worker opens a sibling of it (same database,
    // same user) before the work runs; the calling thread waits for that opening, so the base
    // connection is never used by two threads at once. A failed opening is the work's error.
    void Start(const DbConnection *base, TWaitWork work);
    bool Running() const { return thread_ != nullptr; }
    // The error the last work raised (null when it ended well); taking it clears it.
    std::exception_ptr TakeError();

signals:
    // The work has ended, its thread too; emitted on the main thread.
    void Finished();

private:
    void threadEnded();
    QThread *thread_ = nullptr;
    std::exception_ptr error_;
};

} // namespace vx::client
