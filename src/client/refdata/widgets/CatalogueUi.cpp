/*
 * Builds the shared list area of the catalogue windows and runs the life of a one-row dialog. The
 * dialog leaves the row itself to its subclass: saving calls SaveRow, shows a refusal or error and
 * keeps the dialog open, and closing asks RowPending first. bDataChanged is set by typing and
 * cleared by a successful save. Subclasses add their boxes with AddEdit, which also records where
 * a refusal puts the focus.
 */
#include "CatalogueUi.h"

#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/repository/widgets/GridSearchBar.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Runs a callback for the Delete key of the watched widget. The key press is consumed even if the
// callback decides to delete nothing, so the grid does not handle it as well; other events pass
// on.
class TDeleteKeyFilter : public QObject {
public:
    TDeleteKeyFilter(QObject *parent, std::function<void()> onDelete) : QObject(parent), onDelete_(std::move(onDelete)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            onDelete_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onDelete_;
};

} // namespace

QPushButton *TCatalogueList::AddButton(const char *name, const QString &caption) const
{
    // The parent is found through the layout, so the button column must already belong to a
    // widget's layout, as it does once MakeCatalogueList has returned.
    auto *b = new QPushButton(caption, buttons->parentWidget());
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(95, 25);
    // Push buttons in a QDialog are auto-default, and Enter could then press this one.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
}

TCatalogueList MakeCatalogueList(QWidget *area, const char *gridName, const std::function<void()> &onOpen,
                                 const std::function<void()> &onDelete)
{
    TCatalogueList list;
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(6, 6, 6, 6);
    auto *left = new QVBoxLayout();
    list.grid = new TMyDBGrid(area);
    list.grid->setObjectName(QString::fromLatin1(gridName));
    list.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    list.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    list.search = new TGridSearchBar(list.grid, area);
    left->addWidget(list.search);
    left->addWidget(list.grid, 1);
    row->addLayout(left, 1);
    list.buttons = new QVBoxLayout();
    row->addLayout(list.buttons);
    // The callback is copied into the connection, so the caller's function object may go away; the
    // connection ends with the area.
    QObject::connect(list.grid, &QAbstractItemView::doubleClicked, area, [onOpen] { onOpen(); });
    // The filter is a child of the grid and is destroyed with it.
    list.grid->installEventFilter(new TDeleteKeyFilter(list.grid, onDelete));
    return list;
}

TCatalogueDialog::TCatalogueDialog(Tdm_main &dm, const QString &caption, bool withAdd, QWidget *parent)
    : Tfc_base(parent), dm_(dm)
{
    setWindowTitle(caption);
    // Its opener owns it for one edit.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(clientArea());
    form_ = new QFormLayout();
    column->addLayout(form_);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Save"), clientArea());
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setMinimumSize(85, 25);
    buttons->addWidget(btnSave);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    if (withAdd) {
        btnAdd = new QPushButton(QStringLiteral("Add"), clientArea());
        btnAdd->setObjectName(QStringLiteral("btnAdd"));
        btnAdd->setMinimumSize(85, 25);
        buttons->addWidget(btnAdd);
        connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
        // Enter adds the message typed and opens the next one.
        btnAdd->setDefault(true);
    } else {
        btnSave->setDefault(true);
    }
    column->addLayout(buttons);
}

QLineEdit *TCatalogueDialog::AddEdit(const char *name, const QString &label, int maxLength, const QString &focusKey)
{
    auto *edit = new QLineEdit(clientArea());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(360);
    // textEdited fires for typing but not for setText, so filling a box from the row does not mark
    // the dialog changed.
    connect(edit, &QLineEdit::textEdited, this, [this] { bDataChanged = true; });
    form_->addRow(label, edit);
    if (!firstBox_)
        firstBox_ = edit;
    // Without a key of its own the box is found by its label, so a refusal's parameter must then
    // equal the label text exactly.
    FocusOn(focusKey.isEmpty() ? label : focusKey, edit);
    return edit;
}

bool TCatalogueDialog::showOutcome(const TRefOutcome &outcome)
{
    if (ShowRefOutcome(dm_, outcome))
        return true;
    // A parameter that matches no box gives a null pointer, and the focus stays where it is.
    if (QWidget *box = focus_.value(outcome.sParam))
        box->setFocus();
    return false;
}

bool TCatalogueDialog::saved(bool add)
{
    TRefOutcome outcome;
    // An exception from the save becomes an error box here instead of leaving the click handler.
    // The changed mark stays set and the dialog stays open.
    try {
        outcome = SaveRow(add);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    if (!showOutcome(outcome))
        return false;
    bDataChanged = false;
    return true;
}

void TCatalogueDialog::btnSaveClick()
{
    // accept() leads to done(), which closes without a question once the save has left no row
    // pending.
    if (saved(false))
        accept();
}

void TCatalogueDialog::btnAddClick()
{
    if (!saved(true))
        return;
    // SaveRow has left a fresh row in edit; the boxes must show it before the next message is
    // typed.
    ReadRow();
    if (firstBox_)
        firstBox_->setFocus();
}

void TCatalogueDialog::done(int result)
{
    // With nothing pending the dialog closes at once. This is also the way out after "Yes":
    // SaveOnClose saves, accept() calls done() again, and this time the row is no longer pending.
    // A refused save never gets here a second time.
    if (!RowPending()) {
        Tfc_base::done(result);
        return;
    }
    switch (dm_.CloseDataChanged(bDataChanged)) {
    case mrYes:
        SaveOnClose();  // closes only when the row was stored
        return;
    case mrNo:
        CancelRow();
        Tfc_base::done(result);
        return;
    default:
        return;  // Cancel: the dialog stays open
    }
}

} // namespace vx::client
