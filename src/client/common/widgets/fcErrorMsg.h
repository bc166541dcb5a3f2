#pragma once
// The error, warning and information box: a title panel with one of four document images, the
// message memo and a Close button.
#include "fcBoxFrame.h"

#include <QLabel>
#include <QPointer>

namespace vx::client {

class Tfc_ErrorMsg : public TMessageFrame {
    Q_OBJECT
public:
    explicit Tfc_ErrorMsg(QWidget *owner = nullptr);
    // The form most recently created; null once it is freed.
    static Tfc_ErrorMsg *latest();

    QLabel *Image1;  // error
    QLabel *Image2;  // success
    QLabel *Image3;  // information
    QLabel *Image4;  // warning
    QPushButton *btnOk;
    // When false at show time the error image takes the success picture.
    bool bError = true;

    // Shows the one image of the box's kind in the first image's place.
    void showImage(TBoxImage image);
    // Makes the form 800 x 300.
    void makeLarge();
    TMessageBoxClose closedBy() const { return closedBy_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeButton(int offset);
    TMessageBoxClose closedBy_ = TMessageBoxClose::Other;
};

} // namespace vx::client
