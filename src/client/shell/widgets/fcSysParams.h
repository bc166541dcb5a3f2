#pragma once
// The software update folder window ("Software Upgrade Folder") over TSoftwareUpdateFolder.
#include "ShellContext.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucSysParams.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::client {

class Tfc_SysParams : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_SysParams(const TShellContext &context, QWidget *parent = nullptr);

    QLineEdit *edPath;
    QToolButton *btnFolder;
    QPushButton *BitBtn1;

    // The folder picker; a picked folder goes into the edit.
    void btnFolderClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    std::unique_ptr<TSoftwareUpdateFolder> folder_;
    bool loaded_ = false;
};

} // namespace vx::client
