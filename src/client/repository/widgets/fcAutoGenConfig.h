#pragma once
// "SQL Statement": the statement the generation writes for every chosen table, "_TableName_"
// standing for the table's name. OK hands the text back through the main window's sGeneral (and
// Statement()); Cancel leaves it empty. The dialog has no close box.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

class QPlainTextEdit;
class QPushButton;

namespace vx::client {

class Tfc_AutoGenConfig : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_AutoGenConfig(const TShellContext &context, QWidget *parent = nullptr);

    QPlainTextEdit *edtStatement;
    QPushButton *btnOK;

    // The text OK handed back; empty after Cancel.
    QString Statement() const { return statement_; }
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    QString statement_;
};

} // namespace vx::client
