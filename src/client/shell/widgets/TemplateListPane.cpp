/*
 * Builds and runs the main window's template list: tool row, grid, description panel and pop-up
 * menu. User input arrives through signals or eventFilter, goes to a public command, and from
 * there to the list rules in list_ or the flows in flows_; the resulting command flags come back
 * through applyCommandStates. Columns are passed around as screen positions and turned into model
 * columns at the grid. The constructor only builds the controls; FirstShow, ShowAll or ShowFolder
 * then binds the grid to a dataset, and each of them remembers the list statements first if that
 * has not been done.
 */
#include "TemplateListPane.h"

#include "ImageButton.h"
#include "client/common/ucGridServices.h"
#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucTemplateDrag.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The list's columns in screen order: the status picture first, then what a person reads to
// find a template. Fields of the list that are not named here stay hidden.
struct TDesignedColumn {
    const char *field;
    const char *title;
    int width;
};
// The order here is the screen order, and the positions used for sorting and viewing count along
// it: with every field present, "sName" is position 3. Inserting or moving an entry shifts the
// positions after it, including a sort column stored in the Tag of chbxSortByName.
const TDesignedColumn kColumns[] = {
    {"sStatus", "", 27},
    {"iMainCode", "Template ID", 80},
    {"iVerNum", "Version", 55},
    {"sName", "Template Name", 320},
    {"sSrcDest", "Template Type", 150},
    {"sCreatedBy", "Created By", 100},
    {"dtCreated", "Date Created", 130},
    {"iclass_level", "Security Level", 90},
};
constexpr int kRowHeight = 22;
constexpr int kDescriptionHeight = 110;
const QString kReady = QStringLiteral("Ready");
const QColor kHintGrey{0xA0, 0xA0, 0xA0};

// Runs a command; what it raises is shown in the error box rather than lost in the event loop.
template <class F>
void Guarded(F &&command)
{
    // Catches std::exception and what derives from it. The command stops at the throw, so callers
    // put work that has to happen either way, such as applyCommandStates, after the call and not
    // inside it.
    try {
        command();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace

// Draws the picture in code on a transparent 16 by 16 pixmap: a filled disc, green or amber, with
// a white mark over it. The disc has no outline because the pen is set only afterwards, for the
// mark.
QPixmap TTemplateListPane::StatusPicture(bool ready)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ready ? QColor(0x2E, 0x9B, 0x4F) : QColor(0xE0, 0x9A, 0x2B));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (ready) {
        // A tick: the template is ready to run.
        QPainterPath tick;
        tick.moveTo(4.5, 8.5);
        tick.lineTo(7, 11);
        tick.lineTo(11.5, 5.5);
        p.drawPath(tick);
    } else {
        // A pencil stroke: the template is still being worked on.
        p.drawLine(QPointF(5, 11), QPointF(11, 5));
        p.drawPoint(QPointF(4.5, 11.5));
    }
    return image;
}

// Copies the context but holds the registry by reference, so the registry has to outlive the pane.
// The build order matters: the grid is made before the splitter takes it in, the check marks
// before SetshowDescription reads them, and the pop-up before applyCommandStates touches its
// actions.
TTemplateListPane::TTemplateListPane(const TShellContext &context, TWindowRegistry &registry, QWidget *parent)
    : QWidget(parent), context_(context), registry_(registry)
{
    if (!context.state || !context.dm || !context.editors || !context.state->OSecurity)
        throw EVxError(QStringLiteral("The template list needs the main window's state, data module, editors and "
                                      "rights client"));
    setObjectName(QStringLiteral("pnlTemplates"));
    list_ = std::make_unique<TTemplateList>(*context.state, *context.dm, *context.editors);
    TTemplateFlowView view;
    // Reads waitPanel_ at call time, so SetWaitPanel may be called after the flows were made, or
    // not at all.
    view.waitPanel = [this](bool shown) {
        if (waitPanel_)
            waitPanel_(shown);
    };
    view.hourglass = [this](bool busy) { setHourglass(busy); };
    flows_ = std::make_unique<TTemplateFlows>(*context.state, *context.dm, *context.state->OSecurity, *list_,
                                              *context.editors, view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    buildToolRow();
    layout->addWidget(pnlToolRow);
    buildGrid();

    pnlDescription = new QWidget(this);
    pnlDescription->setObjectName(QStringLiteral("pnlDescription"));
    auto *descLayout = new QVBoxLayout(pnlDescription);
    descLayout->setContentsMargins(0, 0, 0, 0);
    memDescription = new QPlainTextEdit(pnlDescription);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setReadOnly(true);
    memDescription->setFont(CellFont());
    descLayout->addWidget(memDescription);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("splDescription"));
    splitter_->addWidget(dbgTemplates);
    splitter_->addWidget(pnlDescription);
    splitter_->setStretchFactor(0, 4);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);

    // The two check marks the layout store keeps; never shown.
    chbxSortByName = new QCheckBox(QStringLiteral("Sort By Name"), this);
    chbxSortByName->setObjectName(QStringLiteral("chbxSortByName"));
    chbxSortByName->setProperty("Tag", -1);
    chbxSortByName->hide();
    chkTemplateDEsc = new QCheckBox(QStringLiteral("Show Description"), this);
    chkTemplateDEsc->setObjectName(QStringLiteral("chkTemplateDEsc"));
    chkTemplateDEsc->hide();

    buildPopup();
    SetshowDescription(false);
    applyCommandStates();
}

// The body runs while list_ and flows_ still exist; the child widgets are deleted later, by the
// QWidget base, when those members are gone. Without the disconnects a late signal could run
// updateDescription or applyColumnLayout on a destroyed list_.
TTemplateListPane::~TTemplateListPane()
{
    // The datasets belong to the data module and outlive the grid; nothing of theirs or the
    // grid's may reach this pane once its members are gone.
    if (TQueryDataSet *ds = dbgTemplates->DataSet())
        disconnect(ds, nullptr, this, nullptr);
    disconnect(dbgTemplates->model(), nullptr, this, nullptr);
    dbgTemplates->SetDataSet(nullptr);
    // The override cursor belongs to the whole application, so one still pushed by this pane would
    // outlast it. Each setHourglass(false) lowers the depth by one, which ends the loop.
    while (hourglassDepth_ > 0)
        setHourglass(false);
}

void TTemplateListPane::buildToolRow()
{
    pnlToolRow = new QWidget(this);
    pnlToolRow->setObjectName(QStringLiteral("pnlToolRow"));
    auto *row = new QHBoxLayout(pnlToolRow);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(3);
    const auto button = [this, row](TToolGlyph glyph, const QString &name, const QString &hint) {
        auto *b = new TImageButton(ToolGlyphImages(glyph), 0, hint, pnlToolRow);
        b->setObjectName(name);
        b->setFixedSize(30, 28);
        row->addWidget(b);
        return b;
    };
    pnlNewTemplate = button(TToolGlyph::New, "pnlNewTemplate", " New Template  ");
    pnlEditTemplate = button(TToolGlyph::Edit, "pnlEditTemplate", " Edit Template  ");
    pnlViewTemplate = button(TToolGlyph::View, "pnlViewTemplate", " View Template  ");
    pnlDeleteTemplate = button(TToolGlyph::Delete, "pnlDeleteTemplate", "Delete Template  ");
    row->addSpacing(8);
    pnlRefresh = button(TToolGlyph::Refresh, "pnlRefresh", " Refresh  ");

    cmbSearchField = new QComboBox(pnlToolRow);
    cmbSearchField->setObjectName(QStringLiteral("cmbSearchField"));
    cmbSearchField->setItemDelegate(new TItemDelegate(TItemDelegate::Look::Combo, cmbSearchField));
    cmbSearchField->setMinimumWidth(140);
    cmbSearchField->setFixedHeight(23);
    row->addWidget(cmbSearchField);
    edtSearch = new QLineEdit(pnlToolRow);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setMinimumWidth(220);
    edtSearch->setFixedHeight(23);
    edtSearch->installEventFilter(this);
    row->addWidget(edtSearch);
    pnlFind = button(TToolGlyph::Find, "pnlFind", " Find  ");
    pnlCascade = button(TToolGlyph::Cascade, "pnlCascade", " Cascade  ");
    row->addStretch(1);
    lblItems = new QLabel(pnlToolRow);
    lblItems->setObjectName(QStringLiteral("lblItems"));
    row->addWidget(lblItems);
    pnlShowDescription = button(TToolGlyph::ShowPanel, "pnlShowDescription", " Show Description  ");
    pnlHideDescription = button(TToolGlyph::HidePanel, "pnlHideDescription", " Hide Description  ");

    connect(pnlNewTemplate, &TImageButton::clicked, this, &TTemplateListPane::NewTemplate);
    connect(pnlEditTemplate, &TImageButton::clicked, this, &TTemplateListPane::EditTemplate);
    // The lambda leaves `column` at its default of -1, so the focused cell's column decides; a
    // double click passes its own column instead.
    connect(pnlViewTemplate, &TImageButton::clicked, this, [this] { ViewTemplate(); });
    connect(pnlDeleteTemplate, &TImageButton::clicked, this, &TTemplateListPane::DeleteTemplate);
    connect(pnlRefresh, &TImageButton::clicked, this, &TTemplateListPane::RefreshList);
    connect(pnlFind, &TImageButton::clicked, this, &TTemplateListPane::SearchList);
    connect(pnlCascade, &TImageButton::clicked, this, &TTemplateListPane::Cascade);
    connect(pnlShowDescription, &TImageButton::clicked, this, [this] { SetshowDescription(true); });
    connect(pnlHideDescription, &TImageButton::clicked, this, [this] { SetshowDescription(true); });
    connect(edtSearch, &QLineEdit::returnPressed, this, &TTemplateListPane::SearchList);
    // textEdited fires for typing, not for setText, so the hint that showSearchHint writes into
    // the box is not taken for a search text.
    connect(edtSearch, &QLineEdit::textEdited, this, [this](const QString &text) { list_->searchBox.SetText(text); });
    // activated fires only on the user's choice, so the setCurrentIndex in showSearchHint does not
    // come back here. Moving the focus then raises FocusIn, which eventFilter passes on to the
    // search box.
    connect(cmbSearchField, &QComboBox::activated, this, [this](int index) {
        list_->searchBox.ChooseField(index);
        showSearchHint();
        edtSearch->setFocus();
    });
}

// Dresses the grid and connects its events; the dataset comes later, from bindCurrentDataSet. The
// event filter sits on both the grid and its viewport because key events go to the grid while
// mouse events go to the viewport.
void TTemplateListPane::buildGrid()
{
    dbgTemplates = new TMyDBGrid(this);
    dbgTemplates->setObjectName(QStringLiteral("dbgTemplates"));
    const TMainState &state = *context_.state;
    dbgTemplates->SetTopColor(state.FirstSchemGridTopColor);
    dbgTemplates->SetBottomColor(state.FirstSchemGridBottomColor);
    dbgTemplates->SetFixedColor(state.FirstSchemGridTopColor);
    dbgTemplates->SetTitleFontColor(state.FirstSchemGridFontColor);
    dbgTemplates->SetDefaultRowHeight(kRowHeight);
    dbgTemplates->SetTitleRowHeight(kRowHeight);
    dbgTemplates->setContextMenuPolicy(Qt::CustomContextMenu);
    // Users cannot drag columns, so the screen positions stay those set by applyColumnLayout,
    // which can still move sections from code.
    dbgTemplates->horizontalHeader()->setSectionsMovable(false);
    dbgTemplates->installEventFilter(this);
    dbgTemplates->viewport()->installEventFilter(this);

    const QPixmap ready = StatusPicture(true), other = StatusPicture(false);
    dbgTemplates->OnDrawColumnCell = [this, ready, other](QPainter &p, const QRect &rect, int row, int column,
                                                          const TCellState &state) {
        const QString text = dbgTemplates->model()->data(dbgTemplates->model()->index(row, column)).toString();
        // The first column shows the status picture, centred; the others their text two pixels lower.
        const int dataColumn = visualOf(column) == 0 ? 0 : 1;
        DrawDBGridImageCell(p, rect, dataColumn, 2, other, ready, text, kReady, text, state, Qt::white,
                            dbgTemplates->font());
    };
    // After the grid's own handling of a reopened dataset (titles and widths from the fields).
    connect(dbgTemplates->model(), &QAbstractItemModel::modelReset, this, &TTemplateListPane::applyColumnLayout);
    connect(dbgTemplates, &TMyDBGrid::TitleClick, this, [this](int logical) { SortByColumn(visualOf(logical)); });
    connect(dbgTemplates, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { ViewTemplate(visualOf(index.column())); });
    connect(dbgTemplates, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        Guarded([this] { PreparePopup(); });
        popup_->popup(dbgTemplates->viewport()->mapToGlobal(at));
    });
}

void TTemplateListPane::buildPopup()
{
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("pumTemplates"));
    const auto item = [this](const QString &caption, const QString &name, auto slot) {
        QAction *a = popup_->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuNew = item(QStringLiteral("New..."), "mnuNewTemplate", [this] { NewTemplate(); });
    mnuEdit = item(QStringLiteral("Edit..."), "mnuEditTemplate", [this] { EditTemplate(); });
    mnuView = item(QStringLiteral("View..."), "mnuViewTemplate", [this] { ViewTemplate(); });
    mnuDelete = item(QStringLiteral("Delete..."), "mnuDeleteTemplate", [this] { DeleteTemplate(); });
    popup_->addSeparator();
    mnuShortcuts = item(QStringLiteral("Shortcuts..."), "Shortcuts1", [this] { ShowShortcuts(); });
    mnuDeleteShortcut =
        item(QStringLiteral("Delete Shortcut..."), "miDeleteShortcut", [this] { emit DeleteShortcutRequested(); });
    popup_->addSeparator();
    mnuJobHistory = item(QStringLiteral("Job History..."), "LinkedJobs1", [this] { ShowJobHistory(); });
    mnuUnlockTemplate = item(QStringLiteral("Unlock Template"), "mnuUnlockTemplate", [this] { UnlockTemplate(); });
    mnuUnlockTemplate->setVisible(false);
}

// Turns a model column into a screen position. The two differ because applyColumnLayout moves
// sections in the header while the model keeps its own column order: if sName is model column 9
// and all designed fields exist, visualOf(9) is 3.
int TTemplateListPane::visualOf(int logical) const { return dbgTemplates->horizontalHeader()->visualIndex(logical); }

int TTemplateListPane::logicalOf(int visual) const { return dbgTemplates->horizontalHeader()->logicalIndex(visual); }

// Gives the field behind a screen position. While the model has no columns, position 3 gives
// "sName" and a position outside kColumns gives an empty string.
QString TTemplateListPane::fieldOfColumn(int column) const
{
    // A dataset not yet open has no columns: the designed order answers for it.
    if (dbgTemplates->model()->columnCount() == 0)
        return column >= 0 && column < int(std::size(kColumns)) ? QString::fromLatin1(kColumns[column].field) : QString();
    return dbgTemplates->ColumnFieldName(logicalOf(column));
}

// Walks the screen positions from left to right and includes hidden columns, with a flag for their
// visibility. The sort marker is stripped so that the search-field chooser gets the plain title of
// a sorted column.
QList<TListColumn> TTemplateListPane::ListColumns() const
{
    QList<TListColumn> out;
    const int n = dbgTemplates->model()->columnCount();
    for (int v = 0; v < n; ++v) {
        const int logical = logicalOf(v);
        out.append({RemoveSortMarkers(dbgTemplates->ColumnTitle(logical)), dbgTemplates->ColumnFieldName(logical),
                    !dbgTemplates->isColumnHidden(logical)});
    }
    return out;
}

int TTemplateListPane::SelectedColumn() const
{
    const QModelIndex current = dbgTemplates->currentIndex();
    return current.isValid() ? visualOf(current.column()) : -1;
}

// Puts the designed columns in front in the order of kColumns, hides the rest and rewrites widths
// and titles. A model reset brings back titles and widths taken from the fields, so this runs on
// modelReset and again wherever the sort display changes.
void TTemplateListPane::applyColumnLayout()
{
    QHeaderView &header = *dbgTemplates->horizontalHeader();
    const int n = dbgTemplates->model()->columnCount();
    // The sort marker sits on the sorted column while the list shows that sort.
    const bool sorted = sortShown_ && list_->iSortColumnIndex > 0;
    const QString marker = list_->sPreOrder == QLatin1String("ASC") ? kSortUpMarker : kSortDownMarker;
    // Model columns of the designed fields that the dataset really has, in design order. Missing
    // ones are left out, so later columns close up: without iVerNum, sName lands on position 2
    // instead of 3.
    QList<int> logicalByDesign;
    for (const TDesignedColumn &design : kColumns) {
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i)
            if (dbgTemplates->ColumnFieldName(i).compare(QLatin1String(design.field), Qt::CaseInsensitive) == 0)
                found = i;
        if (found >= 0)
            logicalByDesign << found;
    }
    for (int i = 0; i < n; ++i)
        dbgTemplates->setColumnHidden(i, !logicalByDesign.contains(i));
    int visual = 0;
    for (int d = 0, k = 0; d < int(std::size(kColumns)) && k < logicalByDesign.size(); ++d) {
        const int logical = logicalByDesign[k];
        // Both lists run in design order, so a mismatch means that this designed field is absent;
        // k waits while d moves on to the next design entry.
        if (dbgTemplates->ColumnFieldName(logical).compare(QLatin1String(kColumns[d].field), Qt::CaseInsensitive) != 0)
            continue;
        ++k;
        // Positions fill from the left, so the section comes from `visual` or further right, and
        // those already placed stay where they are.
        header.moveSection(header.visualIndex(logical), visual);
        dbgTemplates->setColumnWidth(logical, kColumns[d].width);
        QString title = QString::fromLatin1(kColumns[d].title);
        if (sorted && visual == list_->iSortColumnIndex)
            title += marker;
        dbgTemplates->SetColumnTitle(logical, title);
        ++visual;
    }
    dbgTemplates->SetDefaultRowHeight(kRowHeight);
    dbgTemplates->SetTitleRowHeight(kRowHeight);
}

// Points the grid at the list's current dataset, which need not be the one bound before. Signals
// are connected only when the dataset changes; connecting on each call would run updateDescription
// several times for one change. The old dataset is cut off first so that its later changes do not
// reach the pane.
void TTemplateListPane::bindCurrentDataSet()
{
    TQueryDataSet *ds = &list_->CurrentDataSet();
    if (dbgTemplates->DataSet() != ds) {
        if (dbgTemplates->DataSet())
            disconnect(dbgTemplates->DataSet(), nullptr, this, nullptr);
        dbgTemplates->SetDataSet(ds);
        connect(ds, &TQueryDataSet::CurrentChanged, this, &TTemplateListPane::updateDescription);
        connect(ds, &TQueryDataSet::RowsChanged, this, &TTemplateListPane::updateDescription);
    }
    applyColumnLayout();
    updateDescription();
}

// Shows the current row's description, or nothing when the list is empty or at its end. The text
// is set only when it differs, because setPlainText resets the cursor and scroll position and this
// runs on two dataset signals.
void TTemplateListPane::updateDescription()
{
    QString text;
    if (list_->HasRows() && !list_->CurrentDataSet().Eof())
        text = list_->SelectedValue(QStringLiteral("SDESCRIPTION")).toString();
    if (memDescription->toPlainText() != text)
        memDescription->setPlainText(text);
}

// Copies the search box's state to the chooser and the edit field. The state is kept in
// list_->searchBox, so callers change that first and then call this.
void TTemplateListPane::showSearchHint()
{
    // The cursor in the box means it is being typed in, so it shows no hint: the refresh button
    // takes no focus and resets the box while the cursor stays there, and the hint would
    // otherwise be typed after and make the next search do nothing.
    if (edtSearch->hasFocus() && list_->searchBox.ShowsHint())
        list_->searchBox.Enter();
    const TSearchBox &box = list_->searchBox;
    cmbSearchField->setCurrentIndex(box.FieldIndex());
    edtSearch->setText(box.Text());
    QPalette pal = edtSearch->palette();
    pal.setColor(QPalette::Text, box.ShowsHint() ? kHintGrey : QColor(Qt::black));
    edtSearch->setPalette(pal);
}

// Copies the flags already worked out by the list to the buttons and menu items and then tells the
// main window; it evaluates no rules itself. Deleting a shortcut also needs a selected folder, so
// that item stays disabled while all templates are listed.
void TTemplateListPane::applyCommandStates()
{
    const TTemplateCommandFlags &c = list_->commands;
    pnlNewTemplate->setEnabled(c.newButton);
    pnlEditTemplate->setEnabled(c.editButton);
    pnlViewTemplate->setEnabled(c.viewButton);
    pnlDeleteTemplate->setEnabled(c.deleteButton);
    mnuNew->setEnabled(c.newTemplate);
    mnuEdit->setEnabled(c.edit);
    mnuView->setEnabled(c.view);
    mnuDelete->setEnabled(c.del);
    mnuDeleteShortcut->setEnabled(c.deleteShortcut && list_->SelectedFolder().has_value());
    emit CommandsChanged(c);
}

// Counts the override cursors this pane has pushed. Qt keeps them on a stack, so two nested waits
// need two restores; a surplus `false` at depth 0 is ignored and does not pop a cursor set by
// other code.
void TTemplateListPane::setHourglass(bool busy)
{
    if (busy) {
        ++hourglassDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (hourglassDepth_ > 0) {
        --hourglassDepth_;
        QApplication::restoreOverrideCursor();
    }
}

// The steps build on each other: the dataset is opened before ListColumns reads its columns, and
// the stored sort is replayed before the marker is drawn. If one step raises, the rest is skipped,
// but the command states are still evaluated.
void TTemplateListPane::FirstShow()
{
    Guarded([this] {
        if (!statementsRemembered_) {
            list_->RememberStatements();
            statementsRemembered_ = true;
        }
        bindCurrentDataSet();
        list_->Refresh();
        list_->searchBox.Fill(ListColumns());
        cmbSearchField->clear();
        // Entries go in the order of Fields(), because the chooser passes its index straight to
        // ChooseField and showSearchHint sets it from FieldIndex.
        for (const TSearchField &f : list_->searchBox.Fields())
            cmbSearchField->addItem(f.title, f.column);
        showSearchHint();
        // The stored check mark and column bring the last sort back.
        const int stored = chbxSortByName->property("Tag").toInt();
        // Tag starts at -1 in the constructor, so with no sort stored RestoreSort gets -1 and an
        // empty field name.
        list_->RestoreSort(chbxSortByName->isChecked(), stored, stored > 0 ? fieldOfColumn(stored) : QString());
        sortShown_ = list_->iSortColumnIndex > 0;
        if (sortShown_)
            emit SortColumnChanged(list_->iSortColumnIndex);
        applyColumnLayout();
        // The first column is selected: Enter and a double click on it edit.
        const int row = qMax(0, list_->CurrentDataSet().RecNo());
        if (dbgTemplates->model()->rowCount() > 0)
            dbgTemplates->setCurrentIndex(dbgTemplates->model()->index(row, logicalOf(0)));
        SetshowDescription(false);
        SetGridTextSize();
    });
    RefreshButtonsStatus();
}

// Passing no folder selects the whole list. The statements are remembered before the selection
// changes, so this also works when FirstShow has not run yet.
void TTemplateListPane::ShowAll()
{
    Guarded([this] {
        if (!statementsRemembered_) {
            list_->RememberStatements();
            statementsRemembered_ = true;
        }
        list_->SelectFolder(std::nullopt);
        reopenSorted();
    });
    RefreshButtonsStatus();
}

void TTemplateListPane::ShowFolder(double iTempGrpCode)
{
    Guarded([this, iTempGrpCode] {
        if (!statementsRemembered_) {
            list_->RememberStatements();
            statementsRemembered_ = true;
        }
        list_->SelectFolder(iTempGrpCode);
        reopenSorted();
    });
    RefreshButtonsStatus();
}

// Reopens the selected list in the sort it last had, or plainly when there is none. The first bind
// lets fieldOfColumn read the new dataset's columns; the second lays the columns out after the
// reopening, when sortShown_ is settled.
void TTemplateListPane::reopenSorted()
{
    bindCurrentDataSet();
    const int column = list_->iSortColumnIndex;
    if (column > 0 && !list_->sPreFldName.isEmpty()) {
        // The sort flips the direction it is given: hand it the other one to keep this one, and
        // take it back when the list could not be sorted, so that the next list keeps it too.
        const QString kept = list_->sPreOrder;
        // For a list last sorted "ASC", "DESC" is handed over and Sort turns it back into "ASC".
        list_->sPreOrder = kept == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
        try {
            sortShown_ = list_->Sort(column, fieldOfColumn(column));
        } catch (...) {
            list_->sPreOrder = kept;
            throw;
        }
        if (!sortShown_) {
            list_->sPreOrder = kept;
            list_->Refresh();
        }
        list_->searchBox.Reset();
    } else {
        list_->Refresh();
        sortShown_ = false;
    }
    showSearchHint();
    bindCurrentDataSet();
    SetGridTextSize();
}

// The flags are copied to the controls even when the evaluation raises, so buttons, menu and main
// window show what list_->commands holds at that point.
void TTemplateListPane::RefreshButtonsStatus()
{
    Guarded([this] { list_->RefreshButtonsStatus(); });
    applyCommandStates();
}

void TTemplateListPane::SetEditNewButtons(bool pi_bVisable)
{
    list_->SetEditNewButtons(pi_bVisable);
    applyCommandStates();
}

void TTemplateListPane::dbgTemplatesEnter()
{
    Guarded([this] { list_->dbgTemplatesEnter(); });
    applyCommandStates();
}

void TTemplateListPane::SetGridTextSize()
{
    dbgTemplates->SetDefaultRowHeight(kRowHeight);
    dbgTemplates->SetTitleRowHeight(kRowHeight);
    updateDescription();
}

// The check mark is the state; the panel and the two buttons follow from it, and one of the
// buttons is shown while the other is hidden. Both buttons can therefore ask for the same toggle.
void TTemplateListPane::SetshowDescription(bool pi_TogleCheck)
{
    if (pi_TogleCheck)
        chkTemplateDEsc->setChecked(!chkTemplateDEsc->isChecked());
    const bool shown = chkTemplateDEsc->isChecked();
    pnlDescription->setVisible(shown);
    // A panel shown after the splitter was laid out would get no height of its own.
    const QList<int> sizes = splitter_->sizes();
    // Less than half the wanted height, here under 55, counts as squeezed. Sizes of 400 and 0
    // become 290 and 110; with a total of 150 the grid is still given 110 instead of 40, and the
    // splitter scales the two to fit. A height of 55 or more is kept.
    if (shown && sizes.size() == 2 && sizes[1] < kDescriptionHeight / 2) {
        const int total = sizes[0] + sizes[1];
        splitter_->setSizes({qMax(total - kDescriptionHeight, kDescriptionHeight), kDescriptionHeight});
    }
    pnlShowDescription->setVisible(!shown);
    pnlHideDescription->setVisible(shown);
}

void TTemplateListPane::SetItemsLabel(const QString &text) { lblItems->setText(text); }

void TTemplateListPane::NewTemplate()
{
    Guarded([this] { flows_->NewTemplate(); });
    applyCommandStates();
}

void TTemplateListPane::EditTemplate()
{
    Guarded([this] { flows_->EditTemplate(); });
    applyCommandStates();
}

void TTemplateListPane::ViewTemplate(int column)
{
    // Without a row there is nothing to view or edit: the edit that View stands for on the first
    // column would otherwise refuse with "Only one template allowed in edit mode!".
    if (!list_->HasRows()) {
        applyCommandStates();
        return;
    }
    const int selected = column < 0 ? SelectedColumn() : column;
    Guarded([this, selected] { flows_->ViewTemplate(selected); });
    applyCommandStates();
}

void TTemplateListPane::DeleteTemplate()
{
    // The Delete key reaches this method without passing a disabled button or menu item, so the
    // flag is checked here too.
    if (!list_->commands.del)
        return;
    Guarded([this] { flows_->DeleteTemplate(); });
    applyCommandStates();
}

// Opens the list again without its sort, so the marker goes. The column and check mark stored on
// chbxSortByName are not touched here.
void TTemplateListPane::RefreshList()
{
    Guarded([this] {
        bindCurrentDataSet();
        list_->Refresh();
        sortShown_ = false;
        showSearchHint();
        applyColumnLayout();
    });
    RefreshButtonsStatus();
}

// Unlike RefreshList, this leaves sortShown_ and the search box alone, so a sort marker survives
// F5.
void TTemplateListPane::ReopenList()
{
    Guarded([this] {
        list_->Reopen();
        applyColumnLayout();
    });
    RefreshButtonsStatus();
}

// `searched` stays false both when the list declines the search and when the search raises; the
// layout and command states are then left alone.
void TTemplateListPane::SearchList()
{
    bool searched = false;
    Guarded([this, &searched] { searched = list_->SearchFromBox(); });
    if (!searched)
        return;
    // The search lists from the remembered statement, without the sort.
    sortShown_ = false;
    applyColumnLayout();
    RefreshButtonsStatus();
}

// `column` is a screen position, the same kind of number that applyColumnLayout compares with
// iSortColumnIndex. It is stored in Tag only after a successful sort, so that a failed one is not
// replayed by FirstShow.
void TTemplateListPane::SortByColumn(int column)
{
    bool sorted = false;
    Guarded([this, column, &sorted] { sorted = list_->Sort(column, fieldOfColumn(column)); });
    if (!sorted)
        return;
    sortShown_ = true;
    chbxSortByName->setChecked(list_->bSortByName);
    chbxSortByName->setProperty("Tag", column);
    applyColumnLayout();
    const int row = qMax(0, list_->CurrentDataSet().RecNo());
    if (dbgTemplates->model()->rowCount() > 0)
        dbgTemplates->setCurrentIndex(dbgTemplates->model()->index(row, logicalOf(column)));
    emit SortColumnChanged(column);
    RefreshButtonsStatus();
}

void TTemplateListPane::Cascade()
{
    QWidget *main = context_.mainWindow ? context_.mainWindow.data() : window();
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int listTop = mapTo(main, QPoint(0, 0)).y();
    const QPoint origin = main->geometry().topLeft();
    // With the main window at (100, 50), a splitter width of 200, a title bar of 24, the list's
    // top at 60 and a tool row of 32, the first editor goes to (300, 193).
    const QPoint first(origin.x() + (folderSplitterWidth_ ? folderSplitterWidth_() : 0),
                       origin.y() + caption + listTop + pnlToolRow->height() + 27);
    // A copy, so that its size still matches `places` if showing an editor changes the state's own
    // list.
    const QList<QObject *> editors = context_.state->lstList;
    const QList<QPoint> places = TTemplateEditors::CascadePositions(int(editors.size()), first, caption);
    for (int i = 0; i < editors.size(); ++i) {
        if (TTemplateEditor *editor = TTemplateEditors::editorOf(editors[i]))
            editor->restoreAndShow();
        if (auto *w = qobject_cast<QWidget *>(editors[i]))
            w->move(places[i]);
    }
}

bool TTemplateListPane::showRegisteredModal(const QString &className, const QString &caption,
                                            const QVariantMap &handOver)
{
    bool shown = false;
    Guarded([&] { shown = ShowRegisteredWindow(registry_, context_, className, caption, handOver); });
    return shown;
}

void TTemplateListPane::ShowShortcuts()
{
    double code = 0, ver = 0;
    if (!list_->SelectedKey(code, ver))
        return;
    const QString caption = " Template Name: " + list_->SelectedValue(QStringLiteral("sName")).toString() + " (" +
                            TTemplateList::KeyText(code) + " : " + TTemplateList::KeyText(ver) + ")";
    showRegisteredModal(QStringLiteral("Tfc_TemplateShortCuts"), caption, {{"imainCode", code}, {"iVerNum", ver}});
}

void TTemplateListPane::ShowJobHistory()
{
    double code = 0, ver = 0;
    if (!list_->SelectedKey(code, ver))
        return;
    TMainState &state = *context_.state;
    // The history window lists this template's jobs while it is open.
    state.iActive_MainCode = code;
    state.i_Active_VerNum = ver;
    showRegisteredModal(QStringLiteral("Tfc_JobJnl"), QStringLiteral("Job History"), {});
    // showRegisteredModal handles a std::exception itself, so the codes go back to 0 after a
    // failed opening too.
    state.iActive_MainCode = 0;
    state.i_Active_VerNum = 0;
}

void TTemplateListPane::UnlockTemplate()
{
    Guarded([this] { list_->UnlockTemplate(); });
}

// Works from the row selected at the moment of opening: an empty caption hides the unlock item,
// and shortcuts and job history need at least one row.
void TTemplateListPane::PreparePopup()
{
    const QString caption = list_->UnlockTemplateCaption();
    mnuUnlockTemplate->setVisible(!caption.isEmpty());
    mnuUnlockTemplate->setText(caption.isEmpty() ? QStringLiteral("Unlock Template") : caption);
    const bool rows = list_->HasRows();
    mnuShortcuts->setEnabled(rows);
    mnuJobHistory->setEnabled(rows);
    applyCommandStates();
}

QMimeData *TTemplateListPane::DragData() const
{
    double code = 0, ver = 0;
    if (!list_->SelectedKey(code, ver))
        return nullptr;
    return EncodeTemplateRowDrag({code, ver, list_->SelectedValue(QStringLiteral("sStatus")).toString()});
}

// Either the OnStartDrag handler or the QDrag takes over the MIME data, so it is not deleted here.
// Without a selected row there is no data and no drag.
void TTemplateListPane::startDrag()
{
    QMimeData *data = DragData();
    if (!data)
        return;
    if (OnStartDrag) {
        OnStartDrag(data);
        return;
    }
    auto *drag = new QDrag(dbgTemplates);
    drag->setMimeData(data);
    drag->setPixmap(StatusPicture(list_->SelectedValue(QStringLiteral("sStatus")).toString() == kReady));
    drag->exec(Qt::CopyAction);
}

// Watches the grid for keys, its viewport for the mouse and the search box for focus. Returning
// true keeps the event from the watched widget; the mouse press and release return false in the
// end, so the grid's own selection still works.
bool TTemplateListPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgTemplates && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            dbgTemplatesEnter();
            ViewTemplate();
            return true;
        case Qt::Key_Delete:
            DeleteTemplate();
            return true;
        case Qt::Key_F5:
            ReopenList();
            return true;
        default:
            // The arrows and page keys move through the list as usual.
            return false;
        }
    }
    if (watched == dbgTemplates->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            dragArmed_ = me->button() == Qt::LeftButton;
            pressPos_ = me->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            // The Manhattan length adds both axes: a move of 2 and 2 pixels makes 4 and starts the
            // drag, while 1 and 2 makes 3 and does not.
            if (dragArmed_ && (me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - pressPos_).manhattanLength() >= 4) {
                // Disarmed before startDrag, because exec runs an event loop of its own and
                // further moves could otherwise start a second drag.
                dragArmed_ = false;
                startDrag();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            dragArmed_ = false;
            dbgTemplatesEnter();
            if (context_.editors->IsEmpty())
                RefreshButtonsStatus();
            break;
        case QEvent::Enter:
        case QEvent::Leave:
            list_->bGridFirstColumn = false;
            break;
        default:
            break;
        }
    }
    if (watched == edtSearch) {
        if (event->type() == QEvent::FocusIn) {
            list_->searchBox.Enter();
            showSearchHint();
        } else if (event->type() == QEvent::FocusOut) {
            list_->searchBox.Leave();
            showSearchHint();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx::client
