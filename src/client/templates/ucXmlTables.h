#pragma once
// TXmlTables: the XML list of a template version whose source reads XML files ("XML-ADO-RS",
// "XML-RS") without its widgets: the row defaults before a post, the table name proposed for a
// file, the dialog's checks, the files and elements offered, and the staging tables built from
// the list and dropped again. The rows live in the template window's edit buffer, so the checks
// see rows posted there and not yet saved.
//
// The staging tables live in the repository database under the typed names (job code 0), so a
// name that is a repository table or a run log ("QV_T...") is refused when typed, and a row that
// carries one anyway (stored earlier, imported) is passed over when tables are built or dropped,
// with an error that names it.
#include "client/common/ucQueryDataSet.h"
#include "common/xml_lib.h"

#include <QString>
#include <QStringList>

namespace vx::client {

class Tdm_main;

// The dialog's boxes a check failure points at.
enum class TXmlBox { None, XmlFile, TableName, XmlElement };

struct TXmlCheck {
    QString message;  // empty: the check passed
    TXmlBox focus = TXmlBox::None;
    bool ok() const { return message.isEmpty(); }
};

class TXmlTables {
public:
    // The template window's XML list and the version's template and source rows. The list's
    // post gets the row defaults (chained before any handler already bound).
    TXmlTables(Tdm_main &dm, TQueryDataSet &xmlList, TQueryDataSet &impMain, TQueryDataSet &impSrc);

    // The staging tables of the list were built since the window opened.
    bool bXML_Created = false;

    static bool IsXmlSource(const QString &srcDBType);
    bool ElementAsked() const { return impSrc_.Text(QStringLiteral("sDBType")) == QLatin1String("XML-RS"); }

    // Before post: the version's codes, the table name without blanks, "XMLElement" for a
    // blank element.
    void BeforePost(TQueryDataSet &row);

    // "_" + template code + "_" + version.
    QString TableSuffix() const;
    // The rows of the version that list the file (posted rows of the buffer).
    int CountFileEntries(const QString &xmlFile) const;
    // The table name proposed for a new row of the file: its name without the last four
    // characters cut to 20, the entry number for a repeated file of an "XML-RS" source, the
    // suffix.
    QString ProposedTableName(const QString &xmlFile) const;
    static QString ProposedTableName(const QString &xmlFile, int fileEntries, bool elementSource,
                                     const QString &suffix);

    // The source folder's client path with a trailing separator; empty when the source names no
    // stored folder.
    QString SourceFolder() const;
    // The ".xml" files of the source folder (any letter case), sorted.
    QStringList XmlFiles() const;
    // The element names of a file of the source folder.
    QStringList Elements(const QString &xmlFile) const;

    // "Edit": the current row goes into edit and its key is kept, so that the checks pass over
    // the row's own stored values.
    void StartEdit();
    // Save's and Add's checks on the current row of the list, in order; the first failure. The
    // key check stands in for the database's key error, whose text does not name the key on
    // every database.
    TXmlCheck Check(bool elementVisible) const;
    // The text refusing a staging name that belongs to the repository.
    static QString RefusedNameText(const QString &tableName);
    // The text refusing a staging name that is no plain identifier (a dot, a hyphen ...).
    static QString InvalidNameText(const QString &tableName);
    // Why the name cannot be a staging table on the database of `dialect` (the repository's),
    // for the client or for any job (the name and the job's code): one of the two texts above,
    // or the refusal of a name that database reserves or would not keep whole; empty when it
    // can.
    static QString StagingNameRefusal(const QString &tableName, const SqlDialect &dialect);

    // The list's rows as staging entries; rows whose table name cannot be a staging table (the
    // repository's, or no plain identifier) go to `refused`.
    QList<TXmlListEntry> Entries(QStringList *refused) const;

    // The staging work in three steps, so that the middle one may run on the wait form's worker
    // with a connection of its own: what to stage is read from the list on the window's thread
    // (message 10 raised when the source folder is missing), staged, then finished.
    struct TStaging {
        QString folder;
        QString xmlType;
        QList<TXmlListEntry> entries;
        QStringList refused;
    };
    TStaging PrepareStaging() const;
    static void Stage(const TStaging &staging, DbConnection &source);
    // bXML_Created set; the refused rows raised, naming them.
    void FinishStaging(const TStaging &staging);

    // Builds the staging tables of the list on `source` (the XML source's connection: the
    // repository database) from the source folder; raises message 10 when the folder is
    // missing. Refused rows are passed over and then raised, naming them, after the others were
    // built; bXML_Created is set once the others are built.
    void BindXmlTables(DbConnection &source);
    // Drops the staging tables of the whole list where they were built (the window closes).
    void DropXmlTables(DbConnection &source);
    // Delete: the current row's staging table dropped where the list's tables were built, then
    // the row deleted from the buffer and the list reopened on the row that took its place. A
    // refused name drops nothing: its refusal text is returned (empty otherwise).
    QString DeleteCurrent(DbConnection &source);

    Tdm_main &dm() const { return dm_; }
    TQueryDataSet &List() const { return list_; }

private:
    bool editingRow() const { return list_.State() == TDataSetState::Edit; }
    // Rows of the version, other than the edited one, that meet every condition (an SQL text
    // whose %1 stands for its value).
    int countOthers(const QList<std::pair<QString, QString>> &where) const;

    Tdm_main &dm_;
    QString editedFile_, editedElement_;
    TQueryDataSet &list_;
    TQueryDataSet &impMain_;
    TQueryDataSet &impSrc_;
};

} // namespace vx::client
