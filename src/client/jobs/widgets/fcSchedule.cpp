/*
 * Builds the schedule dialog in code, fills it on its first show and turns its fields into a
 * TScheduleEntry on OK. The constructor makes one panel for each of the five run types, and the
 * checked radio button decides which one is visible. showEvent takes the opening values from
 * TScheduleValidator::Opening, fed with the clock and, during a submission, its slot. btnOKClick
 * gathers the controls of the chosen type and passes them to TScheduleValidator::Apply; a refusal
 * leaves the dialog open. Accepting and rejecting both end in done, which marks the submission as
 * abandoned unless the result is Accepted.
 */
#include "fcSchedule.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/fcVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/jobs/ucScheduleValidator.h"
#include "client/shell/ucMainState.h"
#include "common/ucDateRoutines.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// An item's index is its value minus from, so selected has to lie between from and to. Hours 0 to
// 23 with 1 selected give index 1, "01"; month days 1 to 31 with 1 selected give index 0, also
// "01".
QComboBox *NumberList(const QString &name, int from, int to, int selected)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    for (int i = from; i <= to; ++i)
        box->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    box->setCurrentIndex(selected - from);
    box->setFixedWidth(50);
    return box;
}

// The items are the validator's own texts, and showEvent picks among them by text. Nothing is
// selected here, so the first item stands, as Qt does when an empty list gets its first entry.
QComboBox *MinuteList(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    for (const char *item : TScheduleValidator::kMinuteItems)
        box->addItem(QString::fromLatin1(item));
    box->setFixedWidth(50);
    return box;
}

// The count stays text: btnOKClick passes on what was typed, up to six characters, and judging it
// is left to TScheduleValidator::Apply.
QLineEdit *RecurrenceEdit(const QString &name)
{
    auto *edit = new QLineEdit(QStringLiteral("1000"));
    edit->setObjectName(name);
    edit->setMaxLength(6);
    edit->setFixedWidth(60);
    return edit;
}

QLabel *Text(const QString &text) { return new QLabel(text); }

// A panel of one run type: its controls in a row, with "Recur ... Time(s)" below.
QWidget *Panel(const QString &name, const QList<QWidget *> &first, QLineEdit *recur, QWidget *extra = nullptr)
{
    auto *panel = new QWidget;
    panel->setObjectName(name);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 4, 8, 4);
    auto *row = new QHBoxLayout;
    for (QWidget *w : first)
        row->addWidget(w);
    row->addStretch(1);
    column->addLayout(row);
    // A null recur leaves the repeat row out; the Once panel is built that way.
    if (recur) {
        auto *recurRow = new QHBoxLayout;
        recurRow->addWidget(Text(QStringLiteral("Recur")));
        recurRow->addWidget(recur);
        recurRow->addWidget(Text(QStringLiteral("Time(s)")));
        recurRow->addStretch(1);
        column->addLayout(recurRow);
    }
    if (extra)
        column->addWidget(extra);
    column->addStretch(1);
    return panel;
}

// Reads the shown text and not the index, so "07" gives 7 and the day list, which starts at 1,
// needs no offset.
int ItemNumber(const QComboBox *box) { return box->currentText().toInt(); }

// A text that is not in the list leaves the present choice alone, because findText then returns
// -1.
void SelectText(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

// Makes and wires the controls without reading the state or the clock. Those wait for showEvent,
// so Now can still be replaced between construction and the first show.
Tfc_Schedule::Tfc_Schedule(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_Schedule"));
    setWindowTitle(QStringLiteral("Job Schedule"));
    resize(520, 330);
    pbtnCloseBase->setText(QStringLiteral("Cancel"));
    // Cuts whatever the base form connected from this button to the dialog, so a click runs
    // pbtnCloseBaseClick alone.
    disconnect(pbtnCloseBase, nullptr, this, nullptr);
    connect(pbtnCloseBase, &QPushButton::clicked, this, &Tfc_Schedule::pbtnCloseBaseClick);
    btnOK = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setFixedSize(85, 25);
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &Tfc_Schedule::btnOKClick);

    // Generic over the editor type, so the same helper serves date and time edits and returns the
    // exact type. Each moment is a pair of editors, 1 for the date and 2 for the time, which
    // GetPickerDateTime joins again on OK.
    auto picker = [](auto *edit, const QString &name, const QString &format) {
        edit->setObjectName(name);
        edit->setDisplayFormat(format);
        return edit;
    };
    dtActivateDate1 = picker(new QDateEdit, QStringLiteral("dtActivateDate1"), QStringLiteral("dd/MM/yyyy"));
    dtActivateDate2 = picker(new QTimeEdit, QStringLiteral("dtActivateDate2"), QStringLiteral("HH:mm:ss"));
    dtTermDate1 = picker(new QDateEdit, QStringLiteral("dtTermDate1"), QStringLiteral("dd/MM/yyyy"));
    dtTermDate2 = picker(new QTimeEdit, QStringLiteral("dtTermDate2"), QStringLiteral("HH:mm:ss"));
    dtNextRunAt1 = picker(new QDateEdit, QStringLiteral("dtNextRunAt1"), QStringLiteral("dd/MM/yyyy"));
    dtNextRunAt2 = picker(new QTimeEdit, QStringLiteral("dtNextRunAt2"), QStringLiteral("HH:mm:ss"));
    for (QDateEdit *d : {dtActivateDate1, dtTermDate1, dtNextRunAt1})
        d->setCalendarPopup(true);

    auto *period = new QGridLayout;
    period->addWidget(Text(QStringLiteral("Start Date")), 0, 0);
    period->addWidget(dtActivateDate1, 0, 1);
    period->addWidget(Text(QStringLiteral("Start Time")), 0, 2);
    period->addWidget(dtActivateDate2, 0, 3);
    period->addWidget(Text(QStringLiteral("End Date")), 1, 0);
    period->addWidget(dtTermDate1, 1, 1);
    period->addWidget(Text(QStringLiteral("End Time")), 1, 2);
    period->addWidget(dtTermDate2, 1, 3);
    period->setColumnStretch(4, 1);

    auto *options = new QGroupBox(QStringLiteral(" Run Options "));
    options->setObjectName(QStringLiteral("grpRunOptions"));
    auto *radios = new QHBoxLayout(options);
    rbPriority = new QButtonGroup(this);
    // The position in this list becomes the button id. btnOKClick casts that id to
    // TScheduleRunType and rbPriorityClick uses it as a panel index, so all three orders must
    // agree: Weekly is id 2 and shows the third panel.
    const QStringList types{"Once", "Daily", "Weekly", "Monthly", "Repeatable"};
    for (int i = 0; i < types.size(); ++i) {
        auto *rb = new QRadioButton(types[i]);
        rb->setObjectName("rb" + types[i]);
        rbPriority->addButton(rb, i);
        radios->addWidget(rb);
    }
    rbPriority->button(0)->setChecked(true);
    // idClicked comes from user clicks, not from setChecked, so code that checks a button itself
    // has to call rbPriorityClick afterwards, as the end of this constructor does.
    connect(rbPriority, &QButtonGroup::idClicked, this, [this] { rbPriorityClick(); });

    RunHour = NumberList(QStringLiteral("RunHour"), 0, 23, 1);
    RunMin = MinuteList(QStringLiteral("RunMin"));
    wkRunHour = NumberList(QStringLiteral("wkRunHour"), 0, 23, 1);
    wkRunMin = MinuteList(QStringLiteral("wkRunMin"));
    mnRunHour = NumberList(QStringLiteral("mnRunHour"), 0, 23, 1);
    mnRunMin = MinuteList(QStringLiteral("mnRunMin"));
    RunMonthDay = NumberList(QStringLiteral("RunMonthDay"), 1, 31, 1);
    RunEveryHr = NumberList(QStringLiteral("RunEveryHr"), 0, 23, 1);
    RunEveryMin = MinuteList(QStringLiteral("RunEveryMin"));
    edtDlyRecur = RecurrenceEdit(QStringLiteral("edtDlyRecur"));
    edtWkRecur = RecurrenceEdit(QStringLiteral("edtWkRecur"));
    edtMthRecur = RecurrenceEdit(QStringLiteral("edtMthRecur"));
    edtRepRecur = RecurrenceEdit(QStringLiteral("edtRepRecur"));

    auto *days = new QGroupBox(QStringLiteral(" Week Days "));
    auto *dayRow = new QHBoxLayout(days);
    // Addresses of the member pointers, so the loop can fill them. The three arrays run in step
    // from Monday to Sunday, and btnOKClick lists the boxes in the same order.
    QCheckBox **boxes[] = {&chMon, &chTue, &ChWen, &ChThu, &ChFri, &ChSat, &ChSun};
    const char *names[] = {"chMon", "chTue", "ChWen", "ChThu", "ChFri", "ChSat", "ChSun"};
    const char *captions[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int i = 0; i < 7; ++i) {
        *boxes[i] = new QCheckBox(QString::fromLatin1(captions[i]));
        (*boxes[i])->setObjectName(QString::fromLatin1(names[i]));
        dayRow->addWidget(*boxes[i]);
    }

    pnlOnce = Panel(QStringLiteral("pnlOnce"), {Text(QStringLiteral("Run at")), dtNextRunAt1, dtNextRunAt2}, nullptr);
    pnlDaily = Panel(QStringLiteral("pnlDaily"),
                     {Text(QStringLiteral("at")), RunHour, Text(QStringLiteral("Hour")), Text(QStringLiteral("and")),
                      RunMin, Text(QStringLiteral("Minutes"))},
                     edtDlyRecur);
    pnlWeekly = Panel(QStringLiteral("pnlWeekly"),
                      {wkRunHour, Text(QStringLiteral("Hour")), wkRunMin, Text(QStringLiteral("Minutes"))}, edtWkRecur,
                      days);
    pnlMonthly = Panel(QStringLiteral("pnlMonthly"),
                       {Text(QStringLiteral("Day")), RunMonthDay, Text(QStringLiteral("at")), mnRunHour,
                        Text(QStringLiteral("Hour")), Text(QStringLiteral("and")), mnRunMin,
                        Text(QStringLiteral("Minutes"))},
                       edtMthRecur);
    pnlRep = Panel(QStringLiteral("pnlRep"),
                   {Text(QStringLiteral("Every")), RunEveryHr, Text(QStringLiteral("Hour  ")),
                    Text(QStringLiteral("and")), RunEveryMin, Text(QStringLiteral("Minutes"))},
                   edtRepRecur);

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(10, 10, 10, 6);
    column->addLayout(period);
    column->addWidget(options);
    // All five panels share one column; a hidden widget takes no room in a layout, so the visible
    // one closes up under the run options.
    for (QWidget *p : {pnlOnce, pnlDaily, pnlWeekly, pnlMonthly, pnlRep})
        column->addWidget(p);
    column->addStretch(1);
    // OK and Cancel belong to the base form, made before the fields: Tab reaches OK, then
    // Cancel, after the last field (showEvent opens the dialog on its first field).
    setTabOrder(edtRepRecur, btnOK);
    rbPriorityClick();
}

// The panels stand in the order of the radio ids, so id 3 shows pnlMonthly and hides the other
// four. With no button checked the id is -1 and every panel is hidden.
void Tfc_Schedule::rbPriorityClick()
{
    const int chosen = rbPriority->checkedId();
    QWidget *panels[] = {pnlOnce, pnlDaily, pnlWeekly, pnlMonthly, pnlRep};
    for (int i = 0; i < 5; ++i)
        panels[i]->setVisible(i == chosen);
}

// The opening values are set on the first show only; a later show keeps what the user entered and
// just places the OK button again.
void Tfc_Schedule::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // OK is 85 wide, so starting 91 to the left of Cancel leaves a gap of 6 between them.
    btnOK->move(pbtnCloseBase->x() - 91, 4);
    if (shown_)
        return;
    shown_ = true;
    StatusBarBase->hide();
    const TMainState *state = context_.state;
    // Stays empty without a state or outside a submission, and Opening then gets no slot to work
    // from.
    std::optional<QDateTime> slot;
    if (state && state->bSubmit)
        slot = DateTimeToQDateTime(state->dtSlot);
    const TScheduleOpening o = TScheduleValidator::Opening(Now(), slot);
    dtActivateDate1->setDate(o.start.date());
    dtActivateDate2->setTime(o.start.time());
    dtTermDate1->setDate(o.end.date());
    dtTermDate2->setTime(o.end.time());
    dtNextRunAt1->setDate(o.run.date());
    dtNextRunAt2->setTime(o.run.time());
    // A fixed slot locks the start, the single run moment, the hours and the month day. The end of
    // the period, the minutes and the "Every" lists stay open to the user.
    if (o.slotFixed) {
        for (QWidget *w : std::initializer_list<QWidget *>{dtActivateDate1, dtActivateDate2, dtNextRunAt1,
                                                            dtNextRunAt2, RunHour, wkRunHour, mnRunHour, RunMonthDay})
            w->setEnabled(false);
        for (QComboBox *box : {RunHour, wkRunHour, mnRunHour})
            box->setCurrentIndex(o.hour);
        // Minutes are chosen by text because the items come from the validator's list, where an
        // index need not equal the minute.
        for (QComboBox *box : {RunMin, wkRunMin, mnRunMin})
            SelectText(box, o.minuteItem);
        // Month days count from 1 and list indexes from 0: day 15 is index 14.
        RunMonthDay->setCurrentIndex(o.monthDay - 1);
    }
    // Cancel leads the focus chain: without this the dialog would open on it.
    (dtActivateDate1->isEnabled() ? static_cast<QWidget *>(dtActivateDate1) : dtTermDate1)->setFocus();
}

// Needs context_.state to be set, since Apply takes it by reference. The entry is built afresh on
// each click, so the user can correct a refused one and press OK again.
void Tfc_Schedule::btnOKClick()
{
    TScheduleEntry e;
    e.runType = TScheduleRunType(rbPriority->checkedId());
    e.start = GetPickerDateTime(*dtActivateDate1, *dtActivateDate2);
    e.end = GetPickerDateTime(*dtTermDate1, *dtTermDate2);
    e.run = GetPickerDateTime(*dtNextRunAt1, *dtNextRunAt2);
    // Only the controls of the chosen type are read; the remaining members of the entry keep the
    // values TScheduleEntry starts with. Once needs nothing more, as its run moment was read
    // above.
    switch (e.runType) {
    case TScheduleRunType::Once:
        break;
    case TScheduleRunType::Daily:
        e.hour = ItemNumber(RunHour);
        e.minute = ItemNumber(RunMin);
        e.recurrence = edtDlyRecur->text();
        break;
    case TScheduleRunType::Weekly:
        e.hour = ItemNumber(wkRunHour);
        e.minute = ItemNumber(wkRunMin);
        e.recurrence = edtWkRecur->text();
        // Monday first, in the order the boxes were made; swapping two entries would move the runs
        // to other days.
        e.weekDays = {chMon->isChecked(), chTue->isChecked(), ChWen->isChecked(), ChThu->isChecked(),
                      ChFri->isChecked(), ChSat->isChecked(), ChSun->isChecked()};
        break;
    case TScheduleRunType::Monthly:
        e.monthDay = ItemNumber(RunMonthDay);
        e.hour = ItemNumber(mnRunHour);
        e.minute = ItemNumber(mnRunMin);
        e.recurrence = edtMthRecur->text();
        break;
    case TScheduleRunType::Repeatable:
        e.everyHour = ItemNumber(RunEveryHr);
        e.everyMinute = ItemNumber(RunEveryMin);
        e.recurrence = edtRepRecur->text();
        break;
    }
    try {
        const auto refusal = TScheduleValidator::Apply(e, Now(), *context_.state);
        if (refusal) {
            // Message 0 means that the refusal carries its own text; any other number is looked up
            // in the data module with the two parameters filled in.
            DisplayErrorBox(refusal->message == 0
                                ? refusal->text
                                : context_.dm->Get_Message(refusal->message, refusal->param1, refusal->param2));
            return;
        }
    } catch (const std::exception &ex) {
        DisplayErrorBox(QString::fromUtf8(ex.what()));
        return;
    }
    // Reached only when Apply neither refused nor threw, so done gets Accepted and sets no abort
    // flag.
    accept();
}

void Tfc_Schedule::pbtnCloseBaseClick() { reject(); }

void Tfc_Schedule::done(int result)
{
    // Closing the dialog any way but OK abandons the submission, as Cancel does: the fields
    // were reset for a schedule that was never chosen.
    if (result != QDialog::Accepted) {
        // The opener is optional; the dialog's own property is set either way. Both are set before
        // the base done ends the dialog, so they are in place when exec returns to the caller.
        if (OCaller)
            OCaller->setProperty("bAbortSubmit", true);
        setProperty("bAbortSubmit", true);
    }
    Tfc_base::done(result);
}

} // namespace vx::client
