#pragma once
// An editable list box that fills its list when it first drops down (server lists that take a
// moment to read).
#include <QComboBox>
#include <functional>

namespace vx::client {

class TPopupComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;

protected:
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

} // namespace vx::client
