#pragma once
// TSaveComps: keeps chosen layout properties of chosen children of a window (found by object
// name) in an INI-format file in the user's configuration folder, restoring them before the
// window is shown and writing them back when it closes. Only a fixed set of properties is kept
// (the geometry edges, visibility, check state, the tag and the two gradient colours); any other
// name in the property list, "text" among them, is passed over.
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx::client {

// The properties a layout keeps.
enum class TLayoutProperty { Left, Top, Width, Height, Visible, Checked, Tag, BottomColor, TopColor };

// The property a saved name stands for (without regard to letter case); nullopt for any other.
std::optional<TLayoutProperty> LayoutPropertyByName(const QString &name);

// How layout properties are read from and written to one object. The standard access goes
// through the object's meta-properties: "geometry" for the four edges, "visible", "checked", the
// dynamic property "Tag" (every object has one, 0 until set) and the QColor properties
// "BottomColor" and "TopColor", stored as colour numbers (red + 256 * green + 65536 * blue).
class TComponentAccess {
public:
    virtual ~TComponentAccess() = default;
    // The value; nullopt when the object does not have the property.
    virtual std::optional<int> Read(const QObject &object, TLayoutProperty property) const;
    // False when the object does not have the property.
    virtual bool Write(QObject &object, TLayoutProperty property, int value) const;
    // The parent's object name for a control (a widget) that has a parent; nullopt otherwise.
    virtual std::optional<QString> ParentName(const QObject &object) const;

    static const TComponentAccess &Standard();
};

// The folder of the user's layout files: the suite's folder in the user's configuration folder.
// Raises when the user's folders cannot be determined.
QString UserLayoutFolder();

// A section of the file that no listed child of the window took: its name, "ClassName" and
// "Parent" values, and all its lines as "key=value".
using TNotExistComponentEvent = std::function<void(QObject *sender, const QString &componentName,
                                                   const QString &componentClassName,
                                                   const QString &componentParent, const QStringList &props)>;

class TSaveComps : public QObject {
    Q_OBJECT
public:
    // Active, no file name, the properties "Left", "Top", "Width" and "Height", no children.
    // `owner` is the window whose children are kept; `access` reads and writes their properties
    // (the standard access when null; the window library gives one that knows widgets better).
    explicit TSaveComps(QObject *owner, const TComponentAccess *access = nullptr);

    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    const QString &IniFileName() const { return iniFileName_; }
    void SetIniFileName(const QString &name) { iniFileName_ = name; }
    const QStringList &SavedProperties() const { return savedProperties_; }
    void SetSavedProperties(const QStringList &names) { savedProperties_ = names; }
    const QStringList &ComponentsList() const { return componentsList_; }
    void SetComponentsList(const QStringList &names) { componentsList_ = names; }
    TNotExistComponentEvent OnNotExistComponentEvent;

    // The file: the file-name part of the trimmed IniFileName in the user's layout folder, or the
    // program's name with ".cfg" when IniFileName is empty; ".cfg" is added to a name without
    // an extension.
    QString ResolveIniFileName() const;

    // Restores the listed children's properties from the file; a missing file restores nothing.
    void LoadComponentsProps();
    // Writes the file, after keeping the previous one as ".bak" unless a ".bak" is already there
    // (then the file is updated in place), in one replacement of the file under its lock. A file
    // that exists but cannot be read is left untouched. Errors end the save silently.
    void SaveComponentsProps();

    // Call once the window's children are built and before it is shown: restores (whether
    // active or not) and, when active, saves each time the window closes.
    void Loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The owner's named children that the component list names, in child order.
    QList<QObject *> listedComponents() const;

    const TComponentAccess *access_;
    bool active_ = true;
    QString iniFileName_;
    QStringList savedProperties_{"Left", "Top", "Width", "Height"};
    QStringList componentsList_;
    bool hooked_ = false;
};

} // namespace vx::client
