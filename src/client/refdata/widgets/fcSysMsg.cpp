/*
 * Shows the message catalogue in a read-only grid and opens a dialog to reword the selected
 * message. The window owns the TSystemMessages object that feeds the grid and carries the edit.
 * The button and a double-click on a row both lead to btnEditClick, which starts the edit, runs
 * the dialog on the same object and then cancels what is left.
 */
#include "fcSysMsg.h"

#include "fcEditSysMsg.h"

#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucSystemMessages.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_SysMsg::Tfc_SysMsg(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), messages_(std::make_unique<TSystemMessages>(*context.dm))
{
    setWindowTitle(QStringLiteral("System Messages"));
    resize(900, 560);
    auto *row = new QHBoxLayout(clientArea());
    row->setContentsMargins(6, 6, 6, 6);
    DBGrid1 = new TMyDBGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // With in-place editing off, a double-click is free to open the dialog.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(DBGrid1, 1);
    auto *buttons = new QVBoxLayout();
    btnEdit = new QPushButton(QStringLiteral("Edit"), clientArea());
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setMinimumSize(95, 25);
    btnEdit->setAutoDefault(false);
    buttons->addWidget(btnEdit);
    buttons->addStretch(1);
    row->addLayout(buttons);
    DBGrid1->SetDataSet(&messages_->Messages());
    ShowAdminGrid(DBGrid1, {{"iMsgCode", "Message #", 80}, {"sMsg", "Message", 700}});
    DBGrid1->SetColumnAlignment(messages_->Messages().FieldIndex("iMsgCode"), Qt::AlignCenter);
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { btnEditClick(); });
}

Tfc_SysMsg::~Tfc_SysMsg()
{
    // messages_ goes away before the child grid does, so the grid must drop the dataset first.
    DBGrid1->SetDataSet(nullptr);
}

void Tfc_SysMsg::btnEditClick()
{
    RunShowingError([this] {
        // When no edit could be started there is nothing for the dialog to work on, so it is not
        // opened.
        if (!messages_->Edit())
            return;
        Tfc_EditSysMsg dialog(*context_.dm, *messages_, this);
        dialog.exec();
        // Called after every normal return from the dialog, whichever button closed it.
        messages_->Cancel();
    });
}

} // namespace vx::client
