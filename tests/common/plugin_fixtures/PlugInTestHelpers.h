#pragma once
// Helpers of the plug-in tests: the text of the error a call raises, and a built plug-in
// installed in a test folder under the name a case needs.
#include "platform/vxError.h"

#include <QFile>
#include <QString>
#include <TestSupport.h>
#include <functional>
#include <gtest/gtest.h>

namespace vxtest {

inline QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const vx::EVxError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

inline QString installAs(const TempDir &dir, const char *built, const QString &name)
{
    const QString target = dir.file(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(built), target)) << name.toStdString();
    return target;
}

} // namespace vxtest
