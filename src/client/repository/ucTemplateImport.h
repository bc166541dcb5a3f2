#pragma once
// Imports templates from a local template repository file into the repository as new templates:
// a new template code with version 1 and new codes for every sequence, column, destination table
// and rule, the references between its rows rewritten to them, status "Edit". Each template is
// one repository transaction. An import of all templates then restores the serial and parallel
// links between the templates it imported.
//
// Codes are drawn from the repository's counters: on an SQLite repository on the import's own
// connection inside its transaction (a second connection would wait for it), so a failed template
// gives them back; elsewhere on a connection of their own, each value committed at once. A
// template's map rows reach the file only after its commit, so no restored link can point at the
// code of a template whose import failed.
//
// The object works on the connections it is given, on the thread it is used on; what the main
// window does after an import (the template log, the shortcut, the list) is the caller's hook.
#include "client/repository/ucRepositoryFile.h"

#include <functional>

namespace vx::client {

// One template as the file and the repository know it.
struct TImportedTemplate {
    double fileMainCode = 0, fileVerNum = 0;
    double iMainCode = 0, iVerNum = 1;  // the new codes
    QString sName;
};

// The outcome of an import of all templates: those imported, and the error text of each that
// failed (its rows rolled back) and of a failed relinking (the templates stay imported).
struct TImportAllResult {
    std::vector<TImportedTemplate> imported;
    QStringList errors;
};

class TTemplateImport {
public:
    // sUserID: the logged-on user, who creates the templates. afterCommit: runs after each
    // template's commit (template log, shortcut).
    TTemplateImport(TRepositoryFile &file, DbConnection &repository, const QString &sUserID,
                    std::function<void(const TImportedTemplate &)> afterCommit = {});
    ~TTemplateImport();

    // The file's template (code and version in the file) as a new template; raises with the
    // error text when it fails, nothing of it then in the repository.
    TImportedTemplate Import(double fileMainCode, double fileVerNum);
    // Every template of the file in the file's order, each in its own transaction (a failure
    // does not stop the others), then the links between them.
    TImportAllResult ImportAll();

    // Steps of one template inside the open repository transaction.
    void ImportTemplateMain(TImportedTemplate &t);
    void ImportSequences(const TImportedTemplate &t);
    void RelinkSerialTemplates();
    void RelinkParallelTemplates();

    // The processing server given to imported templates: the first the repository lists.
    QString sProc_Svr;

private:
    qint64 draw(const QString &counter);
    double folderCode(const SqlStatement &fileRow);
    void importRules(const TImportedTemplate &t, const QVariant &fileCfg, qint64 newCfg, const QVariant &fileFld,
                     qint64 newFld);
    void appendMaps(const TImportedTemplate &t);

    TRepositoryFile &file_;
    DbConnection &repository_;
    QString sUserID_;
    std::function<void(const TImportedTemplate &)> afterCommit_;
    std::unique_ptr<DbConnection> counters_;  // null on SQLite: the repository connection draws
};

} // namespace vx::client
