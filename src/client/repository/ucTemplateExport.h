#pragma once
// Exports one template version, with everything that belongs to it, into a local template
// repository file, keeping every code it has in its repository. The template's rows are read
// from the connection the caller gives (a template editor's edit buffer, or the repository
// itself); data-folder names come from the repository. The whole export is one transaction on
// the file: when any row fails, the file keeps its former contents.
//
// Use (on the thread that does the work; the object opens the file on a connection of its own):
//   TTemplateExport exporter(repository, sDBFilePath);      // raises when the file cannot be opened
//   if (exporter.CanExport(iMainCode, iVerNum))             // else: DuplicateMessage(...), or skip
//       exporter.Export(templateRows, iMainCode, iVerNum);  // raises with the error text
//
// Database passwords are written empty: a file is made to be handed on.
#include "client/repository/ucRepositoryFile.h"

#include "platform/vxError.h"

namespace vx::client {

// The file holds the template already.
class EDuplicateTemplate : public EVxError {
public:
    using EVxError::EVxError;
};

class TTemplateExport {
public:
    TTemplateExport(DbConnection &repository, const QString &sDBFilePath);

    // False when the file already holds this code and version.
    bool CanExport(double iMainCode, double iVerNum) { return !FileHolds(file_.db(), iMainCode, iVerNum); }
    // The file open on that connection holds the code and version.
    static bool FileHolds(DbConnection &file, double iMainCode, double iVerNum);
    // "Duplicate Template ID and Version Number: [ 12:3 ]".
    static QString DuplicateMessage(double iMainCode, double iVerNum);

    // Writes the version into the file in one file transaction. Raises EDuplicateTemplate when
    // the file holds it already, EVxError when templateRows has no such version, and the
    // database's error when a row fails (the file is then unchanged).
    void Export(DbConnection &templateRows, double iMainCode, double iVerNum);

    TRepositoryFile &file() { return file_; }

private:
    void ExportTemplateMain();
    void ExportSequences();
    QString folderName(const QVariant &dirCode) const;
    // A select on the template's rows: its version, its code where the text names it, and the
    // sequence code when one is given.
    std::unique_ptr<SqlStatement> selectRows(const QString &sql, const QVariant &cfgCode = {}) const;

    DbConnection &repository_;
    TRepositoryFile file_;
    DbConnection *rows_ = nullptr;
    qint64 iMainCode_ = 0, iVerNum_ = 0;
};

class Tdm_main;

// Exports a version as the main window's export of all templates does: its rows read from the
// buffer of an editor open on it (a connection of its own to that buffer is opened here, on the
// calling thread), else from an edit buffer loaded for the export alone, without a window. False,
// with nothing written, when the file holds the version already.
bool ExportTemplateVersion(Tdm_main &dm, DbConnection &repository, const DbConnection *editorBuffer,
                           const QString &sDBFilePath, double iMainCode, double iVerNum);

} // namespace vx::client
