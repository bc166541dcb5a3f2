/*
 * Runs the New, Edit, View and Delete commands of the template list up to the opened editor or the
 * deleted version. A command that may not go on leaves with false. New, Edit and View set
 * state_.Open_type and go through CreateForm, which takes the key and folder from the list and
 * hands them to the editors object; the mode has to be set before that call because the factory
 * reads it while the editor loads. New and Edit switch the list's buttons off before they open an
 * editor and have them worked out again if none comes up.
 */
#include "ucTemplateFlows.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"
#include "common/vxSqlStatement.h"

#include <algorithm>

namespace vx::client {

namespace {

const QString kRecordType = QStringLiteral("DPT");
// Rights are asked at security level 1; the library shows its own refusal where asked to.
constexpr int kSecLevel = 1;

// The cursor, and the wait panel, come back however a flow ends.
class TScoped {
public:
    TScoped(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
    ~TScoped() { set_(false); }

private:
    std::function<void(bool)> set_;
};

bool HasRow(DbConnection &db, const QString &sql, const QString &p1, double v1, const QString &p2, double v2)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(p1, v1);
    q.setValue(p2, v2);
    q.exec();
    return q.next();
}

} // namespace

TTemplateFlows::TTemplateFlows(TMainState &state, Tdm_main &dm, TSecurity &security, TTemplateList &list,
                               TTemplateEditors &editors, TTemplateFlowView view)
    : state_(state), dm_(dm), security_(security), list_(list), editors_(editors), view_(std::move(view))
{
}

void TTemplateFlows::setWaitPanel(bool shown) const
{
    if (view_.waitPanel)
        view_.waitPanel(shown);
}

void TTemplateFlows::setHourglass(bool busy) const
{
    if (view_.hourglass)
        view_.hourglass(busy);
}

QObject *TTemplateFlows::CreateForm(bool pi_bnext)
{
    double code = 0, ver = 0;
    // In new mode no key is read, so 0 and 0 go along and Open ignores them; no selected folder
    // means 0, the root.
    if (state_.Open_type != mytNew)
        list_.SelectedKey(code, ver);
    return editors_.Open(!pi_bnext, pi_bnext, code, ver, list_.SelectedFolder().value_or(0));
}

QObject *TTemplateFlows::CreatefcConfigForm(bool pi_bnext)
{
    return editors_.Open(false, pi_bnext, state_.iNextMainCode, state_.iNextVersion, 0);
}

bool TTemplateFlows::NewTemplate()
{
    TScoped cursor([this](bool busy) { setHourglass(busy); });
    bool granted = false;
    // With an empty lstNewClassLvl no right is asked and the refusal below follows. In the loop
    // the call stands to the left of granted, since the other order would skip the remaining
    // questions after the first yes.
    if (!state_.lstNewClassLvl.isEmpty()) {
        // Every level is asked, as the library may log each question.
        for (const char *level : {"10", "20", "30", "40"})
            granted = security_.has_permission(kRecordType, QString::fromLatin1(level), QStringLiteral("CREATE"),
                                               kSecLevel, 0) || granted;
    }
    if (!granted) {
        DisplayErrorBox(security_.get_message(3));
        return false;
    }
    state_.Open_type = mytNew;
    list_.SetEditNewButtons(false);
    if (CreateForm(false))
        return true;
    list_.RefreshButtonsStatus();
    return false;
}

bool TTemplateFlows::EditTemplate()
{
    TScoped wait([this](bool shown) { setWaitPanel(shown); });
    list_.bGridFirstColumn = false;
    double code = 0, ver = 0;
    const bool row = list_.SelectedKey(code, ver);
    // With Edit disabled, an editor already open on the selected row is brought up in place of the
    // message; the result is false either way because no new editor opened.
    if (!list_.commands.edit) {
        if (!(row && editors_.ShowOpenedTemplate(code, ver)))
            DisplayErrorBox(QStringLiteral("Only one template allowed in edit mode!"));
        return false;
    }
    TScoped cursor([this](bool busy) { setHourglass(busy); });
    if (!row)
        return false;
    const QString level = list_.SelectedValue(QStringLiteral("iclass_level")).toString();
    if (!security_.has_permission(kRecordType, level, QStringLiteral("EDIT"), kSecLevel, 1))
        return false;
    if (editors_.ShowOpenedTemplate(code, ver))
        return false;

    const TTemplateLock lock = TTemplateList::ReadLock(*dm_.dbMain, code, ver);
    if (lock.locked) {
        // Another user's lock ends the command; the user's own lock brings just a warning, since
        // ClaimLock accepts it too.
        if (lock.lockedBy != state_.sUserID) {
            DisplayErrorBox(dm_.Get_Message(69, lock.lockedBy));
            return false;
        }
        DisplayWarningBox(dm_.Get_Message(69, lock.lockedBy));
    }
    state_.Open_type = mytEdit;
    // A Ready version is not locked: its edit makes a new version, so a question takes the place
    // of the lock. For any other status ClaimLock decides, as the lock read above may be out of
    // date by now.
    const bool ready = list_.SelectedValue(QStringLiteral("sStatus")).toString() == QLatin1String("Ready");
    if (!ready) {
        if (!ClaimLock(code, ver)) {
            // Another user took the lock since it was read.
            DisplayErrorBox(dm_.Get_Message(69, TTemplateList::ReadLock(*dm_.dbMain, code, ver).lockedBy));
            return false;
        }
    } else if (ConfirmYesNo(QStringLiteral("New version will be created , are you sure ?")) != mrYes) {
        return false;
    }
    list_.SetEditNewButtons(false);
    if (CreateForm(false))
        return true;
    // No editor came up: the lock taken for it is given back.
    if (!ready)
        releaseOwnLock(code, ver);
    list_.RefreshButtonsStatus();
    return false;
}

bool TTemplateFlows::ViewTemplate(int selectedColumn)
{
    // No selection (-1) takes the edit path just as column 0 does, with its rights and lock;
    // viewing starts at column 1.
    if (selectedColumn <= 0)
        return EditTemplate();
    bool opened = false;
    if (list_.commands.view && list_.HasRows()) {
        TScoped wait([this](bool shown) { setWaitPanel(shown); });
        try {
            state_.Open_type = mytView;
            double code = 0, ver = 0;
            list_.SelectedKey(code, ver);
            if (!editors_.ShowOpenedTemplate(code, ver)) {
                TScoped cursor([this](bool busy) { setHourglass(busy); });
                opened = CreateForm(false) != nullptr;
            }
        } catch (...) {
            // A view that fails leaves the list as it was.
        }
    }
    // Runs last so that the command flags take account of an editor that has just opened.
    list_.dbgTemplatesEnter();
    return opened;
}

bool TTemplateFlows::ClaimLock(double iMainCode, double iVerNum)
{
    // The condition and the write are one statement, so of two clients claiming a free version the
    // second matches no row. A null iLocked counts as free, and a version that does not exist also
    // gives false.
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("update Imp_Main set iLocked\t = 1 ,sLockedBy =:sLockedBy\n"
                            "where iMainCode = :iMainCode and iVerNum = :iVerNum \n"
                            "and (iLocked is null or iLocked <> 1 or sLockedBy = :sLockedBy)"));
    q.setValue(u"sLockedBy", state_.sUserID);
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
    return q.rowsAffected() == 1;
}

void TTemplateFlows::releaseOwnLock(double iMainCode, double iVerNum)
{
    SqlStatement q(*dm_.dbMain);
    // The sLockedBy condition leaves a lock that someone else holds alone. The name stays in the
    // row after the release; iLocked alone says whether it is locked.
    q.setSql(QStringLiteral("update Imp_Main set iLocked = 0\n"
                            "where iMainCode = :iMainCode and iVerNum = :iVerNum and sLockedBy = :sLockedBy"));
    q.setValue(u"sLockedBy", state_.sUserID);
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
}

bool TTemplateFlows::CanDeleteTemplate(double iMainCode, double iVerNum)
{
    struct Check {
        const char *sql;
        const char *codeParam;
        const char *verParam;
        int message;
    };
    static const Check checks[] = {
        {"select * from Sys_Jobs_Que where iMainCode=:iMainCode and iVerNum=:iVerNum", "iMainCode", "iVerNum", 17},
        {"select * from Sys_Jobs_Jnl where iMainCode=:iMainCode and iVerNum=:iVerNum", "iMainCode", "iVerNum", 17},
        {"select * from Imp_Main where iNextiImpCode=:iNextiImpCode and iNextVerNum=:iNextVerNum and ideleted = 0",
         "iNextiImpCode", "iNextVerNum", 18},
        {"select * from IMP_MAIN_PRL where IMAINCODE_PRL=:IMAINCODE_PRL and IVERNUM_PRL=:IVERNUM_PRL", "IMAINCODE_PRL",
         "IVERNUM_PRL", 18},
    };
    // The first hit ends the checks: a version with a queued job that is also a follow-up shows
    // message 17 and not 18.
    for (const Check &c : checks)
        if (HasRow(*dm_.dbMain, QString::fromLatin1(c.sql), QString::fromLatin1(c.codeParam), iMainCode,
                   QString::fromLatin1(c.verParam), iVerNum)) {
            DisplayErrorBox(dm_.Get_Message(c.message));
            return false;
        }
    return true;
}

bool TTemplateFlows::DeleteTemplate()
{
    double code = 0, ver = 0;
    if (!list_.commands.del || !list_.SelectedKey(code, ver))
        return false;
    const QString level = list_.SelectedValue(QStringLiteral("iclass_level")).toString();
    if (!security_.has_permission(kRecordType, level, QStringLiteral("DELETE"), kSecLevel, 1))
        return false;
    // Delete_Template works in a transaction of its own, so one already open is refused before the
    // checks and the question.
    if (dm_.InTransaction()) {
        DisplayErrorBox(dm_.Get_Message(70));
        return false;
    }
    if (!CanDeleteTemplate(code, ver))
        return false;
    if (ConfirmYesNo(dm_.Get_Message(12, TTemplateList::KeyText(code), TTemplateList::KeyText(ver))) != mrYes)
        return false;

    TQueryDataSet &ds = list_.CurrentDataSet();
    // Noted before the delete, because Reopen closes the data set.
    state_.iRecBookmark = ds.RecNo();
    bool deleted = false;
    try {
        // The store moves the version in one transaction of its own, rolled back on failure.
        Tuc_Config(dm_, *dm_.dbMain).Delete_Template(qint64(code), qint64(ver), true);
        deleted = true;
    } catch (const EVxError &e) {
        DisplayErrorBox(e.message());
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromLocal8Bit(e.what()));
    }
    list_.Reopen();
    // With a bookmark of 4 and four rows left, the smaller value is 3, the last row; an empty list
    // has no row to go to.
    if (ds.RecordCount() > 0)
        ds.MoveTo(std::min(state_.iRecBookmark, ds.RecordCount() - 1));
    list_.RefreshButtonsStatus();
    return deleted;
}

} // namespace vx::client
