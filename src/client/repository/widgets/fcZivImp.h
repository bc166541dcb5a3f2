#pragma once
// "External Repository:  ": the templates of one local template repository file, with Import,
// Import All, Delete and Delete All. Opened with a template editor as its caller, it first exports
// that editor's version into the file (from the editor's edit buffer); with bBulkExport set it
// does so invisibly and silently, except for errors. Export and the imports run behind the wait
// form on a worker with connections of its own; the boxes, the shortcut and the list follow on
// the main thread. Thin over TTemplateExport, TTemplateImport and TRepositoryFileDelete.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <exception>
#include <functional>
#include <memory>

class QPushButton;
class QTimer;

namespace vx::client {

class TMainWindowTemplates;
class TMyDBGrid;
class TQueryDataSet;
class TRepositoryFile;
class TSequenceEditorCaller;
class TTemplateImport;
struct TImportedTemplate;

class Tfc_ZivImp : public Tfc_base {
    Q_OBJECT
    // Hand-over values, set by the caller before the window is shown.
    Q_PROPERTY(QString sDBFilePath MEMBER sDBFilePath)
    Q_PROPERTY(bool bBulkExport MEMBER bBulkExport)
public:
    // `main` may be null: the main window of the context is used then (or none).
    explicit Tfc_ZivImp(const TShellContext &context, QWidget *parent = nullptr, TMainWindowTemplates *main = nullptr);
    ~Tfc_ZivImp() override;

    QString sDBFilePath;
    bool bBulkExport = false;
    bool bExit = false;  // the file failed to open; the window closes itself
    bool bHasFolderName() const;

    TMyDBGrid *dbgTemplates;
    QPushButton *btnImport, *btnImportAll, *btnDelete, *btnDeleteAll, *btnSave, *btnClose;
    QTimer *tmClose;

    // The file holds no template of the calling editor's code and version; else the duplicate
    // message (not in bulk mode) and false.
    bool CanExport();
    void btnSaveClick();
    void btnImportClick();
    void btnImportAllClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    // The template list of the file, reopened; errors are ignored.
    void OpenFileTables();
    void RefreshButtons();
    TQueryDataSet *List() const { return tb_IMP_MAIN_ZivImp_.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    TSequenceEditorCaller *editor() const;
    // The current template of the list; false when the list is empty.
    bool current(double &iMainCode, double &iVerNum) const;
    // Closes the list (its reading cursor would keep a worker from writing the file).
    void closeList();
    void afterImport(const TImportedTemplate &t);
    // Runs an import behind the wait form on a worker with connections of its own to the file and
    // the repository; the error it ended with, if any.
    std::exception_ptr runImport(const std::function<void(TTemplateImport &)> &work);

    TShellContext context_;
    std::unique_ptr<TMainWindowTemplates> ownMain_;
    TMainWindowTemplates *main_;
    std::unique_ptr<TRepositoryFile> file_;
    std::unique_ptr<TQueryDataSet> tb_IMP_MAIN_ZivImp_;
    QWidget *pnlButtons_;
    bool shown_ = false;
};

} // namespace vx::client
