/*
 * Holds the dialogs and small widget builders the reference-list windows share. RunCheckedDelete
 * chains a delete's check, question and removal, stopping at the first that fails or is declined.
 * The pickers return an empty string on cancel, so callers test for that before using a path.
 */
#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "platform/vxFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace vx::client {

bool ShowRefOutcome(Tdm_main &dm, const TRefOutcome &outcome)
{
    if (outcome.Done())
        return true;
    // The outcome's own text comes first, then the catalogue message; message number 0 means there
    // is none.
    DisplayErrorBox(outcome.sText + (outcome.iMsg ? dm.Get_Message(outcome.iMsg, outcome.sParam) : QString()));
    return false;
}

void RunCheckedDelete(Tdm_main &dm, const std::function<TRefOutcome()> &refusal,
                      const std::function<QString()> &question, const std::function<void()> &remove)
{
    TRefOutcome refused;
    // Tells a finished check from one that raised. After an error the outcome is still the empty
    // one, which would otherwise pass as permission to delete.
    bool checked = false;
    RunShowingError([&] {
        refused = refusal();
        checked = true;
    });
    if (!checked || !ShowRefOutcome(dm, refused))
        return;
    QString answer;
    AskWarningYesNo(question(), answer);
    // Only the exact answer "Yes" deletes; any other text, an empty one included, leaves the row
    // alone.
    if (answer == QLatin1String("Yes"))
        RunShowingError(remove);
}

QString PickFolder(QWidget *parent)
{
    return ExistingDirectory(parent, QString(), platform::SpecialFolder(platform::kUserDocuments),
                             QFileDialog::ShowDirsOnly);
}

QString PickSaveCsv(QWidget *parent, const QString &name)
{
    QFileDialog dialog(parent, QString(), QDir(platform::SpecialFolder(platform::kUserDocuments)).filePath(name),
                       QStringLiteral("Comma Delimited files (*.csv)"));
    NameOnlyFileTypes(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "list" becomes "list.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The replace question is the suite's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The chosen file may already exist, as the dialog does not ask; the caller has to put the
    // path through ReplaceConfirmed before writing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool ReplaceConfirmed(Tdm_main &dm, const QString &fileName)
{
    // A new file needs no question, so the answer is yes at once.
    if (!QFileInfo::exists(fileName))
        return true;
    QString answer;
    AskConfirmYesNo(dm.Get_Message(kMsgFileExists, fileName), answer);
    return answer == QLatin1String("Yes");
}

QString PickOpenCsv(QWidget *parent)
{
    return OpenFileName(parent, QString(), platform::SpecialFolder(platform::kUserDocuments),
                        QStringLiteral("Comma Delimited files (*.csv);;All files (*)"));
}

TMyDBGrid *MakeListGrid(QWidget *parent, const QString &name)
{
    auto *grid = new TMyDBGrid(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

QPushButton *MakeListButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(95, 25);
    // Keeps Enter in a dialog from pressing a list button.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout *RightButtonRow(const QList<QPushButton *> &buttons)
{
    // The stretch comes first and takes the spare width, which pushes the buttons to the right.
    // The row has no parent yet, so the caller must add it to a layout.
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace vx::client
