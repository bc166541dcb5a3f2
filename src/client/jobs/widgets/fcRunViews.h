#pragma once
// The read-only lists of one run that Job Details opens, one design over TRunViews: output
// files (Tfc_DestFiles), source and destination rule rejections (Tfc_Rejected,
// Tfc_DestRejected, the latter with "Pulg-in" for a plug-in destination), every rejection of
// the run (Tfc_OutboundErr) and the database errors (Tfc_DestDBEcept). The run comes as the
// hand-over properties of TJobRunReference; the rows are read once when the window shows.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucRunViews.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TMyDBGrid;
class TWindowRegistry;

class TRunViewWindow : public Tfc_base {
    Q_OBJECT
public:
    TRunViewWindow(const TShellContext &context, TRunView view, QWidget *parent = nullptr,
                   TWindowRegistry *registry = nullptr);
    ~TRunViewWindow() override;

    TRunView View() const { return view_; }
    TQueryDataSet &DataSet() { return *ds_; }
    TMyDBGrid *grid;
    QPushButton *btnExport, *btnOutbound, *btnClose;

    void FormShow();
    void btnExportClick(const QString &fileName = QString());
    void btnOutboundClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    TRunView view_;
    TWindowRegistry *registry_;
    TJobRunReference run_;
    std::unique_ptr<TQueryDataSet> ds_;
    bool shown_ = false;
};

class Tfc_DestFiles : public TRunViewWindow {
    Q_OBJECT
public:
    explicit Tfc_DestFiles(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TRunViewWindow(context, TRunView::OutputFiles, parent, registry)
    {
    }
};

class Tfc_Rejected : public TRunViewWindow {
    Q_OBJECT
public:
    explicit Tfc_Rejected(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TRunViewWindow(context, TRunView::SourceRejected, parent, registry)
    {
    }
};

class Tfc_DestRejected : public TRunViewWindow {
    Q_OBJECT
public:
    explicit Tfc_DestRejected(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TRunViewWindow(context, TRunView::DestinationRejected, parent, registry)
    {
    }
};

class Tfc_OutboundErr : public TRunViewWindow {
    Q_OBJECT
public:
    explicit Tfc_OutboundErr(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TRunViewWindow(context, TRunView::Outbound, parent, registry)
    {
    }
};

class Tfc_DestDBEcept : public TRunViewWindow {
    Q_OBJECT
public:
    explicit Tfc_DestDBEcept(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TRunViewWindow(context, TRunView::DatabaseErrors, parent, registry)
    {
    }
};

} // namespace vx::client
