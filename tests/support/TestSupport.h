#pragma once
// Helpers every test binary shares: readable QString output in assertions and temp folders.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString &s, std::ostream *os);
void PrintTo(const QByteArray &b, std::ostream *os);
QT_END_NAMESPACE

namespace vxtest {

// A temp folder removed at the end of the test; path() ends without a separator.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Writes bytes to a file in the folder and returns its full name.
    QString write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir_;
};

} // namespace vxtest
