/*
 * Edits a template's name and value pairs in memory and writes them back as one text. The first
 * show loads the list from the caller's main query; adding, editing and deleting change only that
 * list and then refill the grid from it, so a data row's index in the grid is also its index in
 * the list. Ok alone stores the text in the field, posts the row and notifies the caller. A
 * template opened for viewing loses the panel for adding, while the grid's menu and Ok stay
 * available.
 */
#include "fcGlobanVar.h"

#include "StringGridCells.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/ClientLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QShowEvent>

namespace vx::client {

// The caller is kept by reference and must outlive the dialog. Its row is not read here but at the
// first show.
Tfc_GlobalVar::Tfc_GlobalVar(TTemplateDialogCaller &caller, QWidget *parent) : Tfc_base(parent), caller_(caller)
{
    setObjectName(QStringLiteral("fc_GlobalVar"));
    StatusBarBase->hide();
    setWindowTitle(QStringLiteral("Global Variables"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    auto *row = new QHBoxLayout(clientArea());
    row->setContentsMargins(10, 10, 10, 6);
    row->setSpacing(10);
    pnlNameValue = new QWidget(clientArea());
    pnlNameValue->setObjectName(QStringLiteral("pnlNameValue"));
    pnlNameValue->setFixedWidth(190);
    auto *boxes = new QGridLayout(pnlNameValue);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->addWidget(new QLabel(QStringLiteral("Name"), pnlNameValue), 0, 0);
    edtName = new QLineEdit(pnlNameValue);
    edtName->setObjectName(QStringLiteral("edtName"));
    boxes->addWidget(edtName, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("Value"), pnlNameValue), 2, 0);
    edtValue = new QLineEdit(pnlNameValue);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    boxes->addWidget(edtValue, 3, 0);
    btnAdd = new QPushButton(QStringLiteral("Add"), pnlNameValue);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setAutoDefault(false);
    boxes->addWidget(btnAdd, 4, 0, Qt::AlignRight);
    boxes->setRowStretch(5, 1);
    row->addWidget(pnlNameValue);
    strGrdparams = new TTitledStringGrid({QStringLiteral(" Name"), QStringLiteral(" Value")}, {165, 165}, 50, 20, 20,
                                         clientArea());
    strGrdparams->setObjectName(QStringLiteral("strGrdparams"));
    strGrdparams->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid gets its final width here, before the dialog's own width is worked out from it
    // below.
    strGrdparams->FitWidthToColumns();
    row->addWidget(strGrdparams);

    popGrid = new QMenu(this);
    auto *menuStyle = new TMenuStyle();
    // A widget does not own the style it is given, so the menu is made its parent to have it freed
    // along with the menu.
    menuStyle->setParent(popGrid);
    popGrid->setStyle(menuStyle);
    mnuEdit = popGrid->addAction(QStringLiteral("Edit..."));
    mnuDelete = popGrid->addAction(QStringLiteral("Delete..."));

    btnOk = new QPushButton(QStringLiteral("Ok"), BottomPanelBase);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setFixedSize(85, 25);
    btnOk->setAutoDefault(false);
    // The 30 covers the left margin, the spacing and the right margin, 10 each.
    resize(pnlNameValue->width() + strGrdparams->width() + 30, 330);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(strGrdparams, &QTableWidget::cellDoubleClicked, this, [this] { EditSelectedValue(); });
    // The position arrives in the viewport's coordinates, hence the mapping through the viewport.
    // The entries are switched on or off just before the menu opens.
    connect(strGrdparams, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateMenu();
        popGrid->popup(strGrdparams->viewport()->mapToGlobal(at));
    });
    connect(mnuEdit, &QAction::triggered, this, [this] { EditSelectedValue(); });
    connect(mnuDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
    setTabOrder(edtName, edtValue);
    setTabOrder(edtValue, btnAdd);
    setTabOrder(btnAdd, strGrdparams);
    setTabOrder(strGrdparams, btnOk);
    setTabOrder(btnOk, pbtnCloseBase);
}

void Tfc_GlobalVar::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    btnOk->move(pbtnCloseBase->x() - btnOk->width() - 6, pbtnCloseBase->y());
    // Loading again at a later show would throw away changes not yet written by Ok.
    if (shown_)
        return;
    shown_ = true;
    TQueryDataSet *main = caller_.qry_IMP_MAIN();
    // Without a main query the list is loaded from an empty text.
    lstSectionNamesTypes.Load(main ? main->Text(QStringLiteral("sCustFld2")) : QString());
    fillGrid();
    if (caller_.Open_type() != mytView) {
        edtName->setFocus();
        return;
    }
    const int narrower = pnlNameValue->width() + 10;  // the panel and the spacing beside it
    pnlNameValue->hide();
    // The layouts lower the dialog's minimum width only once they have taken in the hidden
    // panel; before that the narrower size would be clamped back.
    clientArea()->layout()->activate();
    layout()->activate();
    resize(width() - narrower, height());
    // Close stands at the right edge and moves with the narrower width, so Ok is placed a second
    // time.
    btnOk->move(pbtnCloseBase->x() - btnOk->width() - 6, pbtnCloseBase->y());
    strGrdparams->setFocus();
}

// Both columns are filled in list order; EditSelectedValue and DeleteSelected rely on this when
// they use the grid's data row as list index.
void Tfc_GlobalVar::fillGrid()
{
    QStringList names, values;
    for (int i = 0; i < lstSectionNamesTypes.Count(); ++i) {
        names << lstSectionNamesTypes.Name(i);
        values << lstSectionNamesTypes.Value(i);
    }
    strGrdparams->Fill({names, values});
}

void Tfc_GlobalVar::updateMenu()
{
    const bool filled = strGrdparams->SelectedCellFilled();
    mnuEdit->setEnabled(filled);
    mnuDelete->setEnabled(filled);
}

void Tfc_GlobalVar::btnAddClick()
{
    const TVariableRefusal refusal = lstSectionNamesTypes.Add(edtName->text(), edtValue->text());
    // The name is trimmed in its box after the attempt, so after a refusal the person corrects it
    // without the outer spaces.
    edtName->setText(edtName->text().trimmed());
    if (refusal != TVariableRefusal::None) {
        const QString text = TGlobalVariables::RefusalText(refusal);
        // Some refusals may carry no text; then the focus just goes back to the name.
        if (!text.isEmpty())
            DisplayErrorBox(text);
        edtName->setFocus();
        return;
    }
    // Reached only after a successful add: a refused entry stays in the boxes to be corrected.
    fillGrid();
    edtName->clear();
    edtValue->clear();
    edtName->setFocus();
}

void Tfc_GlobalVar::EditSelectedValue()
{
    const int row = strGrdparams->SelectedDataRow();
    if (row < 0 || row >= lstSectionNamesTypes.Count() || !strGrdparams->SelectedCellFilled())
        return;
    // The box starts from the current value, and whatever the variable holds afterwards is set; an
    // unchanged text is simply set again.
    QString value = lstSectionNamesTypes.Value(row);
    QString answer;
    InputQueryBox(QStringLiteral("Edit Variable"), lstSectionNamesTypes.Name(row), value, answer);
    const TVariableRefusal refusal = lstSectionNamesTypes.SetValue(row, value);
    if (refusal != TVariableRefusal::None)
        DisplayErrorBox(TGlobalVariables::RefusalText(refusal));
    fillGrid();
    // Refilling may lose the selection, so the row is chosen again. The title takes grid row 0, so
    // data row 2 is grid row 3.
    strGrdparams->selectRow(row + 1);
}

void Tfc_GlobalVar::DeleteSelected()
{
    if (ConfirmYesNo(QStringLiteral("Delete Variable, Are you sure?")) != mrYes)
        return;
    // An empty cell has no variable behind it, so nothing is deleted even after a yes.
    if (!strGrdparams->SelectedCellFilled())
        return;
    lstSectionNamesTypes.Delete(strGrdparams->SelectedDataRow());
    fillGrid();
}

void Tfc_GlobalVar::btnOkClick()
{
    TQueryDataSet *main = caller_.qry_IMP_MAIN();
    if (main) {
        // A row already being edited is not put into edit mode again; its other pending changes
        // are posted together with the list.
        if (main->State() == TDataSetState::Browse)
            main->Edit();
        main->SetFieldValue(main->FieldIndex(QStringLiteral("sCustFld2")), QString(lstSectionNamesTypes.Text()));
        main->Post();
        // The caller is told only after the post, when the row already holds the new text.
        caller_.TemplateChanged();
        caller_.RowPosted(*main);
    }
    accept();
}

} // namespace vx::client
