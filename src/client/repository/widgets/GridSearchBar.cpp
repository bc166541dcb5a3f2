/*
 * Builds a search row for a grid and hands the searching to the shared grid functions. The button
 * and Enter in the text both end in Search, which reads the column, text and tick box at that
 * moment. FillColumns has to run once the grid has its columns, or there is nothing to choose
 * from.
 */
#include "GridSearchBar.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/GridServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vx::client {

TGridSearchBar::TGridSearchBar(TMyDBGrid *grid, QWidget *parent) : QWidget(parent), grid_(grid)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    cboFieldSearch = new QComboBox(this);
    cboFieldSearch->setObjectName(QStringLiteral("cboFieldSearch"));
    cboFieldSearch->setMinimumWidth(150);
    // Wide enough for the longest column title of its grid.
    cboFieldSearch->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edcboFieldSearch = new QLineEdit(this);
    edcboFieldSearch->setObjectName(QStringLiteral("edcboFieldSearch"));
    edcboFieldSearch->setFixedHeight(22);
    // Room for a word or two however narrow the list beside it is.
    edcboFieldSearch->setMinimumWidth(120);
    btnSearch = new QPushButton(QStringLiteral(" Search "), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // In a dialog, Enter can also press an auto-default button. Enter in the text already searches
    // through returnPressed, and a second search would step past the match just found.
    btnSearch->setAutoDefault(false);
    chExactSearch = new QCheckBox(QStringLiteral("  Exact Match"), this);
    chExactSearch->setObjectName(QStringLiteral("chExactSearch"));
    row->addWidget(cboFieldSearch);
    row->addWidget(edcboFieldSearch, 1);
    row->addWidget(btnSearch);
    row->addWidget(chExactSearch);
    row->addStretch(1);
    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(edcboFieldSearch, &QLineEdit::returnPressed, this, [this] { Search(); });
    connect(cboFieldSearch, &QComboBox::currentIndexChanged, this, [this] { edcboFieldSearch->setFocus(); });
}

void TGridSearchBar::FillColumns()
{
    // Filling the list changes its current index, which would otherwise move the focus to the text
    // box.
    cboFieldSearch->blockSignals(true);
    FillGridColumnsCombo(grid_, cboFieldSearch);
    cboFieldSearch->blockSignals(false);
}

void TGridSearchBar::Search()
{
    // Trimming serves this test only; the search below gets the text with its blanks.
    if (edcboFieldSearch->text().trimmed().isEmpty())
        return;
    SearchGridColumn(grid_, cboFieldSearch, edcboFieldSearch->text(), chExactSearch->isChecked(),
                     [](const QString &text) { DisplayInformationBox(text); });
}

} // namespace vx::client
