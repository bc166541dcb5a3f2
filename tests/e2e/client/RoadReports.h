#pragma once
// The documents of a finished job as the person makes them: the Job Details window of the run
// writes its RTF report, and the job summary report fills its .docx. Both are read back as text
// outside the client (LibreOffice for the RTF, python-docx for the .docx) and must name the job
// and the counts the generator printed.
#include <QString>

class QTableView;
class QWidget;

namespace vx::client {
class Tfc_main;
}

namespace e2eclient {

class ClientRoadInstallation;

// Clicks the first row of the grid that shows this text in a visible column; false, with a test
// failure, when none does.
bool ClickRowShowing(QTableView *grid, const QString &text);

// Selects the template of this name in the main window's list (a click on its row); false, with
// a test failure, when the list does not show it.
bool SelectTemplate(vx::client::Tfc_main *main, const QString &templateName);

// The newest completed immediate run of the template (`immediateJob`): Job History (from the
// list's pop-up menu) stands on it, Job Details writes its RTF report, and the job summary report
// is made for it. The documents are kept in the installation's folder as "job_details.rtf" and as
// the .docx the client saved.
void PrintJobReports(vx::client::Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName,
                     const QString &immediateJob);

// The text of a document as the tools read it: the RTF converted by LibreOffice headless (its
// profile in a folder of its own), the .docx's paragraphs and table cells by python-docx, one
// line each. Empty, with a test failure, when the tool fails.
QString RtfText(const QString &rtfFile, const QString &workFolder);
QString DocxText(const QString &docxFile);

} // namespace e2eclient
