#pragma once
// "Find Replace": replaces a text in the server and local paths of every data folder.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vx::client {

class TDataFolders;

class Tfc_Dir_FindReplace : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_Dir_FindReplace(TDataFolders &folders, QWidget *parent = nullptr);

    QLineEdit *edtFind, *edtReplace;
    QCheckBox *chkMatchcase;
    QPushButton *btnOK, *btnClose;

    // Replaces in every folder and tells how many changed.
    void btnOKClick();

private:
    TDataFolders &folders_;
};

} // namespace vx::client
