#include "client/foundation/ucSaveComp.h"

#include "common/ucIniFile.h"
#include "platform/vxFolders.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QRect>

namespace vx::client {

namespace {

// A stored ordinal of -99 stands for "nothing stored".
constexpr int kNothingStored = -99;

struct PropertyName {
    TLayoutProperty property;
    const char *name;
};

constexpr PropertyName kPropertyNames[] = {
    {TLayoutProperty::Left, "Left"},       {TLayoutProperty::Top, "Top"},
    {TLayoutProperty::Width, "Width"},     {TLayoutProperty::Height, "Height"},
    {TLayoutProperty::Visible, "Visible"}, {TLayoutProperty::Checked, "Checked"},
    {TLayoutProperty::Tag, "Tag"},         {TLayoutProperty::BottomColor, "BottomColor"},
    {TLayoutProperty::TopColor, "TopColor"},
};

// The meta-property the object declares under that name, or an invalid one.
QMetaProperty declared(const QObject &object, const char *name)
{
    const QMetaObject *meta = object.metaObject();
    const int index = meta->indexOfProperty(name);
    return index < 0 ? QMetaProperty() : meta->property(index);
}

int colourNumber(const QColor &c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }
QColor colourOf(int number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

const char *colourPropertyName(TLayoutProperty p) { return p == TLayoutProperty::TopColor ? "TopColor" : "BottomColor"; }

} // namespace

std::optional<TLayoutProperty> LayoutPropertyByName(const QString &name)
{
    for (const PropertyName &p : kPropertyNames)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.property;
    return std::nullopt;
}

std::optional<int> TComponentAccess::Read(const QObject &object, TLayoutProperty property) const
{
    switch (property) {
    case TLayoutProperty::Left:
    case TLayoutProperty::Top:
    case TLayoutProperty::Width:
    case TLayoutProperty::Height: {
        const QMetaProperty geometry = declared(object, "geometry");
        if (!geometry.isValid() || !geometry.isWritable())
            return std::nullopt;
        const QRect r = geometry.read(&object).toRect();
        return property == TLayoutProperty::Left  ? r.x()
               : property == TLayoutProperty::Top ? r.y()
               : property == TLayoutProperty::Width ? r.width()
                                                    : r.height();
    }
    case TLayoutProperty::Visible:
    case TLayoutProperty::Checked: {
        const QMetaProperty p = declared(object, property == TLayoutProperty::Visible ? "visible" : "checked");
        if (!p.isValid() || !p.isWritable())
            return std::nullopt;
        return p.read(&object).toBool() ? 1 : 0;
    }
    case TLayoutProperty::Tag: return object.property("Tag").toInt();
    case TLayoutProperty::BottomColor:
    case TLayoutProperty::TopColor: {
        const QMetaProperty p = declared(object, colourPropertyName(property));
        if (!p.isValid() || !p.isWritable() || p.metaType() != QMetaType::fromType<QColor>())
            return std::nullopt;
        return colourNumber(p.read(&object).value<QColor>());
    }
    }
    return std::nullopt;
}

bool TComponentAccess::Write(QObject &object, TLayoutProperty property, int value) const
{
    switch (property) {
    case TLayoutProperty::Left:
    case TLayoutProperty::Top:
    case TLayoutProperty::Width:
    case TLayoutProperty::Height: {
        const QMetaProperty geometry = declared(object, "geometry");
        if (!geometry.isValid() || !geometry.isWritable())
            return false;
        QRect r = geometry.read(&object).toRect();
        switch (property) {
        case TLayoutProperty::Left: r.moveLeft(value); break;
        case TLayoutProperty::Top: r.moveTop(value); break;
        case TLayoutProperty::Width: r.setWidth(value); break;
        default: r.setHeight(value); break;
        }
        return geometry.write(&object, r);
    }
    case TLayoutProperty::Visible:
    case TLayoutProperty::Checked: {
        const QMetaProperty p = declared(object, property == TLayoutProperty::Visible ? "visible" : "checked");
        return p.isValid() && p.isWritable() && p.write(&object, value != 0);
    }
    case TLayoutProperty::Tag:
        object.setProperty("Tag", value);
        return true;
    case TLayoutProperty::BottomColor:
    case TLayoutProperty::TopColor: {
        const QMetaProperty p = declared(object, colourPropertyName(property));
        return p.isValid() && p.isWritable() && p.metaType() == QMetaType::fromType<QColor>() &&
               p.write(&object, colourOf(value));
    }
    }
    return false;
}

std::optional<QString> TComponentAccess::ParentName(const QObject &object) const
{
    if (!object.isWidgetType() || !object.parent())
        return std::nullopt;
    return object.parent()->objectName();
}

const TComponentAccess &TComponentAccess::Standard()
{
    static const TComponentAccess access;
    return access;
}

QString UserLayoutFolder()
{
    return platform::SpecialFolder(platform::kUserConfig) + QStringLiteral("/Quorvale/Verantix");
}

TSaveComps::TSaveComps(QObject *owner, const TComponentAccess *access)
    : QObject(owner), access_(access ? access : &TComponentAccess::Standard())
{
}

QString TSaveComps::ResolveIniFileName() const
{
    // Only the file name counts, whatever folder the name carries: layouts are the user's own
    // and live in the user's folder, never in the program's or another folder.
    QString fileName = QString(iniFileName_.trimmed()).replace('\\', '/');
    fileName = QFileInfo(fileName).fileName();
    if (fileName.isEmpty())
        fileName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".cfg");
    else if (!fileName.contains('.'))
        fileName += QStringLiteral(".cfg");
    return UserLayoutFolder() + '/' + fileName;
}

QList<QObject *> TSaveComps::listedComponents() const
{
    QList<QObject *> out;
    if (!parent())
        return out;
    for (QObject *child : parent()->findChildren<QObject *>()) {
        if (child != this && !child->objectName().isEmpty() &&
            componentsList_.contains(child->objectName(), Qt::CaseInsensitive))
            out << child;
    }
    return out;
}

void TSaveComps::LoadComponentsProps()
{
    QString fileName;
    try {
        fileName = ResolveIniFileName();
    } catch (...) {
        return; // no user folder: nothing to restore
    }
    if (!QFile::exists(fileName))
        return;
    Tuc_IniFile ini(fileName);
    QStringList unclaimed = ini.ReadSections();
    unclaimed.sort(Qt::CaseInsensitive);
    for (QObject *component : listedComponents()) {
        const QString section = component->objectName();
        unclaimed.removeIf([&](const QString &s) { return s.compare(section, Qt::CaseInsensitive) == 0; });
        for (const QString &name : savedProperties_) {
            const auto property = LayoutPropertyByName(name);
            if (!property || !access_->Read(*component, *property))
                continue;
            const int value = ini.ReadInteger(section, name, kNothingStored);
            if (value != kNothingStored)
                access_->Write(*component, *property, value);
        }
    }
    if (!OnNotExistComponentEvent)
        return;
    for (const QString &section : unclaimed) {
        QStringList lines;
        for (const QString &key : ini.ReadSection(section))
            lines << key + '=' + ini.ReadString(section, key, QString());
        OnNotExistComponentEvent(this, section, ini.ReadString(section, QStringLiteral("ClassName"), QString()),
                                 ini.ReadString(section, QStringLiteral("Parent"), QString()), lines);
    }
}

void TSaveComps::SaveComponentsProps()
{
    try {
        const QString fileName = ResolveIniFileName();
        if (!QDir().mkpath(QFileInfo(fileName).path()))
            return;
        if (QFile::exists(fileName)) {
            // The rename leaves an existing ".bak" alone; then the file is updated in place.
            const QFileInfo info(fileName);
            QFile::rename(fileName, info.path() + '/' + info.completeBaseName() + QStringLiteral(".bak"));
        }
        Tuc_IniFile ini(fileName);
        for (QObject *component : listedComponents()) {
            const QString section = component->objectName();
            for (const QString &name : savedProperties_) {
                const auto property = LayoutPropertyByName(name);
                if (!property)
                    continue;
                if (const auto value = access_->Read(*component, *property))
                    if (!ini.WriteInteger(section, name, *value))
                        return;
            }
            if (!ini.WriteString(section, QStringLiteral("ClassName"),
                                 QString::fromLatin1(component->metaObject()->className())))
                return;
            if (const auto parentName = access_->ParentName(*component))
                if (!ini.WriteString(section, QStringLiteral("Parent"), *parentName))
                    return;
        }
    } catch (...) {
        // A layout that cannot be written stays unsaved without a message.
    }
}

void TSaveComps::Loaded()
{
    LoadComponentsProps();
    if (active_ && parent() && !hooked_) {
        parent()->installEventFilter(this);
        hooked_ = true;
    }
}

bool TSaveComps::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Close && active_)
        SaveComponentsProps();
    return QObject::eventFilter(watched, event);
}

} // namespace vx::client
