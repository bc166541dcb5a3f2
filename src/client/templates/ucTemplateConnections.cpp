/*
 * Turns the connection fields of a template's source or destination into an open test connection.
 * FromRow gathers one side's fields, Build derives the connect string, provider and folder from
 * them, and OpenTestConnection opens what Build describes. The connection passed as folders serves
 * twice: Build looks up the data folder through it, and the types that read the repository get a
 * sibling of it. A standard exception at any of these steps comes back as ok false with an error
 * text that has been through CleanErrorText.
 */
#include "ucTemplateConnections.h"

#include "common/ucConnector.h"
#include "common/ucRowSet.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlDestinationDialect.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QRegularExpression>

namespace vx::client {

namespace {

bool isBlank(const QVariant &v) { return v.isNull() || TRowSet::VariantText(v).trimmed().isEmpty(); }

QString sidePrefix(TConnectionSide side)
{
    return side == TConnectionSide::Source ? QStringLiteral("Source: ") : QStringLiteral("Destination: ");
}

QString requireFolder(const TConnectionValues &v, const TConnectionBuild &b)
{
    // Without a folder the path would fall back on "/" or the working folder: a source read
    // from a place nobody chose. A code that names no folder (or one without a design-time
    // path) is told with the code, so the person knows which row to mend.
    if (!b.dirPath.isEmpty())
        return b.dirPath;
    if (isBlank(v.dirCode))
        throw EVxError(QString("No data folder is set for the database type %1").arg(v.sDBType));
    const QString code = TRowSet::VariantText(v.dirCode).trimmed();
    // FolderPath leaves the code at -1 when no single row matched. A code from 0 up with an empty
    // path means the row was found but its path is blank, which is the last message.
    if (b.dirCode < 0)
        throw EVxError(QString("The data folder %1 of the database type %2 was not found").arg(code, v.sDBType));
    throw EVxError(QString("The data folder %1 of the database type %2 has no design-time path").arg(code, v.sDBType));
}

} // namespace

TConnectionValues TConnectionValues::FromRow(TConnectionSide side, const TRowSet &row, const QString &passwordBox)
{
    TConnectionValues v;
    v.side = side;
    v.sDBType = row.Text("sDBType");
    v.sDBServer = row.Text("sDBServer");
    v.sDBSchema = row.Text("sDBSchema");
    v.sDBUserName = row.Text("sDBUserName");
    v.sDBConnStr = row.Text("sDBConnStr");
    v.password = passwordBox;
    // The folder code has a different column name on each side. Header, separator and time-out are
    // read for a source only and keep their defaults for a destination.
    if (side == TConnectionSide::Source) {
        v.dirCode = row.Value("iSrcDirCode");
        v.sSrcFieldHdr = row.Text("sSrcFieldHdr");
        v.sSrcFieldSep = row.Text("sSrcFieldSep");
        v.iDBComTmOt = row.Integer("iDBComTmOt");
    } else {
        v.dirCode = row.Value("iDestDirCode");
    }
    return v;
}

QString TTemplateConnections::FolderPath(DbConnection &db, const QVariant &dirCode, double *code)
{
    // Set before the first return, so every early exit reports "not found" unless a row is
    // confirmed further down.
    if (code)
        *code = -1;
    if (isBlank(dirCode))
        return {};
    SqlStatement q(db);
    q.setSql("select * from Sys_Dir where iDirCode=:iDirCode");
    q.setValue(u"iDirCode", dirCode);
    q.exec();
    if (!q.next())
        return {};
    // Both values are read before the next call to next(), which moves the statement off this row.
    const double found = q.numberValue(QStringLiteral("iDirCode"));
    const QString path = q.value(QStringLiteral("sClientPath")).toString();
    // A second row makes the code ambiguous: neither path is used and the code stays -1.
    if (q.next())
        return {};
    // Reported before the path is tested, so that requireFolder can tell a blank path from a
    // missing row.
    if (code)
        *code = found;
    if (path.trimmed().isEmpty())
        return {};
    return AddTrailingBackslash(platform::toLocalPath(path));
}

TConnectionBuild TTemplateConnections::Build(const TConnectionValues &v, DbConnection &folders,
                                             const TRepositoryTarget &repository)
{
    TConnectionBuild b;
    const QString &t = v.sDBType;
    const bool source = v.side == TConnectionSide::Source;
    b.user = v.sDBUserName;
    b.schema = v.sDBSchema;
    b.server = v.sDBServer;
    b.password = v.password;
    // Looked up for every type, and a missing folder raises nothing here. Only the branches that
    // need one call requireFolder, so a server database opens without a folder.
    b.dirPath = FolderPath(folders, v.dirCode, &b.dirCode);

    QString provider;
    const QString typed = ConnStrForType(t, v.password, v.sDBUserName, v.sDBSchema, v.sDBServer, true, &provider);
    // An empty string means ConnStrForType does not build this type, and the branches below take
    // over. For the types named here the provider is replaced; the others keep the one it
    // returned.
    if (!typed.isEmpty()) {
        b.connStr = typed;
        if (t == "Oracle")
            provider = "OraOLEDB.Oracle.1";
        else if (t == "ODBC" || t == "BigQuery")
            provider = "MSDASQL";
        else if (t == "DB2")
            provider = "IBMDADB2.1";
        else if (t == "SQL Azure")
            provider = "SQLOLEDB";
        b.provider = provider;
    } else if (t == "Microsoft Access") {
        b.provider = "Microsoft.Jet.OLEDB.4.0";
        // For Access the schema field holds the file name; b.schema ends up as the whole path.
        b.schema = requireFolder(v, b) + v.sDBSchema;
        b.connStr = ConnStrJet(b.schema);
    } else if (t == "OLE DB") {
        b.connStr = v.sDBConnStr;
    } else if (source && (t == "Delimited" || t == "Fixed-Length")) {
        b.provider = "Microsoft.Jet.OLEDB.4.0";
        b.fieldHdr = v.sSrcFieldHdr;
        const QString folder = requireFolder(v, b);
        // "tab" in any letter case takes the other branch, where fieldSep is set to "TAB" and
        // ConnStrText gets a null separator, as it does for Fixed-Length.
        if (t == "Delimited" && v.sSrcFieldSep.toUpper() != "TAB") {
            b.fieldSep = v.sSrcFieldSep;
            b.connStr = ConnStrText(folder, b.fieldHdr, &b.fieldSep);
        } else {
            if (t == "Delimited")
                b.fieldSep = "TAB";
            b.connStr = ConnStrText(folder, b.fieldHdr, nullptr);
        }
    } else if (source && (t == "XML-ADO-RS" || t == "XML-RS" || t == "Text" || t == "Binary" || t == "Plug-in")) {
        b.connStr = repository.connStr;
        // This flag makes OpenTestConnection open a sibling of the folders connection; the string
        // stored above is not what it connects with, but still serves to clean error texts.
        b.repository = true;
        b.readOnly = t == "Plug-in";
    }
    // "File" and "Plug-in" destinations, an empty "OLE DB" string and unlisted types: nothing
    // to open.
    return b;
}

TTestConnection TTemplateConnections::OpenTestConnection(const TConnectionValues &values, DbConnection &folders,
                                                         const TRepositoryTarget &repository)
{
    TTestConnection out;
    try {
        // If Build raises, out.build keeps its defaults, so the cleaning below works with an empty
        // connect string and the password box alone.
        out.build = Build(values, folders, repository);
        const QString &conn = out.build.connStr;
        if (out.build.repository) {
            // The database reached at log-on, whatever the configured string names.
            out.db = folders.openSibling();
        } else if (conn.trimmed().isEmpty()) {
            // Nothing to open counts as success: ok is true while db and textFolder are both
            // empty, so a caller must test them before use.
            out.ok = true;
            return out;
        } else {
            const TConnTarget target = ResolveConnTarget(values.sDBType, conn, repository.dbType, repository.connStr);
            if (target.textFolder)
                out.textFolder = TextFolderSource::fromConnectString(conn);
            else if (target.dbType == 6)
                // A test must not leave an empty database behind a mistyped file name.
                out.db = std::make_unique<DbConnection>(6, conn, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
            else
                out.db = OpenTargetConnection(target, conn);
        }
        if (out.db && out.build.readOnly) {
            // The repository handed to a plug-in's design work: it may read, never change it.
            const QString readOnly = ReadOnlySessionSql(out.db->dialect());
            if (readOnly.isEmpty())
                throw EVxError(QString("The %1 source cannot open the repository for reading only").arg(values.sDBType));
            // Runs before ok is set, so a repository connection that refuses the read-only
            // statement is reported as a failure and not handed out.
            out.db->exec(readOnly);
        }
        out.ok = true;
    } catch (const std::exception &e) {
        // The connection may already be open when a later step fails, as with the read-only
        // statement; it is dropped so that a failed result carries none.
        out.db.reset();
        out.textFolder.reset();
        out.ok = false;
        out.error = sidePrefix(values.side)
            + CleanErrorText(QString::fromUtf8(e.what()), out.build.connStr, values.password);
    }
    return out;
}

QString TTemplateConnections::CleanErrorText(const QString &text, const QString &connStr, const QString &password)
{
    QString clean = text;
    // The whole string is replaced first, while the text still quotes it unchanged; masking the
    // password earlier would keep it from matching. The blank test matters because replacing an
    // empty string in Qt inserts the new text between all characters, and the loop below skips
    // empty secrets for the same reason.
    if (!connStr.trimmed().isEmpty())
        clean.replace(connStr, QStringLiteral("(connection string)"));
    // The password box, and the password an "OLE DB" string carries itself, in whatever form
    // the driver quotes them.
    QStringList secrets{password};
    const QMap<QString, QString> pairsOfString = ParseConnectStringPairs(connStr);
    secrets << pairsOfString.value(QStringLiteral("PASSWORD")) << pairsOfString.value(QStringLiteral("PWD"));
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            clean.replace(secret, QStringLiteral("****"));
    // A driver that quotes its own connection text: every password pair goes, also a quoted or
    // braced value holding ";".
    static const QRegularExpression pairs(
        QStringLiteral("\\b(password|pwd)\\s*=\\s*(\"[^\"]*\"|'[^']*'|\\{(?:[^}]|\\}\\})*\\}|[^;\\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // The key stays as written and the value goes: "PWD={a;b}}c};Server=x" becomes
    // "PWD=****;Server=x", the doubled brace being read as part of the value.
    clean.replace(pairs, QStringLiteral("\\1=****"));
    return clean;
}

} // namespace vx::client
