#pragma once
// The registered-repositories window: the list of environments in the repositories file. At
// start-up it is shown in its log-in layout, where Connect on the current row picks the
// repository; from the main window it is shown in its maintenance layout with New, Edit and
// Delete. The file's rules live in TRegisteredRepositories.
#include "client/foundation/ucRegisteredRepositories.h"
#include "client/foundation/ucRepositoryChooser.h"
#include "client/foundation/ucRepositoryDetails.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace vx::client {

class TMyDBGrid;

class Tfc_QVRegesteredRep : public QDialog, public TRepositoryChooser {
    Q_OBJECT
public:
    // messages: the catalogue the details window validates with (the data module's).
    explicit Tfc_QVRegesteredRep(QWidget *parent = nullptr, TMessageText messages = SeededMessage);
    ~Tfc_QVRegesteredRep() override;

    QString sQvRepositoriesFile;
    bool bRegFileExist = false;
    QString sQVRepADOString;

    // (Re)opens the file; false when it is missing or unreadable.
    bool InitRegRepositories() override;
    // The log-in layout (true) or the maintenance layout (false).
    void SetButtons(bool pi_bLogin);

    // TRepositoryChooser
    void setRepositoriesFile(const QString &fullName) override { sQvRepositoriesFile = fullName; }
    int registrationsCount() const override { return iResistrationsCount; }
    bool chooseForLogin(TChosenRepository &chosen) override;
    void closeFile() override;

    int iResistrationsCount = 0;
    TRegisteredRepositories &Registrations() { return registrations_; }

    // Controls, for the main window and tests.
    QFrame *pnlTop;
    QToolButton *btnTopClose;
    TMyDBGrid *dbgRepList;
    QFrame *pnlBtns;
    QPushButton *pbtnNew;
    QPushButton *pbtnEdit;
    QPushButton *pbtnDelete;
    QPushButton *pbtnClose;
    QFrame *btnConnect;

    // The commands, as their buttons run them.
    void Connect();
    void NewRegistration();
    void EditRegistration();
    void DeleteRegistration();
    // Closing the window closes the file.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts Connect beside the current row (log-in layout, at least one row).
    void PlaceConnect();
    void AfterOpen();
    void ShowDetails(bool asNew);
    void setConnectHover(bool hover);

    TRegisteredRepositories registrations_;
    TMessageText messages_;
    TChosenRepository chosen_;
    bool login_ = true;
    QPoint dragOffset_;
    QMetaObject::Connection followRows_;  // Connect follows the list's current row
    QLabel *connectCaption_;
    QLabel *connectPicture_;
};

} // namespace vx::client
