#pragma once
// The engine's record log of one run ("Internal Job Log") or of one of its sequences ("Internal
// Sequence Log"), read from the template's run-log table; rows cannot be deleted (Ctrl+Delete
// is ignored); the grid's menu "Export" writes it to a delimited file behind the wait form and
// closes the window. Job Details opens it for a completed run: Open raises "Internal Job Log is
// not available!" when the table or its rows cannot be read.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucJobRunReference.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QGroupBox;

namespace vx::client {

class TMyDBGrid;
class TQueryDataSet;

class Tfc_InternalLog : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_InternalLog(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_InternalLog() override;

    // Reads the log of the run, or of the sequence `iCfgCode` (0: the whole run) whose number
    // the group caption shows.
    void Open(const TJobRunReference &run, qint64 iCfgCode, const QString &iCfgSeq);
    TQueryDataSet &DataSet() { return *ds_; }

    QGroupBox *grpbx;
    TMyDBGrid *dbgrdSource;

    // "Export": the file is asked unless given; success and failure are told, then the window
    // closes.
    void ExportInternalLog(const QString &fileName = QString());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TShellContext context_;
    std::unique_ptr<TQueryDataSet> ds_;
};

} // namespace vx::client
