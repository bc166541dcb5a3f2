#pragma once
// Grabs of the windows a test opens, saved under the test-output folder for a person to look at.
#include <QDir>
#include <QWidget>

namespace vxtest {

inline QString SaveGrab(QWidget *window, const QString &name)
{
    const QString dir = QStringLiteral(VX_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    const QString file = dir + "/" + name + ".png";
    window->grab().save(file);
    return file;
}

} // namespace vxtest
