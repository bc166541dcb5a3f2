/*
 * Lists the folders that hold a shortcut of one template version and takes the main window to the
 * one double-clicked. The opener sets the caption and properties before showing; the first
 * showEvent runs FormShow, which reads them and fills the list. Each row carries its folder's
 * group code, which the double click reads back.
 */
#include "fcTemplateShortCuts.h"

#include "MainWindowPanes.h"

#include "client/foundation/dmMain.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace vx::client {

Tfc_TemplateShortCuts::Tfc_TemplateShortCuts(const TShellContext &context, QWidget *parent,
                                             TMainWindowTemplates *main)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), context_(context), main_(main)
{
    setObjectName(QStringLiteral("fc_TemplateShortCuts"));
    // The dialog deletes itself when closed, so it must be created with new, and pointers to it
    // are dead after OK.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 300);
    if (!main_) {
        ownMain_ = MainWindowTemplatesOf(context.mainWindow);
        main_ = ownMain_.get();
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    auto *band = new QFrame(this);
    // Without this the band would not paint the dark palette colour, and the white text would lie
    // on the normal background.
    band->setAutoFillBackground(true);
    QPalette dark = band->palette();
    dark.setColor(QPalette::Window, QColor(77, 77, 77));
    band->setPalette(dark);
    auto *bandRow = new QHBoxLayout(band);
    lblTemplateName = new QLabel(band);
    lblTemplateName->setObjectName(QStringLiteral("lblTemplateName"));
    lblTemplateName->setWordWrap(true);
    lblTemplateName->setStyleSheet(QStringLiteral("color: white;"));
    bandRow->addWidget(lblTemplateName);
    column->addWidget(band);

    lsBxShortcuts = new QListWidget(this);
    lsBxShortcuts->setObjectName(QStringLiteral("lsBxShortcuts"));
    lsBxShortcuts->setUniformItemSizes(true);
    lsBxShortcuts->setStyleSheet(QStringLiteral("QListWidget::item { height: 18px; padding-left: 4px; }"
                                                "QListWidget::item:selected { background: rgb(221, 237, 255);"
                                                " color: black; }"));
    auto *listRow = new QHBoxLayout();
    listRow->setContentsMargins(6, 0, 6, 0);
    listRow->addWidget(lsBxShortcuts);
    column->addLayout(listRow, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    pbtnCloseBase = new QPushButton(QStringLiteral("OK"), this);
    pbtnCloseBase->setObjectName(QStringLiteral("pbtnCloseBase"));
    // Enter pressed in the list must not close the dialog.
    pbtnCloseBase->setAutoDefault(false);
    buttons->addWidget(pbtnCloseBase);
    buttons->addSpacing(6);
    column->addLayout(buttons);

    connect(lsBxShortcuts, &QListWidget::itemDoubleClicked, this, [this] { lsBxShortcutsDblClick(); });
    connect(pbtnCloseBase, &QPushButton::clicked, this, &QDialog::close);
}

Tfc_TemplateShortCuts::~Tfc_TemplateShortCuts() = default;

void Tfc_TemplateShortCuts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow may run only once: a second run would copy the fixed title into the label and
    // append the rows again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_TemplateShortCuts::FormShow()
{
    // A property that was set wins over the public field; otherwise the field keeps its value, 0
    // by default.
    if (property("imainCode").isValid())
        imainCode = property("imainCode").toDouble();
    if (property("iVerNum").isValid())
        iVerNum = property("iVerNum").toDouble();
    // The label must take the opener's caption before the next line replaces it.
    lblTemplateName->setText(windowTitle());
    setWindowTitle(QStringLiteral("Template Shortcuts"));
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    RunShowingError([&] {
        for (const TTemplateShortcut &s : ReadTemplateShortcuts(*context_.dm->dbMain, imainCode, iVerNum)) {
            // Passing the list as parent appends the item and gives the list ownership.
            auto *item = new QListWidgetItem(folder, s.sPath, lsBxShortcuts);
            item->setData(Qt::UserRole, s.iTempGrpCode);
        }
    });
}

void Tfc_TemplateShortCuts::lsBxShortcutsDblClick()
{
    QListWidgetItem *item = lsBxShortcuts->currentItem();
    // Nothing happens without a current row or a main window to steer; main_ may still be null
    // after the constructor.
    if (!item || !main_)
        return;
    RunShowingError([&] { GoToShortcut(*main_, item->data(Qt::UserRole).toDouble(), imainCode, iVerNum); });
}

} // namespace vx::client
