/*
 * Maps the open mode and the status text to the panel's display values, and wraps that text into
 * the caption; neither function keeps state.
 */
#include "ucTemplateStatus.h"

namespace vx::client {

TTemplateStatusView ShowTemplateStatus(TMyOpenType mode, const QString &sStatus)
{
    TTemplateStatusView v;
    // This status wins over the mode, so even mytEdit shows read only; it alone sets two symbols
    // and doubles the panel width.
    if (sStatus == "Ready") {
        v.text = "Finalised - Read only";
        v.viewSymbol = true;
        v.finalisedSymbol = true;
        v.panelWidth = 50;
        return v;
    }
    switch (mode) {
    case mytNew:
        v.text = "New Template ";
        v.newSymbol = true;
        break;
    case mytEdit:
        v.text = "Edit Mode";
        v.editSymbol = true;
        break;
    default:
        v.text = "Read only ";
        v.viewSymbol = true;
        break;
    }
    return v;
}

QString TemplateCaption(const QString &sOrigCaption, const QString &sName, const QString &statusText)
{
    QString caption = sName.trimmed().isEmpty() ? sOrigCaption : sOrigCaption + " - " + sName;
    return caption + "  ( " + statusText + " ) ";
}

} // namespace vx::client
