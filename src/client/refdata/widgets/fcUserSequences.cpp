/*
 * Lists the user sequences in a grid with a search bar and lets the current one be given a new
 * value or deleted. The constructor lays out the widgets and opens the list, but the grid gets its
 * dataset only at the first show. Both click handlers act on the dataset's current row, hand the
 * change to sequences_ and then set the grid's columns up again.
 */
#include "fcUserSequences.h"

#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucUserSequences.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

TfcUserSequences::TfcUserSequences(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), sequences_(std::make_unique<TUserSequences>(*context.dm))
{
    setObjectName(QStringLiteral("fcUserSequences"));
    setWindowTitle(QStringLiteral("User Sequences"));
    resize(620, 520);
    auto *outer = new QVBoxLayout(clientArea());
    dbgrdSource = MakeListGrid(clientArea(), QStringLiteral("dbgrdSource"));
    searchBar = new TGridSearchBar(dbgrdSource, clientArea());
    outer->addWidget(searchBar);
    outer->addWidget(dbgrdSource, 1);
    btnEdit = MakeListButton(clientArea(), QStringLiteral("btnEdit"), QStringLiteral("Edit"));
    Button1 = MakeListButton(clientArea(), QStringLiteral("Button1"), QStringLiteral("Delete"));
    outer->addLayout(RightButtonRow({btnEdit, Button1}));
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(dbgrdSource, &QAbstractItemView::doubleClicked, this, [this] { btnEditClick(); });
    RunShowingError([this] { sequences_->Reopen(); });
}

// The grid is a child widget, deleted by the base destructor after sequences_ is gone, so it must
// let go of the dataset first.
TfcUserSequences::~TfcUserSequences() { dbgrdSource->SetDataSet(nullptr); }

void TfcUserSequences::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Qt sends a show event each time the window reappears; the flag limits binding and placing to
    // the first.
    if (shown_)
        return;
    shown_ = true;
    dbgrdSource->SetDataSet(&sequences_->List());
    showColumns();
    searchBar->FillColumns();
    if (context_.setFormPosition)
        context_.setFormPosition(this, 3);
}

void TfcUserSequences::showColumns()
{
    ShowAdminGrid(dbgrdSource, {{"SEQUENCE_NAME", "Sequence Name", 330}, {"SEQUENCE_ID", "Sequence Value", 180}});
    // Index 1 is the second column of the list above, Sequence Value.
    dbgrdSource->SetColumnAlignment(1, Qt::AlignCenter);
}

void TfcUserSequences::btnEditClick()
{
    TQueryDataSet &list = sequences_->List();
    // With an empty list, or a position past the last row, there is no current row to read the
    // name and value from.
    if (list.RecordCount() == 0 || list.Eof())
        return;
    QString value = list.Text("SEQUENCE_ID"), answer;
    // value carries the present number in and the typed text out.
    InputQueryBox(list.Text("SEQUENCE_NAME"), QStringLiteral("Sequence Value"), value, answer);
    if (answer != QLatin1String("Ok"))
        return;
    RunShowingError([&] {
        sequences_->SetValue(value, context_.state ? context_.state->OSecurity.get() : nullptr);
    });
    showColumns();
}

void TfcUserSequences::Button1Click()
{
    TQueryDataSet &list = sequences_->List();
    if (list.RecordCount() == 0 || list.Eof())
        return;
    RunCheckedDelete(
        *context_.dm, [this] { return sequences_->DeleteRefusal(); }, [this] { return sequences_->DeleteQuestion(); },
        [this] { sequences_->DeleteCurrent(); });
    showColumns();
}

} // namespace vx::client
