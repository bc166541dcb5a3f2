#pragma once
// "File Folder Maintenance": the dialog of one data folder over the folder list's row in edit
// or insert; the processing server is chosen from the registered ones.
#include "CatalogueUi.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace vx::client {

class TDataFolders;

class Tfc_DirDet : public TCatalogueDialog {
    Q_OBJECT
public:
    Tfc_DirDet(Tdm_main &dm, TDataFolders &folders, QWidget *parent = nullptr);

    QLineEdit *dbeDirname, *dbeServerPath, *dbeClientPath, *DBEdit4;
    QComboBox *dbProcSvr;
    QToolButton *btnClientPath, *btnProcSvr;

    // The folder picker of the design path; a given folder skips the dialog.
    void btnClientPathClick(QString folder = QString());
    // The server picker over the registered processing servers.
    void btnProcSvrClick();

protected:
    TRefOutcome SaveRow(bool add) override;
    bool RowPending() const override;
    void CancelRow() override;
    void ReadRow() override;

private:
    TDataFolders &folders_;
};

} // namespace vx::client
