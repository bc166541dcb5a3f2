/*
 * Drives one window class in three modes: countries alone, countries beside localities, or
 * countries, states and streets. The constructor builds just the grids its mode needs; the first
 * show opens the lists through lists_ and binds the grids to them. After that the selection leads:
 * a move in the countries reopens localities or states, a move in the states reopens streets, and
 * refresh() brings counts, buttons and columns back in line. The chosen country and state are kept
 * in lists_, not in the window. The move handlers do nothing until shown_ is set, and the grids
 * must release their data sets before lists_ is destroyed.
 */
#include "fcAddressLists.h"

#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucAddressLists.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

// dbgSrcFld holds the list that the window imports and deletes, so it shows countries, localities
// or streets depending on the mode. Grids, labels and search boxes that a mode does not use stay
// null, and later code has to test the mode or the pointer before touching them. No list is opened
// here; that waits for FormShow().
Tfc_AddressLists::Tfc_AddressLists(const TShellContext &context, TMode mode, QWidget *parent)
    : Tfc_base(parent), context_(context), mode_(mode), lists_(std::make_unique<TAddressLists>(*context.dm))
{
    // Indexed by the mode's number, so the order must follow TMode: Countries is 0, Localities 1,
    // Streets 2. A new mode needs its title at the same position.
    static const char *const titles[] = {"ISO Country List", "Localities", "State Streets"};
    setWindowTitle(QString::fromLatin1(titles[int(mode)]));
    // Wide enough for the search bars and every grid's columns side by side.
    resize(mode == TMode::Countries ? 560 : mode == TMode::Localities ? 1200 : 1400, 560);
    auto *outer = new QVBoxLayout(clientArea());
    auto *grids = new QHBoxLayout();
    outer->addLayout(grids, 1);
    const auto grid = [this](const char *name, QWidget *into) {
        auto *g = new TMyDBGrid(into);
        g->setObjectName(QString::fromLatin1(name));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        return g;
    };
    // Adds one titled box to the row of grids. The count label comes back through the reference,
    // so passing a member sets that member. It is created here but not placed: the caller adds it
    // after the grid, which puts it at the bottom of the box.
    const auto column = [&](const QString &title, QLabel *&count, const char *countName) {
        auto *box = new QGroupBox(title, clientArea());
        auto *v = new QVBoxLayout(box);
        count = new QLabel(box);
        count->setObjectName(QString::fromLatin1(countName));
        grids->addWidget(box, 2);
        return std::make_pair(box, v);
    };
    auto [countryBox, countryColumn] = column(QStringLiteral(" Countries "), lblCntryCount, "lblCntryCount");
    if (mode == TMode::Countries) {
        dbgSrcFld = grid("dbgSrcFld", countryBox);
        searchBar = new TGridSearchBar(dbgSrcFld, countryBox);
        countryColumn->addWidget(searchBar);
        countryColumn->addWidget(dbgSrcFld, 1);
    } else {
        dbgCountries = grid("dbgCountries", countryBox);
        // Both columns of the countries (170 and 90) beside the indicator and a scroll bar.
        dbgCountries->setMinimumWidth(170 + 90 + 40);
        countryColumn->addWidget(dbgCountries, 1);
    }
    countryColumn->addWidget(lblCntryCount);
    if (mode == TMode::Streets) {
        auto [stateBox, stateColumn] = column(QStringLiteral(" States "), lblStateCount, "lblStateCount");
        dbgStates = grid("dbgStates", stateBox);
        // The second search box searches the states.
        searchStates = new TGridSearchBar(dbgStates, stateBox);
        stateColumn->addWidget(searchStates);
        stateColumn->addWidget(dbgStates, 1);
        stateColumn->addWidget(lblStateCount);
    }
    if (mode != TMode::Countries) {
        auto [listBox, listColumn] = column(mode == TMode::Streets ? QStringLiteral(" Streets ") : QStringLiteral(" Localities "),
                                            lblRecCount, "lblRecCount");
        grpStreets = listBox;
        dbgSrcFld = grid("dbgSrcFld", listBox);
        searchBar = new TGridSearchBar(dbgSrcFld, listBox);
        listColumn->addWidget(searchBar);
        listColumn->addWidget(dbgSrcFld, 1);
        listColumn->addWidget(lblRecCount);
        // The box just added is the last item, so count() - 1 is its index. It gets stretch 3
        // where the others have 2: localities share the width 2:3 with the countries, streets
        // 2:2:3 with countries and states.
        grids->setStretch(grids->count() - 1, 3);
    }
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnImport = new QPushButton(QStringLiteral("Import"), clientArea());
    // The object name depends on the mode while the member does not: a lookup by name finds
    // "btnImport" in the streets window and "btnLoadList" in the other two.
    btnImport->setObjectName(mode == TMode::Streets ? QStringLiteral("btnImport") : QStringLiteral("btnLoadList"));
    btnPurge = new QPushButton(QStringLiteral("Delete"), clientArea());
    btnPurge->setObjectName(QStringLiteral("btnPurge"));
    for (QPushButton *b : {btnImport, btnPurge}) {
        b->setMinimumSize(95, 25);
        // In a dialog an auto-default button can be pressed by Enter. Turning that off keeps Enter
        // in a search box from starting an import or a delete.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnPurge, &QPushButton::clicked, this, [this] { btnPurgeClick(); });
    // Connected before any list is open; countryMoved() and stateMoved() ignore what arrives
    // before the first show.
    connect(&lists_->Countries(), &TQueryDataSet::CurrentChanged, this, [this] { countryMoved(); });
    connect(&lists_->States(), &TQueryDataSet::CurrentChanged, this, [this] { stateMoved(); });
}

Tfc_AddressLists::~Tfc_AddressLists()
{
    // The grids are child widgets and are destroyed by the base class, after the member lists_ is
    // gone. Detaching them here keeps them from pointing at destroyed data sets in between. Which
    // of the three exist depends on the mode, hence the null test.
    for (TMyDBGrid *g : {dbgCountries, dbgStates, dbgSrcFld})
        if (g)
            g->SetDataSet(nullptr);
}

// These accessors behind the Qt properties work straight on lists_. A country or state set before
// the window is shown is therefore already there when FormShow() starts opening the lists.
QString Tfc_AddressLists::CountryCode() const { return lists_->sCountryCode; }
void Tfc_AddressLists::SetCountryCode(const QString &code) { lists_->sCountryCode = code; }
QString Tfc_AddressLists::State() const { return lists_->sState; }
void Tfc_AddressLists::SetState(const QString &state) { lists_->sState = state; }

void Tfc_AddressLists::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (!shown_) {
        // Set before FormShow() so that moves signalled while the lists open are handled. In
        // streets mode this matters most: the class opens the streets only from stateMoved(),
        // which returns early while shown_ is false.
        shown_ = true;
        FormShow();
        // Runs once and before place(), so the window is positioned with its final height. A main
        // window 1000 high gives 800 here.
        if (mode_ == TMode::Localities && context_.mainWindow)
            resize(width(), context_.mainWindow->height() - 200);
    }
    place();
}

void Tfc_AddressLists::changeEvent(QEvent *event)
{
    Tfc_base::changeEvent(event);
    // The event also arrives when the window loses activation; isActiveWindow() lets through just
    // the gain, so the window returns to its place when the user comes back to it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_)
        place();
}

void Tfc_AddressLists::place()
{
    if (context_.setFormPositionNoWidthChange)
        context_.setFormPositionNoWidthChange(this);
}

// Opens the lists from the outside in, since localities and states belong to the current country.
// The search boxes are filled after showColumns() has set up the grids, and refresh() comes last
// because it reads the record counts of the opened lists.
void Tfc_AddressLists::FormShow()
{
    RunShowingError([this] { lists_->OpenCountries(); });
    (mode_ == TMode::Countries ? dbgSrcFld : dbgCountries)->SetDataSet(&lists_->Countries());
    if (mode_ == TMode::Localities) {
        RunShowingError([this] { lists_->OpenLocalities(); });
        dbgSrcFld->SetDataSet(&lists_->Localities());
    }
    if (mode_ == TMode::Streets) {
        RunShowingError([this] { lists_->OpenStates(); });
        dbgStates->SetDataSet(&lists_->States());
        dbgSrcFld->SetDataSet(&lists_->Streets());
    }
    showColumns();
    if (searchStates)
        searchStates->FillColumns();
    searchBar->FillColumns();
    refresh();
}

void Tfc_AddressLists::showColumns()
{
    // Called after every reopen: a reopened list comes back with all its columns.
    const std::vector<TGridColumnInfo> countries{{"sName", "Country Name", 170}, {"sCountryCode", "Country Code", 90}};
    // In countries mode dbgCountries is null and the countries are in dbgSrcFld, the same choice
    // FormShow() makes when it binds them.
    ShowAdminGrid(mode_ == TMode::Countries ? dbgSrcFld : dbgCountries, countries);
    if (mode_ == TMode::Localities)
        ShowAdminGrid(dbgSrcFld, {{"Locality", "Locality ", 250}, {"Pcode", "Post code", 90}, {"State", "State ", 90}});
    if (mode_ == TMode::Streets) {
        ShowAdminGrid(dbgStates, {{"State", "State ", 150}});
        ShowAdminGrid(dbgSrcFld, {{"Street", "Street Name", 160},
                                  {"Locality", "Locality ", 130},
                                  {"sStreet_Type", "Street Type", 100},
                                  {"Pcode", "Pcode", 60, false}});
    }
}

// Reopens the list directly under the country. In streets mode that is the states; the streets
// follow through stateMoved() when the current state changes. In countries mode nothing depends on
// the row and just the display is refreshed.
void Tfc_AddressLists::countryMoved()
{
    if (!shown_)
        return;
    if (mode_ == TMode::Localities)
        RunShowingError([this] { lists_->OpenLocalities(); });
    if (mode_ == TMode::Streets)
        RunShowingError([this] { lists_->OpenStates(); });
    refresh();
}

void Tfc_AddressLists::stateMoved()
{
    if (!shown_ || mode_ != TMode::Streets)
        return;
    RunShowingError([this] { lists_->OpenStreets(); });
    refresh();
}

// Expects the mode's lists to have been opened. Delete is enabled when the mode's own list has
// rows; import is limited only in streets mode, where it needs a state to load into. Ends with
// showColumns() because callers come here after a reopen.
void Tfc_AddressLists::refresh()
{
    lblCntryCount->setText(lists_->CountryCountText());
    switch (mode_) {
    case TMode::Countries: btnPurge->setEnabled(lists_->Countries().RecordCount() > 0); break;
    case TMode::Localities:
        lblRecCount->setText(lists_->LocalityCountText());
        btnPurge->setEnabled(lists_->Localities().RecordCount() > 0);
        break;
    case TMode::Streets:
        lblStateCount->setText(lists_->StateCountText());
        lblRecCount->setText(lists_->StreetCountText());
        btnImport->setEnabled(lists_->States().RecordCount() > 0);
        btnPurge->setEnabled(lists_->Streets().RecordCount() > 0);
        // With sState "NSW" the title reads " Streets in NSW  ".
        grpStreets->setTitle(" Streets in " + lists_->sState + "  ");
        break;
    }
    showColumns();
}

void Tfc_AddressLists::btnImportClick()
{
    Tdm_main &dm = *context_.dm;
    // An import is refused while a transaction is open on the data module, before any window
    // appears.
    if (dm.InTransaction()) {
        DisplayErrorBox(dm.Get_Message(kMsgTemplateInEdit));
        return;
    }
    // Both tables are indexed by the mode like the titles in the constructor. In localities mode,
    // index 1, the window gets the kind "Localities" and the caption "Import Localities List".
    static const char *const kinds[] = {"Countries", "Localities", "Streets"};
    static const char *const captions[] = {"Import ISO Countries", "Import Localities List", "Import Street List"};
    RunShowingError([&] {
        ShowRegisteredWindow(TWindowRegistry::instance(), context_, QStringLiteral("Tfc_ImportCSV"),
                             QString::fromLatin1(captions[int(mode_)]),
                             {{"sListKind", QString::fromLatin1(kinds[int(mode_)])},
                              {"sCountryCode", lists_->sCountryCode},
                              {"sState", lists_->sState}},
                             this);
    });
    // The lists are read again whatever the import window did, as no result comes back from it
    // here. The order is the same as in FormShow(): countries first, then what depends on them.
    RunShowingError([this] {
        lists_->OpenCountries();
        if (mode_ == TMode::Localities)
            lists_->OpenLocalities();
        if (mode_ == TMode::Streets)
            lists_->OpenStates();
    });
    lists_->ListsChanged();
    emit context_.dm->ReferenceListChanged(TReferenceList::PatternGroups);
    refresh();
    // Must follow refresh(), which writes the same label with the default wording. The "Record
    // Count: " form lasts until the next refresh.
    if (mode_ == TMode::Streets)
        lblRecCount->setText(lists_->StreetCountText(QStringLiteral("Record Count: ")));
}

void Tfc_AddressLists::btnPurgeClick()
{
    QString question;
    switch (mode_) {
    case TMode::Countries: question = TAddressLists::DeleteAllCountriesQuestion(); break;
    case TMode::Localities:
        if (lists_->Countries().RecordCount() == 0) {
            DisplayErrorBox(QStringLiteral("No available countries"));
            return;
        }
        question = lists_->DeleteLocalitiesQuestion();
        break;
    case TMode::Streets:
        // The first empty list decides the message: without countries the states are not looked
        // at. When both have rows the outcome is the default one, which lets the delete go on.
        if (const TRefOutcome refused = lists_->Countries().RecordCount() == 0
                ? TRefOutcome::Text(QStringLiteral("No available countries"))
                : lists_->States().RecordCount() == 0 ? TRefOutcome::Text(QStringLiteral("No available  States"))
                                                      : TRefOutcome();
            !ShowRefOutcome(*context_.dm, refused))
            return;
        question = TAddressLists::DeleteStreetsQuestion();
        break;
    }
    QString answer;
    AskWarningYesNo(question, answer);
    // Everything but an explicit "Yes" leaves the list alone, including an answer that stayed
    // empty.
    if (answer != QLatin1String("Yes"))
        return;
    RunShowingError([this] {
        switch (mode_) {
        case TMode::Countries: lists_->DeleteAllCountries(); break;
        case TMode::Localities: ShowRefOutcome(*context_.dm, lists_->DeleteCountryLocalities()); break;
        case TMode::Streets: ShowRefOutcome(*context_.dm, lists_->DeleteStateStreets()); break;
        }
    });
    refresh();
    if (mode_ == TMode::Streets)
        lblRecCount->setText(lists_->StreetCountText(QStringLiteral("Record Count: ")));
}

} // namespace vx::client
