#pragma once
// The bulk change of connection settings across the templates the main window lists: one
// connection value (password, database, user name or server) rewritten in every listed template
// whose source or destination connection matches the one described, or a text replaced in the
// server-side scripts of the templates' processing sequences.
//
// Each changed template (each changed sequence when replacing text) gets, in this order, an
// action-log entry, the approval stamp and the changed row. Nothing runs in a transaction: on an
// SQLite repository a long one would hold every other writer off, and what changed before an
// error stays changed with its log entry and stamp.
#include "common/vxDbConnection.h"

#include <QList>
#include <QString>
#include <functional>

namespace vx::client {

class TQueryDataSet;

enum class TBulkChangeMode { Passwords, DatabaseNames, UserNames, Servers, TextReplace };

// The window's mode flag ("bChangePWD" ...) as a mode; Passwords for an unknown flag.
TBulkChangeMode BulkChangeModeOfFlag(const QString &modeFlag);

// A template of the main window's list, as the run walks them.
struct TBulkListedTemplate {
    double iMainCode = 0;
    double iVerNum = 0;
    QString sName;
};

// Every row of the list in list order; the list's position is kept and its display untouched.
QList<TBulkListedTemplate> ReadListedTemplates(TQueryDataSet &list);

// What the window's fields hold.
struct TBulkChangeEntries {
    QString sDBType = QStringLiteral("Oracle");
    QString sDBServer, sUserName, sPassword, sDatabase;
    // The new value of the mode's column (new password, database, user name or server).
    QString sNewValue;
    bool bDestination = false;  // " Database ": "Source" (false) or "Destination"
    QString sCurrentText, sReplaceWith;
};

// The types whose connections are also matched on the server.
bool BulkTypeNeedsServer(const QString &sDBType);
// Whether "Ok" is enabled: the mode's required fields all filled (the server too for the SQL
// Server kinds); for text replacement a current text, since an empty one matches everywhere.
bool BulkOkEnabled(TBulkChangeMode mode, const TBulkChangeEntries &entries);

// The texts of a mode: the action type and prefix of its log entries, and the count message.
struct TBulkModeTexts {
    QString actionType, actionPrefix, countMessage;
};
TBulkModeTexts BulkModeTexts(TBulkChangeMode mode);

class TBulkConnectionChange {
public:
    // Writes one action-log entry (type, text) on the connection the run works on.
    using TActionLogger = std::function<void(DbConnection &db, const QString &type, const QString &text)>;

    TBulkConnectionChange(TBulkChangeMode mode, TBulkChangeEntries entries, QString sUserID, TActionLogger log);

    // Walks the templates on `db`, changes the matching ones and returns how many changed
    // (templates, or sequences when replacing text); also kept in iChangeCount. A database error
    // ends the run and passes on.
    int Run(DbConnection &db, const QList<TBulkListedTemplate> &templates);

    // Whether a stored connection row (its type, server, user, stored password and database)
    // matches the entries.
    bool Matches(const QString &sDBType, const QString &sDBServer, const QString &sDBUserName,
                 const QString &plainPassword, const QString &sDBSchema) const;

    int iChangeCount = 0;

private:
    void changeConnection(DbConnection &db, const TBulkListedTemplate &t);
    void replaceScriptText(DbConnection &db, const TBulkListedTemplate &t);
    void stampApproval(DbConnection &db, const TBulkListedTemplate &t);
    QString templateText(const TBulkListedTemplate &t) const;

    TBulkChangeMode mode_;
    TBulkChangeEntries entries_;
    QString sUserID_;
    TActionLogger log_;
};

} // namespace vx::client
