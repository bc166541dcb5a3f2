#pragma once
// The local template repository file: an SQLite file with the template tables of the repository
// (the same table and column names, each column typed like the repository column of that name),
// the optional folder-name and notes columns, and three link tables. A file is made by code
// (CreateRepositoryFile); opening one checks that it is such a file and never creates one, then
// makes the link tables an older file lacks and empties the two map tables. Each opening has a
// connection of its own, so that a worker thread can open the file it writes.
//
// Values pass between a repository and the file as typed values: an empty number becomes 0, an
// empty text an empty text, and an empty date-time 30 December 1899 00:00 (TypedRowWriter).
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace vx::client {

// The tables of a file, as the file spells them.
inline const QStringList kRepositoryFileTables = {
    "Imp_Main", "IMP_SRC", "IMP_DEST", "Xml_List", "IMP_CFG", "IMP_SRC_FLD", "IMP_DEST_TBL",
    "Imp_Dest_Fld", "Imp_Rules", "IMP_MAIN_PRL", "IMP_MAP", "IMP_MAP_2"};

// The columns a file table has (its optional ones included); raises EVxError for another table.
const QStringList &RepositoryFileColumns(const QString &table);

// Creates a new, empty repository file with all twelve tables and the optional columns. Raises
// EVxError when the file exists already, EDbError when it cannot be written.
void CreateRepositoryFile(const QString &path);

class TRepositoryFile {
public:
    // Opens an existing repository file. Raises EDbError or EVxError with the text the window
    // shows when the path is empty or missing, or names a file that is no SQLite database
    // holding Imp_Main; no file is made then. Runs PrepareLinkTables.
    explicit TRepositoryFile(const QString &sDBFilePath);
    ~TRepositoryFile();
    TRepositoryFile(const TRepositoryFile &) = delete;
    TRepositoryFile &operator=(const TRepositoryFile &) = delete;

    DbConnection &db() const { return *db_; }
    const QString &sDBFilePath() const { return path_; }

    // IMP_SRC has sFolderName (taken as the sign for IMP_DEST_TBL too).
    bool bHasFolderName = false;
    // Imp_Main has sNotes.
    bool bHasNotes = false;
    // The link tables are there (made on opening when missing; a table that can be neither
    // counted nor made stays absent).
    bool bIMP_MAIN_PRL = false, bIMP_MAP = false, bIMP_MAP_2 = false;

    // Counts each link table, creates a missing one, and empties IMP_MAP and IMP_MAP_2.
    void PrepareLinkTables();
    // The columns the file's table has (names as the file spells them); empty for no table.
    QStringList fileColumns(const QString &table) const;

private:
    std::unique_ptr<DbConnection> db_;
    QString path_;
};

// A typed value handed to TypedRowWriter beside the copied ones: a number (qint64 or double), a
// text, or a date-time (QDateTime); a null QVariant is written as the column kind's empty value.
using TRowValues = std::vector<std::pair<QString, QVariant>>;

// Writes rows of one table as typed values. The kind of each column (number, text, date-time)
// is that of the repository column of the same name in the schema model; the file's own columns
// (folder names, link-table codes) are a text and numbers.
class TypedRowWriter {
public:
    // `columns`: every column the insert names, in that order; their values come from the row
    // the source statement stands on unless `set` gives them.
    TypedRowWriter(DbConnection &target, const QString &table, const QStringList &columns);
    // Inserts one row: each column from `set` when it is there, else from the source row's column
    // of the same name (compared without regard to case).
    void insert(const SqlStatement &from, const TRowValues &set = {});
    void insert(const TRowValues &set) { insertRow(nullptr, set); }

private:
    enum class Kind { Number, Text, DateTime };
    void insertRow(const SqlStatement *from, const TRowValues &set);
    void bind(int column, const QVariant &value);
    void bindFrom(int column, const SqlStatement &from);

    SqlStatement q_;
    QStringList columns_;
    std::vector<Kind> kinds_;
};

// The zero date-time that stands for an empty date-time in a file.
inline const QDateTime kZeroDateTime{QDate(1899, 12, 30), QTime(0, 0)};

} // namespace vx::client
