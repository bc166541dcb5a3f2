/*
 * Lists the bulk-loader registrations and sends New and Edit to a modal registration window. The
 * list is read in the constructor but bound to the grid at the first show. Each later change goes
 * the same way: act through loaders_, let the list be read again, then set the grid's columns up
 * anew with showColumns().
 */
#include "fcBulkLoaders.h"

#include "RefListUi.h"
#include "fcRegistration.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucBulkLoaderList.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_BulkLoaders::Tfc_BulkLoaders(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), loaders_(std::make_unique<TBulkLoaders>(*context.dm))
{
    setObjectName(QStringLiteral("fc_BulkLoaders"));
    setWindowTitle(QStringLiteral("Bulk Loaders"));
    resize(640, 480);
    auto *outer = new QVBoxLayout(clientArea());
    dbgrdSource = MakeListGrid(clientArea(), QStringLiteral("dbgrdSource"));
    outer->addWidget(dbgrdSource, 1);
    Button1 = MakeListButton(clientArea(), QStringLiteral("Button1"), QStringLiteral("New"));
    btnEdit = MakeListButton(clientArea(), QStringLiteral("btnEdit"), QStringLiteral("Edit"));
    Button2 = MakeListButton(clientArea(), QStringLiteral("Button2"), QStringLiteral("Delete"));
    outer->addLayout(RightButtonRow({Button1, btnEdit, Button2}));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(dbgrdSource, &QAbstractItemView::doubleClicked, this, [this] { btnEditClick(); });
    RunShowingError([this] { loaders_->Reopen(); });
}

// The grid outlives loaders_, a member destroyed before the base class deletes the child widgets,
// so it lets go of the list first.
Tfc_BulkLoaders::~Tfc_BulkLoaders() { dbgrdSource->SetDataSet(nullptr); }

void Tfc_BulkLoaders::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    dbgrdSource->SetDataSet(&loaders_->List());
    showColumns();
    dbgrdSource->setFocus();
    if (context_.setFormPosition)
        context_.setFormPosition(this, 3);
}

void Tfc_BulkLoaders::showColumns()
{
    ShowAdminGrid(dbgrdSource, {{"sName", "Bulk Loader Registration", 900}});
}

// The open type and code have to be set before exec(), which returns when the window is closed.
// The list is then reopened with the code that was edited, or 0 after New, even if the user
// changed nothing.
void Tfc_BulkLoaders::openRegistration(int openType, qint64 code)
{
    auto *window = new Tfc_Registration(context_, this);
    window->SetOpenType(openType);
    window->SetBulkDBCode(code);
    window->exec();
    RunShowingError([this, code] { loaders_->Reopen(code); });
    showColumns();
}

void Tfc_BulkLoaders::Button1Click() { openRegistration(mytNew, 0); }

void Tfc_BulkLoaders::btnEditClick()
{
    // Guards against an empty list: a double click lands here as well as the button, and
    // CurrentCode() needs a row.
    if (loaders_->List().Eof())
        return;
    openRegistration(mytEdit, loaders_->CurrentCode());
}

void Tfc_BulkLoaders::Button2Click()
{
    if (loaders_->List().Eof())
        return;
    // The refusal, the question and the delete are passed as functions, so the question is not
    // built until RunCheckedDelete asks for it.
    RunCheckedDelete(
        *context_.dm, [this] { return loaders_->DeleteRefusal(); }, [this] { return loaders_->DeleteQuestion(); },
        [this] { loaders_->DeleteCurrent(); });
    showColumns();
}

} // namespace vx::client
