#pragma once
// The inbound plug-in tester's window: pick a plug-in, give the source text and a resume
// position, then call open, next, getfieldsdef, getfield and close one at a time. The work is
// TProbeSession's; the window shows its answers.
#include "plugins/srcprobe/ucProbeSession.h"

#include <QDialog>
#include <QMessageBox>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vx::plugins {

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Shows a message box; tests replace it to read the messages without a modal loop.
    std::function<void(QMessageBox::Icon, const QString &)> showMessage;

    QLineEdit *edtDllPath = nullptr;
    QToolButton *sbtnPath = nullptr;
    QLineEdit *edResCnt = nullptr;
    QPlainTextEdit *moSql = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnGetFlds = nullptr;
    QPlainTextEdit *edtFldsDef = nullptr;
    QLineEdit *edtFldName = nullptr;
    QPushButton *btngetfield = nullptr;
    QPlainTextEdit *edtFldvalue = nullptr;
    QPushButton *Button2 = nullptr;

public slots:
    void sbtnPathClick();
    void btnOpenClick();
    void btnNextClick();
    void btnGetFldsClick();
    void btngetfieldClick();
    void btnCloseClick();
    void Button2Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void UpdateButtons();
    // Runs one handler's work; an error is shown in an error box and the window stays as it was.
    void guarded(const std::function<void()> &work);

    TProbeSession session_;
};

} // namespace vx::plugins
