#pragma once
// The hand-over of the mapping windows: the template window arrives as a QObject property
// ("Ofc_Config") and the windows work on its session.
#include <QVariant>

namespace vx::client {

class TConfigSession;

// The session of the template window held by the property; null when there is none.
TConfigSession *SessionOf(const QVariant &templateWindow);

} // namespace vx::client
