#pragma once
// The script window: shows an SQL script in the code editor, lets the person edit, copy and save
// it and, when its opener allows, runs it on the template's source or destination database.
// Hand-over (properties): "qry_AcceptedTable" the script, "bExecuteScripts" whether it may run,
// "ScriptTarget" (TScriptTarget) where it runs; result: "bScriptsExecuted".
#include "client/common/widgets/fcbase.h"
#include "client/mapping/ucScriptRunner.h"

#include <functional>

class QMenu;
class QPushButton;

namespace vx::client {

class CodeEditor;
class Tdm_main;

class Tfc_AcceptedTbl : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QString qry_AcceptedTable MEMBER qry_AcceptedTable)
    Q_PROPERTY(bool bExecuteScripts MEMBER bExecuteScripts)
    Q_PROPERTY(vx::client::TScriptTarget ScriptTarget READ scriptTarget WRITE setScriptTarget)
    Q_PROPERTY(bool bScriptsExecuted MEMBER bScriptsExecuted)
public:
    explicit Tfc_AcceptedTbl(Tdm_main *dm = nullptr, QWidget *parent = nullptr);
    ~Tfc_AcceptedTbl() override;

    QString qry_AcceptedTable;
    bool bExecuteScripts = true;
    TScriptTarget ScriptTarget;
    TScriptTarget scriptTarget() const { return ScriptTarget; }
    void setScriptTarget(const TScriptTarget &target) { ScriptTarget = target; }
    bool bScriptsExecuted = false;

    CodeEditor *txtEditor;
    QPushButton *btnCreateTable;
    QPushButton *btnCopyToClipboard;
    QMenu *popupMenu;
    // The statements of the last run on the destination database.
    QStringList lstSQL;

    // "Execute Scripts".
    void btnCreateTableClick();
    // "Save to File..." once a file was chosen; asks before replacing an existing file.
    bool SaveToFile(const QString &fileName);
    // The save dialog; tests answer it.
    std::function<QString(QWidget *)> ChooseSaveFile;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void saveToFileClick();

    Tdm_main *dm_;
};

} // namespace vx::client
