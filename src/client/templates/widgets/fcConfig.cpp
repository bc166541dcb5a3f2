/*
 * Builds and runs the template editor window: a frameless form with four pages, a column of
 * command buttons and a status line. The constructor creates the controls, wires them, lets the
 * session open the template and binds its data sets to the controls; the first show() then fills
 * in whatever depends on the loaded row. From there, page changes run checks and open connections
 * through hooks, and each accepted change re-evaluates the grids and buttons. Closing runs the
 * other way: the session decides first, then the template is closed and the main window is told.
 * Methods test session_ because the window can exist without one, and the connected flags,
 * Open_type and currentPage_ are the state they share.
 */
#include "fcConfig.h"

#include "ConfigDialogs.h"
#include "fcAddEditXML.h"
#include "FieldControls.h"
#include "ClosePanel.h"
#include "fcVerantixPleaseWait.h"

#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/FlowLayout.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucVisualLib.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/WindowOwnership.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/common/widgets/fcSelect.h"
#include "client/common/widgets/fcVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateEditorLink.h"
#include "client/foundation/ucTemplateWindowHost.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/common/ucPrompter.h"
#include "client/foundation/ucWaitWork.h"
#include "client/shell/ucBusinessFolders.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucDataMappingGridWidths.h"
#include "client/templates/ucProcessingServerLink.h"
#include "client/templates/ucRowValues.h"
#include "client/templates/ucTemplateCommandRules.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/ucTemplateKinds.h"
#include "client/templates/ucTemplateSecurityLists.h"
#include "client/templates/ucTemplateStatus.h"
#include "client/templates/ucTemplateValidators.h"
#include "client/templates/ucTemplateTypeLayout.h"
#include "client/templates/ucSourceColumnsGenerator.h"
#include "client/foundation/ucKeyCounter.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace vx::client {

namespace {

// A list of the box replaced without touching its text (the field it is bound to).
void ReplaceItems(QComboBox *box, const QStringList &items)
{
    // Emptying and refilling a combo box moves its current item, which would set off the slots on
    // its text. The server boxes empty the database list when their text changes, so without the
    // blocker a mere refill of servers would throw away the databases.
    const QSignalBlocker block(box);
    // The text is read before clear(), which also empties the line of an editable box. Qt then
    // selects the first item added to an empty box, so without the restore below the box would
    // show a value nobody chose.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    // An editable box gets its old text back even when the new list lacks it. A fixed list can
    // show its own items at most: findText gives -1 for a missing text and the box ends with
    // nothing selected.
    if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(box->findText(text));
}

} // namespace


namespace {

const QColor kFormColour(0xFB, 0xFB, 0xFB);

// The database types each page offers, in their order.
const QStringList kSourceTypes = {"Oracle",  "SQL Server", "SQL Server Native", "SQL Server WA", "SQL Server Native WA",
                                  "SQL Azure", "DB2", "OLE DB", "ODBC", "Microsoft Access", "XML-ADO-RS", "XML-RS",
                                  "Delimited", "Fixed-Length", "Plug-in", "BigQuery"};
// The texts are stored in sDBType and compared literally elsewhere, for example "File" in SetGrids
// and "Delimited" in ApplyTypeLayout, so a changed spelling here changes how the window behaves.
// "File" exists on this side only; the delimited, fixed-length and XML types exist on the source
// side only.
const QStringList kDestinationTypes = {"Oracle", "SQL Server", "SQL Server Native", "SQL Server WA",
                                       "SQL Server Native WA", "SQL Azure", "DB2", "OLE DB", "ODBC",
                                       "Microsoft Access", "File", "Plug-in", "BigQuery"};
const QColor kTitleColour(0x4D, 0x4D, 0x4D);

// Gives a widget its object name and hands it back, so creation and naming fit in one expression.
// The names matter at run time: applyPageResult, showCheckFailure and ApplyTypeLayout find
// controls through findChild with these strings, and a renamed control would silently no longer be
// found.
template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *columnButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setFixedSize(96, 30);
    // Keeps the button from becoming the default button that Enter presses if the form is ever
    // hosted in a dialog.
    b->setAutoDefault(false);
    return b;
}

QPushButton *pageButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(const char *name, QWidget *parent, bool readOnly = false)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(readOnly);
    return e;
}

QComboBox *combo(const char *name, QWidget *parent, bool editable = false)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(editable);
    // The box is made the delegate's parent because setItemDelegate takes no ownership; the parent
    // link is what frees the delegate together with its box.
    c->setItemDelegate(new TItemDelegate(TItemDelegate::Look::Combo, c));
    return c;
}

QToolButton *titleButton(const char *name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(30, 24);
    // Without focus, a click on a title button leaves the keyboard in the field the person was
    // typing in.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"
                                    "QToolButton:hover { background: #222222; }"));
    return b;
}

// A label and its control in one row of a grid.
void addRow(QGridLayout *grid, int row, const QString &caption, QWidget *control, QWidget *extra = nullptr)
{
    // The label gets the same parent as its control because labelOf searches the children of the
    // control's parent. A label created on another widget would stay visible when showField hides
    // its control.
    auto *label = new QLabel(caption, control->parentWidget());
    // The buddy link does more than give the label a shortcut target: it is the one thing labelOf
    // uses to find the caption that belongs to a control.
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    if (extra) {
        grid->addWidget(control, row, 1);
        grid->addWidget(extra, row, 2);
    } else {
        // Without an extra widget the control spans columns 1 and 2, so its right edge lines up
        // with the buttons of the rows that have one.
        grid->addWidget(control, row, 1, 1, 2);
    }
}

QLabel *infoValue(const char *name, QWidget *parent)
{
    auto *l = named(new QLabel(parent), name);
    l->setMinimumWidth(120);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A grid of the Data Mapping page: it asks for no more height than its minimum, so the height the
// page needs at a width is that of its wrapped tool lines and the grids' minimums (the page
// scrolls below that), and the grids share what the window has over that.
class TMappingGrid : public TMyDBGrid {
public:
    using TMyDBGrid::TMyDBGrid;
    QSize sizeHint() const override { return {TMyDBGrid::sizeHint().width(), minimumHeight()}; }
};

// Creates the grid as the class asked for but returns it as the base type, so the Data Mapping
// grids, with their own sizeHint, and the plain ones are handled alike by SetGrids.
template <class Grid = TMyDBGrid>
TMyDBGrid *grid(const char *name, QWidget *parent)
{
    auto *g = named(new Grid(parent), name);
    // For a TMappingGrid these 80 pixels are also the height it asks for, since its sizeHint
    // returns the minimum height. The XML list raises its own minimum to 110 after creation.
    g->setMinimumHeight(80);
    return g;
}

// A hidden panel with an add and a " Delete link " button, shown in front of a link group.
QWidget *floatingPanel(QWidget *group, const char *name, QPushButton *&add, const char *addName,
                       const QString &addCaption, QPushButton *&remove, const char *removeName)
{
    // The two buttons go back through the reference parameters, so the caller's members point at
    // them. The panel starts hidden, and ShowFloatingPanels later shows either these buttons or
    // the fixed ones of the same group.
    auto *panel = named(new QWidget(group), name);
    add = pageButton(addName, addCaption, panel);
    remove = pageButton(removeName, QStringLiteral(" Delete link "), panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    panel->hide();
    return panel;
}

QToolButton *toolButton(const char *name, const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = named(new QToolButton(parent), name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// The order of the steps matters: the frame must exist before wireCommands connects its controls,
// and the session must exist before BindDataSets gives those controls their data. Commands are
// wired before there is a session, which is why their slots test session_ when they run.
Tfc_Config::Tfc_Config(const TShellContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), context_(context),
      links_(new TFieldControls(this))
{
    registry = &TWindowRegistry::instance();
    setObjectName(QStringLiteral("fc_Config"));
    // Closing destroys the object. Qt does this through a deferred delete, so code that runs
    // directly after close(), as in the Close button's slot, may still read the window's members.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Template Setup "));
    setMinimumSize(1005, 700);
    FillPanel(this, kFormColour);
    // Takes the mode from the application state once. From here on the window works with its own
    // Open_type, which it also hands to the session.
    if (context_.state)
        Open_type = context_.state->Open_type;
    buildFrame();
    wireCommands();
    // Without a data module or state the window is left as a bare frame: session_ stays null, and
    // the methods that need a session return early.
    if (!context_.dm || !context_.state)
        return;
    if (TTemplateWindowHost *host = Host())
        iRecBookmark_ = host->TemplateListBookmark().value_or(iRecBookmark_);
    // Creation, steps 3 and 4: the session opens the version by mode; a failure is shown and the
    // window closes as soon as it is shown.
    session_ = std::make_unique<TConfigSession>(*context_.dm, *this, Open_type, context_.state->sUserID);
    // The session can ask for the Details check on its own account; it then uses the same check,
    // message and page change as leaving the page does.
    session_->ValidateDetailsPage = [this] { return runDetailsCheck(); };
    try {
        session_->OpenTemplate();
    } catch (...) {
        // The wait form is normally taken down by the first activation. When opening fails it is
        // closed here, ahead of the message box.
        CloseVerantixPleaseWait();
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    // Runs after a failed open as well, so the controls are bound in either case. The binding must
    // follow OpenTemplate, because it fills the validation rule box from a data set that has to be
    // open by then.
    BindDataSets(*session_);
    // The Data Mapping page's sequence commands over the session.
    sequences_ = std::make_unique<TSequenceCommands>(*session_);
    // The sequence commands know nothing of this window. They reach it through these two
    // callbacks, one to open the sequence editor and one to bring the buttons and grids up to date
    // after a command.
    sequences_->ShowSequenceEditor = [this] { ShowSequenceEditor(); };
    sequences_->Refreshed = [this] {
        set_buttons();
        SetGrids();
    };
    // The mass operations of the page run on this thread; between their steps the wait form's
    // clock and bar are drawn.
    session_->Mapping().Progress = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // Parallel links exist only where the repository has their table.
    gbParallel->setVisible(context_.dm->bPrallelTables);
    // The level and caveat lists are filled from the template row, so they come after the session
    // has opened it. The caveat call passes false: it fills the box and writes nothing.
    SetClass();
    SetCaveats(false);
}

Tfc_Config::~Tfc_Config()
{
    // The sequence commands were built over *session_, so they are destroyed here, while the
    // session still exists, whatever the order of the members in the class.
    sequences_.reset();
}

// ---- frame ----------------------------------------------------------------------------------

void Tfc_Config::buildFrame()
{
    // The margin of one pixel leaves a thin line of the form colour around the content, which
    // serves as the border of a window without a frame.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    // Title panel: the caption, and Minimize, Maximize and Close; dragging it moves the window.
    pnlTitle = named(new QFrame(this), "pnlTitle");
    FillPanel(pnlTitle, kTitleColour, Qt::white);
    pnlTitle->setFixedHeight(28);
    auto *titleRow = new QHBoxLayout(pnlTitle);
    titleRow->setContentsMargins(4, 0, 2, 0);
    lblTitle = named(new QLabel(pnlTitle), "lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    titleRow->addWidget(lblTitle, 1);
    pnlMinimize = titleButton("pnlMinimize", QStringLiteral("\u2013"), QStringLiteral(" Minimize "), pnlTitle);
    pnlMaximize = titleButton("pnlMaximize", QStringLiteral("\u25a1"), QStringLiteral(" Maximize "), pnlTitle);
    pnlClose = titleButton("pnlClose", QStringLiteral("\u2715"), QStringLiteral(" Close "), pnlTitle);
    titleRow->addWidget(pnlMinimize);
    titleRow->addWidget(pnlMaximize);
    titleRow->addWidget(pnlClose);
    // The filter is set on the panel and on the label. The label takes the stretch of the row and
    // so covers most of the panel; with the panel alone, a drag on the caption text would not
    // reach the code that moves the window.
    pnlTitle->installEventFilter(this);
    lblTitle->installEventFilter(this);
    column->addWidget(pnlTitle);

    // The page control and the button column side by side.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(4, 4, 4, 4);
    middle->setSpacing(6);
    auto *pageColumn = new QVBoxLayout;
    pageColumn->setSpacing(0);
    PageControl = new TClientTabBar(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    QFont tabFont = PageControl->font();
    tabFont.setPointSize(10);
    tabFont.setBold(true);
    PageControl->setFont(tabFont);
    PageControl->setDrawBase(false);
    // Tabs keep the width of their caption instead of sharing the whole width of the bar.
    PageControl->setExpanding(false);
    pages = named(new QStackedWidget(this), "pgcConfig");
    tabshtDetails = buildDetailsPage();
    tabshtSource = buildSourcePage();
    TabSheet3 = buildDestinationPage();
    tabshtDataMapping = buildDataMappingPage();
    const QStringList captions = {QStringLiteral(" Details"), QStringLiteral(" Source"),
                                  QStringLiteral(" Destination"), QStringLiteral(" Data Mapping")};
    // The Data Mapping page scrolls up and down where the window is too low for its grids and the
    // wrapped lines of its tools; across, it always fits the window.
    auto *mappingScroll = named(new QScrollArea, "scbDataMapping");
    mappingScroll->setFrameShape(QFrame::NoFrame);
    mappingScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mappingScroll->setWidgetResizable(true);
    mappingScroll->setWidget(tabshtDataMapping);
    // The position in this list is the page number. showPage passes the same number to the stack
    // and to the tab bar, and ChangePage compares it with pgSource, pgDestination and
    // pgDataMapping, so list, captions and those constants must keep one order. The fourth entry
    // is the scroll area, not the page inside it.
    const QList<QWidget *> pageList = {tabshtDetails, tabshtSource, TabSheet3, mappingScroll};
    for (int i = 0; i < pageList.size(); ++i) {
        PageControl->addTab(QStringLiteral("  %1  ").arg(captions[i]));
        pages->addWidget(pageList[i]);
        FillPanel(pageList[i], Qt::white);
    }
    pageColumn->addWidget(PageControl);
    pageColumn->addWidget(pages, 1);
    middle->addLayout(pageColumn, 1);
    // Creates pnlButtons, which the next line adds to the layout, so the two lines cannot be
    // swapped.
    buildButtonColumn();
    middle->addWidget(pnlButtons);
    column->addLayout(middle, 1);

    // Status panel: status picture and text, the two type labels, the size grip.
    pnlStatus = named(new QFrame(this), "pnlStatus");
    FillPanel(pnlStatus, QColor(0xF0, 0xF0, 0xF0));
    pnlStatus->setFixedHeight(26);
    auto *statusRow = new QHBoxLayout(pnlStatus);
    statusRow->setContentsMargins(6, 0, 0, 0);
    imgStatus = named(new QLabel(pnlStatus), "imgStatus");
    imgStatus->setFixedSize(16, 16);
    lblStatus = named(new QLabel(pnlStatus), "lblStatus");
    lblSourceType = named(new QLabel(pnlStatus), "lblSourceType");
    lblDestType = named(new QLabel(pnlStatus), "lblDestType");
    statusRow->addWidget(imgStatus);
    statusRow->addWidget(lblStatus);
    statusRow->addSpacing(30);
    statusRow->addWidget(lblSourceType);
    statusRow->addSpacing(30);
    statusRow->addWidget(lblDestType);
    statusRow->addStretch(1);
    statusRow->addWidget(new QSizeGrip(pnlStatus), 0, Qt::AlignBottom | Qt::AlignRight);
    column->addWidget(pnlStatus);
}

void Tfc_Config::buildButtonColumn()
{
    pnlButtons = named(new QFrame(this), "pnlButtons");
    auto *col = new QVBoxLayout(pnlButtons);
    col->setContentsMargins(0, 30, 0, 4);
    col->setSpacing(6);
    btnSubmit = columnButton("btnSubmit", QStringLiteral("Submit"), pnlButtons);
    btnFinalise = columnButton("btnFinalise", QStringLiteral("Finalise"), pnlButtons);
    btnExport = columnButton("btnExport", QStringLiteral("Export"), pnlButtons);
    btnReport = columnButton("btnReport", QStringLiteral("Report"), pnlButtons);
    btnNotes = columnButton("btnNotes", QStringLiteral("Notes"), pnlButtons);
    btnGlobalVar = columnButton("btnGlobalVar", QStringLiteral("Variables"), pnlButtons);
    btnDBConfig = columnButton("btnDBConfig", QStringLiteral("Configuration"), pnlButtons);
    btnProcSvr = columnButton("btnProcSvr", QStringLiteral("Servers"), pnlButtons);
    btnSave = columnButton("btnSave", QStringLiteral("Save"), pnlButtons);
    btnClose = columnButton("btnClose", QStringLiteral("Close"), pnlButtons);
    for (QPushButton *b : {btnSubmit, btnFinalise, btnExport, btnReport, btnNotes, btnGlobalVar, btnDBConfig})
        col->addWidget(b);
    // Servers sits 8 pixels below Configuration.
    col->addSpacing(2);
    // The layout's own spacing of 6 and the 2 added before it make up the 8 pixels.
    col->addWidget(btnProcSvr);
    col->addStretch(1);
    // Save 38 pixels above Close, Close near the bottom of the column.
    col->addWidget(btnSave);
    col->addSpacing(8);
    col->addWidget(btnClose);
    col->addSpacing(30);
}

// ---- pages ------------------------------------------------------------------------------------

QWidget *Tfc_Config::buildDetailsPage()
{
    auto *page = named(new QWidget, "tabshtDetails");
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(12);

    // Left: the template's own values, top to bottom as the person fills them in.
    auto *left = new QVBoxLayout;
    auto *form = new QGridLayout;
    form->setColumnStretch(1, 1);
    edtName = edit("edtName", page);
    cmbErrorSet = combo("cmbErrorSet", page);
    // Read-only because the value is picked, not typed: LinkProcessingServer writes sCustFld3 and
    // the binding shows it here.
    edtProcSvr = edit("edtProcSvr", page, true);
    bptProcSvr = pageButton("bptProcSvr", QStringLiteral(" Link processing server   "), page);
    cmbClassLevel = combo("cmbClassLevel", page);
    cmbCaveat = combo("cmbCaveat", page);
    btnremoveCavt = pageButton("btnremoveCavt", QStringLiteral("  Delete Caveat  "), page);
    memDescription = named(new QPlainTextEdit(page), "memDescription");
    addRow(form, 0, QStringLiteral("Name"), edtName);
    addRow(form, 1, QStringLiteral("Validation Rules"), cmbErrorSet);
    addRow(form, 2, QStringLiteral("Processing Server"), edtProcSvr, bptProcSvr);
    addRow(form, 3, QStringLiteral("Security Level"), cmbClassLevel);
    addRow(form, 4, QStringLiteral("Security Caveat"), cmbCaveat, btnremoveCavt);
    auto *descLabel = new QLabel(QStringLiteral("Description"), page);
    descLabel->setBuddy(memDescription);
    form->addWidget(descLabel, 5, 0, Qt::AlignTop);
    form->addWidget(memDescription, 5, 1, 1, 2);
    form->setRowStretch(5, 1);
    left->addLayout(form, 1);
    chkWhatIf = named(new QCheckBox(QStringLiteral("Business Rules Simulation "), page), "chkWhatIf");
    chkLoadBalance = named(new QCheckBox(QStringLiteral("Load balance on multiple servers"), page), "chkLoadBalance");
    chkRulesTrgOn =
        named(new QCheckBox(QStringLiteral("Record rejected when rule is triggered"), page), "chkRulesTrgOn");
    for (QCheckBox *c : {chkWhatIf, chkLoadBalance, chkRulesTrgOn})
        left->addWidget(c);

    // The information panel.
    auto *info = named(new QGroupBox(page), "pnlInfo");
    auto *infoGrid = new QGridLayout(info);
    lblInfoCode = infoValue("lblInfoCode", info);
    lblInfoVersion = infoValue("lblInfoVersion", info);
    lblInfoStatus = infoValue("lblInfoStatus", info);
    lblInfoCreatedBy = infoValue("lblInfoCreatedBy", info);
    lblInfoCreated = infoValue("lblInfoCreated", info);
    lblInfoActionBy = infoValue("lblInfoActionBy", info);
    lblInfoActionDate = infoValue("lblInfoActionDate", info);
    const QList<QPair<QString, QLabel *>> infoRows = {
        {QStringLiteral("Template ID"), lblInfoCode},       {QStringLiteral("Version #"), lblInfoVersion},
        {QStringLiteral("Status"), lblInfoStatus},          {QStringLiteral("Created By"), lblInfoCreatedBy},
        {QStringLiteral("Date Created"), lblInfoCreated},   {QStringLiteral("Last Action By"), lblInfoActionBy},
        {QStringLiteral("Last Action Date"), lblInfoActionDate}};
    // Places the pairs two to a line, each taking two grid columns. Entry 3, "Created By", lands
    // in row 3 / 2 = 1 with its caption in column 2 and its value in column 3; the seventh entry,
    // with i = 6, stands alone at the left of row 3.
    for (int i = 0; i < infoRows.size(); ++i) {
        infoGrid->addWidget(new QLabel(infoRows[i].first, info), i / 2, (i % 2) * 2);
        infoGrid->addWidget(infoRows[i].second, i / 2, (i % 2) * 2 + 1);
    }
    left->addWidget(info);
    outer->addLayout(left, 3);

    // Right: links to other templates and the template plug-in.
    auto *right = new QVBoxLayout;
    gbNextTemplate = named(new QGroupBox(QStringLiteral(" Call Next Template "), page), "gbNextTemplate");
    auto *nextGrid = new QGridLayout(gbNextTemplate);
    edtNextCode = edit("edtNextCode", gbNextTemplate, true);
    edtNextVer = edit("edtNextVer", gbNextTemplate, true);
    btnAddSerial = pageButton("btnAddSerial", QStringLiteral(" Add serial link "), gbNextTemplate);
    btnDeleteSerial = pageButton("btnDeleteSerial", QStringLiteral(" Delete link "), gbNextTemplate);
    nextGrid->addWidget(new QLabel(QStringLiteral(" Template ID"), gbNextTemplate), 0, 0);
    nextGrid->addWidget(edtNextCode, 0, 1);
    nextGrid->addWidget(new QLabel(QStringLiteral(" Version #"), gbNextTemplate), 0, 2);
    nextGrid->addWidget(edtNextVer, 0, 3);
    nextGrid->addWidget(btnAddSerial, 1, 1);
    nextGrid->addWidget(btnDeleteSerial, 1, 3);
    // Carries the same captions as the two buttons above it. The two sets are alternatives, and
    // ShowFloatingPanels shows one of them at a time.
    pnlSerialFloating = floatingPanel(gbNextTemplate, "pnlSerialFloating", btnNextTemplate, "btnNextTemplate",
                                      QStringLiteral(" Add serial link "), btnRemoveSerial, "btnRemoveSerial");
    nextGrid->addWidget(pnlSerialFloating, 2, 0, 1, 4);
    right->addWidget(gbNextTemplate);

    gbParallel = named(new QGroupBox(QStringLiteral(" Call Parallel Templates "), page), "gbParallel");
    auto *prlColumn = new QVBoxLayout(gbParallel);
    dbgParallel = grid("dbgParallel", gbParallel);
    prlColumn->addWidget(dbgParallel, 1);
    auto *prlButtons = new QHBoxLayout;
    btnAddParallel = pageButton("btnAddParallel", QStringLiteral(" Add parallel link "), gbParallel);
    btnDeleteParallel = pageButton("btnDeleteParallel", QStringLiteral(" Delete link "), gbParallel);
    prlButtons->addWidget(btnAddParallel);
    prlButtons->addWidget(btnDeleteParallel);
    prlButtons->addStretch(1);
    prlColumn->addLayout(prlButtons);
    pnlParallFloating = floatingPanel(gbParallel, "pnlParallFloating", btnParallelTemp, "btnParallelTemp",
                                      QStringLiteral(" Add parallel link "), btnDelParallelTemplate,
                                      "btnDelParallelTemplate");
    prlColumn->addWidget(pnlParallFloating);
    // The group is created in every case and hidden by the constructor where the repository has no
    // table for parallel links.
    right->addWidget(gbParallel, 2);

    auto *calledRow = new QHBoxLayout;
    gbCalledNextBy = named(new QGroupBox(QStringLiteral(" Called Next by "), page), "gbCalledNextBy");
    gbCalledParallelBy = named(new QGroupBox(QStringLiteral(" Called Parallel by "), page), "gbCalledParallelBy");
    lstCalledNextBy = named(new QListWidget(gbCalledNextBy), "lstCalledNextBy");
    lstCalledParallelBy = named(new QListWidget(gbCalledParallelBy), "lstCalledParallelBy");
    (new QVBoxLayout(gbCalledNextBy))->addWidget(lstCalledNextBy);
    (new QVBoxLayout(gbCalledParallelBy))->addWidget(lstCalledParallelBy);
    calledRow->addWidget(gbCalledNextBy);
    calledRow->addWidget(gbCalledParallelBy);
    right->addLayout(calledRow, 1);

    gbPlugin = named(new QGroupBox(QStringLiteral(" Template Plug-in "), page), "gbPlugin");
    auto *plugGrid = new QGridLayout(gbPlugin);
    plugGrid->setColumnStretch(1, 1);
    dbcbPlgName = combo("dbcbPlgName", gbPlugin);
    dbcbPlgCfgName = combo("dbcbPlgCfgName", gbPlugin);
    btnTempConfigDll = toolButton("btnTempConfigDll", QStringLiteral("X"), QStringLiteral(" Clear "), gbPlugin);
    btnTempConfigfile = toolButton("btnTempConfigfile", QStringLiteral("X"), QStringLiteral(" Clear "), gbPlugin);
    addRow(plugGrid, 0, QStringLiteral("Plug-in Name"), dbcbPlgName, btnTempConfigDll);
    addRow(plugGrid, 1, QStringLiteral("Configuration File"), dbcbPlgCfgName, btnTempConfigfile);
    right->addWidget(gbPlugin);
    outer->addLayout(right, 2);

    // The chain follows the reading order of the left column and steps over edtProcSvr, which
    // takes no typing; the link button stands in its place.
    setTabOrder(edtName, cmbErrorSet);
    setTabOrder(cmbErrorSet, bptProcSvr);
    setTabOrder(bptProcSvr, cmbClassLevel);
    setTabOrder(cmbClassLevel, cmbCaveat);
    setTabOrder(cmbCaveat, btnremoveCavt);
    setTabOrder(btnremoveCavt, memDescription);
    setTabOrder(memDescription, chkWhatIf);
    setTabOrder(chkWhatIf, chkLoadBalance);
    setTabOrder(chkLoadBalance, chkRulesTrgOn);
    return page;
}

namespace {

// The rows both connection pages start with: type, server, database, user, password, the
// connection string with "Other ...", and the data folder. Names in that order, then "Other ...".
struct TSideRows {
    // A bundle of pointers that addSideRows returns so each page can copy them into its own
    // members. The widgets belong to the group box they were created in, and the struct can be
    // dropped after the copy.
    QComboBox *type, *server, *schema, *folder;
    QLineEdit *user, *password, *connStr;
    QPushButton *other;
    QWidget *presets;
    // Holds the buttons in the order of TTemplateTypeLayout::OleDbPresets(), hidden ones included.
    // wireCommands uses a button's position here as the index of its preset, so leaving a hidden
    // button out would shift every later button to the wrong connection string.
    QList<QPushButton *> presetButtons;
};

// The "OLE DB" preset buttons, two rows of six; the "ODBC" one is kept hidden.
QWidget *presetPanel(const char *name, QWidget *box, QList<QPushButton *> &buttons)
{
    auto *panel = named(new QWidget(box), name);
    auto *rows = new QGridLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(4);
    int i = 0;
    // Worked out once, ahead of the loop, and then consulted for each caption.
    const auto offered = OfferedConnectionPresets(TTemplateTypeLayout::OleDbPresets());
    for (const auto &preset : TTemplateTypeLayout::OleDbPresets()) {
        const QString &caption = preset.first;
        auto *b = new QPushButton(caption, panel);
        // The object name is the caption without its blanks, so a caption "A B" gives
        // "btnPresetAB".
        b->setObjectName(QStringLiteral("btnPreset") + QString(caption).remove(QLatin1Char(' ')));
        b->setAutoDefault(false);
        b->setToolTip(QStringLiteral(" ") + caption + QStringLiteral(" connection string "));
        // Only the databases this machine reaches are offered; the rest keep their place hidden.
        b->setVisible(caption != QLatin1String("ODBC") && offered.contains(preset));
        // Six buttons to a line: the button with i = 7 goes to row 1, column 1. Hidden buttons
        // count as well, so a preset has the same cell on each machine.
        rows->addWidget(b, i / 6, i % 6);
        buttons << b;
        ++i;
    }
    return panel;
}

// Lays out rows 0 to 7 of a connection form in a fixed order. The pages add their own rows from 8
// on, so a row added here has to be matched by moving theirs. The eight names must come in the
// order in which they are indexed below, as nothing checks that a name fits its control.
TSideRows addSideRows(QGridLayout *form, QWidget *box, const QStringList &types, const char *const names[8],
                      const char *presetsName)
{
    TSideRows r;
    r.type = combo(names[0], box);
    r.type->addItems(types);
    // Server and database accept typed text, because the lists are filled on demand and may be
    // empty or lack the wanted name.
    r.server = combo(names[1], box, true);
    r.schema = combo(names[2], box, true);
    r.user = edit(names[3], box);
    r.password = edit(names[4], box);
    // The password is not bound to a field of the row. Connection code reads it straight from this
    // box, and the session gets and sets it through SrcPasswordText, setSrcPassword and their
    // destination twins.
    r.password->setEchoMode(QLineEdit::Password);
    r.connStr = edit(names[5], box);
    r.folder = combo(names[6], box);
    r.other = pageButton(names[7], QStringLiteral("Other ..."), box);
    addRow(form, 0, QStringLiteral("Database Type"), r.type);
    addRow(form, 1, QStringLiteral("Server"), r.server);
    addRow(form, 2, QStringLiteral("Database"), r.schema);
    addRow(form, 3, QStringLiteral("User Name"), r.user);
    addRow(form, 4, QStringLiteral("Password"), r.password);
    addRow(form, 5, QStringLiteral("Connection String"), r.connStr, r.other);
    r.presets = presetPanel(presetsName, box, r.presetButtons);
    form->addWidget(r.presets, 6, 1, 1, 2);
    addRow(form, 7, QStringLiteral("Data Folder"), r.folder);
    return r;
}

// The before and after stored procedures of a side, each with its parameter button. Names: the
// group, the two boxes, the two buttons.
void addProcedureBox(QWidget *page, QVBoxLayout *outer, const char *const names[5], QLineEdit *&before,
                     QLineEdit *&after, QPushButton *&beforeParams, QPushButton *&afterParams)
{
    // names[0] is looked up again by ApplyTypeLayout, as "gbSrcProcs" or "gbDestProcs", to hide
    // the group for types without procedures.
    auto *procs = named(new QGroupBox(QStringLiteral(" Stored Procedures "), page), names[0]);
    auto *procGrid = new QGridLayout(procs);
    procGrid->setColumnStretch(1, 1);
    before = edit(names[1], procs);
    after = edit(names[2], procs);
    beforeParams = pageButton(names[3], QStringLiteral("Parameters..."), procs);
    afterParams = pageButton(names[4], QStringLiteral("Parameters..."), procs);
    addRow(procGrid, 0, QStringLiteral("Before Processing"), before, beforeParams);
    addRow(procGrid, 1, QStringLiteral("After Processing"), after, afterParams);
    outer->addWidget(procs);
    // Takes up the spare height below the last group, so the groups above stay at their natural
    // height.
    outer->addStretch(1);
}

} // namespace

QWidget *Tfc_Config::buildSourcePage()
{
    auto *page = named(new QWidget, "tabshtSource");
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *box = named(new QGroupBox(QStringLiteral(" Source Database "), page), "GpSrcBoxDBConfig");
    auto *form = new QGridLayout(box);
    form->setColumnStretch(1, 1);
    static const char *const sideNames[] = {"dbcmboSrcDBType", "dbeSrcDBServer", "cmbSrcSchema", "edtSrcUserName",
                                            "edSrcPassword",   "edtSrcConnStr",  "cmbSrcDir",    "BitBtn5"};
    // Both pages share addSideRows and keep their own member names; the block below copies the
    // returned pointers into the members the rest of the window uses.
    const TSideRows side = addSideRows(form, box, kSourceTypes, sideNames, "pnlSrcAdoPresets");
    pnlSrcAdoPresets = side.presets;
    srcPresetButtons = side.presetButtons;
    dbcmboSrcDBType = side.type;
    dbeSrcDBServer = side.server;
    cmbSrcSchema = side.schema;
    edtSrcUserName = side.user;
    edSrcPassword = side.password;
    edtSrcConnStr = side.connStr;
    cmbSrcDir = side.folder;
    BitBtn5 = side.other;
    // The window's eventFilter fills these two lists when they are needed, so opening a template
    // costs no server or database look-up.
    for (QComboBox *listBox : {dbeSrcDBServer, cmbSrcSchema})
        listBox->installEventFilter(this);
    // A filled database list belongs to the server it was read from.
    connect(dbeSrcDBServer, &QComboBox::editTextChanged, this, [this] { ReplaceItems(cmbSrcSchema, {}); });
    // An emptied list is also the signal to read again: FillDatabaseList returns at once while its
    // box has items. ReplaceItems keeps the text of the database box, so a name already entered
    // survives the change of server.
    connect(dbeSrcDBServer, &QComboBox::currentTextChanged, this, [this] { ReplaceItems(cmbSrcSchema, {}); });
    cbHasHdr = named(new QCheckBox(QStringLiteral("First row holds the column names"), box), "cbHasHdr");
    dbedtSep = edit("dbedtSep", box);
    edtSrcDateFmt = edit("edtSrcDateFmt", box);
    edtSrcTimeFmt = edit("edtSrcTimeFmt", box);
    form->addWidget(cbHasHdr, 8, 1, 1, 2);
    addRow(form, 9, QStringLiteral("Delimiter"), dbedtSep);
    addRow(form, 10, QStringLiteral("Date Format"), edtSrcDateFmt);
    addRow(form, 11, QStringLiteral("Time Format"), edtSrcTimeFmt);
    outer->addWidget(box);
    outer->addWidget(buildXmlListPanel(page));
    static const char *const procNames[] = {"gbSrcProcs", "edtSrcBefProc", "edtSrcAfterProc", "btnSrcBfrExecProc",
                                            "btnSrcAftrExecProc"};
    addProcedureBox(page, outer, procNames, edtSrcBefProc, edtSrcAfterProc, btnSrcBfrExecProc, btnSrcAftrExecProc);
    // The first type shown lays the page out too, whatever the stored type is.
    ApplyTypeLayout(true, false);
    return page;
}

QWidget *Tfc_Config::buildDestinationPage()
{
    auto *page = named(new QWidget, "TabSheet3");
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *box = named(new QGroupBox(QStringLiteral(" Destination Database "), page), "GpDestBoxDBConfig");
    auto *form = new QGridLayout(box);
    form->setColumnStretch(1, 1);
    static const char *const sideNames[] = {"dbcmboDestDBType", "cmbDestDBServer", "cmbDestSchema", "edtDestUserName",
                                            "edtDestPassword",  "edtDestConnStr",  "cmbDestDir",    "BitBtn6"};
    const TSideRows side = addSideRows(form, box, kDestinationTypes, sideNames, "pnlDestAdoPresets");
    pnlDestAdoPresets = side.presets;
    destPresetButtons = side.presetButtons;
    dbcmboDestDBType = side.type;
    cmbDestDBServer = side.server;
    cmbDestSchema = side.schema;
    edtDestUserName = side.user;
    edtDestPassword = side.password;
    edtDestConnStr = side.connStr;
    cmbDestDir = side.folder;
    BitBtn6 = side.other;
    for (QComboBox *listBox : {cmbDestDBServer, cmbDestSchema})
        listBox->installEventFilter(this);
    // A filled database list belongs to the server it was read from.
    connect(cmbDestDBServer, &QComboBox::editTextChanged, this, [this] { ReplaceItems(cmbDestSchema, {}); });
    connect(cmbDestDBServer, &QComboBox::currentTextChanged, this, [this] { ReplaceItems(cmbDestSchema, {}); });
    edtDestDateFmt = edit("edtDestDateFmt", box);
    edtDestTimeFmt = edit("edtDestTimeFmt", box);
    addRow(form, 8, QStringLiteral("Default Date Format"), edtDestDateFmt);
    addRow(form, 9, QStringLiteral("Default Time Format"), edtDestTimeFmt);
    // The encoding shares the user-name row, which a "File" destination does not show.
    dbDestEncoding = combo("dbDestEncoding", box);
    dbDestEncoding->addItems({QStringLiteral("ANSI"), QStringLiteral("UTF8"), QStringLiteral("UTF8_BOM")});
    addRow(form, 3, QStringLiteral("Encoding"), dbDestEncoding);
    outer->addWidget(box);
    static const char *const procNames[] = {"gbDestProcs", "edtDestBefProc", "edtDestAfterProc", "btnDestBfrExecProc",
                                            "btnDestAftrExecProc"};
    addProcedureBox(page, outer, procNames, edtDestBefProc, edtDestAfterProc, btnDestBfrExecProc,
                    btnDestAftrExecProc);
    // There is no session at this point, so the call stops after showing and hiding fields and
    // writes to no row.
    ApplyTypeLayout(false, false);
    return page;
}

QWidget *Tfc_Config::buildDataMappingPage()
{
    auto *page = named(new QWidget, "tabshtDataMapping");
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);

    gbSequences = named(new QGroupBox(QStringLiteral(" Processing Sequences "), page), "gbSequences");
    auto *seqColumn = new QVBoxLayout(gbSequences);
    auto *tools = new QHBoxLayout;
    btnSeqNew = toolButton("btnSeqNew", QStringLiteral("New"), QStringLiteral(" New Processing Sequence "), gbSequences);
    btnSeqEdit = toolButton("btnSeqEdit", QStringLiteral("Edit"), QStringLiteral(" Edit Processing Sequence "),
                            gbSequences);
    btnSeqView = toolButton("btnSeqView", QStringLiteral("View"), QStringLiteral(" View Processing Sequence"),
                            gbSequences);
    btnSeqDelete = toolButton("btnSeqDelete", QStringLiteral("Delete"),
                              QStringLiteral(" Delete Processing Sequence "), gbSequences);
    btnSeqClone = toolButton("btnSeqClone", QStringLiteral("Clone"), QStringLiteral(" Clone Processing Sequence "),
                             gbSequences);
    btnSeqUp = toolButton("btnSeqUp", QStringLiteral("Move Up"), QStringLiteral(" Move Up "), gbSequences);
    btnSeqDown = toolButton("btnSeqDown", QStringLiteral("Move Down"), QStringLiteral(" Move Down "), gbSequences);
    for (QToolButton *b : {btnSeqNew, btnSeqEdit, btnSeqView, btnSeqDelete, btnSeqClone, btnSeqUp, btnSeqDown})
        tools->addWidget(b);
    tools->addStretch(1);
    btnReplaceText = pageButton("btnReplaceText", QStringLiteral(" Find && Replace in all \"Processing Sequences\""),
                                gbSequences);
    tools->addWidget(btnReplaceText);
    seqColumn->addLayout(tools);
    dbgSequences = grid<TMappingGrid>("dbgSequences", gbSequences);
    seqColumn->addWidget(dbgSequences, 1);
    // The script buttons wrap onto a second line where the window is too narrow for all of them.
    auto *scripts = new TFlowLayout;
    btnSourceSQL = pageButton("btnSourceSQL", QStringLiteral(" Source Dataset  SQL scripts "), gbSequences);
    btnHeaderSql = pageButton("btnHeaderSql", QStringLiteral("Destination File Header Record"), gbSequences);
    btnFooterSql = pageButton("btnFooterSql", QStringLiteral("Destination File Footer Record"), gbSequences);
    btnServerSideScripts = pageButton("btnServerSideScripts",
                                      QStringLiteral("Destination Database Server-Side Scripts "), gbSequences);
    btnOnloadLoadScripts = pageButton("btnOnloadLoadScripts", QStringLiteral("Before Record Processing Scripts "),
                                      gbSequences);
    for (QPushButton *b : {btnSourceSQL, btnHeaderSql, btnFooterSql, btnServerSideScripts, btnOnloadLoadScripts})
        scripts->addWidget(b);
    seqColumn->addLayout(scripts);
    // The stretch of 2 here against 3 for the lower part divides spare height: of 100 spare
    // pixels, about 40 go to the sequences and 60 to the column grids.
    outer->addWidget(gbSequences, 2);

    auto *lower = new QHBoxLayout;
    auto *srcBox = named(new QGroupBox(QStringLiteral(" Source Data Columns "), page), "gbSrcFields");
    dbgSrcFields = grid<TMappingGrid>("dbgSrcFields", srcBox);
    (new QVBoxLayout(srcBox))->addWidget(dbgSrcFields);
    lower->addWidget(srcBox, 1);
    auto *destColumn = new QVBoxLayout;
    auto *tblBox = named(new QGroupBox(QStringLiteral(" Destination Tables "), page), "gbDestTables");
    auto *tblColumn = new QVBoxLayout(tblBox);
    dbgDestTables = grid<TMappingGrid>("dbgDestTables", tblBox);
    btnDestTable = pageButton("btnDestTable", QStringLiteral(" Destination Tables "), tblBox);
    tblColumn->addWidget(dbgDestTables, 1);
    tblColumn->addWidget(btnDestTable, 0, Qt::AlignLeft);
    destColumn->addWidget(tblBox, 1);
    auto *fldBox = named(new QGroupBox(QStringLiteral(" Destination Columns "), page), "gbDestFields");
    auto *fldColumn = new QVBoxLayout(fldBox);
    dbgDestFields = grid<TMappingGrid>("dbgDestFields", fldBox);
    fldColumn->addWidget(dbgDestFields, 1);
    // The column tools under the grid wrap onto further lines, the grid keeping the rest.
    auto *fldTools = new TFlowLayout;
    btnDestColNumSort = pageButton("btnDestColNumSort", QStringLiteral("  Sort by position "), fldBox);
    btnDestColAlphaSort = pageButton("btnDestColAlphaSort", QStringLiteral(" Sort by name "), fldBox);
    fldTools->addWidget(btnDestColNumSort);
    fldTools->addWidget(btnDestColAlphaSort);
    fldColumn->addLayout(fldTools);
    destColumn->addWidget(fldBox, 1);
    lower->addLayout(destColumn, 1);
    outer->addLayout(lower, 3);
    // Comes last because the further tools are added to a page whose groups and grids already
    // exist.
    buildDataMappingTools(page);
    return page;
}

// ---- commands ---------------------------------------------------------------------------------

void Tfc_Config::wireCommands()
{
    // The tab bar has already moved when this signal arrives, while currentPage_ still holds the
    // page being left. ChangePage needs that old value for its leave check, and on refusal it
    // moves the bar back through showPage.
    connect(PageControl, &QTabBar::currentChanged, this, [this](int index) {
        if (index != currentPage_)
            ChangePage(index);
    });
    // A changed connection value connects again at the next page change.
    connect(edSrcPassword, &QLineEdit::textEdited, this, [this] { ResetSourceConnection(); });
    connect(edtDestPassword, &QLineEdit::textEdited, this, [this] { ResetDestConnection(); });
    // textEdited is sent for typing, not for text set by code. A refresh of the bound controls or
    // setSrcPassword therefore does not throw away a connection that was already tested.
    for (QLineEdit *e : {edtSrcUserName, edtSrcConnStr})
        connect(e, &QLineEdit::textEdited, this, [this] { ResetSourceConnection(); });
    for (QLineEdit *e : {edtDestUserName, edtDestConnStr})
        connect(e, &QLineEdit::textEdited, this, [this] { ResetDestConnection(); });
    // activated has the same property for boxes: it reports a choice by the person and stays
    // silent when code sets the current item.
    for (QComboBox *c : {dbcmboSrcDBType, dbeSrcDBServer, cmbSrcSchema, cmbSrcDir})
        connect(c, &QComboBox::activated, this, [this] { ResetSourceConnection(); });
    for (QComboBox *c : {dbcmboDestDBType, cmbDestDBServer, cmbDestSchema, cmbDestDir})
        connect(c, &QComboBox::activated, this, [this] { ResetDestConnection(); });
    // The level and caveat boxes are part of the template row written on Save.
    for (QComboBox *c : {cmbClassLevel, cmbCaveat})
        connect(c, &QComboBox::activated, this, [this] {
            // These two boxes are not bound to the row, so a choice in them puts no data set into
            // edit state. Clearing the flag is what tells the session that something is left to
            // save.
            if (session_)
                session_->bSaved = false;
        });
    connect(pnlClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // close() may ask whether to save. The button is disabled meanwhile so that a second click
        // cannot start another close on top of the first.
        btnClose->setEnabled(false);
        close();
        // A window that is still showing means the close was refused, and the button is needed
        // again. After an accepted close the window is hidden and waits for its deferred deletion.
        if (!isHidden())
            btnClose->setEnabled(true);
    });
    connect(pnlMinimize, &QToolButton::clicked, this, &Tfc_Config::minimize);
    connect(pnlMaximize, &QToolButton::clicked, this, [this] {
        isMaximized() ? showNormal() : showMaximized();
        // The hint names what the next click will do, so it is set again after each change of
        // state.
        pnlMaximize->setToolTip(isMaximized() ? QStringLiteral(" Normal ") : QStringLiteral(" Maximize "));
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    // "Other ..." beside a connection string: the data link dialog on the stored string; a
    // confirmed string is stored and the side connects again.
    const auto otherConnection = [this](bool source) {
        if (!session_)
            return;
        // The row is picked when the button is clicked, not when the slot is wired, since there is
        // no session yet at wiring time.
        TQueryDataSet &row = source ? session_->qry_IMP_SRC() : session_->qry_IMP_DEST();
        if (!row.Active() || row.Eof())
            return;
        // The variable goes in as the text to start from and comes back as the confirmed one. On
        // cancel the function returns before the row is touched.
        QString connectString = row.Text(QStringLiteral("sDBConnStr"));
        if (!PromptConnectionString(this, connectString, connectString))
            return;
        // Edit() is called from Browse only. A row that is already being inserted or edited is
        // written as it stands.
        if (row.State() == TDataSetState::Browse)
            row.Edit();
        row.SetFieldValue(row.FieldIndex(QStringLiteral("sDBConnStr")), connectString);
        // The field was changed behind the bound edit box, so the controls are refreshed to show
        // the new string.
        links_->Refresh();
        source ? ResetSourceConnection() : ResetDestConnection();
    };
    // A change of type lays the page out; a new row takes the type's presets once the box has
    // written the type.
    for (const bool source : {true, false}) {
        // Two signals, two meanings. currentTextChanged also fires when a template is loaded, and
        // then only the layout follows. activated means the person chose a type, and then presets
        // may be written to the row. The zero timer lets the other slots of the same signal run
        // first, and the window as its context cancels it if the window is gone.
        QComboBox *typeBox = source ? dbcmboSrcDBType : dbcmboDestDBType;
        connect(typeBox, &QComboBox::currentTextChanged, this, [this, source] { ApplyTypeLayout(source, false); });
        connect(typeBox, &QComboBox::activated, this,
                [this, source] { QTimer::singleShot(0, this, [this, source] { ApplyTypeLayout(source, true); }); });
    }
    for (const bool source : {true, false}) {
        // The loop index is captured by value and picks the preset when the button is clicked,
        // which works because buttons and presets share one order.
        const QList<QPushButton *> &buttons = source ? srcPresetButtons : destPresetButtons;
        for (int i = 0; i < buttons.size(); ++i)
            connect(buttons[i], &QPushButton::clicked, this, [this, source, i] {
                WriteConnectionPreset(source, TTemplateTypeLayout::OleDbPresets()[i].second);
            });
    }
    // A new destination row takes its type's presets again when its encoding changes.
    connect(dbDestEncoding, &QComboBox::activated, this,
            [this] { QTimer::singleShot(0, this, [this] { ApplyTypeLayout(false, true); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [otherConnection] { otherConnection(true); });
    connect(BitBtn6, &QPushButton::clicked, this, [otherConnection] { otherConnection(false); });
    // The Data Mapping page's sequence, column and mapping commands.
    wireDataMapping();
    // Finalise, Submit and the template links.
    wireSubmission();
    // Export, Report, the SQL extraction and the CREATE TABLE scripts.
    buildScriptCommands();
    connect(btnNotes, &QPushButton::clicked, this, [this] {
        if (!session_)
            return;
        ShowTemplateNotes(*this);
        ShowTemplateInfo();  // Notes is bold while there are notes
    });
    connect(btnGlobalVar, &QPushButton::clicked, this, [this] {
        if (!session_)
            return;
        // The dialog may have changed the variables, so the session takes them over again once it
        // has returned.
        ShowGlobalVariables(*this);
        session_->SetGlobalVariables();
    });
    connect(btnDBConfig, &QPushButton::clicked, this, [this] {
        if (session_)
            ShowTemplateSettings(*this);
    });
    connect(btnProcSvr, &QPushButton::clicked, this, [this] { LinkProcessingServer(true); });
    connect(bptProcSvr, &QPushButton::clicked, this, [this] { LinkProcessingServer(false); });
    connect(btnremoveCavt, &QPushButton::clicked, this, [this] { RemoveCaveat(); });
    // fillChoices blocks this signal while it fills the box, so SetCaveats and applyModeToControls
    // set the button's state themselves.
    connect(cmbCaveat, &QComboBox::currentIndexChanged, this,
            [this](int index) { btnremoveCavt->setEnabled(index >= 0 && Open_type != mytView); });
    // The name is part of the caption, which also stands in the main window's list of open
    // templates, so it is composed again as soon as the field is left.
    connect(edtName, &QLineEdit::editingFinished, this, [this] { ComposeCaption(); });
}

int Tfc_Config::ActivePage() const { return currentPage_; }

// Makes a page current without running checks. It is the way back after a failed check as well as
// the way forward in ChangePage.
void Tfc_Config::showPage(int page)
{
    currentPage_ = page;
    pages->setCurrentIndex(page);
    // The blocker keeps setCurrentIndex from sending currentChanged, which would lead back into
    // the slot on the tab bar and from there possibly into ChangePage.
    QSignalBlocker block(PageControl);
    PageControl->setCurrentIndex(page);
}

// Checks the page being left, shows the new one and only then runs the new page's entry check, so
// a failed entry is a move back from a page already in front. Returns true when the requested page
// stays in front. In view mode neither checks nor connections are run.
bool Tfc_Config::ChangePage(int page)
{
    if (page == currentPage_)
        return true;
    // Leaving: the Details page needs its check in new and edit mode, unless a check has just
    // failed and sent the window back here.
    if (session_ && Open_type != mytView && currentPage_ == pgDetails && !bValidated_) {
        // The check has shown its message and chosen the page by now. The call below puts the tab
        // bar back on the current page, because the click had already moved it.
        if (!runDetailsCheck()) {
            showPage(currentPage_);
            return false;
        }
    }
    // The exemption holds for one change of page. For example, a failed entry to the Source page
    // sends the person to Details with bValidated_ set; the next tab click leaves Details
    // unchecked, and the one after that is checked again.
    bValidated_ = false;
    showPage(page);
    if (!session_ || Open_type == mytView) {
        SetTypeLabels();
        return true;
    }
    // Entering: the page's check; the connections are opened behind the wait form.
    TPageEntryResult result;
    // The hooks let TTemplatePageChecks decide the order of checks and connections without knowing
    // this window; what it finds comes back in one result.
    const TPageEntryHooks hooks = pageHooks();
    try {
        if (page == pgSource)
            result = TTemplatePageChecks::EnterSourcePage(Open_type, hooks);
        else if (page == pgDestination)
            result = TTemplatePageChecks::EnterDestinationPage(Open_type, hooks);
        else if (page == pgDataMapping)
            result = TTemplatePageChecks::EnterDataMappingPage(Open_type, hooks);
    } catch (...) {
        result.ok = false;
        // currentPage_ is already the page being entered. An exception on the way into Data
        // Mapping therefore leads back to Destination, and one on the way into Source or
        // Destination leads back to Details.
        result.backTo = TTemplatePage(currentPage_ == pgDataMapping ? pgDestination : pgDetails);
        result.message = ExceptionText(std::current_exception());
    }
    applyPageResult(result);
    if (!result.ok)
        return false;
    // SetTemplateType comes before set_buttons because the kind it derives from the two database
    // types is one of the inputs of the button rules.
    SetTemplateType();
    SetTypeLabels();
    SetGrids();
    set_buttons();
    return true;
}

void Tfc_Config::applyPageResult(const TPageEntryResult &result)
{
    // The marks are handled before the test of result.ok, so a successful entry can ask for a new
    // connection too.
    if (result.markSourceTab || result.closeSource)
        ResetSourceConnection();
    if (result.markDestinationTab || result.closeDestination)
        ResetDestConnection();
    if (result.ok)
        return;
    if (!result.message.isEmpty())
        DisplayErrorBox(result.message);
    // Tells ChangePage that the person was sent here by a check, so that leaving Details again is
    // not stopped by its own check.
    bValidated_ = true;
    gbSequences->setVisible(true);
    // The page comes to the front before the focus is set, since a control on a hidden page cannot
    // show the focus.
    showPage(int(result.backTo));
    if (!result.control.isEmpty())
        if (auto *control = findChild<QWidget *>(result.control))
            control->setFocus();
}

// Builds the set of functions through which the page checks read the controls and open
// connections. The lambdas read the boxes when they are called, not when the hooks are made, so a
// check sees the values of that moment.
TPageEntryHooks Tfc_Config::pageHooks()
{
    TPageEntryHooks hooks;
    const auto pageValues = &Tfc_Config::connectionPageValues;
    // Captured by value below, so the lambdas stay valid after this function has returned. They
    // also hold this, and so must not be kept longer than the window.
    const TTemplateValidators validators = TTemplateValidators::FromDataModule(*context_.dm);
    hooks.validateDetails = [this, validators] {
        return validators.ValidateDetailsPage(
            {edtName->text(), cmbErrorSet->currentText(), cmbClassLevel->currentText()});
    };
    hooks.validateSource = [this, validators, pageValues] {
        return validators.ValidateSourcePage(
            pageValues(session_->qry_IMP_SRC(), edSrcPassword->text(), cmbSrcDir->currentText()), -1);
    };
    hooks.validateDestination = [this, validators, pageValues] {
        return validators.ValidateDestinationPage(
            pageValues(session_->qry_IMP_DEST(), edtDestPassword->text(), cmbDestDir->currentText()));
    };
    hooks.postHeader = [this] { session_->PostTemplateHeader(); };
    hooks.connectSource = [this](QString &error) { return connectSide(true, error); };
    hooks.connectDestination = [this](QString &error) { return connectSide(false, error); };
    return hooks;
}

// Opens one side's connection behind the wait form, unless an earlier success still stands.
// ResetSourceConnection and ResetDestConnection clear that success, so each place that changes a
// connection value has to call one of them. On failure the text goes to error and nothing is shown
// here.
bool Tfc_Config::connectSide(bool source, QString &error)
{
    // A reference to the flag of the chosen side, so the assignment after the attempt lands in the
    // right member.
    bool &connected = source ? srcConnected_ : destConnected_;
    if (connected)
        return true;
    // The row and the password box are read here; the connection is opened on the wait form's
    // worker with its own repository connection for the folder look-up, and closed there.
    const TConnectionValues values = TConnectionValues::FromRow(
        source ? TConnectionSide::Source : TConnectionSide::Destination,
        source ? session_->qry_IMP_SRC() : session_->qry_IMP_DEST(),
        source ? edSrcPassword->text() : edtDestPassword->text());
    const TRepositoryTarget repository{context_.dm->dbMain->dbType(), QString()};
    // ok and failure are filled by the work function through references and read directly after
    // CallBack. This relies on CallBack returning no earlier than the work has ended.
    bool ok = false;
    QString failure;
    CreatePleaseWait().CallBack(
        this,
        [&](TWaitWorkContext &work) {
            TTestConnection test = TTemplateConnections::OpenTestConnection(values, work.Connection(), repository);
            ok = test.ok;
            failure = test.error;
        },
        context_.dm->dbMain.get());
    connected = ok;
    // Tab data 2 marks a side whose connection has been opened; the reset functions put it back to
    // 1. A failed attempt leaves the mark as it is.
    if (ok)
        PageControl->setTabData(source ? pgSource : pgDestination, 2);
    error = failure;
    return ok;
}

// Adds the message box that connectSide leaves to its caller. A side that is already marked as
// connected gives true without a new attempt.
bool Tfc_Config::TestConnection(bool source)
{
    if (!session_)
        return false;
    QString error;
    if (connectSide(source, error))
        return true;
    DisplayErrorBox(error);
    return false;
}

namespace {

// The caption label of a page's control (its buddy), or null.
QLabel *labelOf(QWidget *control)
{
    // Searches through the children of the control's parent, which is where addRow creates the
    // label. The buddy identifies it, not the caption, so captions may repeat or change.
    for (QLabel *label : control->parentWidget()->findChildren<QLabel *>())
        if (label->buddy() == control)
            return label;
    // Controls placed without addRow, such as check boxes, have no label; showField then deals
    // with the control alone.
    return nullptr;
}

void showField(QWidget *control, bool shown, const QString &caption = QString())
{
    control->setVisible(shown);
    if (QLabel *label = labelOf(control)) {
        label->setVisible(shown);
        // An empty caption means "keep the present one", so a call without a caption, as for the
        // encoding, leaves "Encoding" in place and just shows or hides the row.
        if (!caption.isEmpty())
            label->setText(caption);
    }
}

} // namespace

void Tfc_Config::FillServerList(bool source)
{
    QComboBox *box = source ? dbeSrcDBServer : cmbDestDBServer;
    const QString type = (source ? dbcmboSrcDBType : dbcmboDestDBType)->currentText();
    // A list that has entries is taken as up to date, so the look-up runs once per filling. For
    // the source, ApplyTypeLayout empties the list whenever the type changes.
    if (box->count() > 0 || !TTemplateTypeLayout::OffersServerList(type))
        return;
    // Override cursors are stacked in Qt, so this one must be matched by exactly one restore or
    // the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReplaceItems(box, TTemplateTypeLayout::ServerList(context_.state ? context_.state->lsOLEDBSQLServers : QStringList(),
                                                      GetComputerNameUpper()));
    QApplication::restoreOverrideCursor();
}

// Reads the database names of the chosen server into the database box. It works from the values on
// the page, not from the row, so a server just typed is used before the row has been posted.
// Errors are passed on to the caller.
void Tfc_Config::FillDatabaseList(bool source)
{
    QComboBox *box = source ? cmbSrcSchema : cmbDestSchema;
    if (box->count() > 0)
        return;
    const QString connStr = TTemplateTypeLayout::DatabaseListConnStr(
        (source ? dbcmboSrcDBType : dbcmboDestDBType)->currentText(),
        (source ? edSrcPassword : edtDestPassword)->text(), (source ? edtSrcUserName : edtDestUserName)->text(),
        (source ? dbeSrcDBServer : cmbDestDBServer)->currentText());
    // An empty connection string means there is nothing to list databases from, and the box stays
    // open for typing.
    if (connStr.isEmpty())
        return;
    QStringList catalogs;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        GetDatabaseCatalogs(catalogs, connStr, Prompter());
    } catch (...) {
        // The cursor is restored before the exception goes on, so that whatever reports the error
        // does so under the normal cursor.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ReplaceItems(box, catalogs);
}

// Works in two stages. The first shows, hides and renames the fields of one side for its database
// type and can run without a session. The second writes to the row and runs for a person's choice
// only: preset must be true, the window not in view mode and the row's data set open.
void Tfc_Config::ApplyTypeLayout(bool source, bool preset)
{
    const QString type = (source ? dbcmboSrcDBType : dbcmboDestDBType)->currentText();
    const TSideLayout l = source ? TTemplateTypeLayout::Source(type) : TTemplateTypeLayout::Destination(type);
    QComboBox *server = source ? dbeSrcDBServer : cmbDestDBServer;
    // The source's server list belongs to the type it was filled for.
    if (source)
        ReplaceItems(server, {});
    showField(server, l.server, l.serverLabel);
    showField(source ? cmbSrcSchema : cmbDestSchema, l.schema, l.schemaLabel);
    showField(source ? edtSrcUserName : edtDestUserName, l.userAndPassword);
    showField(source ? edSrcPassword : edtDestPassword, l.userAndPassword);
    showField(source ? edtSrcConnStr : edtDestConnStr, l.connStr, l.connStrLabel);
    (source ? BitBtn5 : BitBtn6)->setVisible(l.oleDbPresets);
    (source ? pnlSrcAdoPresets : pnlDestAdoPresets)->setVisible(l.oleDbPresets);
    // The encoding shares a grid row with the user name, so the layout table must not ask for both
    // on one type.
    if (!source)
        showField(dbDestEncoding, l.encoding);
    showField(source ? cmbSrcDir : cmbDestDir, l.folder, l.folderLabel);
    if (QWidget *procs = findChild<QWidget *>(source ? "gbSrcProcs" : "gbDestProcs"))
        procs->setVisible(l.procedures);
    if (source) {
        cbHasHdr->setVisible(l.hasHeader);
        // The delimiter stays reachable for a delimited source: nothing else sets it.
        showField(dbedtSep, type == "Delimited");
        showField(edtSrcDateFmt, l.dateTimeFormats);
        showField(edtSrcTimeFmt, l.dateTimeFormats);
    } else {
        showField(edtDestDateFmt, l.dateTimeFormats);
        showField(edtDestTimeFmt, l.dateTimeFormats);
    }
    if (!session_)
        return;
    TQueryDataSet &row = source ? session_->qry_IMP_SRC() : session_->qry_IMP_DEST();
    if (!preset || Open_type == mytView || !row.Active())
        return;
    // A different type makes the tested connection worthless, even if no preset changes a value.
    source ? ResetSourceConnection() : ResetDestConnection();
    bool changed = TTemplateTypeLayout::ApplyPresets(
        row, source ? TTemplateTypeLayout::SourcePresets(type) : TTemplateTypeLayout::DestinationPresets(type));
    // Read after ApplyPresets, so a server value written by the presets is what the rules below
    // see.
    const QString serverText = row.Text("sDBServer");
    const bool driverChoice = serverText == "Oracle" || serverText == "Microsoft";
    QString newServer = serverText;
    // "Oracle" and "Microsoft" in the server field are driver choices rather than server names.
    // With clearDriverChoice, a left-over "Oracle" is emptied while a name such as "SRV1" stays;
    // clearServer empties both. With oracleDriverChoice, an empty field becomes "Oracle" and a
    // filled one is kept.
    if (l.clearServer || (l.clearDriverChoice && driverChoice))
        newServer.clear();
    else if (l.oracleDriverChoice && serverText.isEmpty())
        newServer = QStringLiteral("Oracle");
    // Written only when the value differs, so that a choice without effect does not put the row
    // into edit state and count as a change.
    if (newServer != serverText) {
        if (row.State() == TDataSetState::Browse)
            row.Edit();
        row.SetFieldValue(row.FieldIndex(QStringLiteral("sDBServer")), newServer);
        changed = true;
    }
    if (changed)
        links_->Refresh();
}

void Tfc_Config::WriteConnectionPreset(bool source, const QString &connectString)
{
    // View mode returns before anything is written, as does a side without a current row.
    if (!session_ || Open_type == mytView)
        return;
    TQueryDataSet &row = source ? session_->qry_IMP_SRC() : session_->qry_IMP_DEST();
    if (!row.Active() || row.Eof())
        return;
    PutValue(row, QStringLiteral("sDBConnStr"), connectString);
    links_->Refresh();
    // The stored string has changed, so the next page entry must open the connection anew instead
    // of relying on the earlier success.
    source ? ResetSourceConnection() : ResetDestConnection();
}

// Forgets the success of the last attempt. No connection has to be closed: connectSide keeps the
// outcome, not the connection.
void Tfc_Config::ResetSourceConnection()
{
    srcConnected_ = false;
    PageControl->setTabData(pgSource, 1);
}

void Tfc_Config::ResetDestConnection()
{
    destConnected_ = false;
    PageControl->setTabData(pgDestination, 1);
}

// Checks the name, the validation rules and the security level as they stand in the controls, and
// on failure shows the message and moves to the offending control. pageHooks offers the same check
// without the message, for callers that report the result themselves.
bool Tfc_Config::runDetailsCheck()
{
    const TCheckResult result = TTemplateValidators::FromDataModule(*context_.dm)
                                    .ValidateDetailsPage({edtName->text(), cmbErrorSet->currentText(),
                                                          cmbClassLevel->currentText()});
    if (!result.ok)
        showCheckFailure(result);
    return result.ok;
}

void Tfc_Config::showCheckFailure(const TCheckResult &result)
{
    DisplayErrorBox(result.message);
    // The page is shown first so that the control found by its object name can take the focus.
    showPage(int(result.page));
    if (auto *control = findChild<QWidget *>(result.control))
        control->setFocus();
}

// Lets the session save and, when that succeeds, closes the window. False means that nothing was
// saved or that saving failed; the window then stays open with its content.
bool Tfc_Config::Save()
{
    if (!session_)
        return false;
    bool saved = false;
    try {
        saved = session_->Save();
    } catch (...) {
        // A refused or failed commit keeps the window and the work.
        DisplayErrorBox(ExceptionText(std::current_exception()));
        return false;
    }
    if (saved) {
        ComposeCaption();
        // When the save was asked for by a close in progress, closing again here would re-enter
        // closeEvent, so both flags are tested first.
        if (!session_->bFromCloseEvent && !bClosing_)
            close();
    }
    return saved;
}

// Links a processing server to the template or clears the link. The two buttons differ in the
// selection they offer and in whether the change is posted at once or waits for Save;
// TProcessingServerLink holds both rules.
void Tfc_Config::LinkProcessingServer(bool fromServersButton)
{
    if (!session_)
        return;
    const TServerLinkButton button =
        fromServersButton ? TServerLinkButton::Servers : TServerLinkButton::LinkProcessingServer;
    const TServerSelection selection = TProcessingServerLink::Selection(button);
    // A replacement function may supply the choice in place of the dialog. An empty answer from
    // either stands for "nothing chosen" and leads to NoChange below.
    const QString chosen = selectProcessingServer ? selectProcessingServer(selection.width)
                                                  : defaultProcessingServerChoice(selection.width);
    const TServerLink link = TProcessingServerLink::Outcome(!chosen.isEmpty(), chosen);
    if (link.outcome == TServerLinkOutcome::NoChange)
        return;
    // In view mode the row goes into edit state only for the button whose change is posted at
    // once. For the other button it stays in Browse, and the next test ends the command without
    // writing.
    TQueryDataSet &main = session_->qry_IMP_MAIN();
    if (main.State() == TDataSetState::Browse &&
        (TProcessingServerLink::PostsAtOnce(button) || Open_type != mytView))
        main.Edit();
    if (main.State() == TDataSetState::Browse)
        return;
    // The server and the load balance value are written together, because one decides on the
    // other: iCustFld3 is the field behind the load balance box, which applyModeToControls enables
    // only while sCustFld3 is empty.
    main.SetFieldValue(main.FieldIndex(QStringLiteral("sCustFld3")), link.sCustFld3);
    main.SetFieldValue(main.FieldIndex(QStringLiteral("iCustFld3")), link.iCustFld3);
    chkLoadBalance->setEnabled(link.loadBalanceEnabled && Open_type != mytView);
    if (TProcessingServerLink::PostsAtOnce(button))
        main.Post();
    // The edit box and the check box show fields that were just written directly, so they are
    // refreshed.
    links_->Refresh();
}

void Tfc_Config::RemoveCaveat()
{
    cmbCaveat->setCurrentIndex(-1);
    // Setting the index from code sends no activated signal, so the slot that marks the template
    // as unsaved does not run and the flag is cleared here.
    if (session_)
        session_->bSaved = false;
}

// ---- TTemplateEditor ----------------------------------------------------------------------------

void Tfc_Config::setTemplateKey(double code, double version)
{
    iMainCode_ = code;
    iVerNum_ = version;
    // The session keeps its own copy of the key, and both copies have to change together.
    if (session_) {
        session_->iMainCode = code;
        session_->iVerNum = version;
    }
}

void Tfc_Config::setTargetNode(double iTempGrpCode)
{
    TargetNode = iTempGrpCode;
    if (session_)
        session_->TargetNode = iTempGrpCode;
}

void Tfc_Config::SetTemplateList(const QString &caption)
{
    if (context_.editors)
        context_.editors->SetTemplateList(this, caption);
}

// Prepares the window on its first showing and then makes it visible, so the person does not see
// it being filled. QWidget::show is not virtual: a call through a QWidget pointer would pass this
// function by and skip the preparation.
void Tfc_Config::show()
{
    if (!bShown_)
        FormShow();
    QWidget::show();
    // A window whose template could not be opened closes itself. The call is queued, so show()
    // returns to its caller before the close begins.
    if (session_ && session_->bCloseAfterError)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Fills in everything that depends on the opened template, once per window. The order counts:
// status before caption, because the caption contains it; template kind before set_buttons,
// because the rules need it; parallel links before SetGrids, because the columns come from the
// open set.
void Tfc_Config::FormShow()
{
    bShown_ = true;
    if (!session_)
        return;
    // Size against the main window: three quarters of its width, centred over it.
    if (QWidget *main = context_.mainWindow; main && main->isVisible()) {
        // With a main window 1600 wide this gives 1600 - 400 = 1200, placed 200 to the right of
        // its left edge. At 1200 the three quarters are 900, below the minimum of 1005, so the
        // width is 1005 and the offset (1200 - 1005) / 2 = 97.
        const int width = std::max(minimumWidth(), main->width() - main->width() / 4);
        resize(width, std::max(minimumHeight(), main->height() - 19));
        move(main->x() + (main->width() - width) / 2, main->y());
    }
    session_->PrepareShow();
    SetTemplateType();
    ShowStatus(templateStatusText());
    // The destination's default formats come from sReviewers.
    TQueryDataSet &main = session_->qry_IMP_MAIN();
    const QString reviewers = main.Active() && !main.Eof() ? main.Text(QStringLiteral("sReviewers")) : QString();
    // The field holds the date format, a bar and the time format. "dd/mm/yyyy|hh:nn" gives
    // "dd/mm/yyyy" and "hh:nn". Whatever follows the first bar belongs to the time format, cut to
    // 30 characters; without a bar the whole text is the date format and the time format is empty.
    if (!reviewers.trimmed().isEmpty()) {
        edtDestDateFmt->setText(reviewers.section(QLatin1Char('|'), 0, 0));
        edtDestTimeFmt->setText(reviewers.section(QLatin1Char('|'), 1).left(30));
    } else {
        edtDestDateFmt->setText(QStringLiteral("yyyy-mm-dd"));
        edtDestTimeFmt->setText(QStringLiteral("hh:nn:ss"));
    }
    applyModeToControls();
    // The Details page lists the version's parallel links from the start.
    if (context_.dm->bPrallelTables)
        session_->OpenParallelTemplates();
    SetGrids();
    ComposeCaption();
    session_->SetGlobalVariables();
    SetTypeLabels();
    ShowCallers();
    // the rule editor's engine gets the template's formats and global variables
    if (Open_type != mytView)
        RefreshExpressionObjects();
    set_buttons();
    // A finalised template shown read-only keeps its links editable for a user who may edit its
    // level.
    bFloatingPanels_ = Open_type == mytView && mainText("sStatus") == QLatin1String("Ready") && hasEditRight();
    // Must follow the assignment above: the function reads bFloatingPanels_ and swaps the visible
    // set of link buttons to match.
    ShowFloatingPanels();
    if (Open_type != mytView)
        edtName->setFocus();
    // Submit-on-open: the window waits until it is shown, then submits.
    if (context_.state && context_.state->bSubmit && SubitTimer) {
        // The window takes no input until the timer has fired, so nothing can be changed between
        // showing and submitting.
        setEnabled(false);
        SubitTimer->start();
    }
}

// ---- the rule editor's engine ---------------------------------------------------------------

void Tfc_Config::RefreshExpressionObjects(const QString &dateFormat, const QString &timeFormat,
                                          const QString &globalVar)
{
    if (session_)
        session_->ExpressionObjects = {dateFormat, timeFormat, globalVar, true};
}

void Tfc_Config::RefreshExpressionObjects()
{
    if (!session_)
        return;
    TQueryDataSet &src = session_->qry_IMP_SRC();
    // Without a current source row the formats are passed as empty texts, while the global
    // variables still come from the template row.
    const bool hasSource = src.Active() && !src.Eof();
    RefreshExpressionObjects(hasSource ? src.Text(QStringLiteral("sSrcDateFmt")) : QString(),
                             hasSource ? src.Text(QStringLiteral("sSrcTimeFmt")) : QString(),
                             mainText("sCustFld2"));
}

void Tfc_Config::restoreAndShow()
{
    // Clears the minimised bit alone, so a window that was maximised before comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // Calls the base function directly, as the preparation in show() is meant for the first
    // showing.
    QWidget::show();
    raise();
    activateWindow();
}

void Tfc_Config::minimize() { TWindowOwnership::Minimise(this); }

// ---- caption, status ----------------------------------------------------------------------------

void Tfc_Config::ComposeCaption()
{
    if (!session_)
        return;
    // One text goes to three places: the window title, the drawn title bar and the main window's
    // list. FormActivate reads the window title back as the source for the other two, so the title
    // has to be set as well even though the frameless window does not draw it.
    const QString caption = session_->ComposeCaption(statusText_);
    setWindowTitle(caption);
    lblTitle->setText(QStringLiteral("  ") + caption);
    SetTemplateList(caption);
}

void Tfc_Config::ShowStatus(const QString &statusText)
{
    statusText_ = statusText;
    lblStatus->setText(statusText);
}

void Tfc_Config::SetTypeLabels()
{
    if (!session_)
        return;
    lblSourceType->setText(QStringLiteral("Source DB: (") + session_->qry_IMP_SRC().Text(QStringLiteral("sDBType")) +
                           QStringLiteral(")"));
    lblDestType->setText(QStringLiteral("Destination DB: (") +
                         session_->qry_IMP_DEST().Text(QStringLiteral("sDBType")) + QStringLiteral(")"));
}

QString Tfc_Config::mainText(const char *field) const
{
    if (!session_)
        return {};
    TQueryDataSet &main = session_->qry_IMP_MAIN();
    // Gives an empty text when there is no session, no open set or no row, so callers can treat
    // "no template" like an empty field without testing for it.
    return main.Active() && !main.Eof() ? main.Text(QString::fromLatin1(field)) : QString();
}

bool Tfc_Config::hasEditRight() const
{
    // Without a security object the answer is no, so a missing state takes rights away rather than
    // granting them.
    TSecurity *security = context_.state ? context_.state->OSecurity.get() : nullptr;
    return security && security->has_permission(QStringLiteral("DPT"), mainText("iclass_level"),
                                                QStringLiteral("EDIT"), 1, 0);
}

void Tfc_Config::applyModeToControls()
{
    const bool view = Open_type == mytView;
    if (!view) {
        // Load balancing is offered only while the template is not tied to one server, that is
        // while sCustFld3 is empty.
        chkLoadBalance->setEnabled(mainText("sCustFld3").isEmpty());
        gbSequences->setVisible(true);
    }
    // The button needs both a mode that allows changes and a caveat to delete. The same condition
    // stands in SetCaveats and in the box's slot, since each can run without the others.
    btnremoveCavt->setEnabled(!view && cmbCaveat->currentIndex() >= 0);
    // The commands that change a sequence and the one that views it replace each other; the mode
    // decides which set is visible.
    for (QToolButton *b : {btnSeqNew, btnSeqEdit, btnSeqDelete, btnSeqClone, btnSeqUp, btnSeqDown})
        b->setVisible(!view);
    btnSeqView->setVisible(view);
}

// Collects the state of the template into one input record, lets TTemplateCommandRules decide and
// applies the answer button by button. The rules live there, so a new condition belongs into the
// input record and the rules, not into this function. Call it after anything that changes the
// inputs, such as the current sequence or a database type.
void Tfc_Config::set_buttons()
{
    if (!session_)
        return;
    TCommandRuleInput in;
    in.mode = Open_type;
    in.sStatus = mainText("sStatus");
    in.templateType = TemplateType_;
    in.srcDBType = session_->qry_IMP_SRC().Text(QStringLiteral("sDBType"));
    in.destDBType = session_->qry_IMP_DEST().Text(QStringLiteral("sDBType"));
    TQueryDataSet &seq = session_->qry_Imp_Cfg();
    // A set can be open and still have no current row, so all three tests are needed before fields
    // of the sequence are read.
    const bool hasSequence = seq.Active() && !seq.IsEmpty() && !seq.Eof();
    in.sequenceCount = seq.Active() ? seq.RecordCount() : 0;
    // Positions count from 1, which leaves 0 for "no sequence" and lets the rules tell the first
    // and last rows from none at all.
    in.currentSequence = hasSequence ? seq.RecNo() : 0;
    in.currentSeqSkipRecs = hasSequence ? int(seq.Integer(QStringLiteral("iFileSkipRecs"))) : 0;
    // A missing sequence counts as one without SQL, and so does a text made up of blanks.
    in.currentSeqSqlBlank = !hasSequence || seq.Text(QStringLiteral("sSrcSqlQry")).trimmed().isEmpty();
    TQueryDataSet &cols = session_->qry_Imp_Src_Fld();
    in.sourceColumnRows = cols.Active() && !cols.IsEmpty();
    if (sequences_)
        sequences_->FillCommandInput(in);
    in.editRightOnLevel = hasEditRight();
    in.caveatChosen = cmbCaveat->currentIndex() >= 0;
    // The order is source before, source after, destination before, destination after.
    // procedureParams comes back in the same order and is applied by index below, so the two lists
    // must be changed together.
    in.procedureNames = {edtSrcBefProc->text(), edtSrcAfterProc->text(), edtDestBefProc->text(),
                         edtDestAfterProc->text()};
    const TCommandRuleState r = TTemplateCommandRules::Evaluate(in);
    const auto apply = &Tfc_Config::applyState;
    apply(btnSave, r.save);
    apply(btnFinalise, r.finalise);
    apply(btnSubmit, r.submit);
    apply(btnExport, r.exportTemplate);
    apply(btnReport, r.report);
    apply(btnNotes, r.notes);
    apply(btnGlobalVar, r.variables);
    apply(btnClose, r.close);
    apply(btnDBConfig, r.configuration);
    apply(btnProcSvr, r.servers);
    apply(btnDestTable, r.destTables);
    apply(btnServerSideScripts, r.serverSideScripts);
    apply(btnSourceSQL, r.sourceSql);
    apply(btnOnloadLoadScripts, r.beforeRecordScripts);
    apply(btnHeaderSql, r.headerSql);
    apply(btnFooterSql, r.footerSql);
    apply(btnSeqView, r.seqView);
    apply(btnSeqNew, r.seqNew);
    apply(btnSeqEdit, r.seqEdit);
    apply(btnSeqDelete, r.seqDelete);
    apply(btnSeqClone, r.seqClone);
    apply(btnSeqUp, r.seqMoveUp);
    apply(btnSeqDown, r.seqMoveDown);
    apply(btnremoveCavt, r.deleteCaveat);
    apply(bptProcSvr, r.linkProcessingServer);
    apply(btnSrcBfrExecProc, r.procedureParams[0]);
    apply(btnSrcAftrExecProc, r.procedureParams[1]);
    apply(btnDestBfrExecProc, r.procedureParams[2]);
    apply(btnDestAftrExecProc, r.procedureParams[3]);
    // Hands the same result to the page's further controls, so they cannot disagree with the
    // buttons set above.
    applySequenceRules(r);
}

QString Tfc_Config::templateStatusText() const
{
    return ShowTemplateStatus(Open_type, mainText("sStatus")).text;
}

void Tfc_Config::SetTemplateType()
{
    if (!session_)
        return;
    // The namespace is written out because the plain name would find this member function instead
    // of the free function that does the work.
    const TTemplateKind kind = vx::client::SetTemplateType(session_->qry_IMP_SRC().Text(QStringLiteral("sDBType")),
                                                           session_->qry_IMP_DEST().Text(QStringLiteral("sDBType")));
    // The kind goes to set_buttons through TemplateType_ and to the session through sSrcDest, so
    // both must be renewed whenever a database type changes.
    TemplateType_ = kind.TemplateType;
    session_->sSrcDest = kind.sSrcDest;
}

namespace {
void fillChoices(QComboBox *box, const TChoiceList &list)
{
    // Filling moves the current index several times; with signals blocked, the slots see none of
    // these intermediate states.
    QSignalBlocker block(box);
    box->clear();
    // value(i) returns an invalid variant when there are fewer values than texts, so a short list
    // does not cause an access out of range.
    for (int i = 0; i < list.texts.size(); ++i)
        box->addItem(list.texts[i], list.values.value(i));
    // An index of -1 leaves the box without a choice, which ChosenCaveat and ChosenClassLevel
    // report as no value.
    box->setCurrentIndex(list.index);
}
} // namespace

void Tfc_Config::SetClass()
{
    if (!context_.state || !session_)
        return;
    fillChoices(cmbClassLevel,
                TTemplateSecurityLists::SetClass(Open_type, *context_.state,
                                                 session_->qry_IMP_MAIN().Value(QStringLiteral("iclass_level"))));
}

// Fills the caveat box from the template row and, when asked to, stores the caveat shown. The
// refill comes first, so what is stored is the row's value as the box now shows it, not an earlier
// choice.
void Tfc_Config::SetCaveats(bool pi_bSave)
{
    if (!context_.state || !session_)
        return;
    fillChoices(cmbCaveat, TTemplateSecurityLists::SetCaveats(
                               *context_.state, session_->qry_IMP_MAIN().Value(QStringLiteral("ICAVEAT_ID"))));
    // The box was filled with its signals blocked, so the slot that normally enables the button
    // did not run.
    btnremoveCavt->setEnabled(Open_type != mytView && cmbCaveat->currentIndex() >= 0);
    TSecurity *security = context_.state->OSecurity.get();
    // No caveat is stored as 0, through value_or(0).
    if (pi_bSave && security)
        TTemplateSecurityLists::SaveCaveats(*security, mainText("iMainCode").toDouble(),
                                            mainText("iVerNum").toDouble(), int(ChosenCaveat().value_or(0)));
}

// Shows the selection dialog and returns the chosen server, "0" for a cleared link or an empty
// text for no change. It uses the shared general query, so nothing else may depend on that query's
// rows while the dialog is open.
QString Tfc_Config::defaultProcessingServerChoice(int width)
{
    if (!context_.dm || !context_.dm->qry_General)
        return {};
    // The caller passes a width and nothing else, so the button is recognised by it. The two
    // selections therefore have to keep different widths.
    const TServerSelection selection = TProcessingServerLink::Selection(
        width == TProcessingServerLink::Selection(TServerLinkButton::Servers).width
            ? TServerLinkButton::Servers
            : TServerLinkButton::LinkProcessingServer);
    TQueryDataSet &general = *context_.dm->qry_General;
    general.Close();
    general.SetSQL(selection.sql);
    general.Open();
    // Created at the first use and kept, so later selections work with the same search window.
    if (!findRecord_)
        findRecord_ = std::make_unique<Tfc_FindRecord>();
    Tfc_Select select(general, *findRecord_, this);
    select.setWindowTitle(selection.caption);
    select.btnNone->setVisible(true);
    select.resize(selection.width, select.height());
    select.move(x() + selection.leftOffset, select.y());
    const bool accepted = select.exec() == QDialog::Accepted;
    // The "Clear" button belongs to this choice only.
    select.btnNone->setVisible(false);
    // The condition groups as (accepted, or the first column is "0"). A "0" counts as an answer
    // even if the dialog did not end as accepted; in the remaining cases the result is empty and
    // LinkProcessingServer changes nothing.
    return accepted || select.sColumn_1 == QLatin1String("0") ? select.sColumn_1 : QString();
}

// Connects the controls to the fields of the opened data sets and shows the current values. The
// lists of the look-up boxes are filled before their values are shown, because a stored code can
// be displayed only if its entry is there.
void Tfc_Config::BindDataSets(TTemplateEditorLink &link)
{
    // Kept because slots and ShowTemplateInfo read the rows through the link later, after this
    // call has ended.
    link_ = &link;
    TQueryDataSet &main = link.qry_IMP_MAIN();
    TQueryDataSet &src = link.qry_IMP_SRC();
    TQueryDataSet &dest = link.qry_IMP_DEST();
    // The validation message sets as the look-up's items.
    TQueryDataSet &sets = link.tb_Sys_ErrorsSet();
    // Each entry shows the name of a message set and carries its code as item data; the slot below
    // stores the code, and showErrorSet looks it up again.
    cmbErrorSet->clear();
    if (sets.Active())
        for (sets.First(); !sets.Eof(); sets.Next())
            cmbErrorSet->addItem(sets.Text(QStringLiteral("sErrorSet")), sets.Value(QStringLiteral("iErrorSetCode")));
    links_->Bind(edtName, main, QStringLiteral("sName"));
    connect(cmbErrorSet, &QComboBox::activated, this, [this](int index) {
        TQueryDataSet &row = link_->qry_IMP_MAIN();
        if (index < 0 || !row.Active() || row.Eof())
            return;
        // As elsewhere, a row in Browse is put into edit state first, while one already being
        // edited or inserted is written directly.
        if (row.State() == TDataSetState::Browse)
            row.Edit();
        row.SetFieldValue(row.FieldIndex(QStringLiteral("iErrorSetCode")), cmbErrorSet->itemData(index));
    });
    links_->Bind(edtProcSvr, main, QStringLiteral("sCustFld3"));
    links_->Bind(memDescription, main, QStringLiteral("sDescription"));
    links_->Bind(chkWhatIf, main, QStringLiteral("sWhatIf"), QStringLiteral("Yes"), QStringLiteral("No"));
    links_->Bind(chkLoadBalance, main, QStringLiteral("iCustFld3"), 1, 0);
    links_->Bind(chkRulesTrgOn, main, QStringLiteral("sRulesTrgOn"), QStringLiteral("1"), QStringLiteral("0"));
    links_->BindNumber(edtNextCode, main, QStringLiteral("INEXTIIMPCODE"));
    links_->BindNumber(edtNextVer, main, QStringLiteral("INEXTVERNUM"));
    // Editable, so that the two boxes can show and accept a name that is not in their lists.
    dbcbPlgName->setEditable(true);
    dbcbPlgCfgName->setEditable(true);
    links_->Bind(dbcbPlgName, main, QStringLiteral("sBeforeExe"));
    links_->Bind(dbcbPlgCfgName, main, QStringLiteral("sBeforeExeConfig"));

    links_->Bind(dbcmboSrcDBType, src, QStringLiteral("sDBType"));
    links_->Bind(dbeSrcDBServer, src, QStringLiteral("sDBServer"));
    links_->Bind(cmbSrcSchema, src, QStringLiteral("sDBSchema"));
    links_->Bind(edtSrcUserName, src, QStringLiteral("sDBUserName"));
    links_->Bind(edtSrcConnStr, src, QStringLiteral("sDBConnStr"));
    links_->Bind(cbHasHdr, src, QStringLiteral("sSrcFieldHdr"), QStringLiteral("Yes"), QStringLiteral("No"));
    links_->Bind(dbedtSep, src, QStringLiteral("sSrcFieldSep"));
    links_->Bind(edtSrcDateFmt, src, QStringLiteral("sSrcDateFmt"));
    links_->Bind(edtSrcTimeFmt, src, QStringLiteral("sSrcTimeFmt"));
    links_->Bind(edtSrcBefProc, src, QStringLiteral("sBeforeProc"));
    links_->Bind(edtSrcAfterProc, src, QStringLiteral("sAfterProc"));

    // The data folders of both sides: the registered folders by name, stored by code.
    fillFolderLists();
    // Bound by key: the row holds a folder code and the box shows the name. fillFolderLists has to
    // run first, as it supplies the names together with their codes.
    links_->BindKey(cmbSrcDir, src, QStringLiteral("iSrcDirCode"));
    links_->BindKey(cmbDestDir, dest, QStringLiteral("iDestDirCode"));

    links_->Bind(dbcmboDestDBType, dest, QStringLiteral("sDBType"));
    links_->Bind(cmbDestDBServer, dest, QStringLiteral("sDBServer"));
    links_->Bind(cmbDestSchema, dest, QStringLiteral("sDBSchema"));
    // The two password boxes are missing from these bindings on purpose of the code around them:
    // connections read them directly, and the session passes their text in and out by separate
    // calls.
    links_->Bind(edtDestUserName, dest, QStringLiteral("sDBUserName"));
    links_->Bind(edtDestConnStr, dest, QStringLiteral("sDBConnStr"));
    links_->Bind(dbDestEncoding, dest, QStringLiteral("sEncoding"));
    links_->Bind(edtDestBefProc, dest, QStringLiteral("sBeforeProc"));
    links_->Bind(edtDestAfterProc, dest, QStringLiteral("sAfterProc"));

    // The parallel links are offered by the session and not by the link interface, hence the
    // separate test.
    if (session_)
        dbgParallel->SetDataSet(&session_->Qry_ParellelTemplates());
    bindXmlList();
    dbgSequences->SetDataSet(&link.qry_Imp_Cfg());
    dbgSrcFields->SetDataSet(&link.qry_Imp_Src_Fld());
    dbgDestTables->SetDataSet(&link.qry_Imp_Dest_Tbl());
    dbgDestFields->SetDataSet(&link.qry_Imp_Dest_Fld());
    // Connected after the bindings are in place. Movement in any of these three sets refreshes all
    // bound controls, because they share one TFieldControls.
    for (TQueryDataSet *ds : {&main, &src, &dest})
        refreshControlsOn(*ds);
    // The sets are already open, so no signal announces their present rows; the first display has
    // to be asked for.
    links_->Refresh();
    showErrorSet();
    ShowTemplateInfo();
}

// Chooses, titles, sizes and orders the columns of the grids on the Details and Data Mapping
// pages. Some widths depend on the grid's current width, so it runs again after a resize, and the
// purge title and the file column depend on the destination type, so it runs again after a page
// change.
void Tfc_Config::SetGrids()
{
    // The row indicator column takes its share of a grid's width before the columns do.
    const auto layoutWidth = [](TMyDBGrid *grid) {
        return grid->width() - (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0);
    };
    // A column of a set width is never narrower than its title.
    const auto fit = [](TMyDBGrid *grid, const char *title, int width) {
        // For example, a title 140 pixels wide with a set width of 120 gives max(120, 140 + 8) =
        // 148.
        return std::max(width, QFontMetrics(grid->TitleFont()).horizontalAdvance(QString::fromLatin1(title)) + 8);
    };
    struct TShown {
        const char *field;
        const char *title;
        int width;
        bool computed = false;  // the width comes from the grid's width: taken as it is
    };
    const auto showOnly = [fit](TMyDBGrid *grid, std::initializer_list<TShown> shown) {
        // Works on a copy of the column list that SetColumns then puts back. While a grid has no
        // columns, the loops find nothing and the call has no effect.
        std::vector<TGridColumnInfo> columns = grid->Columns();
        for (TGridColumnInfo &column : columns) {
            // Hidden unless listed, so a field added to a query does not turn up in the grid by
            // itself.
            column.Visible = false;
            for (const TShown &s : shown)
                if (column.FieldName.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0) {
                    column.Visible = true;
                    column.Title = QString::fromLatin1(s.title);
                    column.Width = s.computed ? s.width : fit(grid, s.title, s.width);
                }
        }
        grid->SetColumns(columns);
        // The shown columns stand in the listed order.
        QHeaderView *header = grid->horizontalHeader();
        // Counts the columns actually found, not those listed. If a listed field is missing from
        // the set, the next one moves up and no gap arises. The loop index is the logical section,
        // which visualIndex turns into the present place that moveSection expects.
        int position = 0;
        for (const TShown &s : shown)
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].FieldName.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0)
                    header->moveSection(header->visualIndex(int(i)), position++);
    };
    showOnly(dbgParallel, {{"iMainCode_Prl", "Template ID", 120}, {"iVerNum_Prl", "Version #", 120}});
    // The Data Mapping page's four grids.
    // "Processing Sequence" takes what the other six columns leave.
    const int sequenceOthers = fit(dbgSequences, ">>", 26) + fit(dbgSequences, "#", 30) +
                               fit(dbgSequences, "Source First Key", 110) + fit(dbgSequences, "Source Second Key", 120) +
                               fit(dbgSequences, "Source Third Key", 110) +
                               fit(dbgSequences, "Source Processed Records Table", 190);
    // The titles and widths here repeat those summed up in sequenceOthers. The two lists must
    // agree, or the description column would come out too wide or too narrow for the rest.
    showOnly(dbgSequences, {{"iFileSkipRecs", ">>", 26},
                            {"iCfgSeq", "#", 30},
                            {"sDescription", "Processing Sequence",
                             TDataMappingGridWidths::SequenceDescription(
                                 layoutWidth(dbgSequences), sequenceOthers,
                                 dbgSequences->verticalScrollBar()->isVisible()),
                             true},
                            {"sSrcKey1", "Source First Key", 110},
                            {"sSrcKey2", "Source Second Key", 120},
                            {"sSrcKey3", "Source Third Key", 110},
                            {"sSrcAcceptedTbl", "Source Processed Records Table", 190}});
    showOnly(dbgSrcFields, {{"iFldPosInFile", "#", 30},
                            {"sFldName", "Source Column Name", 150},
                            {"sFldType", "Data Type", 75},
                            {"iFldLen", "Length", 50},
                            {"sFldMap", "Mapping Rule", 120},
                            {"sFldDefValue", "Test Value", 90},
                            {"iDecimals", "Decimal", 50}});
    const QString destType = session_ ? session_->qry_IMP_DEST().Text(QStringLiteral("sDBType")) : QString();
    const bool file = destType == QLatin1String("File");
    // A named local, because TShown keeps a bare pointer to the title: the bytes must live until
    // showOnly has copied them into the columns.
    const QByteArray purge = TTemplateCommandRules::PurgeColumnTitle(destType).toLatin1();
    // The destination tables fit the grid's width: no horizontal scroll bar.
    const TQueryDataSet *tables = dbgDestTables->DataSet();
    const bool tablesOpen = tables && tables->Active();
    // The fixed columns go in at the width fit() gives them, so the calculation starts from what
    // they really take. The number of rows is passed for an open set and 0 otherwise.
    const TDestTableGridWidths tableWidths = TDataMappingGridWidths::DestinationTables(
        file, layoutWidth(dbgDestTables), fit(dbgDestTables, "Destination Table", 150),
        fit(dbgDestTables, "Method", 90), fit(dbgDestTables, purge.constData(), 45), tablesOpen,
        tablesOpen ? tables->RecordCount() : 0);
    // A "File" destination has one column more, the file name, which shares the remaining width
    // with the processing rule. For the other types the rule column takes its computed share
    // alone.
    if (file)
        showOnly(dbgDestTables, {{"sTblName", "Destination Table", 150},
                                 {"sMethod", "Method", 90},
                                 {"sPurge", purge.constData(), 45},
                                 {"sSqlFileName", "File Name", tableWidths.fileName, true},
                                 {"sActionTrg", "Processing Rule", tableWidths.processingRule, true}});
    else
        showOnly(dbgDestTables, {{"sTblName", "Destination Table", 150},
                                 {"sMethod", "Method", 90},
                                 {"sPurge", purge.constData(), 45},
                                 {"sActionTrg", "Processing Rule", tableWidths.processingRule, true}});
    // The widths were calculated to fit, so a scroll bar could appear only through rounding and
    // would cost a row of height.
    dbgDestTables->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showOnly(dbgDestFields, {{"iFldPosInFile", "#", 30},
                             {"sFldName", "Destination Column Name", 150},
                             {"sFldType", "Data Type", 75},
                             {"iFldLen", "Length", 50},
                             {"iDecimals", "Decimal", 50},
                             {"sFldMap", "Mapping Rule", 150},
                             {"sFldDefValue", "Default Value", 90},
                             {"sFldIsMand", "Mandatory", 65},
                             {"sMapResult", "Test Result", 90}});
}

// Keeps the unbound parts of the window, that is the validation rule box and the information
// panel, in step with a data set along with the bound controls. The window is the context of the
// connections, so they end when it is destroyed.
void Tfc_Config::refreshControlsOn(TQueryDataSet &dataSet)
{
    const auto refresh = [this] {
        links_->Refresh();
        showErrorSet();
        ShowTemplateInfo();
    };
    connect(&dataSet, &TQueryDataSet::CurrentChanged, this, refresh);
    connect(&dataSet, &TQueryDataSet::RowsChanged, this, refresh);
    // Edit state comes from the person's typing: the controls already show it.
    connect(&dataSet, &TQueryDataSet::StateChanged, this, [refresh](TDataSetState state) {
        // Browse is reached when an edit ends, by post or by cancel, and the stored values may
        // then differ from what was typed.
        if (state == TDataSetState::Browse)
            refresh();
    });
}

void Tfc_Config::fillFolderLists()
{
    if (!session_)
        return;
    TQueryDataSet &folders = session_->qry_Sys_Dir();
    QList<std::pair<QString, QVariant>> items;
    try {
        // Closed and opened again so that folders registered since the last reading appear.
        if (folders.Active())
            folders.Close();
        folders.Open();
        for (folders.First(); !folders.Eof(); folders.Next())
            items.append({folders.Text(QStringLiteral("sDirName")), folders.Value(QStringLiteral("iDirCode"))});
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    // Compared without regard to case: "alpha" comes before "Beta", which a plain comparison would
    // put the other way round.
    std::sort(items.begin(), items.end(),
              [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    // Both boxes get the same list even after a failed read; they then hold the folders read up to
    // the failure, possibly none.
    for (QComboBox *box : {cmbSrcDir, cmbDestDir}) {
        QSignalBlocker block(box);
        box->clear();
        for (const auto &[name, code] : items)
            box->addItem(name, code);
        // Qt selects the first item added to an empty box. Without this line a template without a
        // folder would seem to have the first one, until the binding shows the row's own code.
        box->setCurrentIndex(-1);
    }
}

void Tfc_Config::showErrorSet()
{
    const QString code = mainText("iErrorSetCode");
    int index = -1;
    // Codes are compared as text, so it does not matter in which type the look-up set and the
    // template row deliver them. The loop ends at the first match; an empty or unknown code leaves
    // the index at -1 and the box blank.
    for (int i = 0; i < cmbErrorSet->count() && index < 0; ++i)
        if (!code.isEmpty() && cmbErrorSet->itemData(i).toString() == code)
            index = i;
    QSignalBlocker block(cmbErrorSet);
    cmbErrorSet->setCurrentIndex(index);
}

void Tfc_Config::ShowTemplateInfo()
{
    if (!link_)
        return;
    TQueryDataSet &main = link_->qry_IMP_MAIN();
    const bool hasRow = main.Active() && !main.Eof();
    // Tolerates a closed set, a missing row and a missing field alike, each giving an empty text,
    // so the panel can be refreshed while the template is being reopened.
    const auto text = [&](const char *field) {
        return hasRow && main.HasField(field) ? main.DisplayText(main.FieldIndex(field)) : QString();
    };
    lblInfoCode->setText(text("iMainCode"));
    lblInfoVersion->setText(text("iVerNum"));
    lblInfoStatus->setText(text("sStatus"));
    lblInfoCreatedBy->setText(text("sCreatedBy"));
    lblInfoCreated->setText(text("dtCreated"));
    lblInfoActionBy->setText(text("sApprovedBy"));
    lblInfoActionDate->setText(text("dtApproved"));
    QFont font = btnNotes->font();
    // Notes made up of blanks count as none.
    font.setBold(!text("sNotes").trimmed().isEmpty());
    btnNotes->setFont(font);
}

void Tfc_Config::ShowCallers()
{
    const auto fill = [](QListWidget *list, const QStringList &lines) {
        list->clear();
        list->addItems(lines);
    };
    // A failure in one of the two queries is reported and does not keep the window from showing.
    // If the second one fails, the first list has already been filled.
    try {
        fill(lstCalledNextBy, session_->CalledNextBy());
        fill(lstCalledParallelBy, session_->CalledParallelBy());
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

void Tfc_Config::ShowFloatingPanels()
{
    // One flag drives both groups in opposite directions, so the floating and the fixed buttons
    // are not visible together.
    for (QWidget *w : {pnlSerialFloating, pnlParallFloating})
        w->setVisible(bFloatingPanels_);
    for (QWidget *w : {btnAddSerial, btnDeleteSerial, btnAddParallel, btnDeleteParallel})
        w->setVisible(!bFloatingPanels_);
}

void Tfc_Config::FormActivate()
{
    // The main window brings this window back first when the person returns to it.
    if (context_.editors)
        context_.editors->SetLastactiveConfigForm(tag_);
    SetTypeLabels();
    SetTemplateList(windowTitle());
    // The first activation ends the wait form that was up during opening. Later activations leave
    // such a form alone, as it would then belong to other work.
    if (bFirstActivation_) {
        bFirstActivation_ = false;
        CloseVerantixPleaseWait();
    }
    lblTitle->setText(QStringLiteral("  ") + windowTitle());
}

// ---- events -------------------------------------------------------------------------------------

void Tfc_Config::closeEvent(QCloseEvent *event)
{
    // Without a session there is nothing to ask or close. With bClosing_ set the questions have
    // been answered already, and a repeated close event passes straight through.
    if (!session_ || bClosing_) {
        QWidget::closeEvent(event);
        return;
    }
    // Steps 1 to 3: the save question; a refused close leaves everything as it is.
    TCloseDecision decision = TCloseDecision::Refused;
    // The decision starts as Refused, so an exception in the question keeps the window open with
    // its work.
    try {
        decision = session_->CloseQuery(context_.state->bMustClose);
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    if (decision == TCloseDecision::Refused) {
        event->ignore();
        return;
    }
    // Set before the clean-up, so that a Save or another close event arriving during it does not
    // start the sequence anew.
    bClosing_ = true;
    // The XML staging tables built while the window was open go with it.
    if (xmlTables_ && xmlTables_->bXML_Created)
        xmlTables_->DropXmlTables(*context_.dm->dbMain);
    // From here on the close is settled. A failure is shown, but the window still leaves the main
    // window's lists and closes.
    try {
        session_->CloseTemplate();
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    TellMainWindowClosed();
    event->accept();
    // Sent last, when the template is closed and the main window has been told, so listeners find
    // the final state.
    emit closed();
}

// Puts the main window back in order after the editor has gone. A window opened without a main
// window has no host, and the steps concerning the list are passed over.
void Tfc_Config::TellMainWindowClosed()
{
    TTemplateWindowHost *host = Host();
    // Step 4: the main window's New, Edit, Delete, Delete Shortcut and Recycle Bin again.
    if (host && Open_type != mytView)
        host->EnableTemplateCommands();
    // Step 5 and 6: out of the open windows, the Window menu and the drop-down.
    if (context_.editors)
        context_.editors->Remove(this);
    if (context_.state)
        context_.state->bSubmit = false;
    // Steps 12 to 14: the template list re-read where it stands (its folder kept) and back on its
    // row, a new template's own row where it is listed; its commands re-evaluated; the first
    // remaining editor shown. Failures there change nothing for the template.
    try {
        if (host && Open_type != mytView) {
            std::optional<std::pair<qint64, qint64>> created;
            // In new mode the key comes from the session's configuration, because the code and
            // version may have been assigned after the window was created. In edit mode created
            // stays empty and the bookmark alone finds the row.
            if (Open_type == mytNew && session_)
                created = std::make_pair(qint64(session_->uc_Config().iMainCode),
                                         qint64(session_->uc_Config().iVerNum_Current));
            host->ReopenTemplateList(iRecBookmark_, created);
        }
        // After the list has been reopened, so that the commands are judged on the row now
        // current.
        if (host)
            host->RefreshTemplateCommands();
        // With bMustClose set no other editor is brought to the front, since the application wants
        // its windows closed.
        if (context_.editors && !(context_.state && context_.state->bMustClose))
            context_.editors->ShowLastTemplate();
    } catch (...) {
    }
    if (context_.restoreSystemDefaults)
        context_.restoreSystemDefaults();
}

TTemplateWindowHost *Tfc_Config::Host() const
{
    // The host is used only together with a main window. A null result means this window stands
    // alone, and the callers test for it.
    return context_.mainWindow ? context_.templateHost : nullptr;
}

// ---- what the session asks of the window ----------------------------------------------------

QString Tfc_Config::SrcPasswordText() const { return edSrcPassword->text(); }
QString Tfc_Config::DestPasswordText() const { return edtDestPassword->text(); }
// setText does not send textEdited, so filling in the password from the session leaves the
// connected flag untouched.
void Tfc_Config::setSrcPassword(const QString &password) { edSrcPassword->setText(password); }
void Tfc_Config::setDestPassword(const QString &password) { edtDestPassword->setText(password); }
QString Tfc_Config::DestDateFormat() const { return edtDestDateFmt->text(); }
QString Tfc_Config::DestTimeFormat() const { return edtDestTimeFmt->text(); }
void Tfc_Config::setDestDateFormat(const QString &format) { edtDestDateFmt->setText(format); }
void Tfc_Config::setDestTimeFormat(const QString &format) { edtDestTimeFmt->setText(format); }

std::optional<qint64> Tfc_Config::ChosenCaveat() const
{
    // No choice is kept apart from a value here; SetCaveats turns it into 0 only when it stores
    // the caveat.
    if (cmbCaveat->currentIndex() < 0)
        return std::nullopt;
    return cmbCaveat->currentData().toLongLong();
}

std::optional<qint64> Tfc_Config::ChosenClassLevel() const
{
    if (cmbClassLevel->currentIndex() < 0)
        return std::nullopt;
    return cmbClassLevel->currentData().toLongLong();
}

void Tfc_Config::OpenDestTblSrcFlds(bool)
{
    // The argument is not used: the call just lays the grids out again. The test keeps it without
    // effect while the session is still opening the template in the constructor, before the
    // sequence commands exist.
    if (sequences_)
        SetGrids();
}

void Tfc_Config::setReadOnly()
{
    btnSave->hide();
    // The casts give the list a single element type, which a braced list in a range for loop needs
    // when its pointers are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(cmbErrorSet), static_cast<QWidget *>(bptProcSvr),
                       static_cast<QWidget *>(cmbClassLevel), static_cast<QWidget *>(cmbCaveat),
                       static_cast<QWidget *>(chkWhatIf), static_cast<QWidget *>(chkLoadBalance),
                       static_cast<QWidget *>(chkRulesTrgOn), static_cast<QWidget *>(gbPlugin),
                       static_cast<QWidget *>(btnAddSerial), static_cast<QWidget *>(btnDeleteSerial),
                       static_cast<QWidget *>(btnAddParallel), static_cast<QWidget *>(btnDeleteParallel),
                       static_cast<QWidget *>(btnremoveCavt)})
        w->setEnabled(false);
    // Read-only rather than disabled, so the name and the description can still be selected and
    // copied.
    edtName->setReadOnly(true);
    memDescription->setReadOnly(true);
    // Disabling a page disables every control on it, so the connection fields need no treatment
    // one by one.
    tabshtSource->setEnabled(false);
    TabSheet3->setEnabled(false);
}

void Tfc_Config::CloseWindow()
{
    // Queued because the session may ask for this in the middle of its own work. A direct close
    // would run closeEvent, and with it the session's closing steps, inside that call.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool Tfc_Config::AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                        const QString &pi_sTempName, const QString &pi_sStatus)
{
    // The host answers with an optional: a value is its verdict, true or false, and is returned as
    // it is. No value means it could not deal with the request, and the folders are then read from
    // the database below.
    if (TTemplateWindowHost *host = Host())
        if (std::optional<bool> filed =
                host->AddTemplateToBusFolder(pi_TargetNode, pi_iTempID, pi_iVerNum, pi_sTempName, pi_sStatus))
            return *filed;
    if (!context_.state || !context_.dm)
        return false;
    // Without the main window's tree (a window opened on its own) the folders are read here.
    TBusinessFolders folders(*context_.state, *context_.dm);
    // The folder tree has to be loaded before a template can be filed in it.
    folders.PopulateFromDB();
    return folders.AddTemplateToBusFolder(pi_TargetNode, pi_iTempID, pi_iVerNum, pi_sTempName, pi_sStatus);
}

void Tfc_Config::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event when the window loses activation as well, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool Tfc_Config::eventFilter(QObject *watched, QEvent *event)
{
    // The grid widths follow the grids' own widths.
    if ((watched == dbgSequences || watched == dbgDestTables) && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != static_cast<QResizeEvent *>(event)->size().width())
        SetGrids();
    // The Data Mapping page sees the event first; if it claims the event, neither the lists nor
    // the title bar handle it.
    if (dataMappingEvent(watched, event))
        return true;
    // The server lists fill as they drop down, the database lists as their box is entered.
    if (watched == dbeSrcDBServer || watched == cmbDestDBServer) {
        // The ways in which Qt opens a combo list are covered here: a mouse press, F4 and
        // Alt+Down. The filter runs before the box gets the event and lets it pass on, so the list
        // is already filled when it drops down.
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        if (event->type() == QEvent::MouseButtonPress
            || (key && (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier))))
            guarded([&] { FillServerList(watched == dbeSrcDBServer); });
    }
    if ((watched == cmbSrcSchema || watched == cmbDestSchema) && event->type() == QEvent::FocusIn)
        guarded([&] { FillDatabaseList(watched == cmbSrcSchema); });
    if (watched == pnlTitle || watched == lblTitle) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The native window exists only once the widget has been created on screen, so the
            // handle may be null. The window system does the moving, which keeps its own snapping
            // behaviour.
            if (QWindow *w = windowHandle())
                w->startSystemMove();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Goes through the button, so a double click also updates the hint and behaves exactly
            // like the button.
            pnlMaximize->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the sequence editor's and XML table dialog's caller ------------------------------------------

TXmlTables &Tfc_Config::XmlTables()
{
    // Created on first use. closeEvent looks at the pointer itself and not at this function, so a
    // window that never touched XML tables does not create the object just to close.
    if (!xmlTables_)
        xmlTables_ = std::make_unique<TXmlTables>(*context_.dm, session_->qry_xml_List(), session_->qry_IMP_MAIN(),
                                                  session_->qry_IMP_SRC());
    return *xmlTables_;
}

bool Tfc_Config::ServerSideScriptsOn() const
{
    // isVisible() asks for the whole chain of parents to be shown, so the answer is true only
    // while the Data Mapping page is in front.
    return btnServerSideScripts->isVisible() && btnServerSideScripts->isEnabled();
}

void Tfc_Config::SetMainPanelVisible(bool visible)
{
    if (visible)
        SetGrids();
}

void Tfc_Config::ShowSequencesGroup()
{
    gbSequences->show();
    activateWindow();
}

// ---- the XML list of the Source page ----------------------------------------------------------

QWidget *Tfc_Config::buildXmlListPanel(QWidget *page)
{
    pnlXmlList = named(new QGroupBox(QStringLiteral(" XML Tables "), page), "pnlXmlList");
    auto *column = new QVBoxLayout(pnlXmlList);
    dbg_XML_List = grid("dbg_XML_List", pnlXmlList);
    dbg_XML_List->setMinimumHeight(110);
    column->addWidget(dbg_XML_List, 1);
    auto *buttons = new QHBoxLayout;
    btnBindXmlTable = pageButton("btnBindXmlTable", QStringLiteral("Create Tables"), pnlXmlList);
    btnEditXml = pageButton("btnEditXml", QStringLiteral("Edit"), pnlXmlList);
    BitBtn3 = pageButton("BitBtn3", QStringLiteral("New"), pnlXmlList);
    btnDeleteXMLTbl = pageButton("btnDeleteXMLTbl", QStringLiteral("Delete"), pnlXmlList);
    buttons->addStretch(1);
    for (QPushButton *b : {btnBindXmlTable, btnEditXml, BitBtn3, btnDeleteXMLTbl}) {
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    // Hidden until ShowXmlList finds an XML type in the source row.
    pnlXmlList->hide();
    // The dialog and Delete work in the edit buffer, whose changes the close question counts.
    const auto editable = [this] { return session_ && Open_type != mytView; };
    connect(btnBindXmlTable, &QPushButton::clicked, this, [this] {
        if (session_)
            CreateXmlTables(*this);
    });
    connect(btnEditXml, &QPushButton::clicked, this, [this, editable] {
        if (editable())
            OpenXmlTableDialog(*this, this, false);
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this, editable] {
        if (editable())
            OpenXmlTableDialog(*this, this, true);
    });
    connect(btnDeleteXMLTbl, &QPushButton::clicked, this, [this, editable] {
        if (editable())
            DeleteXmlTable(*this);
    });
    // A double click goes through the Edit button and so obeys the same enabling, which
    // ShowXmlList ties to the type.
    connect(dbg_XML_List, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnEditXml->isEnabled())
            btnEditXml->click();
    });
    return pnlXmlList;
}

void Tfc_Config::bindXmlList()
{
    if (!session_)
        return;
    dbg_XML_List->SetDataSet(&session_->qry_xml_List());
    // After the type box's binding, so that the row holds the chosen type.
    connect(dbcmboSrcDBType, &QComboBox::textActivated, this, [this] { ShowXmlList(); });
    // Moving to another source row or reloading the set can change the type without the type box
    // being used, so both signals lead to the same refresh.
    connect(&session_->qry_IMP_SRC(), &TQueryDataSet::CurrentChanged, this, [this] { ShowXmlList(); });
    connect(&session_->qry_IMP_SRC(), &TQueryDataSet::RowsChanged, this, [this] { ShowXmlList(); });
    ShowXmlList();
}

void Tfc_Config::ShowXmlList()
{
    if (!session_)
        return;
    // The source row's set is between a close and an open while the template is reopened.
    const TQueryDataSet &src = session_->qry_IMP_SRC();
    // A closed set has no such field and the index is negative. Returning here leaves the panel as
    // it is until the set is open again.
    if (src.FieldIndex(QStringLiteral("sDBType")) < 0)
        return;
    const QString type = src.Text(QStringLiteral("sDBType"));
    pnlXmlList->setVisible(TXmlTables::IsXmlSource(type));
    // Only "XML-RS" works with elements: it shows the element column and enables Edit. The other
    // XML types show the file and the table name.
    const bool elements = type == QLatin1String("XML-RS");
    std::vector<TGridColumnInfo> columns = dbg_XML_List->Columns();
    for (TGridColumnInfo &c : columns) {
        const QString field = c.FieldName.toLower();
        c.Visible = field == u"sxmlfile" || field == u"stablename" || (elements && field == u"sxmlelement");
        // The last title falls to every remaining column, including hidden ones, where it is not
        // seen.
        c.Title = field == u"sxmlfile" ? QStringLiteral("XML File")
                  : field == u"stablename" ? QStringLiteral("XML Table Name")
                                           : QStringLiteral("XML Element");
    }
    dbg_XML_List->SetColumns(columns);
    // The shown columns share the grid's width; the element column comes last.
    QHeaderView *header = dbg_XML_List->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // SetColumns keeps the order of the fields in the set, so the element column is moved by its
    // visual position to the last place.
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)].FieldName.compare(QLatin1String("sXmlElement"), Qt::CaseInsensitive) == 0)
            header->moveSection(header->visualIndex(i), header->count() - 1);
    btnEditXml->setEnabled(elements);
}

// ---- the Source SQL window's owner ------------------------------------------------------------

const TRowSet &Tfc_Config::SourceRow() const { return session_->qry_IMP_SRC(); }

const TRowSet &Tfc_Config::SequenceRow() const { return session_->qry_Imp_Cfg(); }

// Opens the source connection for a window that runs the source SQL and hands it over. Unlike
// connectSide it does not use the wait form's worker, works on the data module's own connection
// and ignores an earlier success.
TTestConnection Tfc_Config::OpenSourceConnection()
{
    // Built again from the page on every run, as Set_Src_DB with bCloseFirst does; kept by the
    // window that runs on it.
    const TConnectionValues values =
        TConnectionValues::FromRow(TConnectionSide::Source, session_->qry_IMP_SRC(), edSrcPassword->text());
    const TRepositoryTarget repository{context_.dm->dbMain->dbType(), QString()};
    TTestConnection test = TTemplateConnections::OpenTestConnection(values, *context_.dm->dbMain, repository);
    // The outcome is recorded as connectSide would record it, so a later page entry can rely on a
    // success or tries again after a failure.
    srcConnected_ = test.ok;
    PageControl->setTabData(pgSource, test.ok ? 2 : 1);
    return test;
}

void Tfc_Config::SetRunError(const QString &text)
{
    if (context_.state)
        context_.state->sError = text;
}

bool Tfc_Config::TestOnly() const { return context_.state && context_.state->bTestOnly; }

bool Tfc_Config::SequenceHasSourceColumns() const
{
    TQueryDataSet &fields = session_->qry_Imp_Src_Fld();
    // A closed set counts as having no columns.
    return fields.Active() && fields.RecordCount() > 0;
}

void Tfc_Config::GenerateSourceColumns(const TQueryDataSet &result)
{
    // GenerateSrcFlds: the first run of a sequence without columns gives it the result's columns.
    TQueryDataSet &cfg = session_->qry_Imp_Cfg();
    TQueryDataSet &src = session_->qry_IMP_SRC();
    // The code of the current sequence, with the template and its version, ties the new columns to
    // that sequence. The three are read before anything is written, while the sequence row is
    // still the current one.
    const TSourceColumnKeys keys{cfg.Integer("iCfgCode"), cfg.Integer("iMainCode"), cfg.Integer("iVerNum")};
    try {
        TSourceColumnsGenerator::Write(
            session_->EditBuffer(), keys,
            TSourceColumnsGenerator::FromResult(result, src.Text("sDBType"), src.Text("sSrcDateFmt"),
                                                src.Text("sSrcTimeFmt"), true),
            true, [this] { return TKeyCounter::Next(context_.dm->counterConnection(), QStringLiteral("SEQ_ImpFldCode")); });
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    // Reopened after a failure too, so the grid shows what the edit buffer really holds, and
    // placed on the first column.
    TQueryDataSet &fields = session_->qry_Imp_Src_Fld();
    fields.Close();
    fields.Open();
    fields.First();
}

} // namespace vx::client
