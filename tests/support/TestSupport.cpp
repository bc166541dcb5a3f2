#include "TestSupport.h"

#include <QFile>
#include <stdexcept>

QT_BEGIN_NAMESPACE
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QByteArray &b, std::ostream *os) { *os << "bytes[" << b.toHex(' ').toStdString() << ']'; }
QT_END_NAMESPACE

namespace vxtest {

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temp folder");
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return f.fileName();
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return f.readAll();
}

} // namespace vxtest
