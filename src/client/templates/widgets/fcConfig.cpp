#include "fcConfig.h"

#include "DataFieldLinks.h"
#include "fcVerantixPleaseWait.h"

#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/MyDBGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace vx::client {

namespace {

const QColor kFormColour(0xFB, 0xFB, 0xFB);
const QColor kTitleColour(0x4D, 0x4D, 0x4D);

void fill(QWidget *w, const QColor &colour, const QColor &text = Qt::black)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, text);
    w->setPalette(pal);
}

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
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"
                                    "QToolButton:hover { background: #222222; }"));
    return b;
}

// A label and its control in one row of a grid.
void addRow(QGridLayout *grid, int row, const QString &caption, QWidget *control, QWidget *extra = nullptr)
{
    auto *label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    if (extra) {
        grid->addWidget(control, row, 1);
        grid->addWidget(extra, row, 2);
    } else {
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

TMyDBGrid *grid(const char *name, QWidget *parent)
{
    auto *g = named(new TMyDBGrid(parent), name);
    g->setMinimumHeight(80);
    return g;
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

Tfc_Config::Tfc_Config(const TShellContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), context_(context),
      links_(new TDataFieldLinks(this))
{
    setObjectName(QStringLiteral("fc_Config"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Template Setup "));
    setMinimumSize(1005, 700);
    fill(this, kFormColour);
    if (context_.state)
        Open_type = context_.state->Open_type;
    buildFrame();
    wireCommands();
}

Tfc_Config::~Tfc_Config() = default;

// ---- frame ----------------------------------------------------------------------------------

void Tfc_Config::buildFrame()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    // Title panel: the caption, and Minimize, Maximize and Close; dragging it moves the window.
    pnlTitle = named(new QFrame(this), "pnlTitle");
    fill(pnlTitle, kTitleColour, Qt::white);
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
    PageControl->setExpanding(false);
    pages = named(new QStackedWidget(this), "pgcConfig");
    tabshtDetails = buildDetailsPage();
    tabshtSource = buildSourcePage();
    TabSheet3 = buildDestinationPage();
    tabshtDataMapping = buildDataMappingPage();
    const QStringList captions = {QStringLiteral(" Details"), QStringLiteral(" Source"),
                                  QStringLiteral(" Destination"), QStringLiteral(" Data Mapping")};
    const QList<QWidget *> pageList = {tabshtDetails, tabshtSource, TabSheet3, tabshtDataMapping};
    for (int i = 0; i < pageList.size(); ++i) {
        PageControl->addTab(QStringLiteral("  %1  ").arg(captions[i]));
        pages->addWidget(pageList[i]);
        fill(pageList[i], Qt::white);
    }
    pageColumn->addWidget(PageControl);
    pageColumn->addWidget(pages, 1);
    middle->addLayout(pageColumn, 1);
    buildButtonColumn();
    middle->addWidget(pnlButtons);
    column->addLayout(middle, 1);

    // Status panel: status picture and text, the two type labels, the size grip.
    pnlStatus = named(new QFrame(this), "pnlStatus");
    fill(pnlStatus, QColor(0xF0, 0xF0, 0xF0));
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

QWidget *Tfc_Config::buildSourcePage()
{
    auto *page = named(new QWidget, "tabshtSource");
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *box = named(new QGroupBox(QStringLiteral(" Source Database "), page), "GpSrcBoxDBConfig");
    auto *form = new QGridLayout(box);
    form->setColumnStretch(1, 1);
    dbcmboSrcDBType = combo("dbcmboSrcDBType", box);
    dbeSrcDBServer = combo("dbeSrcDBServer", box, true);
    cmbSrcSchema = combo("cmbSrcSchema", box, true);
    edtSrcUserName = edit("edtSrcUserName", box);
    edSrcPassword = edit("edSrcPassword", box);
    edSrcPassword->setEchoMode(QLineEdit::Password);
    edtSrcConnStr = edit("edtSrcConnStr", box);
    BitBtn5 = pageButton("BitBtn5", QStringLiteral("Other ..."), box);
    cmbSrcDir = combo("cmbSrcDir", box);
    cbHasHdr = named(new QCheckBox(QStringLiteral("First row holds the column names"), box), "cbHasHdr");
    dbedtSep = edit("dbedtSep", box);
    edtSrcDateFmt = edit("edtSrcDateFmt", box);
    edtSrcTimeFmt = edit("edtSrcTimeFmt", box);
    addRow(form, 0, QStringLiteral("Database Type"), dbcmboSrcDBType);
    addRow(form, 1, QStringLiteral("Server"), dbeSrcDBServer);
    addRow(form, 2, QStringLiteral("Database"), cmbSrcSchema);
    addRow(form, 3, QStringLiteral("User Name"), edtSrcUserName);
    addRow(form, 4, QStringLiteral("Password"), edSrcPassword);
    addRow(form, 5, QStringLiteral("Connection String"), edtSrcConnStr, BitBtn5);
    addRow(form, 6, QStringLiteral("Data Folder"), cmbSrcDir);
    form->addWidget(cbHasHdr, 7, 1, 1, 2);
    addRow(form, 8, QStringLiteral("Delimiter"), dbedtSep);
    addRow(form, 9, QStringLiteral("Date Format"), edtSrcDateFmt);
    addRow(form, 10, QStringLiteral("Time Format"), edtSrcTimeFmt);
    outer->addWidget(box);

    auto *procs = named(new QGroupBox(QStringLiteral(" Stored Procedures "), page), "gbSrcProcs");
    auto *procGrid = new QGridLayout(procs);
    procGrid->setColumnStretch(1, 1);
    edtSrcBefProc = edit("edtSrcBefProc", procs);
    edtSrcAfterProc = edit("edtSrcAfterProc", procs);
    btnSrcBfrExecProc = pageButton("btnSrcBfrExecProc", QStringLiteral("Parameters..."), procs);
    btnSrcAftrExecProc = pageButton("btnSrcAftrExecProc", QStringLiteral("Parameters..."), procs);
    addRow(procGrid, 0, QStringLiteral("Before Processing"), edtSrcBefProc, btnSrcBfrExecProc);
    addRow(procGrid, 1, QStringLiteral("After Processing"), edtSrcAfterProc, btnSrcAftrExecProc);
    outer->addWidget(procs);
    outer->addStretch(1);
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
    dbcmboDestDBType = combo("dbcmboDestDBType", box);
    cmbDestDBServer = combo("cmbDestDBServer", box, true);
    cmbDestSchema = combo("cmbDestSchema", box, true);
    edtDestUserName = edit("edtDestUserName", box);
    edtDestPassword = edit("edtDestPassword", box);
    edtDestPassword->setEchoMode(QLineEdit::Password);
    edtDestConnStr = edit("edtDestConnStr", box);
    BitBtn6 = pageButton("BitBtn6", QStringLiteral("Other ..."), box);
    cmbDestDir = combo("cmbDestDir", box);
    edtDestDateFmt = edit("edtDestDateFmt", box);
    edtDestTimeFmt = edit("edtDestTimeFmt", box);
    addRow(form, 0, QStringLiteral("Database Type"), dbcmboDestDBType);
    addRow(form, 1, QStringLiteral("Server"), cmbDestDBServer);
    addRow(form, 2, QStringLiteral("Database"), cmbDestSchema);
    addRow(form, 3, QStringLiteral("User Name"), edtDestUserName);
    addRow(form, 4, QStringLiteral("Password"), edtDestPassword);
    addRow(form, 5, QStringLiteral("Connection String"), edtDestConnStr, BitBtn6);
    addRow(form, 6, QStringLiteral("Data Folder"), cmbDestDir);
    addRow(form, 7, QStringLiteral("Default Date Format"), edtDestDateFmt);
    addRow(form, 8, QStringLiteral("Default Time Format"), edtDestTimeFmt);
    outer->addWidget(box);

    auto *procs = named(new QGroupBox(QStringLiteral(" Stored Procedures "), page), "gbDestProcs");
    auto *procGrid = new QGridLayout(procs);
    procGrid->setColumnStretch(1, 1);
    edtDestBefProc = edit("edtDestBefProc", procs);
    edtDestAfterProc = edit("edtDestAfterProc", procs);
    btnDestBfrExecProc = pageButton("btnDestBfrExecProc", QStringLiteral("Parameters..."), procs);
    btnDestAftrExecProc = pageButton("btnDestAftrExecProc", QStringLiteral("Parameters..."), procs);
    addRow(procGrid, 0, QStringLiteral("Before Processing"), edtDestBefProc, btnDestBfrExecProc);
    addRow(procGrid, 1, QStringLiteral("After Processing"), edtDestAfterProc, btnDestAftrExecProc);
    outer->addWidget(procs);
    outer->addStretch(1);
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
    btnReplaceText = pageButton("btnReplaceText", QStringLiteral(" Find & Replace in all \"Processing Sequences\""),
                                gbSequences);
    tools->addWidget(btnReplaceText);
    seqColumn->addLayout(tools);
    dbgSequences = grid("dbgSequences", gbSequences);
    seqColumn->addWidget(dbgSequences, 1);
    auto *scripts = new QHBoxLayout;
    btnSourceSQL = pageButton("btnSourceSQL", QStringLiteral(" Source Dataset  SQL scripts "), gbSequences);
    btnHeaderSql = pageButton("btnHeaderSql", QStringLiteral("Destination File Header Record"), gbSequences);
    btnFooterSql = pageButton("btnFooterSql", QStringLiteral("Destination File Footer Record"), gbSequences);
    btnServerSideScripts = pageButton("btnServerSideScripts",
                                      QStringLiteral("Destination Database Server-Side Scripts "), gbSequences);
    btnOnloadLoadScripts = pageButton("btnOnloadLoadScripts", QStringLiteral("Before Record Processing Scripts "),
                                      gbSequences);
    for (QPushButton *b : {btnSourceSQL, btnHeaderSql, btnFooterSql, btnServerSideScripts, btnOnloadLoadScripts})
        scripts->addWidget(b);
    scripts->addStretch(1);
    seqColumn->addLayout(scripts);
    outer->addWidget(gbSequences, 2);

    auto *lower = new QHBoxLayout;
    auto *srcBox = named(new QGroupBox(QStringLiteral(" Source Data Columns "), page), "gbSrcFields");
    dbgSrcFields = grid("dbgSrcFields", srcBox);
    (new QVBoxLayout(srcBox))->addWidget(dbgSrcFields);
    lower->addWidget(srcBox, 1);
    auto *destColumn = new QVBoxLayout;
    auto *tblBox = named(new QGroupBox(QStringLiteral(" Destination Tables "), page), "gbDestTables");
    auto *tblColumn = new QVBoxLayout(tblBox);
    dbgDestTables = grid("dbgDestTables", tblBox);
    btnDestTable = pageButton("btnDestTable", QStringLiteral(" Destination Tables "), tblBox);
    tblColumn->addWidget(dbgDestTables, 1);
    tblColumn->addWidget(btnDestTable, 0, Qt::AlignLeft);
    destColumn->addWidget(tblBox, 1);
    auto *fldBox = named(new QGroupBox(QStringLiteral(" Destination Columns "), page), "gbDestFields");
    auto *fldColumn = new QVBoxLayout(fldBox);
    dbgDestFields = grid("dbgDestFields", fldBox);
    fldColumn->addWidget(dbgDestFields, 1);
    auto *sortRow = new QHBoxLayout;
    btnDestColNumSort = pageButton("btnDestColNumSort", QStringLiteral("  Sort by position "), fldBox);
    btnDestColAlphaSort = pageButton("btnDestColAlphaSort", QStringLiteral(" Sort by name "), fldBox);
    sortRow->addWidget(btnDestColNumSort);
    sortRow->addWidget(btnDestColAlphaSort);
    sortRow->addStretch(1);
    fldColumn->addLayout(sortRow);
    destColumn->addWidget(fldBox, 1);
    lower->addLayout(destColumn, 1);
    outer->addLayout(lower, 3);
    return page;
}

// ---- commands ---------------------------------------------------------------------------------

void Tfc_Config::wireCommands()
{
    connect(PageControl, &QTabBar::currentChanged, this, [this](int index) {
        if (index != currentPage_)
            ChangePage(index);
    });
    connect(pnlClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        btnClose->setEnabled(false);
        close();
        if (!isHidden())
            btnClose->setEnabled(true);
    });
    connect(pnlMinimize, &QToolButton::clicked, this, [this] { showMinimized(); });
    connect(pnlMaximize, &QToolButton::clicked, this, [this] {
        isMaximized() ? showNormal() : showMaximized();
        pnlMaximize->setToolTip(isMaximized() ? QStringLiteral(" Normal ") : QStringLiteral(" Maximize "));
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnProcSvr, &QPushButton::clicked, this, [this] { LinkProcessingServer(true); });
    connect(bptProcSvr, &QPushButton::clicked, this, [this] { LinkProcessingServer(false); });
    connect(btnremoveCavt, &QPushButton::clicked, this, [this] { RemoveCaveat(); });
    connect(cmbCaveat, &QComboBox::currentIndexChanged, this,
            [this](int index) { btnremoveCavt->setEnabled(index >= 0 && Open_type != mytView); });
    connect(edtName, &QLineEdit::editingFinished, this, [this] { ComposeCaption(); });
}

int Tfc_Config::ActivePage() const { return currentPage_; }

void Tfc_Config::ChangePage(int page)
{
    currentPage_ = page;
    pages->setCurrentIndex(page);
    QSignalBlocker block(PageControl);
    PageControl->setCurrentIndex(page);
}

bool Tfc_Config::Save() { return false; }

void Tfc_Config::LinkProcessingServer(bool) {}

void Tfc_Config::RemoveCaveat() { cmbCaveat->setCurrentIndex(-1); }

// ---- TTemplateEditor ----------------------------------------------------------------------------

void Tfc_Config::setTemplateKey(double code, double version)
{
    iMainCode_ = code;
    iVerNum_ = version;
}

void Tfc_Config::SetTemplateList(const QString &) {}

void Tfc_Config::show()
{
    QWidget::show();
}

void Tfc_Config::restoreAndShow()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QWidget::show();
    raise();
    activateWindow();
}

void Tfc_Config::minimize() { showMinimized(); }

// ---- caption, status ----------------------------------------------------------------------------

void Tfc_Config::ComposeCaption()
{
    QString caption = sOrigCaption;
    if (!edtName->text().trimmed().isEmpty())
        caption += QStringLiteral(" - ") + edtName->text();
    caption += QStringLiteral("  ( ") + statusText_ + QStringLiteral(" ) ");
    setWindowTitle(caption);
    lblTitle->setText(QStringLiteral("  ") + caption);
}

void Tfc_Config::ShowStatus(const QString &statusText)
{
    statusText_ = statusText;
    lblStatus->setText(statusText);
}

void Tfc_Config::SetTypeLabels() {}

void Tfc_Config::applyModeToControls() {}

QString Tfc_Config::defaultProcessingServerChoice(int) { return {}; }

void Tfc_Config::FormActivate()
{
    if (bFirstActivation_) {
        bFirstActivation_ = false;
        CloseVerantixPleaseWait();
    }
    lblTitle->setText(QStringLiteral("  ") + windowTitle());
}

// ---- events -------------------------------------------------------------------------------------

void Tfc_Config::closeEvent(QCloseEvent *event) { QWidget::closeEvent(event); }

void Tfc_Config::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool Tfc_Config::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlTitle || watched == lblTitle) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (QWindow *w = windowHandle())
                w->startSystemMove();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            pnlMaximize->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx::client
