#pragma once
// "Bulk Loaders": the bulk-loader registrations, with New and Edit opening the registration
// window and Delete refused while a template's destination table loads through one. Thin over
// TBulkLoaders.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TBulkLoaders;
class TMyDBGrid;

class Tfc_BulkLoaders : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_BulkLoaders(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_BulkLoaders() override;

    TBulkLoaders &Loaders() { return *loaders_; }

    TMyDBGrid *dbgrdSource;
    QPushButton *Button1, *btnEdit, *Button2;

    void Button1Click();
    void btnEditClick();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Opens the registration window modally; afterwards the list is read again.
    void openRegistration(int openType, qint64 code);
    void showColumns();

    TShellContext context_;
    std::unique_ptr<TBulkLoaders> loaders_;
    bool shown_ = false;
};

} // namespace vx::client
