/*
 * Opens three modal dialogs on behalf of the template window. Each command builds a short-lived
 * caller object on the stack that forwards the dialog's requests to the window and its session, so
 * the dialogs read and change the window's own rows and boxes. The dialog holds on to that caller
 * while it runs, so the caller is created first and outlives it.
 */
#include "ConfigDialogs.h"

#include "fcConfig.h"
#include "fcDBConfig.h"
#include "fcGlobanVar.h"
#include "fcTemplateNotes.h"

#include "client/templates/ucTemplateDialogCaller.h"
#include "client/templates/ucTemplateKinds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace vx::client {

namespace {

// Copies a combo box into parallel lists, so texts[i] and values[i] describe the same item. Items
// without data give an empty value, and index is -1 when nothing is chosen. The result is a
// snapshot; a choice goes back through the matching Set...Index method.
TChoiceList choicesOf(const QComboBox *box)
{
    TChoiceList list;
    for (int i = 0; i < box->count(); ++i) {
        list.texts << box->itemText(i);
        list.values << box->itemData(i).toString();
    }
    list.index = box->currentIndex();
    return list;
}

// The template window as the dialogs' caller: its session's rows, its boxes and its test
// connections.
class TConfigDialogCaller : public TTemplateDialogCaller {
public:
    explicit TConfigDialogCaller(Tfc_Config &window) : w_(window) {}

    TQueryDataSet *qry_IMP_MAIN() override { return &w_.Session().qry_IMP_MAIN(); }
    TQueryDataSet &qry_IMP_SRC() override { return w_.Session().qry_IMP_SRC(); }
    TQueryDataSet &qry_IMP_DEST() override { return w_.Session().qry_IMP_DEST(); }
    TMyOpenType Open_type() const override { return w_.Open_type; }
    bool bDBSrc() const override { return flags().bDBSrc; }
    bool bDBDest() const override { return flags().bDBDest; }
    // Clearing bSaved marks the session's template as having unsaved changes.
    void TemplateChanged() override { w_.Session().bSaved = false; }
    void PostTogether(const std::function<void()> &posts) override { w_.Session().PostTogether(posts); }
    TChoiceList ClassList() const override { return choicesOf(w_.cmbClassLevel); }
    void SetClassIndex(int index) override { w_.cmbClassLevel->setCurrentIndex(index); }
    TChoiceList CaveatList() const override { return choicesOf(w_.cmbCaveat); }
    void SetCaveatIndex(int index) override { w_.cmbCaveat->setCurrentIndex(index); }
    QString SrcPassword() const override { return w_.SrcPasswordText(); }
    void SetSrcPassword(const QString &password) override { w_.setSrcPassword(password); }
    QString DestPassword() const override { return w_.DestPasswordText(); }
    void SetDestPassword(const QString &password) override { w_.setDestPassword(password); }
    // The argument is ignored here: the window's own connection test runs either way, with true
    // for the source and false for the destination.
    bool Set_Src_DB(bool) override { return w_.TestConnection(true); }
    bool Set_Dest_DB(bool) override { return w_.TestConnection(false); }

private:
    // Worked out from both rows' sDBType on each call rather than kept, so a database type changed
    // while the dialog is open counts from the next call.
    TDBConfigFlags flags() const
    {
        return CheckDBConfig(w_.Session().qry_IMP_SRC().Text(QStringLiteral("sDBType")),
                             w_.Session().qry_IMP_DEST().Text(QStringLiteral("sDBType")));
    }
    Tfc_Config &w_;
};

} // namespace

void ShowTemplateNotes(Tfc_Config &window)
{
    TConfigDialogCaller caller(window);
    // The dialog is a child of the window, so it could be destroyed with its parent during exec().
    // The QPointer then turns null and the delete below does nothing instead of freeing it twice.
    QPointer<Tfc_TemplateNotes> dialog = new Tfc_TemplateNotes(caller, window.Session().dm(), &window);
    dialog->exec();
    delete dialog;  // before the caller it points to
}

void ShowGlobalVariables(Tfc_Config &window)
{
    TConfigDialogCaller caller(window);
    QPointer<Tfc_GlobalVar> dialog = new Tfc_GlobalVar(caller, &window);
    dialog->exec();
    delete dialog;  // before the caller it points to
}

void ShowTemplateSettings(Tfc_Config &window)
{
    TConfigDialogCaller caller(window);
    // The context may come without a state; the dialog then gets an empty server list.
    const QStringList servers = window.Context().state ? window.Context().state->lsOLEDBSQLServers : QStringList();
    QPointer<Tfc_DBConfig> dialog = new Tfc_DBConfig(caller, window.Session().dm(), servers, &window);
    dialog->exec();
    delete dialog;  // before the caller it points to
}

} // namespace vx::client
