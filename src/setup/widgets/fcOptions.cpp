/*
 * Shows set-up progress in a small fixed-size dialog and passes messages on to the common prompt
 * boxes. A caption, an object text or an advance brings the window up through appear(), while
 * barMax() and bar() change the bar without showing it. Hiding the window empties the bar for the
 * next step.
 */
#include "fcOptions.h"

#include "client/common/ucPrompter.h"
#include "platform/vxPaths.h"
#include "setup/ucSetConfigRules.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>

namespace vx::setup {

Tfc_Options::Tfc_Options(QWidget *parent, const QString &programFolder)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      bSleep_(PausesBetweenSteps(programFolder.isEmpty() ? platform::executableFolder() : programFolder))
{
    setObjectName(QStringLiteral("fc_Options"));
    setFixedSize(628, 82);
    setStyleSheet(QStringLiteral("#fc_Options { border: 1px solid #808080; background: #FFFFFF; }"));
    lblCaption = new QLabel(QStringLiteral("Creating DB Object:"), this);
    lblCaption->setGeometry(12, 8, 604, 20);
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);
    lblObject = new QLabel(this);
    lblObject->setGeometry(12, 30, 604, 20);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(12, 54, 604, 18);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

// A visible window stays where it is. With an available area of 1920 by 1040 at the origin, the
// centre (959, 519) less the window's own (313, 40) gives (646, 479).
void Tfc_Options::appear()
{
    if (isVisible())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

// Zero or negative steps count as one: PauseStep(0) waits 500 ms, PauseStep(3) 1500 ms.
void Tfc_Options::PauseStep(int steps)
{
    QCoreApplication::processEvents();
    if (!bSleep_)
        return;
    // The windows keep repainting while the step waits.
    QDeadlineTimer until(500 * qMax(1, steps));
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Keeps the loop from spinning; the sleep is cut to the time left before the deadline.
        QThread::msleep(qMin<qint64>(20, qMax<qint64>(0, until.remainingTime())));
    }
}

void Tfc_Options::caption(const QString &text)
{
    appear();
    lblCaption->setText(text);
}

void Tfc_Options::object(const QString &text)
{
    appear();
    lblObject->setText(text);
}

void Tfc_Options::barMax(int max)
{
    ProgressBar1->setMaximum(max);
}

void Tfc_Options::bar(int position)
{
    // QProgressBar ignores a value beyond its range, so the position is capped: at 95 of 100,
    // advance(10) asks for 105 and gets 100.
    ProgressBar1->setValue(qMin(position, ProgressBar1->maximum()));
}

void Tfc_Options::advance(int by)
{
    appear();
    bar(ProgressBar1->value() + by);
}

void Tfc_Options::closeProgress()
{
    close();
}

void Tfc_Options::hideEvent(QHideEvent *event)
{
    ProgressBar1->setValue(0);
    QDialog::hideEvent(event);
}

void Tfc_Options::error(const QString &text)
{
    client::DisplayErrorBox(text);
}

void Tfc_Options::information(const QString &text)
{
    client::DisplayInformationBox(text);
}

void Tfc_Options::message(const QString &text, const QString &caption)
{
    client::Prompter().ShowMessage(text, caption);
}

} // namespace vx::setup
