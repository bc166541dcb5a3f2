#pragma once
// What a connection page shows for its database type, the values a new row takes on a change of
// type, the "OLE DB" preset strings, and the lists the page's server and database boxes offer.
// One table per side, so the window only applies what it is given.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx::client {

struct TSideLayout {
    bool server = false;          // the server box
    QString serverLabel = QStringLiteral("DB Server");
    bool serverDropDown = false;  // server and database as drop-down boxes (SQL Server family)
    bool clearServer = false;     // the server text is emptied
    bool clearDriverChoice = false;   // a server text "Oracle" / "Microsoft" left from an Oracle source goes
    bool oracleDriverChoice = false;  // Oracle source: the hidden server box holds "Oracle" / "Microsoft"
    bool schema = false;          // the database box
    QString schemaLabel = QStringLiteral("Database");
    bool userAndPassword = false;
    bool procedures = false;      // the before and after stored-procedure groups
    bool connStr = false;         // the connection-string box (OLE DB string or DB2 schema)
    QString connStrLabel = QStringLiteral("Connection String");
    bool oleDbPresets = false;    // the preset buttons and "Other ..."
    bool folder = false;          // the data folder
    QString folderLabel;
    bool hasHeader = false;       // "Has Header" of a delimited or fixed-length source
    bool dbParameters = false;    // the "DB Parameters" group
    bool dateTimeFormats = false; // source date/time formats; a "File" destination's default formats
    bool xmlList = false;         // the XML table list of an XML source
    bool xmlElement = false;      // its "XML Element" column and Edit button ("XML-RS")
    bool encoding = false;        // a "File" destination's encoding box
};

// Field name and value of a new row's preset.
using TFieldPreset = QPair<QString, QVariant>;

class TQueryDataSet;

class TTemplateTypeLayout {
public:
    static TSideLayout Source(const QString &sDBType);
    static TSideLayout Destination(const QString &sDBType);

    // The values a row being inserted takes on every change of type.
    static QList<TFieldPreset> SourcePresets(const QString &sDBType);
    static QList<TFieldPreset> DestinationPresets(const QString &sDBType);
    // Writes the presets into a row being inserted; a stored row keeps its settings. True when
    // written.
    static bool ApplyPresets(TQueryDataSet &row, const QList<TFieldPreset> &presets);

    // The "OLE DB" preset buttons in their order: caption and the string written into sDBConnStr.
    static const QList<QPair<QString, QString>> &OleDbPresets();

    // The server box is filled only for the SQL Server kinds with a server list ("SQL Azure" not).
    static bool OffersServerList(const QString &sDBType);
    // The servers offered: the enumerated ones, or the computer's name in upper case alone.
    static QStringList ServerList(const QStringList &enumerated, const QString &computerName);
    // The string the database list is read through; empty for a type without a list. Values are
    // quoted so that a password holding ";" stays one value.
    static QString DatabaseListConnStr(const QString &sDBType, const QString &password, const QString &user,
                                       const QString &server);
};

} // namespace vx::client
