/*
 * Drives a find dialog that is kept and reused. PrepareFindRecord creates it on first use and
 * points it at a dataset and field; the buttons then pass the typed text to FindFirstRecord or
 * FindNextRecord, which do the searching. The dialog holds a bare pointer to the dataset, so the
 * dataset must still exist whenever a search is started.
 */
#include "fcFindRecord.h"

#include "client/common/ucFindRecord.h"
#include "client/common/ucQueryDataSet.h"

#include <QApplication>
#include <QFrame>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx::client {

namespace {

// The hourglass for the length of a search, restored however the search ends.
struct WaitCursor {
    // Qt stacks override cursors, so each set must be matched by one restore; the destructor does
    // that even when a search throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Kept apart from FlatButton so that the close button inherited from the base form can take the
// same look.
void StyleFlatButton(QPushButton *b, int left)
{
    b->setFlat(true);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    b->setFont(f);
    b->setFixedSize(85, 28);
    b->move(left, 6);
    b->setAutoDefault(false);
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #C8C8C8; background: white; }"
                                    "QPushButton:hover { background: #E2E2E2; }"));
}

QPushButton *FlatButton(const QString &text, QWidget *parent, int left)
{
    auto *b = new QPushButton(text, parent);
    StyleFlatButton(b, left);
    return b;
}

} // namespace

Tfc_FindRecord::Tfc_FindRecord(QWidget *parent) : Tfc_base(parent)
{
    // Made once and shown again and again: closing only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Find"));
    setFixedSize(399, 134);

    lblFldName = new QLabel(QStringLiteral("Field Name"), clientArea());
    lblFldName->setGeometry(10, 15, 380, 16);
    Searchtext = new QLineEdit(clientArea());
    Searchtext->setGeometry(8, 34, 380, 22);

    StatusBarBase->hide();
    BottomPanelBase->setFixedHeight(40);
    // The lefts step by 94, an 85-pixel button and a 9-pixel gap. The last button ends at 388,
    // level with the right end of the edit line (8 + 380).
    btnFindNext = FlatButton(QStringLiteral("Find Next"), BottomPanelBase, 115);
    btnFind = FlatButton(QStringLiteral("Find"), BottomPanelBase, 209);
    StyleFlatButton(pbtnCloseBase, 303);

    connect(btnFind, &QPushButton::clicked, this, [this] {
        {
            // FindFirst sets no wait cursor itself, unlike FindNext, so it is set here; the inner
            // scope restores it before the focus moves.
            WaitCursor wait;
            FindFirst();
        }
        Searchtext->setFocus();
    });
    // Enter takes the same path as the Find button, so it searches from the first record again,
    // not from the next one.
    connect(Searchtext, &QLineEdit::returnPressed, btnFind, &QPushButton::click);
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        FindNext();
        Searchtext->setFocus();
    });
}

bool Tfc_FindRecord::FindFirst()
{
    // Without a dataset the test stops here and the answer is false.
    return DBTable && FindFirstRecord(*DBTable, DBField, Searchtext->text());
}

bool Tfc_FindRecord::FindNext()
{
    WaitCursor wait;
    return DBTable && FindNextRecord(*DBTable, DBField, Searchtext->text());
}

// The caller's pointer is taken by reference so that the first call can store the new dialog in
// it; it must start as null. Later calls ignore `owner` and replace the table, field and label,
// while the text typed before stays.
Tfc_FindRecord &PrepareFindRecord(Tfc_FindRecord *&dialog, QWidget *owner, TQueryDataSet &table,
                                  const QString &field, const QString &label)
{
    if (!dialog)
        dialog = new Tfc_FindRecord(owner);
    // The dialog moves the grid's current row to the match.
    dialog->DBTable = &table;
    dialog->DBField = field;
    dialog->lblFldName->setText(label);
    return *dialog;
}

void Tfc_FindRecord::resizeEvent(QResizeEvent *event)
{
    Tfc_base::resizeEvent(event);
    // Done after the base handler, so that this position stands whatever that handler did with the
    // button.
    pbtnCloseBase->move(303, 6);
}

void Tfc_FindRecord::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // The dialog is shown many times, so the focus is set at each showing and not once in the
    // constructor.
    Searchtext->setFocus();
}

} // namespace vx::client
