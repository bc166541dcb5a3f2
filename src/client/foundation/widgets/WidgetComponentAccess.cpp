/*
 * Answers Visible for widgets from their own hidden flag and passes other reads to
 * TComponentAccess.
 */
#include "client/foundation/widgets/WidgetComponentAccess.h"

#include <QWidget>

namespace vx::client {

std::optional<int> TWidgetComponentAccess::Read(const QObject &object, TLayoutProperty property) const
{
    // The isWidgetType check comes first because it makes the static_cast valid.
    if (property == TLayoutProperty::Visible && object.isWidgetType())
        return static_cast<const QWidget &>(object).isHidden() ? 0 : 1;
    return TComponentAccess::Read(object, property);
}

const TWidgetComponentAccess &TWidgetComponentAccess::Instance()
{
    static const TWidgetComponentAccess access;
    return access;
}

} // namespace vx::client
