#pragma once
// Sets the tab order of a window's controls: each follows the one before it in the list.
#include <QList>
#include <QWidget>

namespace vx::client {

inline void SetTabOrderChain(const QList<QWidget *> &controls)
{
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

} // namespace vx::client
