/*
 * Reads and edits INI files while keeping the lines it does not change, comments included. A read
 * loads the file afresh and finds the key with locate, so it sees what other processes have saved.
 * A write goes through Update, which takes the writers' locks, loads the lines into a TIniText,
 * lets a callback edit them, and saves only if something changed. Failures do not leave as
 * exceptions from the reading and updating calls: reads fall back to the default or an empty
 * result, and writes return false.
 */
#include "common/ucIniFile.h"

#include "common/ucNumberBase.h"
#include "platform/vxAnsiCodec.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <mutex>

namespace vx {

namespace {

// Writers take turns, so that none loses another's update between reading and replacing the
// file: threads of this process by this mutex, other processes by the lock file beside the file
// (QLockFile's lock is taken by a process, not by a thread).
constexpr int kLockWaitMs = 10000;

// One mutex for all files, so writers of different files in this process also wait for each other.
std::mutex &writeMutex()
{
    static std::mutex m;
    return m;
}

// The file's lines without their ends, plus the line end to join them with; "\n" serves a new
// file.
struct IniText {
    QStringList lines;
    QString eol = "\n";
};

// Thrown by load to keep two cases apart: for Update a missing file is an empty start, while an
// unreadable one must stop the write, or its contents would be replaced.
struct FileMissing {};
struct FileUnreadable {};

IniText load(const QString &fileName)
{
    QFile f(fileName);
    if (!f.exists())
        throw FileMissing{};
    if (!f.open(QIODevice::ReadOnly))
        throw FileUnreadable{};
    const QByteArray bytes = f.readAll();
    // readAll reports no failure of its own and may return only part of the file; without this
    // test a later save could drop the rest.
    if (f.error() != QFileDevice::NoError)
        throw FileUnreadable{};
    IniText ini;
    // A single CR LF decides for the whole file, so a file with mixed line ends comes out uniform
    // after the next save.
    if (bytes.contains("\r\n"))
        ini.eol = "\r\n";
    ini.lines = platform::splitTextLines(platform::decodeTextFile(bytes));
    return ini;
}

// Written to a temp file and renamed over the old one: a crash or a full disk never leaves a
// half-written settings file behind.
bool save(const QString &fileName, const IniText &ini)
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = (ini.lines.join(ini.eol) + ini.eol).toUtf8();
    // Leaving without commit discards the temp file, and the old file stays as it was.
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

bool isComment(const QString &trimmed) { return trimmed.startsWith(';') || trimmed.startsWith('#'); }

// The section name of a "[Section]" line, or nullopt for any other line.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    // "[ Main ]" and "[Main] text" both give "Main", and so does "[Main" without its closing
    // bracket.
    const qsizetype close = t.indexOf(']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// Splits a "Key=Value" line; the value loses surrounding blanks and one pair of matching quotes.
bool splitEntry(const QString &line, QString &key, QString &value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t))
        return false;
    // The first "=" splits, so "a=b=c" is the key "a" with the value "b=c". Key and value are
    // assigned only when the line is an entry.
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    // Blanks inside the quotes survive because trimming came before. The size test keeps a value
    // that is a single quote mark from counting as its own pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return true;
}

// Where a section and a key were found; -1 means not found. A key line is only set together with a
// section line.
struct Position {
    qsizetype sectionLine = -1; // the "[Section]" line
    qsizetype lastLine = -1;    // last non-blank line of the section
    qsizetype keyLine = -1;     // the key's line
};

Position locate(const QStringList &lines, const QString &section, const QString &pi_sKey)
{
    const QString key = pi_sKey.trimmed(); // as splitEntry gives the keys of the file
    Position pos;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (auto name = sectionOf(line)) {
            if (inSection)
                break; // the first section of that name is the one read and written
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                pos.sectionLine = pos.lastLine = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!line.trimmed().isEmpty())
            pos.lastLine = i;
        QString k, v;
        if (pos.keyLine < 0 && splitEntry(line, k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            pos.keyLine = i;
    }
    return pos;
}

// A key as written: trimmed, as the reader finds it. One the reader would take for a comment or
// a section line could never be read back, and a "[" key would end its section.
bool writableEntry(const QString &section, const QString &key, const QString *value)
{
    // "=" would move the split between key and value, "]" would end the section name early, and a
    // line break would start a new line in the file. DeleteKey passes null for value, as it has
    // none to check.
    return !(section.isEmpty() || key.isEmpty() || key.contains('=') || key.contains('\n') || key.startsWith(';') ||
             key.startsWith('#') || key.startsWith('[') || section.contains(']') || section.contains('\n') ||
             (value && (value->contains('\n') || value->contains('\r'))));
}

} // namespace

QStringList TIniText::ReadSections() const
{
    QStringList names;
    // Names that differ only in case are listed once, in the spelling that comes first in the
    // file.
    for (const QString &line : lines_)
        if (auto name = sectionOf(line); name && !names.contains(*name, Qt::CaseInsensitive))
            names << *name;
    return names;
}

bool TIniText::WriteString(const QString &section, const QString &pi_sKey, const QString &value)
{
    const QString key = pi_sKey.trimmed();
    if (!writableEntry(section, key, &value))
        return false;
    const Position pos = locate(lines_, section, key);
    const QString entry = key + '=' + value;
    // The whole line is replaced, so the caller's spelling of the key takes over, and blanks or
    // quotes of the old line go.
    if (pos.keyLine >= 0)
        lines_[pos.keyLine] = entry;
    else if (pos.sectionLine >= 0)
        lines_.insert(pos.lastLine + 1, entry);
    else {
        // Sets a new section off with one blank line, unless the text is empty or already ends
        // with one.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append('[' + section + ']');
        lines_.append(entry);
    }
    return true;
}

bool TIniText::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniText::DeleteKey(const QString &section, const QString &pi_sKey)
{
    const QString key = pi_sKey.trimmed();
    if (!writableEntry(section, key, nullptr))
        return false;
    const Position pos = locate(lines_, section, key);
    // A key that is not there counts as deleted; false is only for a name that could not have been
    // written.
    if (pos.keyLine >= 0)
        lines_.removeAt(pos.keyLine);
    return true;
}

// Unlike locate, this takes every section of the name, each with its comments and blank lines up
// to the next section line. Lines before the first section are kept.
void TIniText::EraseSection(const QString &section)
{
    QStringList kept;
    bool inSection = false;
    for (const QString &line : lines_) {
        if (auto name = sectionOf(line))
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
        if (!inSection)
            kept << line;
    }
    lines_ = kept;
}

Tuc_IniFile::Tuc_IniFile(const QString &pi_sFileName) : sFileName_(pi_sFileName) {}

Tuc_IniFile::~Tuc_IniFile() = default;

// Takes no lock: save replaces the file in one step, so a reader finds either the old contents or
// the new ones. A missing or unreadable file looks the same as a missing key.
std::optional<QString> Tuc_IniFile::lookup(const QString &section, const QString &key)
{
    IniText ini;
    try {
        ini = load(sFileName_);
    } catch (const FileMissing &) {
        return std::nullopt;
    } catch (const FileUnreadable &) {
        return std::nullopt;
    }
    const Position pos = locate(ini.lines, section, key);
    if (pos.keyLine < 0)
        return std::nullopt;
    QString k, v;
    splitEntry(ini.lines[pos.keyLine], k, v);
    return v;
}

// The callback gets the lines as they are on disk now and returns false to give up without saving.
// It must not call a writing method of any Tuc_IniFile, since the mutex is already held and is not
// recursive.
bool Tuc_IniFile::Update(const std::function<bool(TIniText &)> &changes)
{
    try {
        std::lock_guard turn(writeMutex());
        // Held until the function returns, so loading, changing and saving form one turn. Another
        // process gets the lock only after the new file is in place.
        QLockFile lock(sFileName_ + QStringLiteral(".lock"));
        if (!lock.tryLock(kLockWaitMs))
            return false;
        TIniText text;
        bool existed = true;
        try {
            const IniText ini = load(sFileName_);
            text.lines_ = ini.lines;
            text.eol_ = ini.eol;
        } catch (const FileMissing &) {
            existed = false;
        } catch (const FileUnreadable &) {
            return false;
        }
        const QStringList before = text.lines_;
        if (!changes(text))
            return false;
        // Unchanged lines count as success without touching the file, for example when a key to
        // delete does not exist.
        if (existed && text.lines_ == before)
            return true;
        if (!existed && text.lines_.isEmpty())
            return true; // nothing to write: no file is made for it
        return save(sFileName_, IniText{text.lines_, text.eol_});
    } catch (...) {
        // Also catches what the callback throws; the locks are released and the file is left
        // alone.
        return false;
    }
}

bool Tuc_IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    return Update([&](TIniText &text) { return text.WriteString(section, key, value); });
}

bool Tuc_IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool Tuc_IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Tuc_IniFile::WriteBinaryStream(const QString &section, const QString &key, const QByteArray &value)
{
    // Two upper-case digits for each byte: 0x0A 0xFF is stored as "0AFF", the form
    // ReadBinaryStream reads back.
    return WriteString(section, key, QString::fromLatin1(value.toHex().toUpper()));
}

QString Tuc_IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    try {
        // The default stands in only for a missing key. "Key=" is found and gives an empty text.
        return lookup(section, key).value_or(defaultValue);
    } catch (...) {
        return defaultValue;
    }
}

int Tuc_IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    try {
        const auto text = lookup(section, key);
        if (!text)
            return defaultValue;
        int32_t value = 0;
        // A text that does not parse as a number gives the default, just like a missing key.
        return TryParseIntText(*text, value) ? value : defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

bool Tuc_IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    try {
        const auto text = lookup(section, key);
        if (!text)
            return defaultValue;
        int32_t value = 0;
        // Any number other than 0 is true, not just the 1 that WriteBool stores.
        return TryParseIntText(*text, value) ? value != 0 : defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

int Tuc_IniFile::ReadBinaryStream(const QString &section, const QString &key, QByteArray &target)
{
    // When the key is missing, target keeps its old contents and the result is 0. An empty value
    // also returns 0 but clears target.
    try {
        const auto text = lookup(section, key);
        if (!text)
            return 0;
        // Pairs are decoded up to the first one that is not hexadecimal.
        auto nibble = [](QChar c) {
            const char16_t u = c.unicode();
            if (u >= '0' && u <= '9') return int(u - '0');
            if (u >= 'A' && u <= 'F') return int(u - 'A' + 10);
            if (u >= 'a' && u <= 'f') return int(u - 'a' + 10);
            return -1;
        };
        QByteArray bytes;
        // A single digit left at the end is ignored: "0AF" gives one byte, 0 * 16 + 10 = 10.
        for (qsizetype i = 0; i + 1 < text->size(); i += 2) {
            const int h = nibble(text->at(i)), l = nibble(text->at(i + 1));
            if (h < 0 || l < 0)
                break;
            bytes.append(char(h * 16 + l));
        }
        target = bytes;
        return int(bytes.size());
    } catch (...) {
        return 0;
    }
}

bool Tuc_IniFile::DeleteKey(const QString &section, const QString &key)
{
    return Update([&](TIniText &text) { return text.DeleteKey(section, key); });
}

bool Tuc_IniFile::ValueExists(const QString &section, const QString &key)
{
    try {
        // A key with an empty value exists.
        return lookup(section, key).has_value();
    } catch (...) {
        return false;
    }
}

QStringList Tuc_IniFile::ReadSection(const QString &section)
{
    try {
        const IniText ini = load(sFileName_);
        QStringList keys;
        bool inSection = false;
        for (const QString &line : ini.lines) {
            if (auto name = sectionOf(line)) {
                if (inSection)
                    break;  // the first section of that name, as for every read
                inSection = name->compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
            QString key, value;
            // A key repeated in the section is listed once, compared without case as in the
            // lookup.
            if (inSection && splitEntry(line, key, value) && !keys.contains(key, Qt::CaseInsensitive))
                keys << key;
        }
        return keys;
    } catch (...) {
        return {};
    }
}

QStringList Tuc_IniFile::ReadSections()
{
    try {
        TIniText text;
        // Only the lines are filled in, which is enough to list sections; nothing is saved from
        // this object.
        text.lines_ = load(sFileName_).lines;
        return text.ReadSections();
    } catch (...) {
        return {};
    }
}

bool Tuc_IniFile::EraseSection(const QString &section)
{
    return Update([&](TIniText &text) {
        text.EraseSection(section);
        // A section that does not exist is no failure: the lines stay equal and Update returns
        // true without writing.
        return true;
    });
}

} // namespace vx
