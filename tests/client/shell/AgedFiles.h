#pragma once
// Files with a chosen age, for the refresh from the software update folder (newer wins).
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace shelltest {

// Writes the file with the given age in minutes before now.
inline void writeAged(const QString &path, const QByteArray &text, int minutesOld)
{
    vxtest::writeFile(path, text);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesOld), QFileDevice::FileModificationTime));
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace shelltest
