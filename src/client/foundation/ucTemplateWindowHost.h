#pragma once
// What a template window asks of the window that opened it: the template list's row to come
// back to, the list's commands while the window edits, the list re-read when it closes, and the
// business-folder tree a new template is filed in. The main window hands one to the windows it
// opens; a window opened on its own has none and does without.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vx::client {

class TTemplateWindowHost {
public:
    virtual ~TTemplateWindowHost() = default;

    // The template list's current row; nullopt where no list is shown.
    virtual std::optional<int> TemplateListBookmark() const = 0;
    // An editing window has closed: the list's New, Edit and Delete commands return.
    virtual void EnableTemplateCommands() = 0;
    // The list re-read where it stands and put back on `bookmark`, or on the row of the template
    // `newTemplate` (main code, version) where it is listed.
    virtual void ReopenTemplateList(int bookmark, std::optional<std::pair<qint64, qint64>> newTemplate) = 0;
    // The list's commands re-evaluated for its current row.
    virtual void RefreshTemplateCommands() = 0;
    // Files a template in a business folder of the host's tree; nullopt where the host shows no
    // tree (the caller then files it in the stored folders itself).
    virtual std::optional<bool> AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                                       const QString &pi_sTempName, const QString &pi_sStatus) = 0;
};

} // namespace vx::client
