#pragma once
// The colours and images the shared dialogs take from the client's main window: its first grid
// colour scheme and its system image list. The main window installs its own look; until it
// does, the default one answers with the values the main window starts with.
#include <QColor>
#include <QPixmap>
#include <QProxyStyle>

namespace vx::client {

class TClientLook {
public:
    virtual ~TClientLook() = default;
    virtual QColor FirstSchemGridTopColor() const { return QColor(0x64, 0x64, 0x64); }
    virtual QColor FirstSchemGridFontColor() const { return Qt::white; }
    // An image of the system image list; the default look draws the few the dialogs use.
    virtual QPixmap SystemImage(int index) const;
};

const TClientLook &ClientLook();
// Installs a look (owned by the caller, alive while in use); null restores the default.
void SetClientLook(const TClientLook *look);

// Menus drawn the client's way (DrawMenuItem, MeasureMenuItem). An item's icon is its image;
// a checked item without one shows `defaultImage`.
class TMenuStyle : public QProxyStyle {
public:
    explicit TMenuStyle(const QPixmap &defaultImage = {}) : defaultImage_(defaultImage) {}
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;

private:
    QPixmap defaultImage_;
};

} // namespace vx::client
