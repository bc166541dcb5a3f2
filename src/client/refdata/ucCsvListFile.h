#pragma once
// A reference-list CSV file read through the text bridge: comma-separated, values by position
// and always as text ("0800" stays "0800"), an empty field an empty text, the charset found by
// the bridge (UTF-8 when valid throughout, with or without a byte-order mark, else Windows-1252).
#include "common/vxSqlStatement.h"
#include "common/vxTextDriver.h"

#include <memory>

namespace vx::client {

class TCsvListFile {
public:
    // Opens the file; a file that cannot be read (missing, locked, unreadable, malformed)
    // raises EVxError with CsvOpenErrorText of `shownName` (the file name when empty), a UTF-16
    // file EUnreadableEncoding.
    TCsvListFile(const QString &path, bool hasHeader, const QString &shownName = QString());
    ~TCsvListFile();

    int ColumnCount() const { return columns_; }
    // Moves to the next line (the first, after opening); false at the end.
    bool Next();
    // The value at the position of the current line; an empty text beyond the last column.
    QString Value(int column) const;

private:
    std::unique_ptr<TextFolderSource> source_;
    std::unique_ptr<SqlStatement> rows_;
    int columns_ = 0;
};

// The text shown for a file that cannot be opened: the name between double quotes and
// " Is already opened exclusively by another user, or you need permission to view the file ".
QString CsvOpenErrorText(const QString &fileName);

} // namespace vx::client
