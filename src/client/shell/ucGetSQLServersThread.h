#pragma once
// The start-up worker, started when the main window is first shown: it lists the SQL Server
// instances the machine's ODBC configuration knows and refreshes the editors' data files from
// the software update folder. It never replaces a program or a library: a newer program or
// rights library there is only reported, for the installer. Its results reach the main thread
// through queued signals; an error ends it quietly.
#include <QStringList>
#include <QThread>
#include <functional>

namespace vx::client {

// One file the worker looks at, relative to the program folder, with the extension the refresh
// routine takes.
struct TUpdateEntry {
    QString file;
    QString extension;
    bool refreshed; // false: a program file, only reported when a newer copy waits
};

// The files of the update folder, in order: the program, the rights library, then the data
// files of the registered repositories and the editors.
QList<TUpdateEntry> UpdateEntries(const QString &programFileName);

// The notice shown after a refresh of data files.
extern const QString kRestartNotice;

class TGetSQLServersThread : public QThread {
    Q_OBJECT
public:
    // programFile: the running program's full file name (its folder is the program folder).
    TGetSQLServersThread(QString programFile, QString softwareUpdatePath, QObject *parent = nullptr);

    // The server lister; the default reads the "SQLOLEDB Enumerator" sources.
    std::function<void(QStringList &)> listServers;

signals:
    // The servers found; not sent when the list could not be read.
    void serversListed(const QStringList &servers);
    // updated: a data file was refreshed (bSoftwareUpdated). notice: the status line's text,
    // empty when there is nothing to tell.
    void filesChecked(bool updated, const QString &notice);

protected:
    void run() override;

private:
    QString programFile_;
    QString updatePath_;
};

class TMainState;

// Hands the worker's results to the shared state on the context object's thread (the main
// window's): the server list into lsOLEDBSQLServers, the refresh into bSoftwareUpdated, and a
// notice that is not empty to showNotice (the status line).
void DeliverStartupResults(TGetSQLServersThread &worker, TMainState &state, QObject *context,
                           std::function<void(const QString &notice)> showNotice);

} // namespace vx::client
