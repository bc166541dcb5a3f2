#pragma once
// "Processing Log" (Tfc_System_log) over TProcessingLog. Opened by Job Details (a run reference
// handed over) it lists that run's activity with its processing messages and the last message;
// opened otherwise it lists the whole activity log, sorts it by a clicked title and purges it.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucProcessingLog.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;

class Tfc_System_log : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_System_log(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_System_log() override;

    TProcessingLog &Log() { return *log_; }

    TMyDBGrid *dbgJobLog, *dbgErrors;
    TGridSearchBar *searchBar;
    QGroupBox *gbAllErrs, *gbLastErr;
    QPlainTextEdit *mo_LastError;
    QPushButton *btnExport, *btnZivErrs, *btnPurge, *btnClose;

    void FormShow();
    void TitleClick(int column);
    void btnPurgeClick();
    void btnExportClick(const QString &fileName = QString());
    void btnZivErrsClick(const QString &fileName = QString());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void arrangeColumns();
    void updateButtons();

    TShellContext context_;
    std::unique_ptr<TProcessingLog> log_;
    bool shown_ = false;
};

} // namespace vx::client
