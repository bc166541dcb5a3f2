#pragma once
// "Template Shortcuts": every business folder holding a shortcut of one template version, with
// its path from the top of the tree; a double click takes the main window to that folder and
// the version's row. The opener sets the caption (the template's text) and the properties
// "imainCode" and "iVerNum".
#include "client/repository/ucTemplateShortcuts.h"
#include "client/shell/widgets/ShellContext.h"

#include <QDialog>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace vx::client {

class TMainWindowTemplates;

class Tfc_TemplateShortCuts : public QDialog {
    Q_OBJECT
public:
    // `main` may be null: the main window of the context is used then.
    explicit Tfc_TemplateShortCuts(const TShellContext &context, QWidget *parent = nullptr,
                                   TMainWindowTemplates *main = nullptr);
    ~Tfc_TemplateShortCuts() override;

    double imainCode = 0, iVerNum = 0;

    QLabel *lblTemplateName;
    QListWidget *lsBxShortcuts;
    QPushButton *pbtnCloseBase;

    void FormShow();
    void lsBxShortcutsDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    std::unique_ptr<TMainWindowTemplates> ownMain_;
    TMainWindowTemplates *main_;
    bool shown_ = false;
};

} // namespace vx::client
