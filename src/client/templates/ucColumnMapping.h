#pragma once
// TColumnMapping: the Data Mapping page's lists below the sequence grid without their widgets:
// the current sequence's source columns (by position or by name), its destination tables and the
// current table's destination columns (by position or by name), the one-click mapping of source
// columns onto destination columns (one, all, a drop), the file header row of a File
// destination, the settings every destination file of the template takes at once, and the
// folder text of a table. Every change is a post on the template window's datasets, so it lands
// in the edit buffer with the rest of the template's unsaved work.
#include "client/foundation/ucTemplateEditorLink.h"

#include <QStringList>
#include <functional>

namespace vx::client {

class Tuc_Config;

class TColumnMapping {
public:
    // The datasets are the template window's; the store gives the version; the repository holds
    // the folders.
    TColumnMapping(TTemplateEditorLink &link, Tuc_Config &store, DbConnection &repository);
    ~TColumnMapping();
    TColumnMapping(const TColumnMapping &) = delete;
    TColumnMapping &operator=(const TColumnMapping &) = delete;

    // ---- state the page keeps ----
    bool bSortSrcByName = true;          // the source columns are sorted by name
    bool bDsetFldOrderedByName = false;  // the destination columns are sorted by name
    bool bLocatField = true;             // a move among destination columns locates the source column
    bool bGenerateDestFileHeader = false;
    QStringList lstSrcFields;            // the source column names in grid order
    double iCurrentCFGCode = -1;         // the sequence whose lists are open

    // ---- opening and ordering ----
    // Reopens the source columns; with false the order switches (name <-> position).
    void OrderSrcFldBySeq(bool pi_UseCurrentSort);
    void OrderDestFldByName();
    void OrderDestFldBySeq();
    // Reopens the destination columns of the current table in the current order, on the first.
    void OpenDestFlds();
    void loadSrcFildsList();
    // The current sequence's source columns, destination tables and the first table's columns.
    void OpenDestTblSrcFlds(bool pi_UseCurrentSort);
    // Reopens the lists when the current sequence is not the one they show.
    void FollowSequence();
    // Moves the source columns onto the one named as the current destination column.
    void LocateSourceColumn();

    // ---- mapping ----
    // "Map column": the current source column onto the current destination column, then the
    // next destination column. False without columns; raises "Conflicting data type!" for
    // columns of different types.
    bool MapColumn();
    // A drop on a destination row: that row becomes current without locating the source column,
    // then the same check and assignment as MapColumn, without moving on.
    bool MapDroppedColumn(int destinationRow);
    // Every source column onto the current table's destination columns of the same name and
    // type (names compared with case); the number mapped.
    int MapAllFields();

    // ---- file header rows ----
    // The current table's column names in the destination grid's order, each between the
    // table's header qualifiers, joined by its header separator.
    QString HeaderRow();
    bool HasDestinationColumns();
    // The header row becomes the current sequence's sSqlHeader.
    void WriteHeaderRow();
    // The header row of each sequence's first destination table into that sequence; the first
    // sequence current afterwards.
    void GenerateAllHeaderRows();

    // Called after each sequence (or source column) the mass operations finish, so that a
    // window can keep its wait form's clock going while they run on its thread.
    std::function<void()> Progress;

    // ---- every destination file of the template ----
    void SetAllDelimiters(const QString &delimiter);
    void SetAllQualifiers(const QString &qualifier);
    // The answer must be a number; else "<answer> is invalid folder code" and nothing changes.
    void SetAllFolders(const QString &answer);

    // The current table's folder as "[Folder Name]: ..." lines; empty unless exactly one folder
    // row has its code.
    QString FilePathText();

private:
    void progress() const;
    // Every destination table of every sequence gets the values; the first sequence is current
    // afterwards.
    void setAllTables(const std::vector<std::pair<QString, QVariant>> &values);
    void reopen(TQueryDataSet &ds, const QString &orderBy);
    bool assign(const QString &sourceName, const QString &sourceType);

    TTemplateEditorLink &link_;
    Tuc_Config &store_;
    DbConnection &repository_;
    bool opening_ = false;
};

} // namespace vx::client
