#pragma once
// "Parameters" (Tfc_JobSrcParams): the values one run used, read-only: the stored-procedure
// values of the source and the destination, and a grid of the SQL parameters per sequence (49
// rows below the titles). The run comes as TJobRunReference hand-over properties.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

class QLineEdit;
class QTableWidget;

namespace vx::client {

class Tfc_JobSrcParams : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_JobSrcParams(const TShellContext &context, QWidget *parent = nullptr);

    QTableWidget *strGrdparams;
    QLineEdit *edtSrcBefore, *edtSrcAfter, *edtDestBefore, *edtDestAfter;

    void FormShow();
    void LoadSqlParameters();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    bool shown_ = false;
};

} // namespace vx::client
