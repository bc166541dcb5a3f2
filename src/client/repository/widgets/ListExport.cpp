/*
 * Asks for a file name when none is given, then writes the grid through ExportGridAsCsv under a
 * wait cursor and reports whether anything was written.
 */
#include "ListExport.h"

#include "client/common/widgets/FileDialogs.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucExportToFile.h"
#include "client/foundation/widgets/MyDBGridExport.h"
#include "platform/vxFolders.h"

#include <QApplication>
#include <QFileDialog>

namespace vx::client {

bool ExportListToCsv(QWidget *parent, TMyDBGrid *grid, Tdm_main &dm, const QString &filter, QString fileName)
{
    if (fileName.isEmpty()) {
        QFileDialog dialog(parent, QString(), platform::SpecialFolder(platform::kUserDocuments), filter);
        NameOnlyFileTypes(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets this one: "list" becomes "list.csv".
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // The replace question is the suite's own.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        fileName = dialog.selectedFiles().constFirst();
    }
    // Qt keeps override cursors on a stack, so this call needs exactly one restore on each way
    // out, including the exception path below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TMyDBGridExport exportGrid(*grid);
    bool written = false;
    try {
        written = ExportGridAsCsv(exportGrid, fileName, dm.Get_Message(13, fileName));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return written;
}

} // namespace vx::client
