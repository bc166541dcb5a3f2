/*
 * Shows a script in an SQL editor where it can be searched, copied, saved to a file or executed.
 * The opener sets the script, its target and bExecuteScripts before the window is shown, because
 * showEvent reads them. Executing hands the editor's current text, with any changes the user made,
 * to a TScriptRunner and closes the window after a successful run; lstSQL and bScriptsExecuted
 * then hold the outcome. The shared find dialogs are bound to this window whenever it is shown or
 * activated, and closed with it.
 */
#include "fcAcceptedTbl.h"

#include "FindDialogBase.h"
#include "client/common/widgets/FileDialogs.h"
#include "fcFindDialog.h"
#include "fcFindReplaceDialog.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/foundation/dmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vx::client {

Tfc_AcceptedTbl::Tfc_AcceptedTbl(Tdm_main *dm, QWidget *parent) : Tfc_base(parent), dm_(dm)
{
    resize(760, 520);
    StatusBarBase->hide();
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(2, 2, 2, 2);
    txtEditor = new CodeEditor;
    txtEditor->LoadHighlighter(QStringLiteral("SQLKeywords.edt"), QStringLiteral("Color.scm"));
    layout->addWidget(txtEditor);

    btnCreateTable = new QPushButton(QStringLiteral("Execute Scripts"), BottomPanelBase);
    btnCreateTable->setGeometry(8, 4, 110, 25);
    btnCopyToClipboard = new QPushButton(QStringLiteral("Copy to Clipboard"), BottomPanelBase);
    btnCopyToClipboard->hide();

    auto copyAll = [this] {
        // The whole text stays selected after the copy.
        txtEditor->selectAll(true);
        txtEditor->copy();
    };
    popupMenu = new QMenu(this);
    popupMenu->addAction(QStringLiteral("Copy"), txtEditor, [this] { txtEditor->copy(); });
    popupMenu->addAction(QStringLiteral("Copy to Clipboard"), this, copyAll);
    popupMenu->addSeparator();
    popupMenu->addAction(QStringLiteral("Select All"), this, [this] { txtEditor->selectAll(true); });
    popupMenu->addSeparator();
    popupMenu->addAction(QStringLiteral("Save to File..."), this, &Tfc_AcceptedTbl::saveToFileClick);
    txtEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popupMenu->popup(txtEditor->mapToGlobal(at)); });
    connect(btnCopyToClipboard, &QPushButton::clicked, this, copyAll);
    connect(btnCreateTable, &QPushButton::clicked, this, &Tfc_AcceptedTbl::btnCreateTableClick);

    // Ctrl+R opens the replace dialog and goes no further; F3 and Ctrl+F the find dialog.
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    auto *findAgain = new QShortcut(QKeySequence(Qt::Key_F3), this);
    auto *replace = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    for (QShortcut *s : {find, findAgain})
        connect(s, &QShortcut::activated, this, [] { fc_FindDialog().show(); });
    connect(replace, &QShortcut::activated, this, [] { fc_FindReplaceDialog().show(); });

    // A replaceable step: SaveToFile needs only a file name, and an empty one means the user
    // cancelled.
    ChooseSaveFile = [](QWidget *parent) {
        QFileDialog dialog(parent, QString(), StartFolder(), QStringLiteral("SQL files(*.sql)"));
        NameOnlyFileTypes(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A typed name "tables" comes back as "tables.sql", so the check for an existing file sees
        // the name that will be written.
        dialog.setDefaultSuffix(QStringLiteral("sql"));
        // Replacing a file is asked with the suite's own message.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
}

Tfc_AcceptedTbl::~Tfc_AcceptedTbl() = default;

void Tfc_AcceptedTbl::showEvent(QShowEvent *event)
{
    // With neither a target nor a script, the editor keeps the text it already holds. A target
    // with an empty script does clear it.
    if (ScriptTarget.kind != TScriptTarget::None || !qry_AcceptedTable.isEmpty())
        txtEditor->SetText(qry_AcceptedTable);
    btnCreateTable->setVisible(bExecuteScripts);
    Tfc_base::showEvent(event);
    BindFindDialogs(this, txtEditor);
}

void Tfc_AcceptedTbl::changeEvent(QEvent *event)
{
    // The event also comes when the window loses activation, for instance to a find dialog;
    // binding only while active keeps the dialogs on the window the user last worked in.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BindFindDialogs(this, txtEditor);
    Tfc_base::changeEvent(event);
}

void Tfc_AcceptedTbl::closeEvent(QCloseEvent *event)
{
    // Hiding the dialogs clears their search in the bound editor, so this is done while the editor
    // still exists.
    CloseFindDialogs();
    Tfc_base::closeEvent(event);
}

// Runs the text and takes over the runner's statement list. If the runner throws, the cursor is
// restored and the exception passed on, with lstSQL and the button left as they were.
void Tfc_AcceptedTbl::btnCreateTableClick()
{
    TScriptRunner runner(ScriptTarget);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ran = false;
    try {
        ran = runner.ExecuteScripts(txtEditor->Text());
    } catch (...) {
        // Override cursors are stacked, so each set needs one restore on this path too, or the
        // wait cursor would stay.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    lstSQL = runner.lstSQL();
    // After a "No" the button stays enabled for another try; any other outcome, a failed run
    // included, disables it.
    if (!runner.AnsweredNo())
        btnCreateTable->setEnabled(false);
    if (ran) {
        // Set before close(), so that code run by the closing already sees it. Runs against other
        // targets close the window without setting it.
        if (ScriptTarget.kind == TScriptTarget::DestinationDatabase)
            bScriptsExecuted = true;
        close();
    }
}

// Returns true only when the file was written; a declined replacement and a failed write both give
// false, and only the latter shows an error.
bool Tfc_AcceptedTbl::SaveToFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName)) {
        // Without a data module the built-in wording stands in for the suite's message 13.
        const QString question =
            dm_ ? dm_->Get_Message(13, fileName)
                : QStringLiteral("The file %1 already exists. Do you want to replace the existing file?").arg(fileName);
        QString answer;
        AskConfirmYesNo(question, answer);
        // Only the exact answer "Yes" replaces the file; an empty answer counts as a refusal.
        if (answer != u"Yes")
            return false;
    }
    if (!txtEditor->SaveToFile(fileName)) {
        DisplayErrorBox(QStringLiteral("Cannot write the file %1.").arg(fileName));
        return false;
    }
    return true;
}

void Tfc_AcceptedTbl::saveToFileClick()
{
    const QString file = ChooseSaveFile ? ChooseSaveFile(this) : QString();
    if (!file.isEmpty())
        SaveToFile(file);
}

} // namespace vx::client
