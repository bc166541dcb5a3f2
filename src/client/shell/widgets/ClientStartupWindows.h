#pragma once
// The start-up road's windows as the Verantix program makes them: the splash, the main window
// and the shared windows, the data module over the registered-repositories list, the layout
// files, the hint settings, and the message loop. Tests take the same class and replace only the
// message loop.
#include "client/shell/ucClientStartup.h"

#include <QPointer>
#include <memory>

namespace vx::client {

class Tfc_main;
class Tfc_QVRegesteredRep;
class Tfc_Splash;
class TWindowRegistry;

class TClientStartupWindows : public TStartupHooks {
public:
    TClientStartupWindows(TMainState &state, TWindowRegistry &registry);
    ~TClientStartupWindows() override;

    void setApplicationTitle(const QString &title) override;
    void showSplash(const QString &productName) override;
    bool splashExists() const override;
    int splashProgress() const override { return progress_; }
    void setSplashProgress(int position) override;
    void showSplashAgain() override;
    void freeSplash() override;
    void setWaitCursor(bool on) override;
    void processMessages() override;
    void createSharedWindows() override;
    Tdm_main &createDataModule() override;
    void createMappingEditor() override;
    void nameLayoutFiles(const QString &mainCfg, const QString &colourCfg) override;
    void showAdministration(bool isAdmin) override;
    void applyHintSettings() override;
    // Shows the main window maximised and runs the application's event loop.
    int runMessageLoop() override;

    Tfc_main *mainWindow() const { return main_.get(); }
    Tdm_main *dataModule() const { return dm_.get(); }

private:
    TMainState &state_;
    TWindowRegistry &registry_;
    QPointer<Tfc_Splash> splash_;
    int progress_ = 0;
    bool waitCursor_ = false;
    // Destroyed in reverse: the data module outlives the main window that uses it.
    std::unique_ptr<Tfc_QVRegesteredRep> repositories_;
    std::unique_ptr<Tdm_main> dm_;
    std::unique_ptr<Tfc_main> main_;
};

} // namespace vx::client
