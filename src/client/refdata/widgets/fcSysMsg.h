#pragma once
// "System Messages": the message catalogue with "Edit" to reword one message. Thin over
// TSystemMessages.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TMyDBGrid;
class TSystemMessages;

class Tfc_SysMsg : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_SysMsg(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_SysMsg() override;

    TSystemMessages &Messages() { return *messages_; }

    TMyDBGrid *DBGrid1;
    QPushButton *btnEdit;

    void btnEditClick();

private:
    TShellContext context_;
    std::unique_ptr<TSystemMessages> messages_;
};

} // namespace vx::client
