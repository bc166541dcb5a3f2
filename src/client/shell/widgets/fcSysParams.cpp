/*
 * Lets the user type or pick the software upgrade folder and stores it through folder_. The
 * constructor only builds the widgets; the stored path is read at the first show, which also
 * creates folder_. Ok checks the text, saves it and closes the window, while an error at either
 * step leaves it open with the text as entered.
 */
#include "fcSysParams.h"

#include "TabOrder.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/foundation/dmMain.h"
#include "platform/vxPaths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_SysParams::Tfc_SysParams(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_SysParams"));
    setWindowTitle(QStringLiteral("Software Upgrade Folder"));
    resize(479, 150);

    auto *label = new QLabel(QStringLiteral("Software upgrade folder"));
    edPath = new QLineEdit;
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setMaxLength(512);
    label->setBuddy(edPath);
    btnFolder = new QToolButton;
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    btnFolder->setText(QStringLiteral("..."));
    btnFolder->setAutoRaise(true);
    btnFolder->setToolTip(QStringLiteral("Select folder"));

    auto *row = new QHBoxLayout;
    row->addWidget(edPath, 1);
    row->addWidget(btnFolder);
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(12, 14, 12, 6);
    column->addWidget(label);
    column->addLayout(row);
    column->addStretch(1);

    BitBtn1 = new QPushButton(QStringLiteral("Ok"), BottomPanelBase);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(85, 25);
    BitBtn1->setAutoDefault(false);
    // Only a provisional place, x = 299; showEvent moves the button to 90 left of the close
    // button's real position.
    BitBtn1->move(389 - 90, 4);

    connect(btnFolder, &QToolButton::clicked, this, &Tfc_SysParams::btnFolderClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfc_SysParams::BitBtn1Click);
    SetTabOrderChain({edPath, btnFolder, BitBtn1, pbtnCloseBase});
}

void Tfc_SysParams::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    BitBtn1->move(pbtnCloseBase->x() - 90, 4);
    if (loaded_)
        return;
    // Set before the attempt, so a later show event neither repeats a failed load nor overwrites
    // what the user has typed.
    loaded_ = true;
    try {
        folder_ = std::make_unique<TSoftwareUpdateFolder>(*context_.dm->dbMain);
        edPath->setText(folder_->Load());
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        // Closing is queued for the next turn of the event loop, so that the show event can finish
        // first.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    edPath->setFocus();
}

void Tfc_SysParams::btnFolderClick()
{
    QFileDialog dialog(this, QStringLiteral("Software upgrade folder"));
    NameOnlyFileTypes(dialog);
    dialog.setObjectName(QStringLiteral("FolderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString current = platform::toLocalPath(edPath->text());
    // The picker starts in the folder from the edit if that exists as a directory; an empty or
    // unknown path falls back to StartFolder.
    dialog.setDirectory(!current.isEmpty() && QFileInfo(current).isDir() ? current : StartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    edPath->setText(dialog.selectedFiles().constFirst());
    // Reached only after an accepted choice, so cancelling the picker leaves both the edit and
    // this flag as they were.
    bDataChanged = true;
}

void Tfc_SysParams::BitBtn1Click()
{
    // Still null before the first show, or when creating the object failed there.
    if (!folder_)
        return;
    const QString path = edPath->text();
    // An empty result means that the path is accepted; otherwise it is the message to show.
    const QString error = TSoftwareUpdateFolder::Check(path);
    if (!error.isEmpty()) {
        DisplayErrorBox(error);
        if (path.isEmpty())
            edPath->setFocus();
        return;
    }
    try {
        folder_->Save(path);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

} // namespace vx::client
