/*
 * Translates a connection type's name into what the template window shows and presets for it.
 * Source and Destination first let databaseFields handle the kinds common to both and then add the
 * types of their own side. The presets are built as plain lists and reach a data set only through
 * ApplyPresets. The remaining functions supply the server list and the string for listing
 * databases. Types are matched by exact, case-sensitive text, and an unknown one falls through to
 * defaults.
 */
#include "ucTemplateTypeLayout.h"

#include "client/common/ucQueryDataSet.h"
#include "common/ucConnector.h"

namespace vx::client {

namespace {

const QStringList kSqlServerKinds = {"SQL Server", "SQL Server Native", "SQL Server WA", "SQL Server Native WA",
                                     "SQL Azure"};

// The database kinds both pages share: server, database, user, password and procedures.
bool databaseFields(TSideLayout &l, const QString &t)
{
    if (t == "Oracle") {
        l.schema = l.userAndPassword = l.procedures = true;
    } else if (t == "DB2") {
        // DB2 uses the connection string box for its schema name, hence the changed label and the
        // sDBConnStr preset further down.
        l.server = l.schema = l.userAndPassword = l.procedures = l.connStr = true;
        l.serverLabel = QStringLiteral("Host:Port");
        l.connStrLabel = QStringLiteral("Schema");
    } else if (kSqlServerKinds.contains(t)) {
        l.server = l.schema = l.serverDropDown = l.userAndPassword = l.procedures = true;
    } else if (t == "ODBC" || t == "BigQuery") {
        // These kinds are reached through a DSN typed in the schema box, so the server box is
        // emptied.
        l.schema = l.userAndPassword = l.procedures = l.clearServer = true;
        l.schemaLabel = QStringLiteral("DSN");
    } else if (t == "OLE DB") {
        l.connStr = l.oleDbPresets = true;
    } else {
        // Nothing in the layout has been touched at this point, so the caller can go on testing
        // its own types.
        return false;
    }
    return true;
}

} // namespace

TSideLayout TTemplateTypeLayout::Source(const QString &t)
{
    TSideLayout l;
    l.dbParameters = true;
    l.dateTimeFormats = true;
    l.folderLabel = QStringLiteral("Source Folder");
    // The driver choice "Oracle" / "Microsoft" means something only to an Oracle source; left in
    // the server box it would reach any other type's string as its server.
    l.clearDriverChoice = t != "Oracle";
    // The call both tests the type and fills the layout, so it has to come first in the chain.
    if (databaseFields(l, t)) {
        l.oracleDriverChoice = t == "Oracle";
    } else if (t == "Microsoft Access") {
        l.schema = l.folder = true;
        l.schemaLabel = QStringLiteral("Database File");
    } else if (t == "Delimited" || t == "Fixed-Length") {
        l.folder = l.hasHeader = true;
    } else if (t == "XML-ADO-RS" || t == "XML-RS") {
        l.folder = l.xmlList = true;
        // Both XML kinds get the list, but the element field belongs to "XML-RS" alone.
        l.xmlElement = t == "XML-RS";
    } else if (t == "Text" || t == "Binary" || t == "Plug-in") {
        l.folder = true;
        // Takes back the default set above, since these sources have no database parameters.
        l.dbParameters = false;
    }
    return l;
}

TSideLayout TTemplateTypeLayout::Destination(const QString &t)
{
    TSideLayout l;
    l.dbParameters = true;
    l.folderLabel = QStringLiteral("Destination Folder");
    if (databaseFields(l, t)) {
        // The Oracle destination has no driver choice: its server text goes.
        l.clearServer = l.clearServer || t == "Oracle";
    } else if (t == "Microsoft Access") {
        l.schema = l.folder = true;
        l.schemaLabel = QStringLiteral("Database File");
    } else if (t == "File") {
        l.encoding = l.dateTimeFormats = true;
        l.dbParameters = false;
    } else if (t == "Plug-in") {
        l.folder = true;
        l.dbParameters = false;
    }
    return l;
}

QList<TFieldPreset> TTemplateTypeLayout::SourcePresets(const QString &t)
{
    // The two lists are independent: "SQL Server Native" gets a Server cursor and asynchronous
    // fetch, "Oracle" a Server cursor and "(None)", "DB2" a Client cursor and "(None)".
    static const QStringList serverCursor = {"SQL Server", "SQL Server Native", "Oracle", "Microsoft Access",
                                             "OLE DB", "Delimited", "Fixed-Length", "ODBC", "BigQuery"};
    static const QStringList asyncFetch = {"SQL Server Native", "Microsoft Access", "Delimited", "Fixed-Length"};
    const bool xml = t == "XML-ADO-RS" || t == "XML-RS";
    QList<TFieldPreset> p = {
        {"sSrcFieldHdr", "No"},
        {"sSrcFieldSep", ","},
        {"sSrcDateFmt", "dd/mm/yyyy"},
        {"sSrcTimeFmt", "hh:nn:ss"},
        {"sIsolationLevel", "Read Committed"},
        {"sCursorType", "Keyset"},
        {"sLockType", xml ? "Optimistic" : "ReadOnly"},
        {"sCursorLocation", serverCursor.contains(t) ? "Server" : "Client"},
        {"sExecuteOptions", asyncFetch.contains(t) ? "AsyncFetch,AsyncFetchNonBlocking" : "(None)"},
    };
    // Starts the schema name empty, as DB2 keeps it in this field.
    if (t == "DB2")
        p.append({"sDBConnStr", QString()});
    return p;
}

QList<TFieldPreset> TTemplateTypeLayout::DestinationPresets(const QString &t)
{
    QList<TFieldPreset> p = {
        {"sIsolationLevel", "Read Committed"}, {"sCursorLocation", "Client"}, {"sCursorType", "Keyset"},
        {"iCommitEvery", 5000},                {"sTransControl", "Yes"},      {"sStopDBErr", "Yes"},
    };
    if (t == "DB2")
        p.append({"sDBConnStr", QString()});
    return p;
}

bool TTemplateTypeLayout::ApplyPresets(TQueryDataSet &row, const QList<TFieldPreset> &presets)
{
    // Only a row being inserted takes the presets; an existing one keeps its stored values, and
    // false tells the caller that nothing was written.
    if (row.State() != TDataSetState::Insert)
        return false;
    for (const auto &[field, value] : presets)
        row.SetFieldValue(row.FieldIndex(field), value);
    return true;
}

const QList<QPair<QString, QString>> &TTemplateTypeLayout::OleDbPresets() { return OleDbConnectionPresets(); }

bool TTemplateTypeLayout::OffersServerList(const QString &t)
{
    // "SQL Azure" is left out, although it shares the drop-down layout of the other SQL Server
    // kinds.
    return t == "SQL Server" || t == "SQL Server Native" || t == "SQL Server WA" || t == "SQL Server Native WA";
}

QStringList TTemplateTypeLayout::ServerList(const QStringList &enumerated, const QString &computerName)
{
    // Falls back to this computer's name in capitals, so the list has at least one entry.
    return enumerated.isEmpty() ? QStringList{computerName.toUpper()} : enumerated;
}

QString TTemplateTypeLayout::DatabaseListConnStr(const QString &t, const QString &password, const QString &user,
                                                 const QString &server)
{
    // The prefix test covers the "WA" variant too, so both Native kinds get the same provider.
    const QString provider = t.startsWith("SQL Server Native") ? QStringLiteral("SQLNCLI11") : QStringLiteral("SQLOLEDB");
    // Login with user and password; ConnValue is applied to each value before it enters the
    // string.
    if (t == "SQL Server" || t == "SQL Server Native")
        return QString("Provider=%1;Password=%2;Persist Security Info=True;User ID=%3;Data Source=%4")
            .arg(provider, ConnValue(password), ConnValue(user), ConnValue(server));
    // Integrated login: the user and password arguments are ignored and both stay empty in the
    // string.
    if (t == "SQL Server WA" || t == "SQL Server Native WA")
        return QString("Provider=%1;Integrated Security=SSPI;Password=;Persist Security Info=True;User ID=;"
                       "Data Source=%2;Encrypt=True;TrustServerCertificate=True")
            .arg(provider, ConnValue(server));
    // Any other type, "SQL Azure" included, gets an empty string.
    return {};
}

} // namespace vx::client
