#pragma once
// The question box: a title panel with one image, the message memo and Yes, No and Cancel
// buttons that end it with the modal results 6, 7 and 2.
#include "fcBoxFrame.h"

#include <QLabel>

namespace vx::client {

class Tfc_Messages : public TMessageFrame {
    Q_OBJECT
public:
    explicit Tfc_Messages(QWidget *owner = nullptr);
    // The form most recently created; null once it is freed.
    static Tfc_Messages *latest();

    QLabel *Image1;  // error
    QLabel *Image2;  // warning
    QLabel *Image3;  // information
    QPushButton *btnYes;
    QPushButton *btnNo;
    QPushButton *btnCancel;
    // Only Yes and No are offered: Cancel is hidden and the two move to the right.
    bool bYesNo = false;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace vx::client
