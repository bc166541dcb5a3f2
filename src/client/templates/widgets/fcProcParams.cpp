/*
 * Edits a list of parameter names and types that the caller keeps as two texts. Each time the
 * program shows the dialog, both texts are loaded into params_; New and Delete change that list
 * and refill the grid from it. The caller's texts stay untouched until OK writes both back, so
 * closing in any other way drops the changes.
 */
#include "fcProcParams.h"

#include "StringGridCells.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/ClientControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QShowEvent>

namespace vx::client {

// The hand-over is kept by reference and must outlive the dialog; its texts are read at show time,
// so the caller may still fill them after construction.
Tfc_ProcParams::Tfc_ProcParams(TProcParamsHandOver &caller, QWidget *parent) : Tfc_base(parent), caller_(caller)
{
    setObjectName(QStringLiteral("fc_ProcParams"));
    StatusBarBase->hide();
    setWindowTitle(QStringLiteral("Stored Procedures Parameters"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    // The grid on the left, the boxes and buttons that change it on the right.
    auto *row = new QHBoxLayout(clientArea());
    row->setContentsMargins(10, 10, 10, 6);
    row->setSpacing(10);
    strGrdparams = new TTitledStringGrid({QStringLiteral(" Parameter Name"), QStringLiteral(" Parameter Type")},
                                         {142, 105}, 50, 20, 22, clientArea());
    strGrdparams->setObjectName(QStringLiteral("strGrdparams"));
    strGrdparams->FitWidthToColumns();
    row->addWidget(strGrdparams);
    auto *boxes = new QGridLayout();
    boxes->addWidget(new QLabel(QStringLiteral("Name"), clientArea()), 0, 0);
    edtName = new QLineEdit(clientArea());
    edtName->setObjectName(QStringLiteral("edtName"));
    boxes->addWidget(edtName, 1, 0, 1, 2);
    boxes->addWidget(new QLabel(QStringLiteral("Type"), clientArea()), 2, 0);
    cnbParamType = new QComboBox(clientArea());
    cnbParamType->setObjectName(QStringLiteral("cnbParamType"));
    cnbParamType->addItems(ProcParamTypes());
    // No type is chosen at first, so New passes an empty type text until the person picks one.
    cnbParamType->setCurrentIndex(-1);
    // The combo box does not own its delegate through this call; as its child, the delegate is
    // freed with it.
    cnbParamType->setItemDelegate(new TItemDelegate(TItemDelegate::Look::ListBlack, cnbParamType));
    boxes->addWidget(cnbParamType, 3, 0, 1, 2);
    btnNew = new QPushButton(QStringLiteral("New"), clientArea());
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setAutoDefault(false);
    boxes->addWidget(btnNew, 4, 0);
    btnDelete = new QPushButton(QStringLiteral("Delete"), clientArea());
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setAutoDefault(false);
    boxes->addWidget(btnDelete, 4, 1);
    boxes->setRowStretch(5, 1);
    row->addLayout(boxes, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setFixedSize(85, 25);
    btnOK->setAutoDefault(false);
    resize(479, 340);
    // With a fixed size, Close does not move later, so placing OK in showEvent is enough.
    setFixedSize(size());

    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    setTabOrder(edtName, cnbParamType);
    setTabOrder(cnbParamType, btnNew);
    setTabOrder(btnNew, strGrdparams);
    setTabOrder(strGrdparams, btnDelete);
    setTabOrder(btnDelete, btnOK);
    setTabOrder(btnOK, pbtnCloseBase);
}

void Tfc_ProcParams::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // OK sits beside Close, which the base form keeps at the right edge.
    btnOK->move(pbtnCloseBase->x() - btnOK->width() - 6, pbtnCloseBase->y());
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Loading then would discard unsaved changes.
    if (!event->spontaneous()) {
        params_.Load(caller_.sProcParamsNames, caller_.sProcParamsTypes);
        fillGrid();
    }
}

// Names and types are filled in list order, so the grid's data row serves as list index in
// btnDeleteClick.
void Tfc_ProcParams::fillGrid()
{
    QStringList names, types;
    for (int i = 0; i < params_.Count(); ++i) {
        names << params_.Name(i);
        types << params_.Type(i);
    }
    strGrdparams->Fill({names, types});
}

void Tfc_ProcParams::btnNewClick()
{
    const TProcParamAdd added = params_.Add(edtName->text(), cnbParamType->currentText());
    if (added == TProcParamAdd::HoldsSeparator) {
        DisplayErrorBox(TProcParamList::RefusalText());
        edtName->setFocus();
        return;
    }
    // Other refusals are silent: grid and boxes stay as they are, ready to be completed.
    if (added != TProcParamAdd::Added)
        return;
    fillGrid();
    edtName->clear();
    cnbParamType->setCurrentIndex(-1);
}

void Tfc_ProcParams::btnDeleteClick()
{
    // An empty grid row has no parameter behind it, so there is nothing to delete.
    if (!strGrdparams->SelectedCellFilled())
        return;
    params_.Delete(strGrdparams->SelectedDataRow());
    fillGrid();
}

void Tfc_ProcParams::btnOKClick()
{
    // Both texts are replaced together, because a name and its type belong together only by their
    // position.
    caller_.sProcParamsNames = params_.Names();
    caller_.sProcParamsTypes = params_.Types();
    accept();
}

} // namespace vx::client
