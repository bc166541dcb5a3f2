#pragma once
// The installer's main window: the three parts of an installation with the state of each, the
// upgrade buttons once a part is installed, and the status line. Its rules are
// TInstallerChoices; the window maps its widgets onto them and opens the wizard for a choice.
#include "setup/ucInstallerChoices.h"
#include "setup/ucWizardHost.h"

#include <QPointer>
#include <QRadioButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::client {
class TTitlePanel;
}

namespace vx::setup {

// A large radio button that acts as a push button: pressing it clears its check mark, so every
// click fires the choice again.
class TChoiceButton : public QRadioButton {
    Q_OBJECT
public:
    TChoiceButton(const QString &text, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class Tfc_Main : public QWidget, public TWizardHost {
    Q_OBJECT
public:
    // initialConfigFile: the pointer file's first line (empty: the default initial file).
    explicit Tfc_Main(const QString &initialConfigFile, QWidget *parent = nullptr);

    // The wizard the choices open and the progress window closed after each (both created
    // after this window and living as long as it).
    void setWizard(TConfigWizard *wizard, QWidget *progressWindow);

    void SetControls(bool firstInstall) override;
    TInstallerChoices &choices() { return choices_; }

    client::TTitlePanel *pnlTop;
    QLabel *lblTitle;
    QLabel *lblVersion;
    TChoiceButton *rgInstDB;
    TChoiceButton *rgInstClient;
    TChoiceButton *rgInstServer;
    QLabel *imgDB;
    QLabel *imgClient;
    QLabel *imgServer;
    QPushButton *btnUpgradeClient;
    QPushButton *btnUpgradeServer;
    QLabel *pnlStatus;
    QLineEdit *edConfigPlath; // hidden: the configuration folder handed to a new repository
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(TInstallerChoice choice);
    // Shows the rules' view.
    void applyView();

    TInstallerChoices choices_;
    TConfigWizard *wizard_ = nullptr;
    QPointer<QWidget> progress_;
};

} // namespace vx::setup
