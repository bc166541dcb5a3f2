#pragma once
// The template settings dialog's rules, without the window: which groups it shows for its
// caller and the two connection types, the server lists, the level and caveat choices passed on
// to the template window, the password hand-over, the connection tests, and what Save and Close
// write and log. Tfc_DBConfig shows them.
#include "ucTemplateDialogCaller.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx::client {

class Tdm_main;

// What the dialog shows and enables.
struct TDBConfigLayout {
    bool headerShown = true;       // "Template Details" and "Template Plug-in "
    bool srcEnabled = false;       // " Source Database Parameters "
    bool destEnabled = false;      // " Destination Database Parameters "
    bool srcConnStrShown = false;  // " Source Connection String "
    bool destConnStrShown = false; // " Destination Connection String "
    bool destPanelShown = true;    // the whole destination side
    bool srcLoginShown = true;     // server, name, user and password of the source
    bool srcServerShown = true;
    bool destLoginShown = true;
    bool destServerShown = true;
    bool passwordsShown = true;    // the password boxes and the two Test Connection buttons
};

// The layout for a caller: the job details window gets both connection groups, enabled by its
// flags, without the template header, the passwords or the tests (it has no password boxes or
// connection routines to hand them to); the template window's layout follows the two types.
TDBConfigLayout DBConfigLayout(bool templateWindow, bool dbSrc, bool dbDest, const QString &srcType,
                               const QString &destType);

// The entries a server box lists when it first drops down: for "SQL Server" and "SQL Server
// Native" the SQL Server instances found on the network, or this computer's name when none
// were found; nothing for other types.
QStringList DBConfigServerList(const QString &dbType, const QStringList &sqlServerInstances);

class TDBConfigSettings {
public:
    TDBConfigSettings(TTemplateDialogCaller &caller, Tdm_main &dm);

    TTemplateDialogCaller &Caller() const { return caller_; }
    TDBConfigLayout Layout() const;

    // Showing: the template window's level and caveat choices and password boxes as they were
    // when the dialog opened (kept for Save's logs and Close's undo).
    void Remember();
    const TChoiceList &OpenedClass() const { return openedClass_; }
    const TChoiceList &OpenedCaveat() const { return openedCaveat_; }

    // A choice made in the dialog, passed on to the template window at once.
    void ClassChosen(int index);
    void CaveatChosen(int index);

    // The template row put in edit state (the dialog's check boxes and plug-in boxes change it);
    // null for the job details window.
    TQueryDataSet *EditTemplateRow();

    // Leaving a password box: a changed password goes to the template window's box and puts
    // its connection row in edit state, so that the next post stores it.
    void SrcPasswordLeft(const QString &password) { passwordLeft(true, password); }
    void DestPasswordLeft(const QString &password) { passwordLeft(false, password); }

    // The Test Connection buttons: the template window's routine, as for a submission (so that
    // it connects for a template opened for viewing); "Connected Successfully" on success.
    bool TestSource() { return test(true); }
    bool TestDestination() { return test(false); }

    // Save: posts the connection rows, writes a changed level or caveat with its logs, posts
    // the template row.
    void Save();
    // Close: asks whether to keep pending connection-row changes (Yes posts; No cancels them
    // and gives the window back its passwords) and gives the template window back the level
    // and caveat it had.
    void Close();

private:
    void passwordLeft(bool source, const QString &password);
    bool test(bool source);
    void post(TQueryDataSet &row);
    // The changed level and caveat into the template row; their log entries are handed back, to
    // be written once the row is stored.
    void writeHeaderChoices(TQueryDataSet &main, std::vector<std::function<void()>> &logs);

    TTemplateDialogCaller &caller_;
    Tdm_main &dm_;
    TChoiceList openedClass_, openedCaveat_;
    QString openedSrcPassword_, openedDestPassword_;
};

} // namespace vx::client
