/*
 * Keeps layout values of a window's children as integers in an INI file, with one section per
 * object name and one key per property. Loaded restores the values and then puts an event filter
 * on the parent, which saves on each close event while the object is active. Loading and saving
 * share listedComponents to find the children, LayoutPropertyByName to turn saved names into
 * properties, and access_ to reach the objects. An error in working out the file's path, or in
 * saving, does not reach the caller.
 */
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

// The names accepted in the list of saved properties. A property without a row here can be neither
// loaded nor saved, since both directions look it up by name.
constexpr PropertyName kPropertyNames[] = {
    {TLayoutProperty::Left, "Left"},       {TLayoutProperty::Top, "Top"},
    {TLayoutProperty::Width, "Width"},     {TLayoutProperty::Height, "Height"},
    {TLayoutProperty::Visible, "Visible"}, {TLayoutProperty::Checked, "Checked"},
    {TLayoutProperty::Tag, "Tag"},         {TLayoutProperty::BottomColor, "BottomColor"},
    {TLayoutProperty::TopColor, "TopColor"},
};

// Red is the lowest byte: (10, 20, 30) gives 10 + 5120 + 1966080 = 1971210, and colourOf takes the
// bytes apart again. Alpha is not kept, so a restored colour is opaque.
int colourNumber(const QColor &c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }
QColor colourOf(int number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

// The four edges have no property of their own here; they are parts of the one "geometry"
// rectangle.
bool isEdge(TLayoutProperty p)
{
    return p == TLayoutProperty::Left || p == TLayoutProperty::Top || p == TLayoutProperty::Width ||
           p == TLayoutProperty::Height;
}

// The writable meta-property that holds the layout property (the Tag is dynamic and has none);
// an invalid one when the object does not declare it.
QMetaProperty declared(const QObject &object, TLayoutProperty property)
{
    const char *name = isEdge(property)                        ? "geometry"
                       : property == TLayoutProperty::Visible   ? "visible"
                       : property == TLayoutProperty::Checked   ? "checked"
                       : property == TLayoutProperty::TopColor  ? "TopColor"
                       : property == TLayoutProperty::BottomColor ? "BottomColor"
                                                                  : nullptr;
    const QMetaObject *meta = object.metaObject();
    const int index = name ? meta->indexOfProperty(name) : -1;
    // A read-only property counts as absent for reading too, so the standard access does not
    // report a value that it could not restore.
    if (index < 0 || !meta->property(index).isWritable())
        return {};
    const QMetaProperty p = meta->property(index);
    const bool colour = property == TLayoutProperty::TopColor || property == TLayoutProperty::BottomColor;
    // Read and Write pass colours as QColor, so a property of the same name but another type is
    // turned down.
    if (colour && p.metaType() != QMetaType::fromType<QColor>())
        return {};
    return p;
}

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
    if (property == TLayoutProperty::Tag)
        return object.property("Tag").toInt();
    const QMetaProperty p = declared(object, property);
    if (!p.isValid())
        return std::nullopt;
    const QVariant value = p.read(&object);
    switch (property) {
    case TLayoutProperty::Left: return value.toRect().x();
    case TLayoutProperty::Top: return value.toRect().y();
    case TLayoutProperty::Width: return value.toRect().width();
    case TLayoutProperty::Height: return value.toRect().height();
    case TLayoutProperty::Visible:
    case TLayoutProperty::Checked: return value.toBool() ? 1 : 0;
    // Only the two colours get here: the Tag returned above and the other properties have their
    // own cases.
    default: return colourNumber(value.value<QColor>());
    }
}

bool TComponentAccess::Write(QObject &object, TLayoutProperty property, int value) const
{
    if (property == TLayoutProperty::Tag) {
        // QObject::setProperty returns false when it sets a dynamic property, even though the
        // value is stored, so its result is not passed on.
        object.setProperty("Tag", value);
        return true;
    }
    const QMetaProperty p = declared(object, property);
    if (!p.isValid())
        return false;
    switch (property) {
    case TLayoutProperty::Left:
    case TLayoutProperty::Top:
    case TLayoutProperty::Width:
    case TLayoutProperty::Height: {
        // Starts from the current rectangle and changes one part, so writing the four edges one
        // after another adds up. moveLeft keeps the width: Left 30 on (10, 20, 100, 50) gives (30,
        // 20, 100, 50), where setLeft would shrink the width to 80.
        QRect r = p.read(&object).toRect();
        if (property == TLayoutProperty::Left)
            r.moveLeft(value);
        else if (property == TLayoutProperty::Top)
            r.moveTop(value);
        else if (property == TLayoutProperty::Width)
            r.setWidth(value);
        else
            r.setHeight(value);
        return p.write(&object, r);
    }
    case TLayoutProperty::Visible:
    case TLayoutProperty::Checked: return p.write(&object, value != 0);
    default: return p.write(&object, colourOf(value));
    }
}

// A widget whose parent has no object name gives an empty string, not nullopt.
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

// The owner becomes the QObject parent and so deletes this object with itself. The access object
// is only pointed to and must outlive this one; the standard one is a static. Without an owner no
// children are found and no filter is installed.
TSaveComps::TSaveComps(QObject *owner, const TComponentAccess *access)
    : QObject(owner), access_(access ? access : &TComponentAccess::Standard())
{
}

QString TSaveComps::ResolveIniFileName() const
{
    // Only the file name counts, whatever folder the name carries: layouts are the user's own
    // and live in the user's folder, never in the program's or another folder.
    QString fileName = QString(iniFileName_.trimmed()).replace('\\', '/');
    // "C:\x\grid" becomes "C:/x/grid", then "grid", and ends as "grid.cfg". A name that ends in a
    // separator leaves nothing here and falls back to the program's name.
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
    // findChildren searches the whole tree below the window, not just direct children. Children
    // that share a name also share a section, so they are restored from the same values.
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
    // Starts with all sections of the file; each listed child strikes out its own, and what is
    // left goes to the event in alphabetical order.
    QStringList unclaimed = ini.ReadSections();
    unclaimed.sort(Qt::CaseInsensitive);
    for (QObject *component : listedComponents()) {
        const QString section = component->objectName();
        // The section counts as taken even when none of its values can be applied.
        unclaimed.removeIf([&](const QString &s) { return s.compare(section, Qt::CaseInsensitive) == 0; });
        for (const QString &name : savedProperties_) {
            const auto property = LayoutPropertyByName(name);
            // Read serves here only as a test that the object has the property; its value is not
            // used.
            if (!property || !access_->Read(*component, *property))
                continue;
            // The default marks a missing key, so a property that was never stored keeps its
            // current value.
            const int value = ini.ReadInteger(section, name, kNothingStored);
            if (value != kNothingStored)
                access_->Write(*component, *property, value);
        }
    }
    if (!OnNotExistComponentEvent)
        return;
    for (const QString &section : unclaimed) {
        QStringList lines;
        // The lines hold every key of the section, with "ClassName" and "Parent" among them.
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
        // Creates the layout folder when it is not there yet; if that fails, nothing is saved.
        if (!QDir().mkpath(QFileInfo(fileName).path()))
            return;
        const QFileInfo info(fileName);
        // "grid.cfg" is backed up as "grid.bak". QFile::copy never overwrites, so it succeeds only
        // while there is a file to copy and no ".bak" yet, and that result decides whether the
        // text is cleared.
        const QString backup = info.path() + '/' + info.completeBaseName() + QStringLiteral(".bak");
        // One replacement of the file under its lock: another window of this user closing at the
        // same moment never finds the file half-saved, and a file that cannot be read is left
        // as it is rather than moved away and replaced by this window's values.
        Tuc_IniFile(fileName).Update([&](TIniText &text) {
            // The first save keeps the previous file as ".bak" and starts afresh; once a ".bak"
            // is there, the file is updated in place.
            if (QFile::copy(fileName, backup))
                text.Clear();
            // Only sections of listed children are written. When the text was not cleared, the
            // sections of other objects stay and can still reach the event at the next load.
            for (QObject *component : listedComponents()) {
                const QString section = component->objectName();
                for (const QString &name : savedProperties_) {
                    const auto property = LayoutPropertyByName(name);
                    if (!property)
                        continue;
                    // Properties the object lacks are passed over. The first write that fails ends
                    // the lambda with false, without going on to the other children.
                    if (const auto value = access_->Read(*component, *property))
                        if (!text.WriteInteger(section, name, *value))
                            return false;
                }
                // LoadComponentsProps does not apply these two keys; it hands them to the event
                // for sections without a child.
                if (!text.WriteString(section, QStringLiteral("ClassName"),
                                      QString::fromLatin1(component->metaObject()->className())))
                    return false;
                if (const auto parentName = access_->ParentName(*component))
                    if (!text.WriteString(section, QStringLiteral("Parent"), *parentName))
                        return false;
            }
            return true;
        });
    } catch (...) {
        // A layout that cannot be written stays unsaved without a message.
    }
}

void TSaveComps::Loaded()
{
    LoadComponentsProps();
    // hooked_ keeps a repeated call from installing the filter again. When inactive at this point,
    // no filter is installed, and a later SetActive(true) takes effect only after another call of
    // Loaded.
    if (active_ && parent() && !hooked_) {
        parent()->installEventFilter(this);
        hooked_ = true;
    }
}

bool TSaveComps::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the close event before the window does, so the layout is saved even if the
    // window then refuses to close. active_ is tested again because it may have changed since
    // Loaded.
    if (watched == parent() && event->type() == QEvent::Close && active_)
        SaveComponentsProps();
    // The base class returns false, which lets the event go on to the window.
    return QObject::eventFilter(watched, event);
}

} // namespace vx::client
