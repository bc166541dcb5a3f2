#pragma once
// The statement of a "Delimited" or "Fixed-Length" source as the processing server reads it. The
// client's check and preview of a source statement read it through these same routines, so a
// statement that passes there is one a job runs.
#include "vxTextDriver.h"

#include <QString>
#include <memory>

namespace vx {

struct TTextSourceStatement {
    std::unique_ptr<TextFileStream> stream;  // the file read straight from disk, or null
    QString sql;                             // otherwise the statement as it runs on the bridge
};

// Raises EVxError for a statement that is only a file name ("ubuntu.csv", "[my file.csv]",
// "orders#csv"), before or after comments: the bridge runs what it is given, and a name alone
// is no query. The message shows the query that reads the file.
void CheckTextSourceStatement(const QString &sql);

// Raises EVxError, naming the folder, for a statement that names a file by a path: any name
// with "/" or "\" where it reads a table (WrittenTableNames): the files are the folder's. Texts,
// comments, a "/" that divides and names of columns or aliases holding one are left alone.
// Then checks the statement as above; then, where mayStream and it only selects columns of one delimited file,
// the file as a stream (TextFolderSource::openStream); otherwise the files it names loaded into
// the bridge and the statement as it runs there (TextFolderSource::prepare).
TTextSourceStatement ReadTextSourceStatement(TextFolderSource &source, const QString &sql, bool mayStream);

// Compiles a statement of the bridge as it stands, without running it, and raises the bridge's
// error: for a caller that runs it inside another statement (a row limit), which could accept a
// text that fails when the job runs it alone.
void CompileTextSourceStatement(TextFolderSource &source, const QString &bridgeSql);

} // namespace vx
