#include "platform/vxMachine.h"

#include <cerrno>
#include <climits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vx::platform {

namespace {

// A machine name has room for 15 characters, as the names stored by older installations do.
constexpr qsizetype kMachineNameLength = 15;

QString shortHostName()
{
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    QString name = QString::fromLocal8Bit(buf);
    const qsizetype dot = name.indexOf('.');
    return dot >= 0 ? name.left(dot) : name;
}

} // namespace

QString MachineName()
{
    QString name = qEnvironmentVariable("VERANTIX_MACHINE_NAME").trimmed();
    if (name.isEmpty())
        name = shortHostName().trimmed();
    // Upper-casing may lengthen the text ("ß" becomes "SS"), so the cut comes last.
    return name.toUpper().left(kMachineNameLength);
}

QString UserNameUpper()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? size_t(size) : 16384);
    passwd pw {};
    passwd *found = nullptr;
    int rc;
    // Entries from a directory service can outgrow the suggested buffer size.
    while ((rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (rc != 0 || !found || !found->pw_name)
        return QString();
    QString name = QString::fromLocal8Bit(found->pw_name);
    for (QChar &c : name)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return name;
}

} // namespace vx::platform
