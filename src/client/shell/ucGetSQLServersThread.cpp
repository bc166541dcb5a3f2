/*
 * Does the start-up checks on a worker thread and hands the outcome over by two signals. run()
 * first lists the servers, then compares the update entries with the software update folder,
 * refreshing data files but only naming program files, and ends with one filesChecked signal.
 * DeliverStartupResults connects both signals to the shared state, so it has to be called before
 * the thread starts or early results can be missed.
 */
#include "ucGetSQLServersThread.h"

#include "ucMainState.h"

#include "client/common/ucVisualLib.h"
#include "platform/vxPaths.h"

#include <QFileInfo>

namespace vx::client {

const QString kRestartNotice =
    QStringLiteral("New update have been installed, please restart application for updates to take effect");

QList<TUpdateEntry> UpdateEntries(const QString &programFileName)
{
    return {
        {programFileName, QStringLiteral("exe"), false},
        {QStringLiteral("Lib/permgate.so"), QStringLiteral("dll"), false},
        {QStringLiteral("VerantixRepositories.dbx"), QStringLiteral("dbx"), true},
        {QStringLiteral("SQLKeywords.edt"), QStringLiteral("edt"), true},
        {QStringLiteral("Color.scm"), QStringLiteral("scm"), true},
        {QStringLiteral("QVKeywords.edt"), QStringLiteral("edt"), true},
        {QStringLiteral("Color_QV.scm"), QStringLiteral("scm"), true},
        {QStringLiteral("Color_QVMap.scm"), QStringLiteral("scm"), true},
    };
}

TGetSQLServersThread::TGetSQLServersThread(QString programFile, QString softwareUpdatePath, QObject *parent)
    : QThread(parent), programFile_(std::move(programFile)), updatePath_(std::move(softwareUpdatePath))
{
    // run() calls this on the worker thread without a lock, so a replacement has to be set before
    // start().
    listServers = [](QStringList &list) { GetOleDbSources(list, QStringLiteral("SQLOLEDB Enumerator")); };
}

void TGetSQLServersThread::run()
{
    // Two levels of try: a failed listing skips only serversListed, while a failure in the file
    // checks reaches the outer catch and filesChecked is not sent.
    try {
        try {
            QStringList servers;
            listServers(servers);
            emit serversListed(servers);
        } catch (...) {
            // The list stays as it was; the refresh goes on.
        }

        const QFileInfo program(programFile_);
        const QString folder = program.absolutePath() + u'/';
        bool updated = false;
        QStringList waiting;
        for (const TUpdateEntry &entry : UpdateEntries(program.fileName())) {
            const QString local = folder + entry.file;
            if (entry.refreshed) {
                if (UpdateFileFromFolder(local, updatePath_, entry.extension))
                    updated = true;
            } else if (!NewerCopyInFolder(local, updatePath_).isEmpty()) {
                waiting << entry.file;
            }
        }
        QStringList notice;
        if (updated)
            notice << kRestartNotice;
        if (!waiting.isEmpty())
            notice << QStringLiteral("A newer version of %1 is in the software update folder %2: install it with "
                                     "the installer")
                          .arg(waiting.join(QStringLiteral(" and ")), platform::toLocalPath(updatePath_));
        // Sent even when nothing changed, with false and an empty text. When both notices apply,
        // they are joined by a full stop and a blank.
        emit filesChecked(updated, notice.join(QStringLiteral(". ")));
    } catch (...) {
        // The worker ends without a notice.
    }
}

void DeliverStartupResults(TGetSQLServersThread &worker, TMainState &state, QObject *context,
                           std::function<void(const QString &notice)> showNotice)
{
    // With context as receiver, the lambda runs on the context's thread and the connection ends
    // when context is destroyed; state is held by reference and must outlive it.
    QObject::connect(&worker, &TGetSQLServersThread::serversListed, context,
                     [&state](const QStringList &servers) { state.lsOLEDBSQLServers = servers; });
    QObject::connect(&worker, &TGetSQLServersThread::filesChecked, context,
                     [&state, showNotice = std::move(showNotice)](bool updated, const QString &notice) {
                         state.bSoftwareUpdated = updated;
                         if (!notice.isEmpty() && showNotice)
                             showNotice(notice);
                     });
}

} // namespace vx::client
