#pragma once
// The file dialogs of the suite's programs. Qt's own dialog tells each file's type by reading the
// start of every file in the folder it shows. Opening and closing a database file that this
// process holds open (an SQLite repository and its -wal and -shm files) drops every lock the
// process holds on it, and the next program to close the database then takes it for itself and
// removes the write-ahead log under this process's feet: later writes are lost. These dialogs
// tell types by the file's name alone and never open a file they list.
#include <QFileDialog>

namespace vx::client {

// Makes `dialog` tell file types by name alone. Call it right after constructing the dialog,
// before the event loop runs: the dialog lists its folder from the first pass of the loop on.
void NameOnlyFileTypes(QFileDialog &dialog);

// The folder a file dialog starts in: `dir` when it is an absolute path, else the person's
// documents folder (a bare file name placed in it), never the folder the program was started from.
QString StartFolder(const QString &dir = QString());

// As QFileDialog's own static functions, on a dialog that tells types by name alone.
QString OpenFileName(QWidget *parent, const QString &caption = QString(), const QString &dir = QString(),
                     const QString &filter = QString(), QFileDialog::Options options = {});
QString SaveFileName(QWidget *parent, const QString &caption = QString(), const QString &dir = QString(),
                     const QString &filter = QString(), QFileDialog::Options options = {});
QString ExistingDirectory(QWidget *parent, const QString &caption = QString(), const QString &dir = QString(),
                          QFileDialog::Options options = QFileDialog::ShowDirsOnly);

} // namespace vx::client
