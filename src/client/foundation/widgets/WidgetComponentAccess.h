#pragma once
// The layout access for windows: a widget's "Visible" is its own flag (shown unless hidden
// itself), not whether it shows on screen at this moment, which also depends on its parents.
#include "client/foundation/ucSaveComp.h"

namespace vx::client {

class TWidgetComponentAccess : public TComponentAccess {
public:
    std::optional<int> Read(const QObject &object, TLayoutProperty property) const override;

    static const TWidgetComponentAccess &Instance();
};

} // namespace vx::client
