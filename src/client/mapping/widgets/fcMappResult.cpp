/*
 * Shows the outcome of one rule evaluation and turns the answer into the editor's bReturn flag.
 * Each showing fetches the outcome from the editor, fills the value and error boxes, then waits
 * for a button or starts the timer that accepts the dialog. The editor is held by reference and
 * must outlive the dialog.
 */
#include "fcMappResult.h"

#include "client/mapping/ucMappingEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::client {

Tfc_MappResult::Tfc_MappResult(TMappingEditor &editor, QWidget *parent) : Tfc_base(parent), editor_(editor)
{
    setObjectName(QStringLiteral("fc_MappResult"));
    // Its opener owns it (the registry's opener sets deletion on close itself).
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(460, 260);
    auto *layout = new QVBoxLayout(clientArea());
    moResult = new QPlainTextEdit(clientArea());
    moResult->setObjectName(QStringLiteral("moResult"));
    moResult->setReadOnly(true);
    moResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(moResult, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        // Copies the whole value, whatever part of it is selected.
        menu.addAction(QStringLiteral("Copy"), this,
                       [this] { QApplication::clipboard()->setText(moResult->toPlainText()); });
        menu.exec(moResult->mapToGlobal(pos));
    });
    layout->addWidget(moResult);
    pnlErrs = new QGroupBox(QStringLiteral(" Error "), clientArea());
    auto *errLayout = new QVBoxLayout(pnlErrs);
    lblException = new QPlainTextEdit(pnlErrs);
    lblException->setObjectName(QStringLiteral("lblException"));
    lblException->setReadOnly(true);
    errLayout->addWidget(lblException);
    layout->addWidget(pnlErrs);

    // The base's close button gives way to the dialog's own OK and Cancel.
    HideBaseControls();
    StatusBarBase->show();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), clientArea());
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), clientArea());
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &Tfc_MappResult::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfc_MappResult::btnCancelClick);

    // The delay lets the show event finish and the window appear first; accepting inside showEvent
    // would close the dialog while it is still opening.
    tmrClose = new QTimer(this);
    tmrClose->setSingleShot(true);
    tmrClose->setInterval(50);
    connect(tmrClose, &QTimer::timeout, this, [this] { accept(); });
}

void Tfc_MappResult::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (editor_.bTestOnly) {
        btnOk->hide();
        btnCancel->setText(QStringLiteral("Close"));
    }
    pnlErrs->hide();
    const TResultOutcome outcome = editor_.OutcomeOfResult();
    lblException->clear();
    if (!outcome.check.passed) {
        pnlErrs->show();
        lblException->setPlainText(outcome.check.error);
        StatusBarBase->showMessage(outcome.statusText);
    }
    moResult->setPlainText(outcome.memoText);
    // The dialog stays open for a test run or when bReturn is false. The flag is read only after
    // OutcomeOfResult has returned.
    if (editor_.bTestOnly || !editor_.bReturn) {
        moResult->setFocus();
        return;
    }
    // OK with a passing result: nothing for the person to decide.
    resize(width(), 0);
    tmrClose->start();
}

// Sets the flag explicitly, whereas the timer's accept leaves it untouched, because showEvent
// starts the timer only when it is already true.
void Tfc_MappResult::btnOkClick()
{
    editor_.bReturn = true;
    accept();
}

// Clears the flag as well as rejecting, so whoever reads bReturn afterwards sees the refusal.
void Tfc_MappResult::btnCancelClick()
{
    editor_.bReturn = false;
    reject();
}

} // namespace vx::client
