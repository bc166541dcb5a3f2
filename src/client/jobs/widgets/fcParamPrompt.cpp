/*
 * Asks the user for a submission's parameter values, with inputs laid out by hand inside a scroll
 * area. The first show event runs build, which reads the hand-over properties, creates the
 * TParamPrompt and adds one Inputs entry per parameter. Submit collects the entries in that same
 * order and lets TParamPrompt check and format them; Cancel skips that step. Both finish through
 * answer, which writes the outcome as properties on this window and on the caller, so the caller
 * must set its hand-over before showing the window and read the outcome after it closes.
 */
#include "fcParamPrompt.h"

#include "client/common/ucPrompter.h"
#include "common/ucDateRoutines.h"

#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace vx::client {

Tfc_ParamPrompt::Tfc_ParamPrompt(TPromptKind kind, QWidget *parent) : Tfc_base(parent), kind_(kind)
{
    setObjectName(kind == TPromptKind::Sql ? QStringLiteral("fc_ExtParams") : QStringLiteral("fc_SubProcParams"));
    // The procedure prompt's caption is the caller's; the SQL prompt's starts with its own.
    setWindowTitle(kind == TPromptKind::Sql ? QStringLiteral("SQL Parameters") : QString());
    StatusBarBase->hide();
    pbtnCloseBase->setText(QStringLiteral("Cancel"));
    // Drops whatever the base class connected from this button to the window, so that a click runs
    // only the handler below, which records the abort before closing.
    disconnect(pbtnCloseBase, nullptr, this, nullptr);
    connect(pbtnCloseBase, &QPushButton::clicked, this, &Tfc_ParamPrompt::pbtnCloseBaseClick);
    btnSubmmit = new QPushButton(QStringLiteral("Submit"), BottomPanelBase);
    btnSubmmit->setObjectName(QStringLiteral("btnSubmmit"));
    btnSubmmit->setFixedSize(85, 25);
    btnSubmmit->setAutoDefault(false);
    connect(btnSubmmit, &QPushButton::clicked, this, &Tfc_ParamPrompt::btnSubmmitClick);

    lblId = new QLabel;
    lblId->setObjectName(QStringLiteral("lblId"));
    lblVer = new QLabel;
    lblVer->setObjectName(QStringLiteral("lblVer"));
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Template ID: ")));
    header->addWidget(lblId);
    header->addSpacing(30);
    header->addWidget(new QLabel(QStringLiteral("Version No:")));
    header->addWidget(lblVer);
    header->addStretch();
    scbxMain = new QScrollArea;
    scbxMain->setObjectName(QStringLiteral("scbxMain"));
    // build places the inputs at fixed positions and sizes their container itself, so the scroll
    // area must not stretch it.
    scbxMain->setWidgetResizable(false);
    auto *layout = new QVBoxLayout(clientArea());
    layout->addLayout(header);
    layout->addWidget(scbxMain);
    resize(600, 420);
}

void Tfc_ParamPrompt::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Repeated at each show, after the base has handled the event, because it depends on where
    // Cancel stands. Submit is 85 wide, so an offset of 91 leaves a gap of 6 pixels.
    btnSubmmit->move(pbtnCloseBase->x() - 91, pbtnCloseBase->y());
    if (shown_)
        return;
    shown_ = true;
    build();
}

void Tfc_ParamPrompt::build()
{
    const TSubmitHandOver h = TSubmitHandOver::FromProperties(*this);
    prompt_ = std::make_unique<TParamPrompt>(kind_, h);
    // When the hand-over sets bToSubmit, the Cancel button cannot be used.
    if (h.bToSubmit)
        pbtnCloseBase->setEnabled(false);
    // The codes are doubles; this format prints 1234567 in full, where the default one would give
    // 1.23457e+06.
    lblId->setText(QString::number(h.iTempMainCode, 'f', 0));
    lblVer->setText(QString::number(h.iTempVerNum, 'f', 0));
    setWindowTitle(prompt_->Caption(windowTitle()));

    const bool sql = kind_ == TPromptKind::Sql;
    auto *area = new QWidget;
    QFont small(QStringLiteral("Tahoma"), 8);
    int top = sql ? 20 : 10;
    int widest = 0;
    QWidget *previous = nullptr;
    const QList<TPromptParam> &params = prompt_->Params();
    for (int i = 0; i < params.size(); ++i) {
        const TPromptParam &p = params[i];
        TInputs in;
        in.label = new QLabel(p.label, area);
        if (sql)
            in.label->setFont(small);
        // No layout manages the label, so it has to take its text's size now for the width
        // measured below to be right.
        in.label->adjustSize();
        in.label->move(10, top + 3);
        widest = std::max(widest, in.label->width());
        int height = 21;
        const auto datePicker = [&](int width) {
            in.date = new QDateEdit(area);
            in.date->setDisplayFormat(prompt_->DisplayDateFormat());
            in.date->setCalendarPopup(true);
            // Today stands unless the prompt has a default date for this parameter.
            in.date->setDate(QDate::currentDate());
            in.date->setFixedWidth(width);
            in.date->setToolTip(p.hint);
            if (const auto d = prompt_->DefaultDate(i))
                in.date->setDate(DateTimeToQDateTime(*d).date());
        };
        const auto timePicker = [&](int width) {
            in.time = new QTimeEdit(area);
            in.time->setDisplayFormat(prompt_->DisplayTimeFormat());
            in.time->setFixedWidth(width);
            in.time->setToolTip(p.hint);
            if (const auto t = prompt_->DefaultTime(i))
                in.time->setTime(DateTimeToQDateTime(*t).time());
        };
        if (p.type == u"DATE") {
            datePicker(sql ? 250 : 200);
        } else if (p.type == u"TIME") {
            timePicker(sql ? 250 : 200);
        } else if (p.type == u"DATE_TIME") {
            // Together the two pickers are 200 wide, the same as a single picker in the procedure
            // prompt.
            datePicker(105);
            timePicker(95);
        } else if (p.textInput()) {
            in.edit = new QLineEdit(p.defaultText, area);
            in.edit->setToolTip(p.hint);
            in.edit->setFixedWidth(sql ? 250 : (p.type == u"STRING" ? 300 : 100));
        }
        for (QWidget *w : {static_cast<QWidget *>(in.edit), static_cast<QWidget *>(in.date),
                           static_cast<QWidget *>(in.time)}) {
            if (!w)
                continue;
            // Names count from 1: a date and time parameter in first place gives "param1" and
            // "param1Time". A time picker standing alone also carries the suffix.
            w->setObjectName(QStringLiteral("param%1").arg(i + 1) + (w == in.time ? QStringLiteral("Time") : QString()));
            height = std::max(height, w->sizeHint().height());
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
        // The row's top is kept on the label for the second pass, since the label itself sits 3
        // pixels lower. In the SQL prompt the first row is at 20 and, with inputs 21 high, the
        // second at 51.
        in.label->setProperty("top", top);
        top += height + 10;
        // Added even when the type got no input, so that positions in Inputs keep matching those
        // in the parameter list.
        Inputs << in;
    }
    // The inputs 20 pixels right of the widest label; a time picker right of its date picker.
    int right = 0;
    // A second pass is needed because the widest label is known only once all exist. Labels start
    // at 10, so with a widest of 120 the inputs start at 150, and a time picker after a 105 wide
    // date picker at 255.
    for (const TInputs &in : Inputs) {
        const int y = in.label->property("top").toInt();
        int x = widest + 30;
        for (QWidget *w : {static_cast<QWidget *>(in.edit), static_cast<QWidget *>(in.date),
                           static_cast<QWidget *>(in.time)}) {
            if (!w)
                continue;
            w->move(x, y);
            x += w->width();
        }
        right = std::max(right, x);
    }
    area->resize(right + 20, top + 10);
    scbxMain->setWidget(area);
    // The window only grows here, and to 900 at most: inputs ending at 700 ask for 760, while
    // those ending at 1000 get 900 and scroll.
    resize(std::max(width(), std::min(right + 60, 900)), height());
}

void Tfc_ParamPrompt::answer(const QString &values, bool abort)
{
    const char *field = kind_ == TPromptKind::Sql ? "sParamListValue" : "sProcParamsValues";
    // The caller may be missing or already gone, so it is checked; the window's own properties are
    // written in either case.
    for (QObject *target : {static_cast<QObject *>(this), static_cast<QObject *>(OCaller.data())}) {
        if (!target)
            continue;
        target->setProperty(field, values);
        target->setProperty("bAbortSubmit", abort);
    }
}

void Tfc_ParamPrompt::btnSubmmitClick()
{
    // There is no prompt before the first show has built it.
    if (!prompt_)
        return;
    // The procedure prompt abandons until a Submit succeeds.
    if (kind_ == TPromptKind::Procedure)
        answer(QString(), true);
    QList<TPromptValue> values;
    for (const TInputs &in : Inputs) {
        TPromptValue v;
        if (in.edit)
            v.text = in.edit->text();
        if (in.date)
            v.date = QDateTimeToDateTime(QDateTime(in.date->date(), QTime(0, 0)));
        if (in.time) {
            // 30 December 1899 is day zero of TDateTime, so the value holds only the fraction of
            // the day: 18:00 becomes 0.75.
            const TDateTime t = QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), in.time->time()));
            // With a date picker beside it the time has its own field; a lone time picker answers
            // through the date field.
            if (in.date)
                v.time = t;
            else
                v.date = t;
        }
        values << v;
    }
    // A refused submit leaves the window open with the inputs as typed. The SQL prompt has written
    // no answer at this point.
    const TPromptResult r = prompt_->Submit(values);
    if (!r.ok) {
        DisplayErrorBox(r.error);
        return;
    }
    // The answer is stored before the dialog ends, so it is in place when the caller carries on.
    answer(r.values, false);
    accept();
}

void Tfc_ParamPrompt::pbtnCloseBaseClick()
{
    answer(QString(), true);
    reject();
}

} // namespace vx::client
