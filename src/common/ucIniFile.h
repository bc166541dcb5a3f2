#pragma once
// Tuc_IniFile: the wrapper through which every settings file of the suite is read and written.
// The files use the private-profile format ("[Section]" lines and "Key=Value" lines, section and
// key names case-insensitive). No operation lets an error escape: failures come back as the
// neutral results each operation documents.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx {

// The text of a settings file held in memory, read and changed by the same rules as the file
// itself: Tuc_IniFile::Update writes a group of such changes as one replacement of the file.
class TIniText {
public:
    // The rules of Tuc_IniFile's operations of the same names.
    QStringList ReadSections() const;
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    // Empties the text (a file started afresh).
    void Clear() { lines_.clear(); }

private:
    friend class Tuc_IniFile;
    QStringList lines_;
    QString eol_ = QStringLiteral("\n");
};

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

    // A file that exists but cannot be read (another user's, a folder in its place) reads as a
    // missing one: every key gives its default. Reading it as zeros would restore windows at
    // 0,0 with no size and print report lines on top of one another.
    // The value; the default when the key is missing.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue);
    // Decimal or "0x"/"$" hexadecimal; the default when missing or not an integer.
    int ReadInteger(const QString &section, const QString &key, int defaultValue);
    // True when the stored integer is not zero; the default when missing or not an integer.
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

    // Runs `changes` on the file's text as it stands (empty when the file is missing) and, when
    // the text changed, writes it in one replacement of the file (a new file renamed over the
    // old one), all while holding the file's lock (a lock file beside it) against every other
    // writer of this or another process: two programs of one user saving their parts of one
    // file at once lose neither part. False, the file untouched, when the file exists but
    // cannot be read (what it holds would be lost), when the lock cannot be had, when
    // `changes` returns false, or when the write fails.
    bool Update(const std::function<bool(TIniText &)> &changes);

private:
    // Reads the key; nullopt when it is missing or the file cannot be read.
    std::optional<QString> lookup(const QString &section, const QString &key);

    QString sFileName_;
};

} // namespace vx
