#include "fcMapping.h"

#include "fcMappResult.h"
#include "fcMappingFunParam.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "client/mapping/ucFunctionCatalogue.h"
#include "client/mapping/ucRuleRows.h"
#include "client/templates/ucConfigSession.h"
#include "expr/ucUniCodeExpression.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vx::client {

namespace {

const int kExecCounts[] = {1, 1000, 10000, 50000, 100000};
const int kMaxItems[] = {100, 1000, 2000, 5000, 10000, 20000, 50000};

// Shows only the sName column of a reference table.
void ShowNameColumnOnly(TMyDBGrid *grid, const QString &title)
{
    TQueryDataSet *ds = grid->DataSet();
    if (!ds)
        return;
    for (int c = 0; c < ds->FieldCount(); ++c) {
        const bool name = ds->FieldDef(c).Name.compare(QLatin1String("sName"), Qt::CaseInsensitive) == 0;
        grid->setColumnHidden(c, !name);
        if (name)
            grid->SetColumnTitle(c, title);
    }
}

} // namespace

Tfc_Mapping::Tfc_Mapping(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_Mapping"));
    // Its opener owns it (the registry's opener sets deletion on close itself).
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Mapping Rule"));
    resize(1000, 640);
    Tdm_main &dm = *context_.dm;
    engine_ = std::make_unique<TMappingEngine>(dm.counterConnection(), context_.state ? context_.state->sUserID : QString());
    editor_ = std::make_unique<TMappingEditor>(*engine_, dm);
    editor_->ShowResult = [this](TMappingEditor &editor) {
        Tfc_MappResult dialog(editor, this);
        dialog.setWindowTitle(windowTitle());
        dialog.exec();
    };
    editor_->ReloadObjects = [this] { ResfreshObjects(); };
    buildControls();
}

Tfc_Mapping::~Tfc_Mapping() = default;

void Tfc_Mapping::buildControls()
{
    HideBaseControls();
    auto *layout = new QVBoxLayout(clientArea());
    auto *top = new QHBoxLayout;
    lblRule = new QLabel(clientArea());
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblTrigger = new QLabel(clientArea());
    lblTrigger->setObjectName(QStringLiteral("lblTrigger"));
    top->addWidget(lblRule, 1);
    top->addWidget(lblTrigger);
    layout->addLayout(top);

    // The function catalogue: one list per group, its title shown while nothing is chosen.
    auto *lists = new QGridLayout;
    int i = 0;
    for (const TCatalogueList &l : FunctionCatalogue()) {
        auto *combo = new QComboBox(clientArea());
        combo->setObjectName(l.name);
        combo->setPlaceholderText(l.title);
        combo->addItems(l.items);
        combo->setCurrentIndex(-1);
        combo->setToolTip(l.title);
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            const QString entry = combo->itemText(index);
            combo->setCurrentIndex(-1);
            InsertCatalogueEntry(entry);
        });
        lists->addWidget(combo, i / 5, i % 5);
        catalogueLists.push_back(combo);
        ++i;
    }
    layout->addLayout(lists);

    // Operators insert their caption at the caret.
    auto *operators = new QHBoxLayout;
    const char *const ops[] = {"(", " + ", " - ", " * ", " / ", "^", ")", "[", "]", " Div ", " Mod ", " And ", " Or ",
                               " Not ", " = ", " < ", " > ", " <= ", " >= ", " <> ", " || ", "\"|\"", "\"", " := "};
    for (const char *op : ops) {
        auto *b = new QPushButton(QString::fromLatin1(op).trimmed(), clientArea());
        b->setAutoDefault(false);
        b->setMinimumWidth(28);
        b->setMaximumWidth(44);
        if (QLatin1String(op) == QLatin1String(" || "))
            b->setToolTip(QStringLiteral("Concat"));
        const QString text = QString::fromLatin1(op);
        connect(b, &QPushButton::clicked, this, [this, text] { InsertText(text); });
        operators->addWidget(b);
    }
    auto *sep = new QPushButton(QStringLiteral("Sep"), clientArea());
    sep->setToolTip(QStringLiteral("Ontology field separator"));
    sep->setAutoDefault(false);
    connect(sep, &QPushButton::clicked, this, [this] {
        InsertText(QStringLiteral(" ||\"|,|\"|| "));
        txtEditor->SetText(txtEditor->Text());
    });
    operators->addWidget(sep);
    operators->addStretch();
    layout->addLayout(operators);

    lblPosition = new QLabel(QStringLiteral("Position: 1"), clientArea());
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    layout->addWidget(lblPosition);
    txtEditor = new CodeEditor(clientArea());
    txtEditor->setObjectName(QStringLiteral("txtEditor"));
    txtEditor->LoadHighlighter(QStringLiteral("QVKeywords.edt"), QStringLiteral("Color_QVMap.scm"));
    txtEditor->SetSingleLine(true);
    txtEditor->setMinimumHeight(60);
    connect(txtEditor, &CodeEditor::caretMoved, this,
            [this](int, int column) { lblPosition->setText(QStringLiteral("Position: %1").arg(column)); });
    layout->addWidget(txtEditor);

    // Source columns beside the reference lists, the engine's variables below.
    auto *split = new QSplitter(Qt::Horizontal, clientArea());
    dbgSrcFld = new TMyDBGrid(split);
    dbgSrcFld->setObjectName(QStringLiteral("dbgSrcFld"));
    auto *refs = new QSplitter(Qt::Vertical, split);
    Tdm_main &dm = *context_.dm;
    const struct {
        TMyDBGrid **grid;
        const char *name, *title;
        TQueryDataSet *ds;
    } refGrids[] = {{&dbgGrps, "dbgGrps", "Business Groups", dm.tb_Sys_Grp_Hdr},
                    {&dbgrdDictionary, "dbgrdDictionary", "Translation Tables ", dm.tb_Sys_Dic_Hdr},
                    {&dbgPatnGrps, "dbgPatnGrps", "Regular Expression Tables", dm.tb_Sys_Pattrn_Grp}};
    for (const auto &r : refGrids) {
        *r.grid = new TMyDBGrid(refs);
        (*r.grid)->setObjectName(QString::fromLatin1(r.name));
        if (r.ds) {
            if (!r.ds->Active())
                r.ds->Open();
            (*r.grid)->SetDataSet(r.ds);
            ShowNameColumnOnly(*r.grid, QString::fromLatin1(r.title));
        }
        TMyDBGrid *grid = *r.grid;
        // Double-clicking a list inserts its name (pattern tables only into a rule begun).
        const bool pattern = r.grid == &dbgPatnGrps;
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid, pattern] {
            if (!grid->DataSet() || grid->DataSet()->Eof() || (pattern && txtEditor->Text().isEmpty()))
                return;
            InsertText(grid->DataSet()->Text(QStringLiteral("sName")));
        });
    }
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    connect(dbgSrcFld, &QAbstractItemView::doubleClicked, this, [this] {
        const QString name = CurrentSourceColumn();
        if (name.isEmpty())
            return;
        InsertText(txtEditor->Text().isEmpty() ? name + QLatin1Char(' ') : name);
    });

    memVariables = new QPlainTextEdit(clientArea());
    memVariables->setObjectName(QStringLiteral("memVariables"));
    memVariables->setReadOnly(true);
    memVariables->setPlaceholderText(QStringLiteral("Processing Engine Variables"));
    memVariables->setMaximumHeight(110);
    memVariables->hide();
    layout->addWidget(memVariables);

    auto *bottom = new QHBoxLayout;
    auto *maxLabel = new QLabel(QStringLiteral("Max Buffered Items"), clientArea());
    cmbMaxItems = new QComboBox(clientArea());
    cmbMaxItems->setObjectName(QStringLiteral("cmbMaxItems"));
    for (int n : kMaxItems)
        cmbMaxItems->addItem(QString::number(n), n);
    cmbMaxItems->setCurrentIndex(1);
    connect(cmbMaxItems, &QComboBox::activated, this, [this](int index) {
        engine_->iMaxItemsToLoad = cmbMaxItems->itemData(index).toInt();
        ResfreshObjects();
    });
    cmbExecCount = new QComboBox(clientArea());
    cmbExecCount->setObjectName(QStringLiteral("cmbExecCount"));
    for (int n : kExecCounts)
        cmbExecCount->addItem(QString::number(n), n);
    const auto countHint = [this] {
        const int n = cmbExecCount->currentData().toInt();
        cmbExecCount->setToolTip(QStringLiteral("Execute %1 %2").arg(n).arg(n == 1 ? "Time" : "Times"));
    };
    connect(cmbExecCount, &QComboBox::currentIndexChanged, this, countHint);
    countHint();
    btnTest = new QPushButton(QStringLiteral("Validate"), clientArea());
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnShowVars = new QPushButton(QStringLiteral("Show Variables"), clientArea());
    btnShowVars->setObjectName(QStringLiteral("btnShowVars"));
    btnOk = new QPushButton(QStringLiteral("OK"), clientArea());
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), clientArea());
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnTest, btnShowVars, btnOk, btnCancel})
        b->setAutoDefault(false);
    bottom->addWidget(maxLabel);
    bottom->addWidget(cmbMaxItems);
    bottom->addStretch();
    bottom->addWidget(cmbExecCount);
    bottom->addWidget(btnTest);
    bottom->addWidget(btnShowVars);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    connect(btnTest, &QPushButton::clicked, this, &Tfc_Mapping::btnTestClick);
    connect(btnOk, &QPushButton::clicked, this, &Tfc_Mapping::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfc_Mapping::BitBtn3Click);
    connect(btnShowVars, &QPushButton::clicked, this, [this] {
        memVariables->setVisible(!memVariables->isVisible());
        btnShowVars->setText(memVariables->isVisible() ? QStringLiteral("Hide Variables")
                                                       : QStringLiteral("Show Variables"));
        ShowVariables();
    });
}

void Tfc_Mapping::SetCaller(const TMappingTarget &target, TConfigSession *session)
{
    target_ = target;
    session_ = session;
}

void Tfc_Mapping::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    bAccepted = false;
    sColumn_1.clear();
    editor_->Begin(target_);
    txtEditor->SetText(target_.sRule);
    if (target_.IsValidation()) {
        QString trigger = QStringLiteral("0");
        if (session_ && session_->qry_IMP_MAIN().Active() && !session_->qry_IMP_MAIN().Eof())
            trigger = session_->qry_IMP_MAIN().Text(QStringLiteral("sRulesTrgOn"));
        lblTrigger->setText(trigger == QLatin1String("1") ? QStringLiteral("Rule will trigger on: [ True ] result")
                                                          : QStringLiteral("Rule will trigger on: [ False ] result"));
        if (!windowTitle().isEmpty() && windowTitle() != QLatin1String("Mapping Rule"))
            lblRule->setText(windowTitle());
        setWindowTitle(QStringLiteral("Validation Rule"));
    } else {
        lblTrigger->clear();
        if (windowTitle().isEmpty())
            setWindowTitle(QStringLiteral("Mapping Rule"));
    }
    cmbExecCount->setCurrentIndex(0);
    try {
        LoadSourceVariables();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    txtEditor->setFocus();
}

void Tfc_Mapping::LoadSourceVariables()
{
    if (!session_)
        return;
    TQueryDataSet &main = session_->qry_IMP_MAIN();
    TQueryDataSet &cfg = session_->qry_Imp_Cfg();
    if (!main.Active() || main.Eof() || !cfg.Active() || cfg.Eof())
        return;
    const double code = main.Value(QStringLiteral("iMainCode")).toDouble();
    const double ver = main.Value(QStringLiteral("iVerNum")).toDouble();
    const double cfgCode = cfg.Value(QStringLiteral("iCfgCode")).toDouble();
    DbConnection &buffer = session_->EditBuffer();

    // The source grid: the sequence's columns by name.
    qry_Imp_Src_Fld_ = std::make_unique<TQueryDataSet>(buffer);
    qry_Imp_Src_Fld_->SetSQL(QStringLiteral(
        "select SFLDNAME, SFLDTYPE, SFLDDEFVALUE, IFLDLEN, IDECIMALS, IFLDPOSINFILE, IVERTUAL from Imp_Src_Fld "
        "where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM and ICFGCODE = :ICFGCODE order by SFLDNAME"));
    qry_Imp_Src_Fld_->SetParam(QStringLiteral("IMAINCODE"), code);
    qry_Imp_Src_Fld_->SetParam(QStringLiteral("IVERNUM"), ver);
    qry_Imp_Src_Fld_->SetParam(QStringLiteral("ICFGCODE"), cfgCode);
    qry_Imp_Src_Fld_->Open();
    dbgSrcFld->SetDataSet(qry_Imp_Src_Fld_.get());
    const char *const titles[] = {"Source Column", "Data Type", "Test Value", "Length", "Decimal", "Position"};
    for (int c = 0; c < 6; ++c)
        dbgSrcFld->SetColumnTitle(c, QString::fromLatin1(titles[c]));
    dbgSrcFld->setColumnHidden(6, true);

    // The engine: the source formats, the destination table's formats, the file flag.
    TExpression &e = engine_->Expression();
    TQueryDataSet &src = session_->qry_IMP_SRC();
    if (src.Active() && !src.Eof())
        engine_->RefreshExpressionObjects(src.Text(QStringLiteral("sSrcDateFmt")),
                                          src.Text(QStringLiteral("sSrcTimeFmt")),
                                          target_.IsValidation() && target_.caller == TMappingCaller::Rule
                                              ? QString()
                                              : main.Text(QStringLiteral("sCustFld2")));
    if (!target_.sDestDateFmt.isEmpty() || !target_.sDestTimeFmt.isEmpty())
        e.SetDestDateTimeFormat(target_.sDestDateFmt, target_.sDestTimeFmt);
    TQueryDataSet &dest = session_->qry_IMP_DEST();
    e.bFileOutput = dest.Active() && !dest.Eof() && dest.Text(QStringLiteral("SDBTYPE")) == QLatin1String("File");

    engine_->LoadSourceVariables(ReadSourceColumns(buffer, code, ver, cfgCode),
                                 cfg.Text(QStringLiteral("sAftLdRecScpts")));
    session_->bSrcFldsLoaded = true;
    engine_->LoadLists(txtEditor->Text());
    ShowVariables();
}

void Tfc_Mapping::ResfreshObjects()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        LoadSourceVariables();
        engine_->LoadBusGroups();
        engine_->LoadTransTables();
        engine_->LoadParseAddress();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void Tfc_Mapping::ShowVariables()
{
    if (memVariables->isVisible())
        memVariables->setPlainText(engine_->Expression().GetAllVarables());
}

QString Tfc_Mapping::CurrentSourceColumn() const
{
    TQueryDataSet *ds = dbgSrcFld->DataSet();
    if (!ds || !ds->Active() || ds->Eof())
        return {};
    return ds->Text(QStringLiteral("SFLDNAME"));
}

void Tfc_Mapping::InsertText(const QString &text)
{
    // The rule is one line; the editor counts positions in UTF-8 bytes, the rule in characters.
    const QString before = txtEditor->Text();
    const auto chars = [&before](int bytes) { return int(QString::fromUtf8(before.toUtf8().left(bytes)).size()); };
    int selStart = txtEditor->CaretColumn() - 1;
    int selLength = 0;
    if (txtEditor->hasSelectedText()) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        txtEditor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        selStart = chars(indexFrom);
        selLength = chars(indexTo) - selStart;
    }
    int caret = 0;
    const QString after = InsertIntoRule(before, selStart, selLength, text, &caret);
    txtEditor->SetText(after);
    txtEditor->setCursorPosition(0, int(after.left(caret).toUtf8().size()));
    txtEditor->setFocus();
}

void Tfc_Mapping::InsertCatalogueEntry(const QString &entry)
{
    const TCatalogueChoice choice = ChooseCatalogueEntry(entry, CurrentSourceColumn());
    QString text;
    if (choice.action == TCatalogueChoice::Nothing)
        return;
    if (choice.action == TCatalogueChoice::Insert) {
        text = choice.text;
    } else {
        Tfc_MappingFunParam dialog(*context_.dm, this);
        TParamSources sources;
        sources.sDataField = entry.contains(QLatin1String("var%Field")) ? CurrentSourceColumn() : QString();
        if (qry_Imp_Src_Fld_ && qry_Imp_Src_Fld_->Active()) {
            const TBookmark mark = qry_Imp_Src_Fld_->GetBookmark();
            qry_Imp_Src_Fld_->DisableControls();
            for (qry_Imp_Src_Fld_->First(); !qry_Imp_Src_Fld_->Eof(); qry_Imp_Src_Fld_->Next())
                sources.srcFields << qry_Imp_Src_Fld_->Text(QStringLiteral("SFLDNAME"));
            qry_Imp_Src_Fld_->GotoBookmark(mark);
            qry_Imp_Src_Fld_->EnableControls();
        }
        sources.tranTbls = engine_->lstTranTbls;
        sources.busGrps = engine_->lstBusGrp;
        Tdm_main &dm = *context_.dm;
        const auto current = [](TQueryDataSet *ds) {
            return ds && ds->Active() && !ds->Eof() ? ds->Text(QStringLiteral("sName")) : QString();
        };
        sources.currentTransTable = current(dm.tb_Sys_Dic_Hdr);
        sources.currentBusGroup = current(dm.tb_Sys_Grp_Hdr);
        dialog.SetMappingFunction(choice.text, sources);
        dialog.exec();
        text = dialog.edttemp;
        if (text.isEmpty())
            return;
    }
    Tdm_main &dm = *context_.dm;
    const auto current = [](TQueryDataSet *ds) {
        return ds && ds->Active() && !ds->Eof() ? ds->Text(QStringLiteral("sName")) : QString();
    };
    text = FillReferencePlaceholders(text, {current(dm.tb_Sys_Dic_Hdr), current(dm.tb_Sys_Grp_Hdr),
                                            current(dm.tb_Sys_Pattrn_Grp)});
    InsertText(text);
}

void Tfc_Mapping::btnTestClick()
{
    const int count = cmbExecCount->currentData().toInt();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor_->Validate(txtEditor->Text(), count);
    QApplication::restoreOverrideCursor();
    raise();
    ShowVariables();
}

bool Tfc_Mapping::WriteBack()
{
    sColumn_1 = txtEditor->Text();
    bAccepted = true;
    if (!session_)
        return true;
    switch (target_.caller) {
    case TMappingCaller::SrcFld:
        WriteColumnRule(session_->qry_Imp_Src_Fld(), sColumn_1);
        break;
    case TMappingCaller::DestFld:
    case TMappingCaller::DestTables:
    case TMappingCaller::Config:
        WriteColumnRule(session_->qry_Imp_Dest_Fld(), sColumn_1);
        break;
    case TMappingCaller::Rule:
    case TMappingCaller::DestTbl:
        // The dialog writes its own row from sColumn_1.
        break;
    }
    return true;
}

void Tfc_Mapping::btnOkClick()
{
    bool closeEditor = false;
    if (!editor_->Ok(txtEditor->Text(), &closeEditor)) {
        if (closeEditor)
            reject();
        return;
    }
    WriteBack();
    accept();
}

void Tfc_Mapping::BitBtn3Click()
{
    int answer = 7;
    try {
        answer = editor_->CancelAnswer(txtEditor->Text());
    } catch (...) {
        answer = 7;
    }
    if (answer == 6) {
        btnOkClick();
        return;
    }
    if (answer == 7)
        reject();
}

} // namespace vx::client
