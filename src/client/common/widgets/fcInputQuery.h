#pragma once
// The input box: a prompt, one edit line and OK and Cancel. OK (or Enter in the edit line)
// copies the text into the caller's variable and ends with result 1; Cancel ends with 2 and
// leaves the variable alone.
#include "fcBoxFrame.h"

#include <QLabel>
#include <QLineEdit>

namespace vx::client {

class Tfc_InputQuery : public TBoxFrame {
    Q_OBJECT
public:
    explicit Tfc_InputQuery(QWidget *owner = nullptr);
    // The form most recently created; null once it is freed.
    static Tfc_InputQuery *latest();

    QLabel *lblTitle;
    QLineEdit *edValue;
    QFrame *pnlBotom;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    // The caller's text variable that receives the value on OK.
    QString *pReturnValue = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace vx::client
