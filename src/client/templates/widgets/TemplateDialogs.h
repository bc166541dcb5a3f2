#pragma once
// The template dialogs other windows open by class name: "Tfc_DBConfig" for the job details
// window (its hand-over values: Tfc_DBConfig's second constructor).
#include "client/shell/widgets/WindowRegistry.h"

namespace vx::client {

void RegisterTemplateDialogs(TWindowRegistry &registry);

} // namespace vx::client
