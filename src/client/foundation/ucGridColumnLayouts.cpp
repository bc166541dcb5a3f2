#include "client/foundation/ucGridColumnLayouts.h"

#include "client/foundation/ucSaveComp.h"
#include "common/ucIniFile.h"
#include "common/ucNumberBase.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>

namespace vx::client {

namespace {

const QString kColumnsSection = QStringLiteral("[Columns]");

// The six values of a column, in the order they are written and read back.
const char *const kIndex = "Index";
const char *const kCaption = "Caption";
const char *const kColor = "Color";
const char *const kSortOrder = "SortOrder";
const char *const kVisible = "Visible";
const char *const kWidth = "Width";

// A stored number; a missing or empty one counts as 0.
int numberOf(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    int32_t value = 0;
    if (!TryParseIntText(text.trimmed(), value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// The lines after the first line that, trimmed, equals `header` (any letter case), up to the
// next line that begins with "["; nothing when there is no such line.
QStringList sectionLines(const QStringList &strings, const QString &header)
{
    QStringList lines;
    qsizetype i = 0;
    while (i < strings.size() && strings[i].trimmed().compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    for (++i; i < strings.size() && !strings[i].trimmed().startsWith('['); ++i)
        lines << strings[i];
    return lines;
}

// The value of the first "key=value" line whose key matches (any letter case); empty when none.
QString valueIn(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// The key in the settings file's spelling: "/" between levels, no trailing separator.
QString settingsGroup(const QString &regKey)
{
    QString group = QString(regKey).replace('\\', '/');
    while (group.endsWith('/'))
        group.chop(1);
    return group;
}

// A column's name as the last level of its group. The settings file would take a "/" for
// another level, end the group's name at a "]", drop blanks at either end and cannot hold a line
// break, so these characters (and "%", which marks them) are written as "%" and the hexadecimal
// UTF-8 bytes; any other name is written as it is.
QString columnLevel(const QString &name)
{
    const qsizetype first = std::find_if(name.begin(), name.end(), [](QChar c) { return !c.isSpace(); }) - name.begin();
    qsizetype last = name.size() - 1;
    while (last >= first && name[last].isSpace())
        --last;
    QString level;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == '%' || c == '/' || c == ']' || c.unicode() < 0x20 || i < first || i > last)
            level += QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
        else
            level += c;
    }
    return level;
}

QString columnName(const QString &level) { return QUrl::fromPercentEncoding(level.toUtf8()); }

// A caption as a settings value: the file drops blanks at either end and one pair of quotes
// around a value, so such a caption is written inside quotes, which reading takes off again.
QString captionValue(const QString &caption)
{
    const bool quoted = caption.size() >= 2 && (caption.front() == '"' || caption.front() == '\'') &&
                        caption.back() == caption.front();
    return caption != caption.trimmed() || quoted ? '"' + caption + '"' : caption;
}

bool isBelow(const QString &section, const QString &group)
{
    return section.startsWith(group + '/', Qt::CaseInsensitive);
}

} // namespace

QString ColumnLayoutsFileName()
{
    return UserLayoutFolder() + QStringLiteral("/GridLayouts.ini");
}

template <typename ValueOf>
void TKGridColumnsLayout::loadColumns(const QStringList &names, TKColumnsLoadOptions options, ValueOf valueOf)
{
    BeginLayoutLoad();
    // The visible columns are rebuilt also when a bad value ends the loading early.
    struct EndLoad {
        TKGridColumnsLayout *columns;
        ~EndLoad() { columns->EndLayoutLoad(); }
    } endLoad{this};
    for (const QString &name : names) {
        int column = FindColumn(name);
        if (column < 0 && options != loUpdate)
            column = AddColumn();
        if (column < 0)
            continue;
        const auto value = [&](const char *key) { return valueOf(name, QLatin1String(key)); };
        SetColumnName(column, name);
        SetColumnIndex(column, numberOf(value(kIndex)));
        SetColumnCaption(column, value(kCaption));
        SetColumnColor(column, numberOf(value(kColor)));
        SetColumnSortOrder(column, numberOf(value(kSortOrder)));
        SetColumnVisible(column, numberOf(value(kVisible)) != 0);
        SetColumnWidth(column, numberOf(value(kWidth)));
    }
}

void TKGridColumnsLayout::SaveToStrings(QStringList &strings) const
{
    strings.clear();
    strings << kColumnsSection;
    for (int i = 0; i < ColumnCount(); ++i)
        strings << ColumnLayout(i).Name;
    strings << QString();
    for (int i = 0; i < ColumnCount(); ++i) {
        const TKColumnLayout c = ColumnLayout(i);
        strings << QStringLiteral("[Column:%1]").arg(c.Name) << QStringLiteral("Index=%1").arg(c.Index)
                << QStringLiteral("Caption=%1").arg(c.Caption) << QStringLiteral("Color=%1").arg(c.Color)
                << QStringLiteral("SortOrder=%1").arg(c.SortOrder)
                << QStringLiteral("Visible=%1").arg(c.Visible ? 1 : 0) << QStringLiteral("Width=%1").arg(c.Width)
                << QString();
    }
}

void TKGridColumnsLayout::LoadFromStrings(const QStringList &strings, TKColumnsLoadOptions options)
{
    if (options == loRenew)
        RemoveAllColumns();
    QStringList names;
    for (const QString &line : sectionLines(strings, kColumnsSection))
        if (!line.trimmed().isEmpty())
            names << line;
    loadColumns(names, options, [&](const QString &name, const QString &key) {
        return valueIn(sectionLines(strings, QStringLiteral("[Column:%1]").arg(name)), key);
    });
}

void TKGridColumnsLayout::SaveToRegistry(const QString &regKey) const
{
    const QString group = settingsGroup(regKey);
    const EKGridColumnsError cannotOpen(QStringLiteral("Can not open registry key \"%1\"").arg(regKey));
    QString fileName;
    try {
        fileName = ColumnLayoutsFileName();
    } catch (const EVxError &) {
        throw cannotOpen;
    }
    // An empty key would stand for every layout of the user; it names no grid's layout.
    if (group.isEmpty() || !QDir().mkpath(QFileInfo(fileName).path()))
        throw cannotOpen;
    // Every grid's layout shares the one file: the key is replaced in one replacement of the
    // file under its lock, so two clients of the user saving different grids at once keep both.
    const bool saved = Tuc_IniFile(fileName).Update([&](TIniText &text) {
        for (const QString &section : text.ReadSections())
            if (section.compare(group, Qt::CaseInsensitive) == 0 || isBelow(section, group))
                text.EraseSection(section);
        for (int i = 0; i < ColumnCount(); ++i) {
            const TKColumnLayout c = ColumnLayout(i);
            const QString section = group + '/' + columnLevel(c.Name);
            const bool written = text.WriteInteger(section, kIndex, c.Index) &&
                                 text.WriteString(section, kCaption, captionValue(c.Caption)) &&
                                 text.WriteInteger(section, kColor, c.Color) &&
                                 text.WriteInteger(section, kSortOrder, c.SortOrder) &&
                                 text.WriteInteger(section, kVisible, c.Visible ? 1 : 0) &&
                                 text.WriteInteger(section, kWidth, c.Width);
            if (!written)
                return false;
        }
        return true;
    });
    if (!saved)
        throw cannotOpen;
}

void TKGridColumnsLayout::LoadFromRegistry(const QString &regKey, TKColumnsLoadOptions options)
{
    if (options == loRenew)
        RemoveAllColumns();
    const QString group = settingsGroup(regKey);
    QString fileName;
    try {
        fileName = ColumnLayoutsFileName();
    } catch (const EVxError &) {
        return; // no user folder, so no layout
    }
    if (group.isEmpty())
        return;
    Tuc_IniFile ini(fileName);
    // The columns are the groups right below the key, in the order they were written.
    QStringList names;
    QHash<QString, QString> sectionOfName;
    for (const QString &section : ini.ReadSections()) {
        const QString rest = section.mid(group.size() + 1);
        if (isBelow(section, group) && !rest.isEmpty() && !rest.contains('/')) {
            names << columnName(rest);
            sectionOfName.insert(names.last(), section);
        }
    }
    if (names.isEmpty())
        return;
    loadColumns(names, options, [&](const QString &name, const QString &key) {
        return ini.ReadString(sectionOfName.value(name), key, QString());
    });
}

} // namespace vx::client
