#pragma once
// The windows the start-up creates once and every other window reuses (fc_PleaseWait, fc_Memo):
// the global reference is set on creation and cleared when the window is destroyed.
#include <QObject>

class QWidget;

namespace vx::client {

template <class Form>
Form &CreateRunInstance(Form *&instance, QWidget *parent)
{
    if (!instance) {
        instance = new Form(parent);
        QObject::connect(instance, &QObject::destroyed, [&instance] { instance = nullptr; });
    }
    return *instance;
}

} // namespace vx::client
