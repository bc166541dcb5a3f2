#include "fcPleaseWait.h"

#include "RunInstance.h"
#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyProgressBar.h"
#include "client/foundation/dmMain.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>

namespace vx::client {

Tfc_PleaseWait *fc_PleaseWait = nullptr;

Tfc_PleaseWait &CreatePleaseWait(QWidget *parent) { return CreateRunInstance(fc_PleaseWait, parent); }

namespace {
constexpr int kWidth = 180, kHeight = 50;
const QColor kPanel(77, 77, 77);
const QString kZeroClock = QStringLiteral("00:00:00");
} // namespace

Tfc_PleaseWait::Tfc_PleaseWait(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fc_PleaseWait"));
    setFixedSize(kWidth, kHeight);

    lbTime = new QLabel(kZeroClock, this);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    lbTime->setAlignment(Qt::AlignCenter);
    lbTime->setGeometry(10, 8, kWidth - 20, 22);
    lbTime->setStyleSheet(QStringLiteral("color: white"));

    LoadingProgBar = new TMyProgressBar(this);
    LoadingProgBar->setObjectName(QStringLiteral("LoadingProgBar"));
    LoadingProgBar->setGeometry((kWidth - 160) / 2, 36, 160, 3);
    LoadingProgBar->setBarColorStyle(cs1Color);
    LoadingProgBar->setBarColors(Qt::white, Qt::white, Qt::white);
    LoadingProgBar->setBackgroundColor(Qt::gray);
    LoadingProgBar->setBevels(bvNone, bvNone);
    LoadingProgBar->setPercentage(true);
    // Three pixels hold no readable text: an empty caption is written instead of the percentage.
    LoadingProgBar->setShowCaption(true);
    LoadingProgBar->setCaption(QString());
    LoadingProgBar->setPosition(0);

    ShowOnlyTimer = new QTimer(this);
    ShowOnlyTimer->setObjectName(QStringLiteral("ShowOnlyTimer"));
    ShowOnlyTimer->setInterval(200);
    connect(ShowOnlyTimer, &QTimer::timeout, this, &Tfc_PleaseWait::progressStep);
    workTimer_ = new QTimer(this);
    workTimer_->setInterval(150);
    connect(workTimer_, &QTimer::timeout, this, &Tfc_PleaseWait::progressStep);

    worker_ = new TWaitWorker(this);
    connect(worker_, &TWaitWorker::Finished, this, &Tfc_PleaseWait::workDone);
}

void Tfc_PleaseWait::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPanel);
}

void Tfc_PleaseWait::ResetTime()
{
    startTime_.invalidate();
    lbTime->setText(kZeroClock);
}

void Tfc_PleaseWait::progressStep()
{
    if (!startTime_.isValid())
        startTime_.start();
    lbTime->setText(ElapsedClockText(startTime_.elapsed()));
    if (LoadingProgBar->state().Position >= 100)
        LoadingProgBar->setPosition(0);
    LoadingProgBar->setPosition(LoadingProgBar->state().Position + 5);
}

void Tfc_PleaseWait::CallBack(QWidget *pi_Caller, TWaitWork work, const DbConnection *base)
{
    CallBackWithParams(pi_Caller, std::move(work), false, false, base);
}

void Tfc_PleaseWait::CallBackWithParams(QWidget *pi_Caller, TWaitWork work, bool pi_bQueue, bool,
                                        const DbConnection *base)
{
    if (!base && dm_main && dm_main->dbMain)
        base = dm_main->dbMain.get();
    std::exception_ptr error;
    if (runShowing(pi_Caller, std::move(work), base, pi_bQueue, false, error) && error)
        std::rethrow_exception(error);
}

bool Tfc_PleaseWait::CallBackQuery(TQueryDataSet &pi_Query, QWidget *pi_Caller)
{
    // The request is copied here, the rows are read on the worker and installed here: the
    // dataset and its connection stay on this thread.
    auto rows = std::make_shared<TDataSetRows>(pi_Query.RowsRequest());
    DbConnection &own = pi_Query.Connection();
    TWaitWork read = [rows](TWaitWorkContext &context) { rows->Read(context.Connection()); };
    if (own.inTransaction()) {
        // Another connection would not see the rows this transaction has written: they are read
        // on the query's own connection, here (the form stands still meanwhile), a savepoint
        // keeping a failed statement from spoiling the transaction.
        read = [rows, &own](TWaitWorkContext &context) {
            context.OnMainThread([&] {
                std::exception_ptr failed;
                own.tryGuarded([&] {
                    try {
                        rows->Read(own);
                    } catch (...) {
                        failed = std::current_exception();
                        throw;
                    }
                });
                if (failed)
                    std::rethrow_exception(failed);
            });
        };
    }
    std::exception_ptr error;
    // A request the showing form turns away leaves the query as it was.
    if (!runShowing(pi_Caller, std::move(read), own.inTransaction() ? nullptr : &own, false, true, error))
        return false;
    if (error) {
        // The query was closed and could not be opened again: its old rows are not its answer.
        pi_Query.Close();
        return false;
    }
    pi_Query.InstallRows(std::move(*rows));
    return true;
}

bool Tfc_PleaseWait::runShowing(QWidget *caller, TWaitWork work, const DbConnection *base, bool keepClock,
                                bool queryMode, std::exception_ptr &error)
{
    // Widgets belong to the main thread: a request from a worker is ignored like one made while
    // the form is showing.
    if (QThread::currentThread() != thread())
        return false;
    QApplication::processEvents();
    if (busy_ || isVisible()) {
        if (caller)
            caller->unsetCursor();
        QApplication::processEvents();
        return false;
    }
    busy_ = true;
    queryMode_ = queryMode;
    workError_ = nullptr;
    caller_ = caller;
    sWaitErrorText.clear();
    lastQueryError_.clear();
    LoadingProgBar->setPosition(0);
    if (!keepClock)
        ResetTime();
    if (caller)
        caller->setCursor(Qt::WaitCursor);
    if (caller && caller->isVisible())
        move(caller->geometry().center() - rect().center());

    worker_->Start(base, std::move(work));
    workTimer_->start();
    // Finished reaches the form through this loop, even for work that has already ended.
    exec();
    // The loop can end before the work has (a quit ends every loop): the work's steps are still
    // served and the caller goes on only once the work has ended, with its error.
    while (worker_->Running())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (isVisible())
        hide();

    workTimer_->stop();
    error = workError_;
    workError_ = nullptr;
    queryMode_ = false;
    sWaitErrorText.clear();
    ResetTime();
    LoadingProgBar->setPosition(0);
    restoreCursors();
    QApplication::processEvents();
    busy_ = false;
    return true;
}

void Tfc_PleaseWait::workDone()
{
    workTimer_->stop();
    workError_ = worker_->TakeError();
    if (workError_ && queryMode_)
        sWaitErrorText = WaitErrorText(ExceptionText(workError_));
    lastQueryError_ = sWaitErrorText;
    LoadingProgBar->setPosition(100);
    QApplication::processEvents();
    if (!sWaitErrorText.isEmpty())
        DisplayErrorBox(sWaitErrorText);
    ResetTime();
    accept();
}

void Tfc_PleaseWait::restoreCursors()
{
    if (caller_)
        caller_->unsetCursor();
    caller_ = nullptr;
}

void Tfc_PleaseWait::StartShow()
{
    QApplication::processEvents();
    if (isVisible() || busy_)
        return;
    caller_ = nullptr;
    ResetTime();
    LoadingProgBar->setPosition(0);
    ShowOnlyTimer->start();
    setModal(false);
    show();
    QApplication::processEvents();
}

void Tfc_PleaseWait::StopShow()
{
    QApplication::processEvents();
    if (!isVisible() || busy_)
        return;
    ResetTime();
    ShowOnlyTimer->stop();
    hide();
    LoadingProgBar->setPosition(0);
    QApplication::processEvents();
}

} // namespace vx::client
