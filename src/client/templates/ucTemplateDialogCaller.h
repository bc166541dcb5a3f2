#pragma once
// What the template dialogs (settings, notes, global variables) use of the window that opens
// them. Two windows open them: the template window, on the rows of its edit buffer (or, for a
// template opened for viewing, rows whose every post is committed by the window), and the job
// details window, which hands the settings dialog only its template's two connection rows on
// the repository and saves them itself afterwards. The template window implements the whole
// interface; TJobDetailsRows is the job details window's side.
#include "client/common/ucQueryDataSet.h"
#include "client/shell/ucMainState.h"
#include "ucChoiceList.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vx::client {


class TTemplateDialogCaller {
public:
    virtual ~TTemplateDialogCaller() = default;

    // False for the job details window: it has no template row, level or caveat boxes, password
    // boxes or connection routines of its own, so the settings dialog hides what needs them.
    virtual bool IsTemplateWindow() const { return true; }

    // The version's IMP_MAIN row; null for the job details window.
    virtual TQueryDataSet *qry_IMP_MAIN() = 0;
    virtual TQueryDataSet &qry_IMP_SRC() = 0;
    virtual TQueryDataSet &qry_IMP_DEST() = 0;
    virtual TMyOpenType Open_type() const = 0;
    // The source / the destination is a database whose connection settings may be edited.
    virtual bool bDBSrc() const = 0;
    virtual bool bDBDest() const = 0;

    // A dialog changed the template's rows (the template window clears bSaved).
    virtual void TemplateChanged() {}
    // A dialog posted one of the rows (the template window commits it where a post is a commit
    // point, a template opened for viewing).
    virtual void RowPosted(TQueryDataSet &row) { (void)row; }
    // Runs a dialog's posts as one commit point (the template window, for a template opened for
    // viewing: its rows reach the repository together after the last post, or none does).
    virtual void PostTogether(const std::function<void()> &posts) { posts(); }

    // The template window's security-level and caveat boxes; a dialog's change of the choice is
    // passed on at once.
    virtual TChoiceList ClassList() const { return {}; }
    virtual void SetClassIndex(int index) { (void)index; }
    virtual TChoiceList CaveatList() const { return {}; }
    virtual void SetCaveatIndex(int index) { (void)index; }

    // The template window's password boxes, in clear and in memory only: the window stores them
    // sealed when it posts the connection rows.
    virtual QString SrcPassword() const { return {}; }
    virtual void SetSrcPassword(const QString &password) { (void)password; }
    virtual QString DestPassword() const { return {}; }
    virtual void SetDestPassword(const QString &password) { (void)password; }

    // The template window's test connections, with the rows' current values and the password
    // boxes: true when connected; false once the failure ("Source: " / "Destination: " and the
    // driver's text) has been shown.
    virtual bool Set_Src_DB(bool bSubmit) { (void)bSubmit; return false; }
    virtual bool Set_Dest_DB(bool bSubmit) { (void)bSubmit; return false; }
};

// The job details window as the settings dialog's caller: its template's two connection rows
// and whether each side has settings the dialog may change.
class TJobDetailsRows : public TTemplateDialogCaller {
public:
    TJobDetailsRows(TQueryDataSet &src, TQueryDataSet &dest, bool dbSrc, bool dbDest)
        : src_(src), dest_(dest), dbSrc_(dbSrc), dbDest_(dbDest)
    {
    }

    bool IsTemplateWindow() const override { return false; }
    TQueryDataSet *qry_IMP_MAIN() override { return nullptr; }
    TQueryDataSet &qry_IMP_SRC() override { return src_; }
    TQueryDataSet &qry_IMP_DEST() override { return dest_; }
    TMyOpenType Open_type() const override { return mytView; }
    bool bDBSrc() const override { return dbSrc_; }
    bool bDBDest() const override { return dbDest_; }

private:
    TQueryDataSet &src_;
    TQueryDataSet &dest_;
    bool dbSrc_, dbDest_;
};

} // namespace vx::client
