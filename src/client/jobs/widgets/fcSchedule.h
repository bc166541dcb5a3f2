#pragma once
// "Job Schedule": when a scheduled submission runs. Thin over TScheduleValidator: OK writes the
// main window's submission fields (context.state) or shows the refusal; Cancel sets
// "bAbortSubmit" on the caller (and on the dialog itself, for an opener by class name).
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <QDateTime>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace vx::client {

class Tfc_Schedule : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_Schedule(const TShellContext &context, QWidget *parent = nullptr);

    QDateEdit *dtActivateDate1, *dtTermDate1, *dtNextRunAt1;
    QTimeEdit *dtActivateDate2, *dtTermDate2, *dtNextRunAt2;
    QButtonGroup *rbPriority;
    QWidget *pnlOnce, *pnlDaily, *pnlWeekly, *pnlMonthly, *pnlRep;
    QComboBox *RunHour, *RunMin, *wkRunHour, *wkRunMin, *mnRunHour, *mnRunMin, *RunMonthDay, *RunEveryHr,
        *RunEveryMin;
    QLineEdit *edtDlyRecur, *edtWkRecur, *edtMthRecur, *edtRepRecur;
    QCheckBox *chMon, *chTue, *ChWen, *ChThu, *ChFri, *ChSat, *ChSun;
    QPushButton *btnOK;

    // The clock the dialog reads (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void rbPriorityClick();
    void btnOKClick();
    void pbtnCloseBaseClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    bool shown_ = false;
};

} // namespace vx::client
