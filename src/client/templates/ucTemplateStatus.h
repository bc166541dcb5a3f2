#pragma once
// The template window's status panel (ShowTemplateStatus): the text, the symbols and the width
// of the symbol panel for the open mode and the template's status. The caption repeats the text.
#include "client/shell/ucMainState.h"

#include <QString>

namespace vx::client {

struct TTemplateStatusView {
    QString text;                  // "Read only ", "New Template ", "Edit Mode", "Finalised - Read only"
    bool viewSymbol = false, newSymbol = false, editSymbol = false, finalisedSymbol = false;
    int panelWidth = 25;
};

TTemplateStatusView ShowTemplateStatus(TMyOpenType mode, const QString &sStatus);

// The window's caption: sOrigCaption, " - " and the name when one is entered, then
// "  ( " + status text + " ) ".
QString TemplateCaption(const QString &sOrigCaption, const QString &sName, const QString &statusText);

} // namespace vx::client
