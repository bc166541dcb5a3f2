/*
 * Runs a piece of work on a thread of its own and brings its outcome back to the thread that owns
 * the worker. Start launches the thread and returns once the sibling connection has opened or
 * failed to; the work then goes on alone, using OnMainThread for steps that need the main thread.
 * Errors travel as exception_ptr values: error_ is written on the worker thread and is meant to be
 * read with TakeError after Finished. The text helpers turn errors and times into what is
 * displayed.
 */
#include "client/foundation/ucWaitWork.h"

#include "platform/vxError.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>

namespace vx::client {

QString WaitErrorText(const QString &text)
{
    static const QRegularExpression jet(QStringLiteral("The Microsoft Jet database"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString(text).replace(jet, QStringLiteral("The database"));
}

QString ElapsedClockText(qint64 milliseconds)
{
    // A negative time counts as zero and part seconds are dropped: 3725900 ms is 3725 s, shown as
    // 01:02:05. Hours are not wrapped, so 100 hours takes three digits.
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ExceptionText(std::exception_ptr error)
{
    // The pointer must hold an exception, as rethrowing a null one is undefined. EVxError is tried
    // first so that its own message is used.
    try {
        std::rethrow_exception(error);
    } catch (const EVxError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

DbConnection &TWaitWorkContext::Connection()
{
    if (!connection_)
        throw EVxError(QStringLiteral("The work has no database connection"));
    return *connection_;
}

void TWaitWorkContext::OnMainThread(const std::function<void()> &step)
{
    // A blocking queued call to one's own thread would deadlock, so the step runs directly here.
    if (QThread::currentThread() == mainThreadObject_->thread()) {
        step();
        return;
    }
    std::exception_ptr error;
    // Blocking: the worker waits while the main thread's loop (the wait form's) runs the step.
    QMetaObject::invokeMethod(
        mainThreadObject_,
        [&] {
            // An exception must not escape into the main thread's event loop; it is carried back
            // and rethrown on the worker.
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

TWaitWorker::TWaitWorker(QObject *parent) : QObject(parent) {}

TWaitWorker::~TWaitWorker()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void TWaitWorker::Start(const DbConnection *base, TWaitWork work)
{
    if (thread_)
        throw EVxError(QStringLiteral("The wait form's worker is already running"));
    error_ = nullptr;
    auto opened = std::make_shared<QSemaphore>();
    thread_ = QThread::create([this, base, work = std::move(work), opened] {
        std::unique_ptr<DbConnection> own;
        try {
            if (base)
                own = base->openSibling();
        } catch (...) {
            error_ = std::current_exception();
        }
        // Released after a failed opening too, or Start would wait forever.
        opened->release();
        if (!error_) {
            try {
                TWaitWorkContext context(own.get(), this);
                work(context);
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        // A connection belongs to the thread that opened it and is closed there.
        own.reset();
    });
    connect(thread_, &QThread::finished, this, &TWaitWorker::threadEnded);
    thread_->start();
    opened->acquire();
}

void TWaitWorker::threadEnded()
{
    // finished is emitted shortly before the thread really ends, so wait comes before delete.
    // thread_ is cleared before Finished, which lets a handler call Start again.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    emit Finished();
}

std::exception_ptr TWaitWorker::TakeError()
{
    std::exception_ptr error = error_;
    error_ = nullptr;
    return error;
}

} // namespace vx::client
