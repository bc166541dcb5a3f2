/*
 * Carries out the start-up steps on Qt windows, keeping the splash, main window and data module
 * between calls. createSharedWindows has to run before createDataModule, which takes the main
 * window's link and the repository list, and before the other steps that touch the main window.
 * The splash can be deleted by being closed, so it is held by a guarded pointer and tested before
 * use.
 */
#include "ClientStartupWindows.h"

#include "WindowRegistry.h"
#include "fcMain.h"

#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcMemo.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/foundation/widgets/fcQVRegesteredRep.h"
#include "client/foundation/widgets/fcSplash.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>

namespace vx::client {

TClientStartupWindows::TClientStartupWindows(TMainState &state, TWindowRegistry &registry)
    : state_(state), registry_(registry)
{
}

// The main window goes before DataModuleDestroy runs, since it uses the data module; either may
// still be absent if start-up stopped early. A wait cursor still set is taken back first.
TClientStartupWindows::~TClientStartupWindows()
{
    if (waitCursor_)
        QApplication::restoreOverrideCursor();
    freeSplash();
    main_.reset();
    if (dm_)
        dm_->DataModuleDestroy();
}

void TClientStartupWindows::setApplicationTitle(const QString &title)
{
    QApplication::setApplicationDisplayName(title);
}

void TClientStartupWindows::showSplash(const QString &productName)
{
    if (!splash_)
        splash_ = new Tfc_Splash;
    // Closing the splash deletes it, which empties splash_; a later showSplash then makes a new
    // one.
    splash_->setAttribute(Qt::WA_DeleteOnClose);
    splash_->ProductName->setText(productName);
    splash_->show();
    splash_->repaint();
}

bool TClientStartupWindows::splashExists() const
{
    return !splash_.isNull();
}

void TClientStartupWindows::setSplashProgress(int position)
{
    // Kept even without a splash, so splashProgress still has an answer.
    progress_ = position;
    if (splash_)
        splash_->SetProgress(position);
}

void TClientStartupWindows::showSplashAgain()
{
    if (splash_) {
        splash_->show();
        splash_->raise();
    }
}

void TClientStartupWindows::freeSplash()
{
    if (splash_)
        delete splash_.data();
}

void TClientStartupWindows::setWaitCursor(bool on)
{
    // Override cursors stack in Qt: setting one twice and restoring once would leave the wait
    // cursor on, so a repeated request is dropped.
    if (on == waitCursor_)
        return;
    waitCursor_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TClientStartupWindows::processMessages()
{
    QCoreApplication::processEvents();
}

void TClientStartupWindows::createSharedWindows()
{
    main_ = std::make_unique<Tfc_main>(state_, registry_);
    main_->closeSplash = [this] { freeSplash(); };
    CreateMemoViewer(main_.get());
    CreatePleaseWait(main_.get());
    repositories_ = std::make_unique<Tfc_QVRegesteredRep>();
}

Tdm_main &TClientStartupWindows::createDataModule()
{
    dm_ = std::make_unique<Tdm_main>(main_->link(), *repositories_);
    dm_->DataModuleCreate();
    main_->SetDataModule(*dm_);
    return *dm_;
}

void TClientStartupWindows::createMappingEditor()
{
    // The mapping editor is made once for the whole run where this program has one.
    if (registry_.isRegistered(QStringLiteral("Tfc_Mapping")))
        registry_.create(QStringLiteral("Tfc_Mapping"), main_->context(), {}, main_.get());
}

void TClientStartupWindows::nameLayoutFiles(const QString &mainCfg, const QString &colourCfg)
{
    main_->SetLayoutFiles(mainCfg, colourCfg);
}

void TClientStartupWindows::showAdministration(bool isAdmin)
{
    main_->btnSecurityGuide->setVisible(isAdmin);
    // The action is found by its exact caption, so a changed caption in the main window would no
    // longer be matched here.
    for (QAction *action : main_->findChildren<QAction *>())
        if (action->text() == QStringLiteral("System Security..."))
            action->setVisible(isAdmin);
}

void TClientStartupWindows::applyHintSettings()
{
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Qt::white);
    hints.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(hints);
}

int TClientStartupWindows::runMessageLoop()
{
    main_->showMaximized();
    return QApplication::exec();
}

} // namespace vx::client
