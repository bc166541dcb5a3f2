/*
 * Lays out and runs a modal row picker over a query that the caller has already opened. The
 * constructor builds the panels, grid and buttons once, and showEvent then fits them to the
 * query's columns at each showing. Selecting copies values of the current row into the sColumn
 * fields and accepts, while clearing and closing both reject, so the caller tells those two apart
 * by the fields. The query and the find dialog are held by reference and must outlive this window.
 */
#include "fcSelect.h"

#include "ClientLook.h"
#include "MyDBGrid.h"
#include "GridServices.h"
#include "client/common/ucFindRecord.h"
#include "client/common/ucPrompter.h"
#include "fcFindRecord.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace vx::client {

namespace {

QFrame *Panel(QWidget *parent)
{
    auto *p = new QFrame(parent);
    // A child widget paints its own Window colour only with auto-fill on; without it the dialog's
    // white would show through.
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(0xFB, 0xFB, 0xFB));
    p->setPalette(pal);
    return p;
}

QPushButton *Button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFixedSize(100, 28);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the search
    // line would then press one of them as well as search.
    b->setAutoDefault(false);
    return b;
}

// Picks the columns that showEvent centres by type; a type not listed keeps the alignment its
// column already has.
bool Centred(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

} // namespace

Tfc_Select::Tfc_Select(TQueryDataSet &qry_General, Tfc_FindRecord &findRecord, QWidget *parent)
    : QDialog(parent), query_(qry_General), find_(findRecord)
{
    setWindowTitle(QStringLiteral("..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(894, 630);
    setMinimumWidth(357);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    pnlTop = Panel(this);
    cboFieldSearch = new QComboBox(pnlTop);
    cboFieldSearch->setGeometry(8, 9, 170, 22);
    edcboFieldSearch = new QLineEdit(pnlTop);
    edcboFieldSearch->setGeometry(184, 9, 286, 22);
    btnSearch = new QToolButton(pnlTop);
    btnSearch->setGeometry(474, 8, 26, 24);
    btnSearch->setIcon(QIcon(ClientLook().SystemImage(82)));
    btnSearch->setToolTip(QStringLiteral(" Search "));
    btnSearch->setAutoRaise(true);

    dbgrdSelect = new TMyDBGrid(this);
    dbgrdSelect->SetDataSet(&query_);
    dbgrdSelect->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdSelect->SetCellstyle(TCellStyle::None);
    // The titles are white: on a white-to-silver gradient they could not be read, so the
    // gradient runs in the scheme's grid colour.
    dbgrdSelect->SetTopColor(ClientLook().FirstSchemGridTopColor());
    dbgrdSelect->SetBottomColor(ClientLook().FirstSchemGridTopColor());
    QFont title(QStringLiteral("Segoe UI"));
    title.setPointSize(9);
    dbgrdSelect->SetTitleFont(title);
    // The main window's first colour scheme.
    dbgrdSelect->SetFixedColor(ClientLook().FirstSchemGridTopColor());
    dbgrdSelect->SetTitleFontColor(ClientLook().FirstSchemGridFontColor());
    dbgrdSelect->setContextMenuPolicy(Qt::CustomContextMenu);

    // QWidget::setStyle takes no ownership, so the style is kept in a member and freed in the
    // destructor.
    menuStyle_ = new TMenuStyle(ClientLook().SystemImage(82));
    popupMenu = new QMenu(this);
    popupMenu->setStyle(menuStyle_);
    actFind = popupMenu->addAction(QIcon(ClientLook().SystemImage(56)), QStringLiteral("Find ..."));

    pnlBottom = Panel(this);
    btnNone = Button(QStringLiteral("Clear"), pnlBottom);
    btnNone->hide();
    btnSelect = Button(QStringLiteral("Select"), pnlBottom);
    BitBtn3 = Button(QStringLiteral("Close"), pnlBottom);

    Inform = [](const QString &text) { DisplayInformationBox(text); };

    connect(btnSelect, &QPushButton::clicked, this, &Tfc_Select::SelectCurrent);
    connect(dbgrdSelect, &QAbstractItemView::doubleClicked, this, &Tfc_Select::SelectCurrent);
    connect(btnNone, &QPushButton::clicked, this, &Tfc_Select::ClearChoice);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSearch, &QToolButton::clicked, this, &Tfc_Select::Search);
    connect(edcboFieldSearch, &QLineEdit::returnPressed, this, &Tfc_Select::Search);
    // The activated signal comes only from a choice made by the user, so refilling the list in
    // showEvent does not move the focus.
    connect(cboFieldSearch, &QComboBox::activated, edcboFieldSearch, [this] { edcboFieldSearch->setFocus(); });
    connect(actFind, &QAction::triggered, this, &Tfc_Select::FindRecord);
    // A scroll area reports this position in viewport coordinates, hence the mapping through the
    // viewport.
    connect(dbgrdSelect, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popupMenu->popup(dbgrdSelect->viewport()->mapToGlobal(at)); });
    dbgrdSelect->viewport()->installEventFilter(this);
    layoutPanels();
}

Tfc_Select::~Tfc_Select()
{
    // The menu uses the style without owning it, so it has to go first.
    delete popupMenu;
    delete menuStyle_;
}

void Tfc_Select::layoutPanels()
{
    const int w = width(), h = height();
    pnlTop->setGeometry(0, 0, w, 40);
    // isHidden tells whether a widget was hidden explicitly; isVisible would also be false while
    // the dialog itself is not on screen, as when the constructor calls this.
    const int top = pnlTop->isHidden() ? 0 : 40;
    pnlBottom->setGeometry(0, h - 40, w, 40);
    dbgrdSelect->setGeometry(0, top, w, h - 40 - top);
    // Buttons keep to the right edge.
    int x = w - 8;
    // Hidden buttons take no room. At a width of 894, Close lands at 786 and Select at 680; Clear,
    // when shown, follows at 574.
    for (QPushButton *b : {BitBtn3, btnSelect, btnNone}) {
        if (b->isHidden())
            continue;
        x -= b->width();
        b->move(x, 6);
        x -= 6;
    }
}

void Tfc_Select::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutPanels();
}

void Tfc_Select::showEvent(QShowEvent *event)
{
    // The dialog is reused, so the last choice is dropped first; a plain close then leaves all
    // three values empty.
    sColumn_1.clear();
    sColumn_2.clear();
    sColumn_3.clear();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    const int columns = query_.FieldCount();
    const int client = dbgrdSelect->viewport()->width();
    if (columns == 1) {
        dbgrdSelect->setColumnWidth(0, client);
        dbgrdSelect->SetTitleAlignment(0, Qt::AlignHCenter);
        dbgrdSelect->SetColumnAlignment(0, Qt::AlignHCenter);
    } else if (columns == 3) {
        dbgrdSelect->setColumnWidth(0, 100);
        dbgrdSelect->setColumnWidth(1, 100);
        // The last column takes what the two fixed ones leave: a viewport of 890 gives it 688.
        dbgrdSelect->setColumnWidth(2, client - 202);
        for (int i = 0; i < 2; ++i) {
            dbgrdSelect->SetTitleAlignment(i, Qt::AlignHCenter);
            dbgrdSelect->SetColumnAlignment(i, Qt::AlignHCenter);
        }
        dbgrdSelect->SetTitleAlignment(2, Qt::AlignHCenter);
        btnNone->hide();
    }
    FillGridColumnsCombo(dbgrdSelect, cboFieldSearch);
    edcboFieldSearch->setFixedHeight(22);
    cboFieldSearch->setFixedHeight(22);
    edcboFieldSearch->clear();

    query_.Last();
    ApplyGridStyle(dbgrdSelect);
    query_.First();

    pnlTop->setVisible(columns != 1);
    for (int i = 0; i < columns; ++i) {
        const TFieldType t = query_.FieldDef(i).DataType;
        // This runs after the widths chosen by column count, so a date column is 180 wide in those
        // layouts too.
        if (t == ftDate || t == ftDateTime || t == ftTimeStamp)
            dbgrdSelect->setColumnWidth(i, 180);
        dbgrdSelect->SetTitleAlignment(i, Qt::AlignHCenter);
        if (Centred(t))
            dbgrdSelect->SetColumnAlignment(i, Qt::AlignHCenter);
    }
    ApplyGridStyle(dbgrdSelect);
    // Has to follow the hiding of the top panel and of the Clear button, because the layout
    // depends on both.
    layoutPanels();
    QDialog::showEvent(event);
}

void Tfc_Select::SelectCurrent()
{
    // The values come from the query's current row, not from the grid's selection, and are stored
    // before accept lets the waiting caller go on.
    const auto values = SelectedRowValues(query_);
    sColumn_1 = values[0];
    sColumn_2 = values[1];
    sColumn_3 = values[2];
    accept();
}

// Leaves "0" in the first two values, which sets a cleared choice apart from a plain close with
// its empty strings. The third value stays empty.
void Tfc_Select::ClearChoice()
{
    sColumn_1 = QStringLiteral("0");
    sColumn_2 = QStringLiteral("0");
    reject();
}

void Tfc_Select::Search()
{
    // Text of blanks alone starts no search, but other text is passed on untrimmed. Inform is read
    // at each call, so a replacement set later takes effect.
    if (!edcboFieldSearch->text().trimmed().isEmpty())
        SearchGridColumn(dbgrdSelect, cboFieldSearch, edcboFieldSearch->text(), false, Inform);
}

void Tfc_Select::FindRecord()
{
    // The find dialog is shared, so its query, field, label and text are all set again before each
    // use.
    const int column = dbgrdSelect->SelectedIndex();
    find_.lblFldName->setText(RemoveSortMarkers(dbgrdSelect->ColumnTitle(column)));
    find_.DBTable = &query_;
    find_.DBField = dbgrdSelect->ColumnFieldName(column);
    find_.Searchtext->clear();
    find_.exec();
}

bool Tfc_Select::eventFilter(QObject *watched, QEvent *event)
{
    // The grid is restyled before the viewport handles the release, and the event is still passed
    // on, so clicks keep their normal effect.
    if (watched == dbgrdSelect->viewport() && event->type() == QEvent::MouseButtonRelease)
        ApplyGridStyle(dbgrdSelect);
    return QDialog::eventFilter(watched, event);
}

} // namespace vx::client
