#pragma once
// The two connection-information files of the configuration folder: one fixed-length record
// each ("VerantixDBCfg.dat", 232 bytes, values of up to 30 characters; "VerantixDBCfg2.dat",
// 1082 bytes, up to 200), every value scrambled and stored in Windows-1252. The layout is shared
// with every installation, so it is read and written byte for byte.
//
// A field of width W is one length byte n followed by W bytes whose first n hold the scrambled
// value. The record: a 70-wide plain notice, then password, database, server, provider and user
// name, then the database type code as decimal text in a 5-wide field.
#include "common/ucScrambler.h"
#include "platform/vxPrivateFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vx {

// The repository's connection values.
struct TDBInfo {
    QString sPassword;
    QString sDatabase;
    QString sDBServer;
    QString sProvider;
    QString sUser_ID;
    int iDBType = 0;

    bool operator==(const TDBInfo &) const = default;
};

enum class TDBInfoLayout {
    Short, // "VerantixDBCfg.dat": 232 bytes, values cut to 30 characters
    Long,  // "VerantixDBCfg2.dat": 1082 bytes, values cut to 200 characters
};

int DBInfoRecordSize(TDBInfoLayout layout);
int DBInfoFieldWidth(TDBInfoLayout layout);

// The record bytes for the values; each value is cut to the field width after scrambling.
QByteArray EncodeDBInfoRecord(const TDBInfo &info, TDBInfoLayout layout, uint16_t key, const ScrambleKeys &keys);
// The values of a record. Raises EInOutError for a record shorter than the layout's size and
// EConvertError when the type field is no integer.
TDBInfo DecodeDBInfoRecord(const QByteArray &record, TDBInfoLayout layout, uint16_t key, const ScrambleKeys &keys);

// Writes the file atomically (a temp file renamed over the old one) with mode 0600, since it
// holds the repository's password. Raises EInOutError with the system's reason.
void WriteDBInfoFile(const QString &fileName, const TDBInfo &info, TDBInfoLayout layout, uint16_t key,
                     const ScrambleKeys &keys);
// Reads the file's record; EInOutError when it cannot be opened (the refusal told for `readers`,
// whom the file is for) or is too short, EConvertError naming the file for a type field that is
// no integer.
TDBInfo ReadDBInfoFile(const QString &fileName, TDBInfoLayout layout, uint16_t key, const ScrambleKeys &keys,
                       platform::FileReaders readers = platform::FileReaders::ClientGroup);

// The ADO-form connection string for the type code: 0 Oracle, 1 and 2 SQL Server, 3 and 4 the
// same with Windows authentication, 5 PostgreSQL (server "host[:port]"), 6 SQLite (database =
// the file). A value holding ";", a quote or outer blanks is enclosed in double quotes with
// inner double quotes doubled. No string for another code.
std::optional<QString> BuildConnectString(const TDBInfo &info);

} // namespace vx
