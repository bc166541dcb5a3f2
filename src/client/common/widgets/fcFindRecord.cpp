#include "fcFindRecord.h"

#include "client/common/ucFindRecord.h"
#include "client/common/ucQueryDataSet.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx::client {

namespace {

// The hourglass for the length of a search, restored however the search ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QPushButton *FlatButton(const QString &text, QWidget *parent, int left)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    b->setFont(f);
    b->setGeometry(left, 6, 85, 28);
    b->setAutoDefault(false);
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #C8C8C8; background: white; }"
                                    "QPushButton:hover { background: #E2E2E2; }"));
    return b;
}

} // namespace

Tfc_FindRecord::Tfc_FindRecord(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find"));
    setFixedSize(399, 134);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    lblFldName = new QLabel(QStringLiteral("Field Name"), this);
    lblFldName->setGeometry(10, 15, 380, 16);
    Searchtext = new QLineEdit(this);
    Searchtext->setGeometry(8, 34, 380, 22);

    BottomPanelBase = new QFrame(this);
    BottomPanelBase->setGeometry(0, 134 - 40, 399, 40);
    BottomPanelBase->setAutoFillBackground(true);
    QPalette panel = BottomPanelBase->palette();
    panel.setColor(QPalette::Window, QColor(0xFB, 0xFB, 0xFB));
    BottomPanelBase->setPalette(panel);
    btnFindNext = FlatButton(QStringLiteral("Find Next"), BottomPanelBase, 115);
    btnFind = FlatButton(QStringLiteral("Find"), BottomPanelBase, 209);
    pbtnCloseBase = FlatButton(QStringLiteral("Close"), BottomPanelBase, 303);

    connect(btnFind, &QPushButton::clicked, this, [this] {
        {
            WaitCursor wait;
            FindFirst();
        }
        Searchtext->setFocus();
    });
    connect(Searchtext, &QLineEdit::returnPressed, btnFind, &QPushButton::click);
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        FindNext();
        Searchtext->setFocus();
    });
    connect(pbtnCloseBase, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tfc_FindRecord::FindFirst()
{
    return DBTable && FindFirstRecord(*DBTable, DBField, Searchtext->text());
}

bool Tfc_FindRecord::FindNext()
{
    WaitCursor wait;
    return DBTable && FindNextRecord(*DBTable, DBField, Searchtext->text());
}

void Tfc_FindRecord::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Searchtext->setFocus();
}

} // namespace vx::client
