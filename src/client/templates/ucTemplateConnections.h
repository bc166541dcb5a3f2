#pragma once
// The template's two test connections: the connection string of a source or destination built
// from its row and page, by database type, and the connection opened through the server's
// connector. Nothing here touches a window or the data module: the values are copied from the
// row on the window's thread (TConnectionValues::FromRow), the folder look-up and the opening run
// on whatever thread calls OpenTestConnection, with the connection it is given, so the window can
// run them behind the wait form on the worker's own connection. An error names the side
// ("Source: ", "Destination: ") and the connector's text, never a connection string or password.
#include "common/vxDbConnection.h"
#include "common/vxTextDriver.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace vx {
class TRowSet;
}

namespace vx::client {

enum class TConnectionSide { Source, Destination };

// What a side's connection is built from.
struct TConnectionValues {
    TConnectionSide side = TConnectionSide::Source;
    QString sDBType, sDBServer, sDBSchema, sDBUserName, sDBConnStr;
    QString password;           // the page's password box, in clear (never the stored column)
    QVariant dirCode;           // iSrcDirCode / iDestDirCode; null or blank: no data folder
    QString sSrcFieldHdr;       // source: the "Has Header" box ("Yes" / "No")
    QString sSrcFieldSep;       // source: the delimiter box
    qint64 iDBComTmOt = 0;      // source: command time-out in seconds

    // The values of an IMP_SRC or IMP_DEST row and the page's password box.
    static TConnectionValues FromRow(TConnectionSide side, const TRowSet &row, const QString &passwordBox);
};

// The repository reached at log-on. The XML, "Text", "Binary" and "Plug-in" sources work on the
// repository's own connection: a sibling of the connection the folder look-up runs on.
struct TRepositoryTarget {
    int dbType = 6;
    QString connStr;  // a secret: never shown
};

// What the last build used (the window's sSrcConn_Str, sSrcUser ... fields).
struct TConnectionBuild {
    QString connStr;   // a secret: never shown or logged
    QString provider, user, password, schema, server;
    QString dirPath;   // the side's data folder with a trailing separator; empty without one
    QString fieldHdr, fieldSep;
    double dirCode = -1;  // the folder code found (exactly one Sys_Dir row), else -1
    bool readOnly = false;  // a "Plug-in" source's test connection is for reading only
    bool repository = false;  // the kind works on the repository's own connection
};

// An opened (or deliberately not opened) test connection.
struct TTestConnection {
    bool ok = false;
    QString error;        // "Source: " / "Destination: " and the cleaned error text
    TConnectionBuild build;
    std::unique_ptr<DbConnection> db;                 // a database side
    std::unique_ptr<TextFolderSource> textFolder;     // a "Delimited" / "Fixed-Length" source
    // A blank connection string opens nothing and is no error.
    bool opened() const { return db || textFolder; }
};

class TTemplateConnections {
public:
    // The side's data folder: Sys_Dir.sClientPath of the code, in local form with a trailing
    // separator, when exactly one row has the code; empty otherwise. `code` gets the code found
    // or -1.
    static QString FolderPath(DbConnection &db, const QVariant &dirCode, double *code);

    // The connection string and the values it used. `folders` answers the folder look-up.
    // Raises EVxError for a folder-based type without a data folder.
    static TConnectionBuild Build(const TConnectionValues &values, DbConnection &folders,
                                  const TRepositoryTarget &repository);

    // Builds and opens the side's test connection; never raises: a failure comes back with
    // ok false and the error text. SQLite files are opened only when they exist. `folders` is a
    // repository connection of the calling thread: the kinds that work on the repository get a
    // sibling of it.
    static TTestConnection OpenTestConnection(const TConnectionValues &values, DbConnection &folders,
                                              const TRepositoryTarget &repository);

    // Set_Src_DB does nothing for a template opened for viewing unless it submits.
    static bool SkipsTestConnection(bool viewMode, bool bSubmit) { return viewMode && !bSubmit; }

    // The error text as the user may see it: the connection string and the password taken out,
    // whatever the driver put into its message.
    static QString CleanErrorText(const QString &text, const QString &connStr, const QString &password);
};

} // namespace vx::client
