#pragma once
// The template window's Notes, Variables and Configuration commands: each opens its dialog
// modally on the window's rows, with the window as the dialog's caller.
namespace vx::client {

class Tfc_Config;

void ShowTemplateNotes(Tfc_Config &window);
void ShowGlobalVariables(Tfc_Config &window);
void ShowTemplateSettings(Tfc_Config &window);

} // namespace vx::client
