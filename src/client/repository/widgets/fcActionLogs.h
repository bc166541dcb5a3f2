#pragma once
// The two action-log windows, one design: "System Log" (with a search row) and "Template Log".
// The list opens newest first; a click on a title sorts by that column; "Export List" and
// "Purge" work on the whole log. Thin over TActionLogView.
#include "client/common/widgets/fcbase.h"
#include "client/repository/ucActionLogView.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;

class TActionLogWindow : public Tfc_base {
    Q_OBJECT
public:
    TActionLogWindow(const TShellContext &context, TLogKind kind, QWidget *parent = nullptr);
    ~TActionLogWindow() override;

    TActionLogView &View() { return *view_; }

    TMyDBGrid *grid;                        // dbgSysLog or dbgTempLog
    TGridSearchBar *searchBar = nullptr;    // the System Log only
    QPushButton *btnExport, *btnPurge;

    void FormShow();
    // A click on the title of the grid's logical column.
    void TitleClick(int column);
    void btnPurgeClick();
    void btnExportClick(const QString &fileName = QString());

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showColumns();

    TShellContext context_;
    std::unique_ptr<TActionLogView> view_;
    bool shown_ = false;
    bool closed_ = false;
};

class Tfc_SysLog : public TActionLogWindow {
    Q_OBJECT
public:
    explicit Tfc_SysLog(const TShellContext &context, QWidget *parent = nullptr)
        : TActionLogWindow(context, TLogKind::System, parent)
    {
    }
};

class Tfc_TemplateLog : public TActionLogWindow {
    Q_OBJECT
public:
    explicit Tfc_TemplateLog(const TShellContext &context, QWidget *parent = nullptr)
        : TActionLogWindow(context, TLogKind::Template, parent)
    {
    }
};

} // namespace vx::client
