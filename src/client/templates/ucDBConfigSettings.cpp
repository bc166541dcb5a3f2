/*
 * Applies the dialog's actions to the caller's data sets and boxes. Remember takes a snapshot of
 * the choices and passwords; later choices and passwords reach the caller at once, while a changed
 * connection row stays in edit state until Save or Close settles it. Save compares the caller's
 * present choices with the snapshot and Close restores from it, so Remember has to run before
 * both. Log entries are collected during the posting and written after it.
 */
#include "ucDBConfigSettings.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"
#include "common/ucAppConstants.h"
#include "common/ucTextRoutines.h"

namespace vx::client {

namespace {

// The types whose connection takes a server, a database, a user and a password here.
bool HasLogin(const QString &type)
{
    // A type not listed, such as "OLE DB" or "File", gets no login boxes in the template window's
    // layout.
    static const QStringList types = {QStringLiteral("Oracle"), QStringLiteral("SQL Server"),
                                      QStringLiteral("SQL Server Native"), QStringLiteral("SQL Azure"),
                                      QStringLiteral("DB2")};
    return types.contains(type, Qt::CaseSensitive);
}

// Oracle and DB2 name their server inside the database entry.
bool HasServer(const QString &type)
{
    // Alone this is also true for "File" or "OLE DB", so DBConfigLayout combines it with HasLogin.
    return type != QLatin1String("Oracle") && type != QLatin1String("DB2");
}

// Insert counts as well, so a new row not yet posted is treated as a pending change.
bool Editing(const TQueryDataSet &row)
{
    return row.State() == TDataSetState::Edit || row.State() == TDataSetState::Insert;
}

// A row already being edited or inserted is left as it is and keeps its pending values.
void EditRow(TQueryDataSet &row)
{
    if (row.State() == TDataSetState::Browse)
        row.Edit();
}

} // namespace

TDBConfigLayout DBConfigLayout(bool templateWindow, bool dbSrc, bool dbDest, const QString &srcType,
                               const QString &destType)
{
    TDBConfigLayout l;
    l.srcEnabled = dbSrc;
    l.destEnabled = dbDest;
    // The early return keeps the struct's defaults: login and server boxes shown whatever the
    // types, connection strings hidden.
    if (!templateWindow) {
        l.headerShown = false;
        l.passwordsShown = false;
        return l;
    }
    l.srcConnStrShown = srcType == QLatin1String("OLE DB");
    l.destConnStrShown = destType == QLatin1String("OLE DB");
    l.destPanelShown = destType != QLatin1String("File");
    l.srcLoginShown = HasLogin(srcType);
    // "Oracle" shows the login without the server box, "SQL Server" shows both, and "File" shows
    // neither.
    l.srcServerShown = l.srcLoginShown && HasServer(srcType);
    l.destLoginShown = HasLogin(destType);
    l.destServerShown = l.destLoginShown && HasServer(destType);
    return l;
}

QStringList DBConfigServerList(const QString &dbType, const QStringList &sqlServerInstances)
{
    // "SQL Azure" has a server box too, but gets no entries here.
    if (dbType != QLatin1String("SQL Server") && dbType != QLatin1String("SQL Server Native"))
        return {};
    if (!sqlServerInstances.isEmpty())
        return sqlServerInstances;
    return {GetComputerNameUpper()};
}

TDBConfigSettings::TDBConfigSettings(TTemplateDialogCaller &caller, Tdm_main &dm) : caller_(caller), dm_(dm) {}

TDBConfigLayout TDBConfigSettings::Layout() const
{
    return DBConfigLayout(caller_.IsTemplateWindow(), caller_.bDBSrc(), caller_.bDBDest(),
                          caller_.qry_IMP_SRC().Text(QStringLiteral("sDBType")),
                          caller_.qry_IMP_DEST().Text(QStringLiteral("sDBType")));
}

void TDBConfigSettings::Remember()
{
    // Kept as own copies, because ClassChosen, CaveatChosen and passwordLeft change the caller
    // while the dialog is open.
    openedClass_ = caller_.ClassList();
    openedCaveat_ = caller_.CaveatList();
    openedSrcPassword_ = caller_.SrcPassword();
    openedDestPassword_ = caller_.DestPassword();
}

void TDBConfigSettings::ClassChosen(int index)
{
    caller_.SetClassIndex(index);
}

void TDBConfigSettings::CaveatChosen(int index)
{
    caller_.SetCaveatIndex(index);
}

TQueryDataSet *TDBConfigSettings::EditTemplateRow()
{
    TQueryDataSet *main = caller_.qry_IMP_MAIN();
    if (!main)
        return nullptr;
    // The change is reported only on the move out of Browse, so further edits of the same pending
    // row do not report it again.
    if (main->State() == TDataSetState::Browse) {
        main->Edit();
        caller_.TemplateChanged();
    }
    return main;
}

void TDBConfigSettings::passwordLeft(bool source, const QString &password)
{
    // The comparison is with the caller's present box, not the snapshot: typing the opening
    // password again after a change counts as another change.
    if (!caller_.IsTemplateWindow() || password == (source ? caller_.SrcPassword() : caller_.DestPassword()))
        return;
    // Without edit state, post would skip the row and the new password would not be stored with
    // it.
    EditRow(source ? caller_.qry_IMP_SRC() : caller_.qry_IMP_DEST());
    if (source)
        caller_.SetSrcPassword(password);
    else
        caller_.SetDestPassword(password);
    caller_.TemplateChanged();
}

bool TDBConfigSettings::test(bool source)
{
    if (!caller_.IsTemplateWindow() || !(source ? caller_.Set_Src_DB(true) : caller_.Set_Dest_DB(true)))
        return false;
    DisplayInformationBox(QStringLiteral("Connected Successfully"));
    return true;
}

void TDBConfigSettings::post(TQueryDataSet &row)
{
    // RowPosted follows only a row that really was posted; a Post that raises skips it.
    if (!Editing(row))
        return;
    row.Post();
    caller_.RowPosted(row);
}

void TDBConfigSettings::Save()
{
    // Declared outside the callback so that the entries outlive it.
    std::vector<std::function<void()>> logs;
    caller_.PostTogether([&] {
        post(caller_.qry_IMP_SRC());
        post(caller_.qry_IMP_DEST());
        TQueryDataSet *main = caller_.qry_IMP_MAIN();
        // This leaves only the callback: the connection rows are already posted, and no log entry
        // is written.
        if (!main)
            return;
        const TChoiceList level = caller_.ClassList();
        const TChoiceList caveat = caller_.CaveatList();
        // The indexes decide whether the header is written at all; writeHeaderChoices then goes by
        // the texts to pick the fields.
        if (level.index != openedClass_.index || caveat.index != openedCaveat_.index)
            writeHeaderChoices(*main, logs);
        // Reached with unchanged choices too, so that edits begun through EditTemplateRow are
        // stored.
        post(*main);
    });
    // The logs tell what was stored: a refused save has raised before them.
    for (const auto &log : logs)
        log();
}

void TDBConfigSettings::writeHeaderChoices(TQueryDataSet &main, std::vector<std::function<void()>> &logs)
{
    EditRow(main);
    caller_.TemplateChanged();
    const QString code = main.Text(QStringLiteral("iMainCode"));
    const QString version = main.Text(QStringLiteral("iVerNum"));
    // Code 12 and version 3 give "[12:3]", the prefix of the action log texts.
    const QString object = QLatin1Char('[') + code + QLatin1Char(':') + version + QLatin1Char(']');
    const TChoiceList level = caller_.ClassList();
    const TChoiceList caveat = caller_.CaveatList();
    const QString oldCaveat = openedCaveat_.text();
    const auto set = [&main](const char *field, const QVariant &value) {
        main.SetFieldValue(main.FieldIndex(QString::fromLatin1(field)), value);
    };
    // An index below 0 means no caveat is chosen; the field then gets 0, not NULL.
    if (caveat.index < 0 && caveat.text() != oldCaveat) {
        set("ICAVEAT_ID", 0);
        const double mainCode = main.Number(QStringLiteral("iMainCode"));
        const double verNum = main.Number(QStringLiteral("iVerNum"));
        // Texts and numbers are captured by copy, because the entry runs after this method has
        // returned.
        logs.push_back([=, this] {
            dm_.InsertTemplateLog("Caveat [" + oldCaveat + "] was removed", mainCode, verNum);
            dm_.InsertActionLog(QStringLiteral("Caveat Delete"), object + " Caveat [" + oldCaveat + "] was deleted");
        });
    } else if (caveat.index >= 0 && caveat.text() != oldCaveat) {
        set("ICAVEAT_ID", caveat.value().toLongLong());
        const QString newCaveat = caveat.text();
        // A blank old caveat is logged as an assignment, any other as a replacement.
        if (IsBlank(oldCaveat))
            logs.push_back([=, this] {
                dm_.InsertActionLog(QStringLiteral("Caveat Assigned"), object + " Caveat [" + newCaveat + "] was assigned");
            });
        else
            logs.push_back([=, this] {
                dm_.InsertActionLog(QStringLiteral("Caveat Replaced"),
                                    object + " Caveat [" + oldCaveat + "] replaced with [" + newCaveat + "]");
            });
    }
    // Unlike the caveat, a level has no removal case: an index below 0 leaves the stored level
    // alone.
    if (level.index >= 0 && level.text() != openedClass_.text()) {
        set("iclass_level", level.value().toLongLong());
        const QString text = object + " Sec Class [" + openedClass_.text() + "] replaced with [" + level.text() + "]";
        logs.push_back([=, this] { dm_.InsertActionLog(QStringLiteral("Sec Class Replaced"), text); });
    }
}

void TDBConfigSettings::Close()
{
    TQueryDataSet &src = caller_.qry_IMP_SRC();
    TQueryDataSet &dest = caller_.qry_IMP_DEST();
    if (Editing(src) || Editing(dest)) {
        // One question covers both rows. mrYes posts them, and post skips the one that is not
        // pending; any other answer cancels both.
        if (Tuc_Config(dm_, *dm_.dbMain).CloseWithoutSave(true) == mrYes) {
            caller_.PostTogether([&] {
                post(src);
                post(dest);
            });
        } else {
            src.Cancel();
            dest.Cancel();
            // A password typed here went to the window's box; discarded with its row, it must
            // not be stored by the window's next post either.
            if (caller_.IsTemplateWindow()) {
                caller_.SetSrcPassword(openedSrcPassword_);
                caller_.SetDestPassword(openedDestPassword_);
            }
        }
    }
    if (caller_.IsTemplateWindow()) {
        // Done whatever the answer, and also when nothing was pending, since choices reach the
        // window as soon as they are made.
        caller_.SetCaveatIndex(openedCaveat_.index);
        caller_.SetClassIndex(openedClass_.index);
    }
}

} // namespace vx::client
