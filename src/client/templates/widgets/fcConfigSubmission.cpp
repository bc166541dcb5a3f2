// Tfc_Config: finalising the template, its serial and parallel links, and submitting it as jobs.
// The logic lives in TTemplateFinalisation, TTemplateLinks and TTemplateSubmission; the job
// dialogs open by class name and answer through the main window's fields and this window's
// properties.
#include "fcConfig.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/fcSelect.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucTemplateFinalisation.h"
#include "client/templates/ucTemplateKinds.h"
#include "client/templates/ucTemplateLinks.h"
#include "client/templates/ucTemplateSubmission.h"
#include "client/templates/ucTemplateValidators.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vx::client {

// Gathers one side's connection values from the current row. Password and folder are passed in
// because the callers take them from the controls. The method must stay static: validateAllPages
// calls it through a plain function pointer.
TConnectionPageValues Tfc_Config::connectionPageValues(TQueryDataSet &row, const QString &password,
                                                       const QString &folder)
{
    TConnectionPageValues v;
    v.sDBType = row.Text(QStringLiteral("sDBType"));
    v.sDBServer = row.Text(QStringLiteral("sDBServer"));
    v.sDBSchema = row.Text(QStringLiteral("sDBSchema"));
    v.sDBUserName = row.Text(QStringLiteral("sDBUserName"));
    v.sDBConnStr = row.Text(QStringLiteral("sDBConnStr"));
    v.password = password;
    v.folder = folder;
    return v;
}

// Most link actions have two buttons that share one method. The flag is true for the button whose
// change is also written to the template log. Deleting a parallel link has no such distinction, so
// both of its buttons connect to it directly.
void Tfc_Config::wireSubmission()
{
    connect(btnFinalise, &QPushButton::clicked, this, &Tfc_Config::btnFinaliseClick);
    connect(btnSubmit, &QPushButton::clicked, this, &Tfc_Config::btnSubmitClick);
    connect(btnAddSerial, &QPushButton::clicked, this, [this] { chooseSerialLink(false); });
    connect(btnNextTemplate, &QPushButton::clicked, this, [this] { chooseSerialLink(true); });
    connect(btnDeleteSerial, &QPushButton::clicked, this, [this] { removeSerialLink(false); });
    connect(btnRemoveSerial, &QPushButton::clicked, this, [this] { removeSerialLink(true); });
    connect(btnAddParallel, &QPushButton::clicked, this, [this] { addParallelLink(false); });
    connect(btnParallelTemp, &QPushButton::clicked, this, [this] { addParallelLink(true); });
    connect(btnDeleteParallel, &QPushButton::clicked, this, &Tfc_Config::deleteParallelLink);
    connect(btnDelParallelTemplate, &QPushButton::clicked, this, &Tfc_Config::deleteParallelLink);
    // Fires once, 500 ms after it is started. It is only prepared here, not started.
    SubitTimer = new QTimer(this);
    SubitTimer->setInterval(500);
    SubitTimer->setSingleShot(true);
    connect(SubitTimer, &QTimer::timeout, this, &Tfc_Config::SubitTimerTimer);
}

bool Tfc_Config::validateAllPages()
{
    const TTemplateValidators validators = TTemplateValidators::FromDataModule(*context_.dm);
    const auto page = &Tfc_Config::connectionPageValues;
    // The array is filled before the loop looks at it, so all four checks run even if the first
    // one fails. The order of the entries decides which message appears: if source and sequences
    // both fail, the user sees only the source failure.
    const TCheckResult checks[] = {
        validators.ValidateDetailsPage({edtName->text(), cmbErrorSet->currentText(), cmbClassLevel->currentText()}),
        validators.ValidateSourcePage(page(session_->qry_IMP_SRC(), edSrcPassword->text(), cmbSrcDir->currentText()),
                                      -1),
        validators.ValidateDestinationPage(
            page(session_->qry_IMP_DEST(), edtDestPassword->text(), cmbDestDir->currentText())),
        validators.ValidateSequencesPage(session_->EditBuffer(), session_->qry_IMP_MAIN().Number("iMainCode"),
                                         session_->qry_IMP_MAIN().Number("iVerNum"),
                                         session_->qry_IMP_DEST().Text(QStringLiteral("sDBType"))),
    };
    for (const TCheckResult &r : checks) {
        if (!r.ok) {
            showCheckFailure(r);
            return false;
        }
    }
    return true;
}

// Finalise receives the saving and the validation as callbacks and decides when they run. The
// window is saved and closed only when it returns true.
void Tfc_Config::btnFinaliseClick()
{
    if (!session_)
        return;
    try {
        TTemplateFinalisation finalisation(*session_);
        // The && matters: a failed details check keeps SaveTemplate from being called.
        const bool done = finalisation.Finalise({[this] { return runDetailsCheck() && session_->SaveTemplate(); },
                                                 [this] { return validateAllPages(); }});
        // The Save button's action: the template being "Ready", the window closes.
        if (done)
            Save();
    } catch (...) {
        // Nothing may leave this slot, since Qt does not support exceptions that pass through its
        // event loop. The link and submit handlers end the same way.
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

// Lets the user pick a template and returns its code and version. There are three outcomes: the
// chosen pair, "0" and "0" for no template, and two empty strings for a cancelled dialog. Callers
// must keep the last two apart. current has the form code:version, such as "120:3".
std::pair<QString, QString> Tfc_Config::chooseTemplate(const QString &caption, const QString &current)
{
    const TMainState *state = context_.state;
    TTemplateLinks links(*session_, state ? state->sMaxClassViewLevel : QString(), state ? state->sCaveats : QString());
    // This is the data module's general query, not one of our own, so whatever it held before is
    // closed and replaced. Code that still reads from it must not call this method.
    TQueryDataSet &general = *context_.dm->qry_General;
    general.Close();
    general.SetSQL(links.ChoiceSql());
    general.SetParam(QStringLiteral("sRecord_Type"), QStringLiteral("DPT"));
    general.Open();
    // The current link is the choice's current row.
    for (general.First(); !general.Eof(); general.Next())
        if (general.Text(QStringLiteral("Template_ID")) + ":" + general.Text(QStringLiteral("Version")) == current)
            break;
    if (general.Eof())
        general.First();
    // Created on first use and kept for later choices.
    if (!findRecord_)
        findRecord_ = std::make_unique<Tfc_FindRecord>();
    Tfc_Select select(general, *findRecord_, this);
    select.setWindowTitle(caption);
    select.btnNone->setVisible(true);
    select.resize(900, select.height());
    select.move(x() + 100, select.y());
    const bool accepted = select.exec() == QDialog::Accepted;
    select.btnNone->setVisible(false);
    // Tested before accepted, so choosing no template counts whatever result the dialog closed
    // with. Swapping the two tests could turn that choice into a cancellation.
    if (select.sColumn_1 == QLatin1String("0"))
        return {QStringLiteral("0"), QStringLiteral("0")};
    if (!accepted)
        return {};
    return {select.sColumn_1, select.sColumn_2};
}

void Tfc_Config::chooseSerialLink(bool floating)
{
    if (!session_)
        return;
    try {
        // The present link is passed in so that the dialog opens on it.
        const auto [code, ver] = chooseTemplate(QStringLiteral("Select Serial Template"),
                                                mainText("INEXTIIMPCODE") + ":" + mainText("INEXTVERNUM"));
        TTemplateLinks(*session_, {}, {}).SetSerialLink(code, ver);
        // The field values are read again after SetSerialLink, so the entry carries what the row
        // holds now. A cancelled choice has an empty code and is not logged, while "0" is not
        // empty and is.
        if (floating && !code.isEmpty())
            context_.dm->InsertTemplateLog("Set Invoke Template " + mainText("INEXTIIMPCODE") + ":" +
                                               mainText("INEXTVERNUM"),
                                           session_->iMainCode, session_->iVerNum);
        set_buttons();
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

void Tfc_Config::removeSerialLink(bool floating)
{
    if (!session_)
        return;
    try {
        // RemoveSerialLink has to stay the left operand. It must run for both buttons, and
        // floating decides only about the log entry.
        if (TTemplateLinks(*session_, {}, {}).RemoveSerialLink() && floating)
            context_.dm->InsertTemplateLog(QStringLiteral("Set Invoke Template 0:0"), session_->iMainCode,
                                           session_->iVerNum);
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

void Tfc_Config::addParallelLink(bool floating)
{
    if (!session_)
        return;
    try {
        TQueryDataSet &grid = session_->Qry_ParellelTemplates();
        // With no parallel template listed, current is empty. It then matches no row, because a
        // row's text contains at least the colon, and the choice opens on its first row.
        const QString current = grid.Active() && !grid.Eof()
                                    ? grid.Text(QStringLiteral("iMainCode_Prl")) + ":" + grid.Text(QStringLiteral("iVerNum_Prl"))
                                    : QString();
        const auto [code, ver] = chooseTemplate(QStringLiteral("Select Parallel Template"), current);
        // The link is added for both buttons, so the call has to stand before floating here too.
        if (TTemplateLinks(*session_, {}, {}).AddParallelLink(code, ver) && floating)
            context_.dm->InsertTemplateLog("Manage parallel templates" + mainText("INEXTVERNUM"), session_->iMainCode,
                                           session_->iVerNum);
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

void Tfc_Config::deleteParallelLink()
{
    if (!session_)
        return;
    try {
        TTemplateLinks(*session_, {}, {}).DeleteParallelLink();
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

// Submits the template as a job: check the SUBMIT right, connect both sides, then let
// TTemplateSubmission run with dialogs supplied as callbacks. The window closes only if the
// submission was not stopped.
void Tfc_Config::btnSubmitClick()
{
    if (!session_ || !context_.state || !context_.dm)
        return;
    TMainState &state = *context_.state;
    // The user must hold SUBMIT for the template's level; the rights library says why not.
    if (state.OSecurity && !state.OSecurity->has_permission(QStringLiteral("DPT"), mainText("iclass_level"),
                                                             QStringLiteral("SUBMIT"), 1, 1))
        return;
    // Blocks a second submission while the dialogs and the submission run. Both calls are undone
    // after the catch, which takes every exception, so the window cannot stay disabled.
    btnSubmit->setEnabled(false);
    setEnabled(false);
    // Starting as Stopped means that a failed connection or an exception leaves the window open,
    // with no extra handling on those paths.
    TSubmitOutcome outcome = TSubmitOutcome::Stopped;
    try {
        QString error;
        // The second side is tried only after the first has connected, so at most one of the two
        // messages appears.
        if (!connectSide(true, error)) {
            DisplayErrorBox(context_.dm->Get_Message(1));
        } else if (!connectSide(false, error)) {
            DisplayErrorBox(context_.dm->Get_Message(2));
        } else {
            TSubmitDialogs dialogs;
            const QString server = mainText("sCustFld3");
            // These callbacks are only stored here; Submit calls them. Each returns false to tell
            // it that the user did not go on.
            dialogs.askPriority = [this, server] {
                return ShowRegisteredWindow(*registry, context_, QStringLiteral("Tfc_JobPriority"), QString(),
                                            {{"sProcServer", server}}, this);
            };
            dialogs.askSchedule = [this] {
                // The flag is cleared before the window opens, so the schedule goes on unless the
                // dialog sets it. The parameter dialogs below start from the opposite value.
                setProperty("bAbortSubmit", false);
                return ShowRegisteredWindow(*registry, context_, QStringLiteral("Tfc_Schedule"), QString(), {}, this) &&
                       !property("bAbortSubmit").toBool();
            };
            const auto prompt = [this](const QString &window, const QString &caption, TSubmitHandOver &h) {
                // Set to true first, so the submission counts as aborted until the dialog clears
                // it. A dialog closed without an answer therefore stops the job.
                setProperty("bAbortSubmit", true);
                if (!ShowRegisteredWindow(*registry, context_, window, caption, h.ToProperties(), this))
                    return false;
                // The dialog leaves its answers in this window's properties, and they must be
                // copied into h before bAbortSubmit is tested.
                h.ReadAnswers(*this);
                return !h.bAbortSubmit;
            };
            // prompt is captured by value because it is a local of this block, while the callback
            // is stored and moved into the submission.
            dialogs.askProcedure = [prompt](TSubmitHandOver &h, const QString &caption) {
                return prompt(QStringLiteral("Tfc_SubProcParams"), caption, h);
            };
            dialogs.askSqlParams = [prompt](TSubmitHandOver &h) {
                return prompt(QStringLiteral("Tfc_ExtParams"), QStringLiteral("SQL Parameters"), h);
            };
            QString jobType;
            GetJobTypeText(TemplateType_, jobType);
            TTemplateSubmission submission(*context_.dm, state, std::move(dialogs));
            outcome = submission.Submit(qint64(session_->iMainCode), qint64(session_->iVerNum), jobType,
                                        mainText("sCustFld2"), server);
        }
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    btnSubmit->setEnabled(true);
    setEnabled(true);
    // Comes last, after the window is enabled again, so nothing here touches the controls once it
    // is closing.
    if (outcome != TSubmitOutcome::Stopped)
        close();
}

// Starts a submission without a click on the button. It waits for the window to become visible,
// handling events meanwhile for up to 100 ms at a time, and then goes on only if the main state
// has bSubmit set.
void Tfc_Config::SubitTimerTimer()
{
    SubitTimer->stop();
    while (!isVisible())
        QApplication::processEvents(QEventLoop::AllEvents, 100);
    QApplication::processEvents();
    if (context_.state && context_.state->bSubmit) {
        // btnSubmitClick then applies the same right and connection checks as a click would.
        setEnabled(true);
        btnSubmitClick();
    }
}

} // namespace vx::client
