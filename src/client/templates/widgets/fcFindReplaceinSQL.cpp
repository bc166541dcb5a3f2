/*
 * Asks for a text and its replacement and applies them to the chosen SQL columns of a set of rows.
 * The constructor builds the form, has FormShow create one radio button per target of the
 * destination database type, and sets the first state of the start button. TFindReplaceInSql
 * supplies the targets, the check of the two texts and the replacement itself; the dialog only
 * passes the choices on.
 */
#include "fcFindReplaceinSQL.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/templates/ucFindReplaceInSql.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx::client {

// The rows are kept by reference and must outlive the dialog.
Tfc_FindReplaceinSQL::Tfc_FindReplaceinSQL(TQueryDataSet &sequences, const QString &destDBType, QWidget *parent)
    : QDialog(parent), sequences_(sequences), destDBType_(destDBType)
{
    setObjectName(QStringLiteral("fc_FindReplaceinSQL"));
    setWindowTitle(QStringLiteral("Find & Replace "));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    editFind = new QLineEdit(this);
    editFind->setObjectName(QStringLiteral("editFind"));
    editReplace = new QLineEdit(this);
    editReplace->setObjectName(QStringLiteral("editReplace"));
    auto *findLabel = new QLabel(QStringLiteral("Find What"), this);
    findLabel->setBuddy(editFind);
    auto *replaceLabel = new QLabel(QStringLiteral("Replace With"), this);
    replaceLabel->setBuddy(editReplace);
    form->addWidget(findLabel, 0, 0);
    form->addWidget(editFind, 0, 1);
    form->addWidget(replaceLabel, 1, 0);
    form->addWidget(editReplace, 1, 1);
    column->addLayout(form);
    rbTarget = new QGroupBox(QStringLiteral(" Find && Replace Text "), this);
    rbTarget->setObjectName(QStringLiteral("rbTarget"));
    // Left empty for FormShow, which casts the group's layout back to a grid.
    new QGridLayout(rbTarget);
    targets = new QButtonGroup(this);
    column->addWidget(rbTarget);
    auto *buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Find && Replace"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    BitBtn3 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // In a QDialog, Enter in an edit box would otherwise press an auto-default button.
    btnOk->setAutoDefault(false);
    BitBtn3->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(BitBtn3);
    column->addLayout(buttons);
    setTabOrder(editFind, editReplace);
    connect(editFind, &QLineEdit::textChanged, this, [this] { editFindKeyUp(); });
    connect(editReplace, &QLineEdit::textChanged, this, [this] { editFindKeyUp(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
    editFindKeyUp();
    resize(520, sizeHint().height());
}

void Tfc_FindReplaceinSQL::FormShow()
{
    auto *grid = static_cast<QGridLayout *>(rbTarget->layout());
    // buttons() returns a copy of the list, so buttons can be removed and deleted during the loop.
    for (QAbstractButton *b : targets->buttons()) {
        targets->removeButton(b);
        delete b;
    }
    const QStringList items = TFindReplaceInSql::TargetItems(destDBType_);
    // Two columns, with the odd item in the first: 5 items give 3 rows, so items 0 to 2 fill
    // column 0 and items 3 and 4 go to column 1.
    const int rows = int(items.size() + 1) / 2;
    for (int i = 0; i < items.size(); ++i) {
        // "&" in an item is shown as it is.
        auto *radio = new QRadioButton(QString(items[i]).replace(QLatin1Char('&'), QLatin1String("&&")), rbTarget);
        // The id is the item's index, which btnOkClick passes to TargetColumns.
        targets->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    targets->button(0)->setChecked(true);
}

void Tfc_FindReplaceinSQL::editFindKeyUp()
{
    btnOk->setEnabled(TFindReplaceInSql::CanReplace(editFind->text(), editReplace->text()));
}

void Tfc_FindReplaceinSQL::btnOkClick()
{
    // Covers calls that do not come from a click, since a disabled button sends none.
    if (!btnOk->isEnabled())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TFindReplaceInSql::Replace(sequences_, TFindReplaceInSql::TargetColumns(destDBType_, targets->checkedId()),
                                   editFind->text(), editReplace->text());
    } catch (const std::exception &e) {
        // Restored before the message box, which would otherwise appear under the wait cursor. The
        // dialog is then accepted as after a success, so its result does not tell the two apart.
        QApplication::restoreOverrideCursor();
        DisplayErrorBox(QString::fromUtf8(e.what()));
        accept();
        return;
    }
    QApplication::restoreOverrideCursor();
    accept();
}

} // namespace vx::client
