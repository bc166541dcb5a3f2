#include "common/ucDBInfoFile.h"

#include "common/ucConnector.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPrivateFile.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

constexpr int kHeaderWidth = 70;
constexpr int kTypeWidth = 5;
// The notice at the top of each file; plain, so a person who opens the file knows what it is.
constexpr char kNotice[] = "Verantix repository connection information. Do not edit.\r\n";
static_assert(sizeof(kNotice) - 1 <= kHeaderWidth);

// Stores bytes (already cut to the width by the caller or here) as a length-prefixed field.
void putField(QByteArray &record, int offset, int width, const QByteArray &bytes)
{
    const QByteArray value = bytes.left(width);
    record[offset] = char(value.size());
    record.replace(offset + 1, value.size(), value);
}

QByteArray getField(const QByteArray &record, int offset, int width)
{
    // A length byte beyond the width can only come from a damaged file; the field never reads
    // into its neighbour.
    const int n = qMin(int(quint8(record[offset])), width);
    return record.mid(offset + 1, n);
}

struct Offsets {
    int width;
    int size;
    int field(int index) const { return kHeaderWidth + 1 + index * (width + 1); }
    int type() const { return field(5); }
};

Offsets offsets(TDBInfoLayout layout)
{
    const int width = DBInfoFieldWidth(layout);
    return {width, kHeaderWidth + 1 + 5 * (width + 1) + kTypeWidth + 1};
}

QString fill(QString pattern, const QStringList &values)
{
    // One placeholder at a time from the left: a value holding "%s" stays as it is.
    QString out;
    qsizetype from = 0;
    for (const QString &v : values) {
        const qsizetype at = pattern.indexOf(QLatin1String("%s"), from);
        out += pattern.mid(from, at - from) + ConnValue(v);
        from = at + 2;
    }
    return out + pattern.mid(from);
}

} // namespace

int DBInfoFieldWidth(TDBInfoLayout layout) { return layout == TDBInfoLayout::Short ? 30 : 200; }
int DBInfoRecordSize(TDBInfoLayout layout) { return offsets(layout).size; }

QByteArray EncodeDBInfoRecord(const TDBInfo &info, TDBInfoLayout layout, uint16_t key, const ScrambleKeys &keys)
{
    const Offsets o = offsets(layout);
    QByteArray record(o.size, '\0');
    putField(record, 0, kHeaderWidth, QByteArray(kNotice));
    const QString values[] = {info.sPassword, info.sDatabase, info.sDBServer, info.sProvider, info.sUser_ID};
    for (int i = 0; i < 5; ++i)
        putField(record, o.field(i), o.width, ScrambleBytes(platform::toAnsi(values[i]), key, keys));
    putField(record, o.type(), kTypeWidth, ScrambleBytes(QByteArray::number(info.iDBType), key, keys));
    return record;
}

TDBInfo DecodeDBInfoRecord(const QByteArray &record, TDBInfoLayout layout, uint16_t key, const ScrambleKeys &keys)
{
    const Offsets o = offsets(layout);
    if (record.size() < o.size)
        throw EInOutError(QStringLiteral("Read beyond end of file"));
    const auto text = [&](int index) {
        return platform::fromAnsi(UnscrambleBytes(getField(record, o.field(index), o.width), key, keys));
    };
    TDBInfo info;
    info.sPassword = text(0);
    info.sDatabase = text(1);
    info.sDBServer = text(2);
    info.sProvider = text(3);
    info.sUser_ID = text(4);
    const QString type = platform::fromAnsi(UnscrambleBytes(getField(record, o.type(), kTypeWidth), key, keys));
    bool ok = false;
    info.iDBType = type.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(type));
    return info;
}

void WriteDBInfoFile(const QString &fileName, const TDBInfo &info, TDBInfoLayout layout, uint16_t key,
                     const ScrambleKeys &keys)
{
    const QByteArray record = EncodeDBInfoRecord(info, layout, key, keys);
    // A file the installer shared with the client's group stays that group's to read when it is
    // written again (by the configuration program, say); no other group or person gains it.
    struct stat before {};
    const bool shared = ::lstat(QFile::encodeName(fileName).constData(), &before) == 0 && S_ISREG(before.st_mode)
        && before.st_gid != 0 && (before.st_mode & S_IRGRP) != 0;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
    // Owner only, before any byte is written: the record holds the repository's password.
    bool protectedFile = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (protectedFile && shared)
        protectedFile = ::fchown(file.handle(), uid_t(-1), before.st_gid) == 0
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    if (!protectedFile) {
        file.cancelWriting();
        throw EInOutError(QStringLiteral("Cannot protect %1: %2").arg(fileName, file.errorString()));
    }
    if (file.write(record) != record.size() || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

TDBInfo ReadDBInfoFile(const QString &fileName, TDBInfoLayout layout, uint16_t key, const ScrambleKeys &keys,
                       platform::FileReaders readers)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // QFile keeps no system error number: asked again, the system names the refusal.
        const int error = ::access(QFile::encodeName(fileName).constData(), R_OK) == 0 ? 0 : errno;
        throw EInOutError(platform::FileRefusalText(fileName, error, file.errorString(), readers));
    }
    const QByteArray record = file.read(DBInfoRecordSize(layout));
    if (record.size() < DBInfoRecordSize(layout))
        throw EInOutError(QStringLiteral("Read beyond end of file %1").arg(fileName));
    try {
        return DecodeDBInfoRecord(record, layout, key, keys);
    } catch (const EConvertError &) {
        // The field's text is whatever the bytes unscramble to (control characters, say): the
        // person is told which file it is, not shown the bytes.
        throw EConvertError(
            QStringLiteral("%1 is not a valid connection file: its database type is not an integer").arg(fileName));
    }
}

std::optional<QString> BuildConnectString(const TDBInfo &i)
{
    switch (i.iDBType) {
    case 0:
        return fill(QStringLiteral("Provider=%s;Password=%s;Persist Security Info=True;User ID=%s;Data Source=%s"),
                    {i.sProvider, i.sPassword, i.sUser_ID, i.sDatabase});
    case 1:
        return fill(QStringLiteral("Provider=%s;DataTypeCompatibility=80;Password=%s;Persist Security Info=True;"
                                   "User ID=%s;Data Source=%s;Initial Catalog=%s"),
                    {i.sProvider, i.sPassword, i.sUser_ID, i.sDBServer, i.sDatabase});
    case 2:
    case 5:
        return fill(QStringLiteral("Provider=%s;Password=%s;Persist Security Info=True;User ID=%s;Data Source=%s;"
                                   "Initial Catalog=%s"),
                    {i.sProvider, i.sPassword, i.sUser_ID, i.sDBServer, i.sDatabase});
    case 3:
        return fill(QStringLiteral("Provider=%s;DataTypeCompatibility=80;Integrated Security=SSPI;Persist Security "
                                   "Info=True;Data Source=%s;Initial Catalog=%s;Encrypt=True;TrustServerCertificate=True"),
                    {i.sProvider, i.sDBServer, i.sDatabase});
    case 4:
        return fill(QStringLiteral("Provider=%s;Integrated Security=SSPI;Persist Security Info=True;Data Source=%s;"
                                   "Initial Catalog=%s;Encrypt=True;TrustServerCertificate=True"),
                    {i.sProvider, i.sDBServer, i.sDatabase});
    case 6:
        return fill(QStringLiteral("Provider=%s;Data Source=%s"), {i.sProvider, i.sDatabase});
    default:
        return std::nullopt;
    }
}

} // namespace vx
