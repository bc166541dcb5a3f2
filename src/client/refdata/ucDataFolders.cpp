/*
 * Maintains the system folders in Sys_Dir. The current row is edited through the Folders() data
 * set, by New() or Edit() followed by Save() or Cancel(), while Delete() and Import() write with
 * their own SQL and then reopen the list. CheckFolderLinks() has to run before LinksText() or
 * EditQuestion(), which build their text from the two lists it leaves behind. Export() and
 * Import() share one list of titles, by which an import recognises a file the export wrote.
 */
#include "ucDataFolders.h"

#include "ucCsvListFile.h"
#include "ucLinkList.h"
#include "ucRefListExport.h"

#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx::client {

namespace {

// Runs parallel to FolderExportTitles(): Export pairs field and title by position, so both must
// change together.
const QStringList kExportFields{"iDirCode", "sDirName", "sProcSvr", "sDescription", "sPath", "sClientPath"};
// Where an import line keeps name, server, description, server path and local path.
constexpr int kImportColumns[] = {0, 1, 2, 3, 4};
// One further right than the import layout, because the export puts the folder code first.
constexpr int kExportColumns[] = {1, 2, 3, 4, 5};

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The template entries of one link query into its list.
void ReadLinks(DbConnection &db, const QString &sql, double code, TLinkList &list)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(u"code", code);
    q.exec();
    AddTemplateLinks(q, list);
}

} // namespace

const QStringList &FolderExportTitles()
{
    // Import compares a file's first line with these texts, so changing one means that files
    // exported earlier are no longer recognised as exports.
    static const QStringList titles{"Folder Code", "Folder Name", "Processing Server",
                                    "Description", "Server Path", "Local Path"};
    return titles;
}

TDataFolders::TDataFolders(Tdm_main &dm) : dm_(dm) {}

void TDataFolders::Open()
{
    ReopenDataSet(Folders());
}

bool TDataFolders::HasFolders() const
{
    return HasCurrentRow(Folders());
}

TFolderFields TDataFolders::Current() const
{
    const TQueryDataSet &f = Folders();
    return {f.Text("sDirName"), f.Text("sProcSvr"), f.Text("sDescription"), f.Text("sPath"), f.Text("sClientPath")};
}

bool TDataFolders::CheckFolderLinks()
{
    // Cleared before the early return, so the links of a folder checked earlier cannot appear for
    // this one.
    sScrLinks.clear();
    sDestLinks.clear();
    if (!HasFolders())
        return false;
    const double code = Folders().Number("iDirCode");
    DbConnection &db = *dm_.dbMain;
    TLinkList sources(TLinkListStyle::Grouped(QStringLiteral("Source:\n")));
    ReadLinks(db, "select iMainCode,iVerNum from Imp_Src where iSrcDirCode =:code order by iMainCode,iVerNum", code,
              sources);
    // A destination table is listed once per table, so a version may appear several times.
    TLinkList tables(TLinkListStyle::Grouped(QStringLiteral("Destination: \n")));
    ReadLinks(db,
              "select iMainCode,iVerNum,iCfgCode,sTblName from Imp_Dest_Tbl where iDestDirCode =:code "
              "order by iMainCode,iVerNum,iCfgCode,sTblName",
              code, tables);
    sScrLinks = sources.Text();
    sDestLinks = tables.Text();
    return sources.HasRows() || tables.HasRows();
}

QString TDataFolders::LinksText() const
{
    return Quoted(Folders().Text("sDirName")) + " links to existing template(s) : \n\n" + sScrLinks + sDestLinks;
}

QString TDataFolders::EditQuestion() const
{
    return LinksText() + "\nDo you want to continue ?";
}

void TDataFolders::New()
{
    Folders().Insert();
}

bool TDataFolders::Edit()
{
    // A row without a folder name is not opened for editing either.
    if (!HasFolders() || IsBlank(Folders().Text("sDirName")))
        return false;
    Folders().Edit();
    return true;
}

bool TDataFolders::Pending() const
{
    return IsPendingRow(Folders());
}

// All checks run before a field is written, so a refused save leaves the data set as it was and
// the person can correct the entry.
TRefOutcome TDataFolders::Save(const TFolderFields &fields, bool add)
{
    if (dm_.InTransaction())
        return TRefOutcome::Message(kMsgTemplateInEdit);
    if (IsBlank(fields.sProcSvr))
        return TRefOutcome::Message(6, QStringLiteral("Processing Server"));
    const std::pair<const QString *, const char *> required[] = {{&fields.sDirName, "Folder Name"},
                                                                 {&fields.sClientPath, "Design File Path"},
                                                                 {&fields.sPath, "Execution File Path"}};
    // The first blank value in array order is reported. The description is not in the array and
    // may stay empty.
    for (const auto &[value, label] : required) {
        if (IsBlank(*value))
            return TRefOutcome::Message(kMsgMustBeEntered, QString::fromLatin1(label));
    }
    // With no row being inserted or edited there is nothing to post, and the outcome is done.
    if (!Pending())
        return {};
    TQueryDataSet &f = Folders();
    const std::pair<const char *, const QString *> values[] = {{"sDirName", &fields.sDirName},
                                                               {"sProcSvr", &fields.sProcSvr},
                                                               {"sDescription", &fields.sDescription},
                                                               {"sPath", &fields.sPath},
                                                               {"sClientPath", &fields.sClientPath}};
    for (const auto &[field, value] : values)
        f.SetFieldValue(f.FieldIndex(QString::fromLatin1(field)), *value);
    const TRefOutcome posted = PostOrDuplicate(f);
    // With `add`, a stored row is followed at once by a new empty one; a refused post starts no
    // new row.
    if (posted.Done() && add)
        New();
    return posted;
}

void TDataFolders::Cancel()
{
    if (Pending())
        Folders().Cancel();
}

QStringList TDataFolders::ProcessingServers() const
{
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("select * from Sys_Proc_Svr"));
    q.exec();
    QStringList servers;
    while (q.next())
        servers << q.value(QStringLiteral("sProcSvr")).toString();
    // The sort is case-sensitive, so "Zeta" comes before "alpha".
    servers.sort();
    return servers;
}

QString TDataFolders::DeleteQuestion() const
{
    return dm_.Get_Message(kMsgWillBeDeleted, "System folder definition : " + Quoted(Folders().Text("sDirName")));
}

// Links are not checked here; a caller that must keep a folder in use calls CheckFolderLinks()
// first.
void TDataFolders::Delete()
{
    if (!HasFolders())
        return;
    // Row number and folder name are taken while the row is still current, as the list is reopened
    // after the delete.
    const int row = Folders().RecNo();
    dm_.InsertActionLog(QStringLiteral("Delete System Folder"), Folders().Text("sDirName"));
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("delete from Sys_Dir where iDirCode = :code"));
    q.setValue(u"code", Folders().Number("iDirCode"));
    q.exec();
    Open();
    // Keeps the cursor near the deleted row. Row 4 with 4 rows left gives min(4, 3) = 3, the last
    // one; with no rows left the minimum is -1 and becomes 0.
    Folders().MoveTo(qMax(0, qMin(row, Folders().TotalRecordCount() - 1)));
}

bool TDataFolders::Export(const QString &fileName)
{
    TQueryDataSet &f = Folders();
    std::vector<TExportColumn> columns;
    for (int i = 0; i < kExportFields.size(); ++i)
        columns.push_back({f.FieldIndex(kExportFields.at(i)), FolderExportTitles().at(i), true});
    TListExportGrid grid(f, columns);
    TExportToFile exporter(fileName, TExportEncoding::Utf8Bom);
    return exporter.WriteToFileDirect(grid, QStringLiteral(","), QStringLiteral("\""));
}

TRefOutcome TDataFolders::Import(const QString &path)
{
    iImported = 0;
    std::unique_ptr<TCsvListFile> file;
    try {
        // The header line is read here, to tell the export's layout from the import's.
        file = std::make_unique<TCsvListFile>(path, false);
    } catch (const EVxError &e) {
        // An unreadable file comes back as an outcome, not as an exception, and the list is left
        // as it is.
        return TRefOutcome::Text(QString::fromUtf8(e.what()));
    }
    if (file->ColumnCount() <= 1)
        return {};
    DbConnection &db = *dm_.dbMain;
    TRefOutcome outcome;
    try {
        if (!file->Next())
            return {};
        // The export's layout needs all six titles in order, ignoring case and outer blanks. The
        // first line is used up in either case, so it is never imported as a folder.
        bool exportLayout = file->ColumnCount() >= int(kExportFields.size());
        for (int i = 0; exportLayout && i < FolderExportTitles().size(); ++i)
            exportLayout = file->Value(i).trimmed().compare(FolderExportTitles().at(i), Qt::CaseInsensitive) == 0;
        const int *columns = exportLayout ? kExportColumns : kImportColumns;
        // The highest position plus one: 5 + 1 = 6 for the export's layout, 4 + 1 = 5 for the
        // other.
        const int needed = columns[4] + 1;
        SqlStatement insert(db);
        insert.setSql(QStringLiteral("insert into Sys_Dir (iDirCode, sDirName, sProcSvr, sDescription, sPath, sClientPath) "
                                     "values (:iDirCode, :sDirName, :sProcSvr, :sDescription, :sPath, :sClientPath)"));
        const char *fields[] = {"sDirName", "sProcSvr", "sDescription", "sPath", "sClientPath"};
        while (file->Next()) {
            // The count belongs to the file, not to the line, so a file that is too narrow raises
            // at its first folder line, before a row is inserted. One with only a heading ends
            // without an error.
            if (file->ColumnCount() < needed)
                throw EVxError(QStringLiteral("The file has %1 columns; a folder line needs %2.")
                                   .arg(file->ColumnCount())
                                   .arg(needed));
            // An empty value is no value: the not-null columns refuse it and the line is skipped.
            const bool stored = db.tryGuarded([&] {
                insert.setValue(u"iDirCode", dm_.get_sequence(QStringLiteral("SEQ_DirCode")));
                for (int i = 0; i < 5; ++i) {
                    const QString v = file->Value(columns[i]);
                    insert.setValue(QString::fromLatin1(fields[i]), v.isEmpty() ? QVariant() : QVariant(v));
                }
                insert.exec();
            });
            // Refused lines are left out of the count.
            if (stored)
                ++iImported;
        }
    } catch (const std::exception &e) {
        // An error may leave a transaction open; it is ended here before the list is reopened.
        if (db.inTransaction())
            db.rollback();
        outcome = TRefOutcome::Text(QString::fromUtf8(e.what()));
    }
    // Runs after an error too, so the list shows what the table now holds.
    Open();
    return outcome;
}

int TDataFolders::ReplaceInPaths(const QString &find, const QString &replace, bool matchCase)
{
    // Qt finds an empty text everywhere; an empty "Find what" must change nothing.
    if (find.isEmpty() || !Folders().Active())
        return 0;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    TQueryDataSet &f = Folders();
    const int clientPath = f.FieldIndex("sClientPath"), path = f.FieldIndex("sPath");
    int changed = 0;
    // Both ways out must enable the controls again, which is why the loop sits in a try block.
    f.DisableControls();
    try {
        for (f.First(); !f.Eof(); f.Next()) {
            QString local = f.Text("sClientPath"), server = f.Text("sPath");
            // Both paths are tested before the row is edited, so rows without a match are neither
            // posted nor counted.
            if (!local.contains(find, cs) && !server.contains(find, cs))
                continue;
            f.Edit();
            // Replaces all occurrences in the local copy and returns it. Without matchCase, "old"
            // to "new" turns "X/OLD/old" into "X/new/new". If only the other path matched, this
            // one is written back unchanged.
            f.SetFieldValue(clientPath, local.replace(find, replace, cs));
            f.SetFieldValue(path, server.replace(find, replace, cs));
            f.Post();
            ++changed;
        }
    } catch (...) {
        // Drops the half-edited row before the error goes on; rows already posted are not reverted
        // here.
        if (Pending())
            f.Cancel();
        f.EnableControls();
        throw;
    }
    f.EnableControls();
    f.First();
    return changed;
}

} // namespace vx::client
