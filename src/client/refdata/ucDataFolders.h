#pragma once
// The data folders catalogue ("File Folders"): the list of Sys_Dir rows in the data module, the
// template versions that name a folder (file sources and file destination tables), the folder
// dialog's checks and post, delete, the CSV export and import, and the replacement of a text in
// every folder's paths. What the window shows is returned; the window asks the questions.
#include "ucRefOutcome.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

// The boxes of the folder dialog.
struct TFolderFields {
    QString sDirName, sProcSvr, sDescription, sPath, sClientPath;
};

class TDataFolders {
public:
    explicit TDataFolders(Tdm_main &dm);

    TQueryDataSet &Folders() const { return *dm_.qry_Sys_Dir; }
    // Reads the list again from the repository.
    void Open();
    bool HasFolders() const;
    // The current row's boxes.
    TFolderFields Current() const;

    // True when a template names the current folder; the two lists are filled.
    bool CheckFolderLinks();
    QString sScrLinks, sDestLinks;
    // "name" links to existing template(s) : and the lists (the refusal of a delete).
    QString LinksText() const;
    // The same, asking whether to edit anyway.
    QString EditQuestion() const;

    void New();
    // False for a row without a name.
    bool Edit();
    // Save and Add of the dialog: refused while a template is open in edit mode (70), the
    // checks (6, 11), then the post; a duplicate name gives 59 and keeps the row in edit. Add
    // appends a fresh row after a successful post.
    TRefOutcome Save(const TFolderFields &fields, bool add);
    void Cancel();
    bool Pending() const;
    // The processing servers a folder may name, sorted.
    QStringList ProcessingServers() const;

    QString DeleteQuestion() const;
    // Action log entry, then the row goes.
    void Delete();

    // The six columns of the list, titles first, into the file (replaced).
    bool Export(const QString &fileName);
    // Adds a folder per line; a line that cannot be stored (a duplicate name, a missing value)
    // is skipped. The header line is skipped; when it is the export's, the columns are read
    // where the export wrote them, else as name, server, description, server path, local path.
    // An error ends the import: the text to show is returned, folders added before it stay.
    TRefOutcome Import(const QString &path);
    int iImported = 0;

    // Replaces every occurrence of `find` in the local and server paths of every folder holding
    // it; the number of folders changed. An empty text changes nothing.
    int ReplaceInPaths(const QString &find, const QString &replace, bool matchCase);

private:
    Tdm_main &dm_;
};

// The export's column titles, in its order.
const QStringList &FolderExportTitles();

} // namespace vx::client
