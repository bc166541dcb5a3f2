#pragma once
// The job summary report's progress window (TfcProgress): "Please Wait ... " while the report
// of the run handed over (properties "iJobCode" and "iJobRunSeq") is written on a worker with
// its own connection; then an error is shown, the document made (also after an error) is opened
// with the desktop's program, and the window closes.
#include "client/common/widgets/fcbase.h"
#include "client/foundation/ucWaitWork.h"
#include "client/shell/widgets/ShellContext.h"

class QLabel;

namespace vx::client {

class TfcProgress : public Tfc_base {
    Q_OBJECT
public:
    explicit TfcProgress(const TShellContext &context, QWidget *parent = nullptr);

    QLabel *Label1;
    bool bPrinting = false;
    // The document the last report saved (empty when none).
    QString sDocument;

    void PrintJobSummary();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finished();

    TShellContext context_;
    TWaitWorker worker_;
    QString error_;
};

} // namespace vx::client
