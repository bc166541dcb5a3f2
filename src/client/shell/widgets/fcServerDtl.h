#pragma once
// The server details window ("Server Maintenance"): the processing servers' current row in its
// controls; Save validates and writes, Close asks about the changes. Thin over TServerDetails.
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucServerDetails.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx::client {

class Tdm_main;
class TProcessingServers;

class Tfc_ServerDtl : public Tfc_base {
    Q_OBJECT
public:
    Tfc_ServerDtl(Tdm_main &dm, TProcessingServers &servers, QWidget *parent = nullptr);

    TServerDetails &Details() { return details_; }

    QLineEdit *dbeServerName, *dbeStatus, *dbePollEvery;
    QComboBox *dbcThreads, *dbcPriority, *dbcFrom, *dbcTo;
    QPushButton *btnSave;

    void btnSaveClick();

    // Escape closes a dialog without a close event: it asks as any other close does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showRow();
    // A control's value into the row, which goes back to edit state where it left it.
    void changed(const char *field, const QVariant &value);
    void focusField(const QString &field);

    TServerDetails details_;
    TProcessingServers &servers_;
    bool loading_ = false;
    bool closeApproved_ = false;
};

} // namespace vx::client
