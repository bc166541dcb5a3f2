#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "platform/vxFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vx::client {

bool ShowRefOutcome(Tdm_main &dm, const TRefOutcome &outcome)
{
    if (outcome.Done())
        return true;
    DisplayErrorBox(outcome.sText + (outcome.iMsg ? dm.Get_Message(outcome.iMsg, outcome.sParam) : QString()));
    return false;
}

QString PickFolder(QWidget *parent)
{
    return QFileDialog::getExistingDirectory(parent, QString(), platform::SpecialFolder(platform::kUserDocuments),
                                             QFileDialog::ShowDirsOnly);
}

QString PickSaveCsv(QWidget *parent, const QString &name)
{
    QFileDialog dialog(parent, QString(), QDir(platform::SpecialFolder(platform::kUserDocuments)).filePath(name),
                       QStringLiteral("Comma Delimited files (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The replace question is the suite's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool ReplaceConfirmed(Tdm_main &dm, const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return true;
    QString answer;
    AskConfirmYesNo(dm.Get_Message(kMsgFileExists, fileName), answer);
    return answer == QLatin1String("Yes");
}

QString PickOpenCsv(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), platform::SpecialFolder(platform::kUserDocuments),
                                        QStringLiteral("Comma Delimited files (*.csv);;All files (*)"));
}

} // namespace vx::client
