#pragma once
// TConfigSession: the template window's work without its widgets. It owns the window's edit
// buffer, the template store bound to it and the window's datasets (the version's rows in the
// buffer; the folders and validation message sets in the repository), opens a version by mode,
// and runs Save, the header post and the logic of Close: the save question, the commit, the
// discard, the lock release, the template log and the folder shortcut. The window supplies its
// controls' values through TConfigSessionWindow.
#include "ucEditBuffer.h"

#include "client/foundation/ucTemplateEditorLink.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/shell/ucMainState.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vx::client {

class Tdm_main;
class TColumnMapping;

// What the session reads of, and tells, the window that shows it. Every member has a plain
// default (empty boxes, nothing chosen, checks that pass), so a window implements what it has.
class TConfigSessionWindow {
public:
    virtual ~TConfigSessionWindow() = default;

    // The password boxes of the Source and Destination pages, in clear.
    virtual QString SrcPasswordText() const { return {}; }
    virtual QString DestPasswordText() const { return {}; }
    virtual void setSrcPassword(const QString &) {}
    virtual void setDestPassword(const QString &) {}
    // The destination's default date and time format boxes of the Destination page.
    virtual QString DestDateFormat() const { return {}; }
    virtual QString DestTimeFormat() const { return {}; }
    virtual void setDestDateFormat(const QString &) {}
    virtual void setDestTimeFormat(const QString &) {}
    // The integer of the chosen caveat and security level; none when nothing is chosen.
    virtual std::optional<qint64> ChosenCaveat() const { return std::nullopt; }
    virtual std::optional<qint64> ChosenClassLevel() const { return std::nullopt; }

    // The current sequence's columns and tables were reopened (the store's request): the grids
    // follow, sorted by name where pi_UseCurrentSort asks for the sort in use.
    virtual void OpenDestTblSrcFlds(bool) {}
    // The version was opened for viewing: the window's editing controls become read-only.
    virtual void setReadOnly() {}
    // Save's steps that belong to the window's rules: the template kind and sSrcDest worked out
    // again, the level and caveat lists (with the caveat registered when pi_bSave is set).
    virtual void SetTemplateType() {}
    virtual void SetClass() {}
    virtual void SetCaveats(bool) {}
    // Save found the template finalised: the window closes.
    virtual void CloseWindow() {}
    // Close: the template's shortcut under the business folder it was opened from; false when
    // none was added.
    virtual bool AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                        const QString &pi_sTempName, const QString &pi_sStatus)
    {
        Q_UNUSED(pi_TargetNode);
        Q_UNUSED(pi_iTempID);
        Q_UNUSED(pi_iVerNum);
        Q_UNUSED(pi_sTempName);
        Q_UNUSED(pi_sStatus);
        return false;
    }
};

// How a close request ended.
enum class TCloseDecision {
    Refused,    // Cancel, or Save failed its checks: the window stays open
    Saved,      // Yes: the template was saved
    Discarded,  // No: the changes are dropped
    NoQuestion, // nothing was unsaved (or the window only views): the close goes on
};

class TConfigSession : public TTemplateEditorLink {
public:
    // Opening mode and user as the main window gives them; the datasets are made, nothing is
    // opened yet.
    TConfigSession(Tdm_main &dm, TConfigSessionWindow &window, TMyOpenType openType, const QString &userId);
    ~TConfigSession() override;
    TConfigSession(const TConfigSession &) = delete;
    TConfigSession &operator=(const TConfigSession &) = delete;

    // ---- the window's datasets ----
    TQueryDataSet &qry_IMP_MAIN() override { return *qry_IMP_MAIN_; }
    TQueryDataSet &qry_IMP_SRC() override { return *qry_IMP_SRC_; }
    TQueryDataSet &qry_IMP_DEST() override { return *qry_IMP_DEST_; }
    TQueryDataSet &qry_xml_List() override { return *qry_xml_List_; }
    TQueryDataSet &qry_Imp_Cfg() override { return *qry_Imp_Cfg_; }
    TQueryDataSet &qry_Imp_Src_Fld() override { return *qry_Imp_Src_Fld_; }
    TQueryDataSet &qry_Imp_Dest_Tbl() override { return *qry_Imp_Dest_Tbl_; }
    TQueryDataSet &qry_Imp_Dest_Fld() override { return *qry_Imp_Dest_Fld_; }
    TQueryDataSet &tb_Sys_ErrorsSet() override { return *tb_Sys_ErrorsSet_; }
    TQueryDataSet &qry_IMP_RULES() { return *qry_IMP_RULES_; }
    TQueryDataSet &Qry_ParellelTemplates() { return *Qry_ParellelTemplates_; }
    TQueryDataSet &qry_Sys_Dir() { return *qry_Sys_Dir_; }

    // ---- the store's link to the window ----
    DbConnection &EditBuffer() override { return buffer_->Connection(); }
    void VersionOpening(qint64 iMainCode, qint64 iVerNum) override;
    QString sUserId() const override { return sUserId_; }
    void setSrcPassword(const QString &password) override;
    void setDestPassword(const QString &password) override;
    void OpenDestTblSrcFlds(bool pi_UseCurrentSort) override;
    void setReadOnly() override;

    // Runs several posts as one commit point. A version opened for viewing commits each post at
    // once; here its rows reach the repository in one transaction after the last post, or none
    // does. In new and edit mode the posts go to the buffer as always.
    void PostTogether(const std::function<void()> &posts);
    // The buffer takes the version's rows as the repository holds them now, and the header rows
    // not being edited show them (after a refused commit of a viewed version).
    void ReloadStoredRows();

    // The current sequence's source columns and destination tables, and the current table's
    // destination columns, reopened from the buffer (the store's OpenDestTblSrcFlds does this
    // before it tells the window).
    void OpenSequenceDetails();

    Tuc_Config &uc_Config() { return *uc_Config_; }
    // The Data Mapping page's lists of the current sequence: their order and the mapping.
    TColumnMapping &Mapping() { return *mapping_; }
    TTemplateEditBuffer &Buffer() { return *buffer_; }
    Tdm_main &dm() { return dm_; }
    // The window that shows the session (its password boxes and the like).
    const TConfigSessionWindow &Window() const { return window_; }

    // ---- public state of the window ----
    TMyOpenType Open_type;
    double iMainCode = 0;    // the code and version the main window opened (0 for a new template)
    double iVerNum = 0;
    double TargetNode = 0;   // the business folder a new template's shortcut goes to
    bool bSaved = true;      // no unsaved changes; posts of the template row clear it
    bool bCompleted = false; // the template became "Ready" while the window was open
    bool bCanClose = true;
    bool bFromCloseEvent = false;
    bool bCloseAfterError = false;  // opening failed: the window closes once shown
    // The destination tables window's "List Target Tables" box, kept from one opening to the next.
    bool bListDestTables = true;
    bool bSrcFldsLoaded = false;    // the mapping editor holds the source columns; a post clears it
    QString sOrigCaption;    // four blanks, the code, " : " and the version
    QString sSrcDest;        // source type " --> " destination type, written on Save
    QStringList lstGlobalVars;
    // The Details page's check (name, validation message set, security level); null passes.
    std::function<bool()> ValidateDetailsPage;

    // ---- the rule editor's engine settings ----
    // What the window last gave the rule editor's engine, on showing and before an export: the
    // source date and time formats and the global variables; the editor builds its engine with
    // them (bGiven false: the editor reads them from the rows itself).
    struct TExpressionObjects {
        QString sDateFormat, sTimeFormat, sGlobalVar;
        bool bGiven = false;
    };
    TExpressionObjects ExpressionObjects;

    // ---- creation and showing ----
    // On creation: opens the version by mode through the store (the main window's template
    // list gives the version for edit and view) and, for a new template, fills the new row's
    // defaults. Raises with the store's message; bCloseAfterError is then set.
    void OpenTemplate();
    // The new row's defaults: status "Edit", no simulation, load balancing on, rejection on a
    // rule, the users and times, the destination formats "dd/mm/yyyy|hh:nn:ss" and the first
    // validation message set.
    void SetNewTemplateDefaults();
    // Show: bSaved set, sOrigCaption composed from the store's code and version.
    void PrepareShow();
    // The caption for the status text (ShowTemplateStatus) over the name entered now.
    QString ComposeCaption(const QString &statusText) const;
    // lstGlobalVars := sCustFld2 split at ",".
    void SetGlobalVariables();
    // The version's own parallel links (Qry_ParellelTemplates), opened for the grid of the
    // Details page.
    void OpenParallelTemplates();
    // The templates that call this version, read from the repository: as their serial next
    // template, and as one of their parallel templates; one line "[ code:version ] name" each.
    QStringList CalledNextBy();
    QStringList CalledParallelBy();

    // ---- saving ----
    // The Save button: sSrcDest worked out, SaveTemplate, bSaved on success. True: the window
    // closes unless the close question started it. A failed commit raises, the window as it is.
    bool Save();
    // The checks, the header post, the details' posts and the commit; "Edit " logged in edit
    // mode; a finalised template completes and closes the window.
    bool SaveTemplate();
    // The header values set and the row posted where the mode allows it; the connection rows
    // and XML list posted; the four datasets reopened.
    bool PostTemplateHeader();
    // sSrcDest from the source and destination types of the rows.
    void WorkOutSrcDest();
    // Unsaved work: bSaved cleared, the buffer changed, or a name typed into an unposted row.
    bool HasUnsavedWork();

    // ---- closing ----
    // The close request: the save question in new and edit mode when work is
    // unsaved (Yes, No and Cancel; only Yes and No while the main window closes), Yes saves.
    TCloseDecision CloseQuery(bool bMainWindowClosing);
    // The close itself: the buffer's changes discarded and the edit state
    // cleared, the edit lock released in new and edit mode, and in new mode or for a new
    // version the folder shortcut, only when the version's template row is stored.
    void CloseTemplate();
    // The version's template row in the repository: its name and status; false when none.
    bool StoredTemplateRow(QString *name, QString *status);

private:
    TQueryDataSet *makeDataSet(DbConnection &db, const QString &sql, const QString &table);
    void sealPassword(TQueryDataSet &ds, const QString &table, const QString &clear);
    bool editing() const { return Open_type == mytNew || Open_type == mytEdit; }
    // A viewed version's buffer committed; refused or failed, what is stored now is reloaded.
    void commitViewedRows();

    Tdm_main &dm_;
    TConfigSessionWindow &window_;
    QString sUserId_;
    std::unique_ptr<TTemplateEditBuffer> buffer_;
    std::vector<std::unique_ptr<TQueryDataSet>> sets_;
    TQueryDataSet *qry_IMP_MAIN_, *qry_IMP_SRC_, *qry_IMP_DEST_, *qry_xml_List_, *qry_Imp_Cfg_, *qry_Imp_Src_Fld_,
        *qry_Imp_Dest_Tbl_, *qry_Imp_Dest_Fld_, *qry_IMP_RULES_, *Qry_ParellelTemplates_, *qry_Sys_Dir_,
        *tb_Sys_ErrorsSet_;
    std::unique_ptr<Tuc_Config> uc_Config_;
    std::unique_ptr<TColumnMapping> mapping_;
    bool closed_ = false;
    int postsTogether_ = 0;  // PostTogether runs: the viewed version's posts wait for its commit
};

} // namespace vx::client
