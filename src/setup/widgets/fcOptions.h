#pragma once
// The progress window of the set-up steps: a borderless, stay-on-top strip with the step's
// caption, the object in hand and a smooth bar. It is the steps' reporter: its boxes are the
// suite's error and information boxes, and between steps it lets the windows repaint.
#include "setup/ucSetupReporter.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vx::setup {

class Tfc_Options : public QDialog, public TSetupReporter {
    Q_OBJECT
public:
    // programFolder: where "dontcheck.cfg" turns the pauses off (empty: the running program's).
    explicit Tfc_Options(QWidget *parent = nullptr, const QString &programFolder = QString());

    QLabel *lblCaption;
    QLabel *lblObject;
    QProgressBar *ProgressBar1;

    // Lets the windows repaint, then (without "dontcheck.cfg") waits 500 ms for each step.
    void PauseStep(int steps);
    bool sleeps() const { return bSleep_; }

    void caption(const QString &text) override;
    void object(const QString &text) override;
    void barMax(int max) override;
    void bar(int position) override;
    void advance(int by) override;
    void pauseStep(int steps) override { PauseStep(steps); }
    void closeProgress() override;
    void error(const QString &text) override;
    void information(const QString &text) override;
    void message(const QString &text, const QString &caption) override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Shows the window when a step reports progress while it is hidden.
    void appear();
    bool bSleep_;
};

} // namespace vx::setup
