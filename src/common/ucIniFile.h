#pragma once
// Tuc_IniFile: the wrapper through which every settings file of the suite is read and written.
// The files use the private-profile format ("[Section]" lines and "Key=Value" lines, section and
// key names case-insensitive). No operation lets an error escape: failures come back as the
// neutral results each operation documents.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

class Tuc_IniFile {
public:
    explicit Tuc_IniFile(const QString &pi_sFileName);
    ~Tuc_IniFile();
    Tuc_IniFile(const Tuc_IniFile &) = delete;
    Tuc_IniFile &operator=(const Tuc_IniFile &) = delete;

    const QString &sFileName() const { return sFileName_; }

    // Each write goes to the file at once and creates the file when it is missing (its folder
    // must exist); false when the write failed. Keys are trimmed, as the reader trims them; a
    // key that starts with ";", "#" or "[" is refused (false), since it could not be read back.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteBinaryStream(const QString &section, const QString &key, const QByteArray &value);

    // The value; the default when the key is missing; empty text when the file cannot be read.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue);
    // Decimal or "0x"/"$" hexadecimal; the default when missing or not an integer; 0 on a failed read.
    int ReadInteger(const QString &section, const QString &key, int defaultValue);
    // True when the stored integer is not zero; the default when missing; false on a failed read.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue);
    // Replaces target with the bytes of the stored hexadecimal text; the number of bytes read,
    // 0 when the read failed.
    int ReadBinaryStream(const QString &section, const QString &key, QByteArray &target);
    // Removes the key; false when that failed.
    bool DeleteKey(const QString &section, const QString &key);

    // Whether the key is present (the settings loader needs to tell "missing" from "empty").
    bool ValueExists(const QString &section, const QString &key);
    // The keys of the section in the order of the file, spelled as written there; a key written
    // twice is listed once, where it first stands, since reads give that line's value. Empty
    // when the section or the file is missing or cannot be read.
    QStringList ReadSection(const QString &section);
    // The names of all sections in the order of the file, spelled as written there; a name
    // repeated in any letter case is listed once. Empty when the file is missing or unreadable.
    QStringList ReadSections();
    // Removes every section of that name (any letter case) with its lines; true when there was
    // nothing to remove, false when the file could not be rewritten.
    bool EraseSection(const QString &section);

private:
    // Reads the key; nullopt when it is missing; throws when the file cannot be read.
    std::optional<QString> lookup(const QString &section, const QString &key);
    bool store(const QString &section, const QString &key, const std::optional<QString> &value);
    bool erase(const QString &section);

    QString sFileName_;
};

} // namespace vx
