/*
 * Asks for the arguments of one mapping function and turns the answers back into rule text. The
 * constructor builds a fixed pool of label and combo box pairs. SetMappingFunction then lays the
 * given entry out as rows_ and shows as many pairs as there are rows, so it has to run before the
 * dialog is used. Ok reads the fields back into rows_ and composes edttemp from them, while Cancel
 * empties edttemp.
 */
#include "fcMappingFunParam.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_MappingFunParam::Tfc_MappingFunParam(Tdm_main &dm, QWidget *parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("fc_MappingFunParam"));
    setWindowTitle(QStringLiteral("Function"));
    auto *layout = new QVBoxLayout(this);
    lbFullFun = new QLabel(this);
    lbFullFun->setObjectName(QStringLiteral("lbFullFun"));
    lbFullFun->setWordWrap(true);
    lbFullFun->setFixedWidth(450);
    layout->addWidget(lbFullFun);
    auto *group = new QGroupBox(QStringLiteral(" Parameters "), this);
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < kMaxParamRows; ++i) {
        auto *label = new QLabel(group);
        auto *field = new QComboBox(group);
        field->setEditable(true);
        field->setMinimumWidth(260);
        // Row 0 has names of its own and later rows count from zero, so row 1 is lblDateValue0
        // with the label lblValue0.
        field->setObjectName(i == 0 ? QStringLiteral("edtDataFldName") : QStringLiteral("lblDateValue%1").arg(i - 1));
        label->setObjectName(i == 0 ? QStringLiteral("lblDataField") : QStringLiteral("lblValue%1").arg(i - 1));
        grid->addWidget(label, i, 0);
        grid->addWidget(field, i, 1);
        labels.push_back(label);
        fields.push_back(field);
        if (i > 0) {
            label->hide();
            field->hide();
        }
    }
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btnSave"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Tfc_MappingFunParam::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &Tfc_MappingFunParam::btnCancelClick);
}

void Tfc_MappingFunParam::SetMappingFunction(const QString &entry, TParamSources sources)
{
    // Kept untrimmed, unlike the caption, because btnSaveClick composes the result from this text.
    sMappingFunction_ = entry;
    lbFullFun->setText(entry.trimmed());
    // The query is read only for entries holding this placeholder; the names go into the by-value
    // sources, so the caller's lists stay unchanged.
    if (entry.contains(QLatin1String("s%Sequence_Name")) && dm_.qry_userSequence) {
        try {
            TQueryDataSet &q = *dm_.qry_userSequence;
            if (!q.Active())
                q.Open();
            // An already open dataset may stand on any row, hence the rewind. Names read before an
            // exception remain in the list.
            for (q.First(); !q.Eof(); q.Next())
                sources.sequences << q.Text(QStringLiteral("SEQUENCE_NAME"));
        } catch (const std::exception &) {
            // A repository without the user sequence view offers no names.
        }
    }
    rows_ = LayoutParamRows(entry, sources);
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool used = i < rows_.size();
        labels[i]->setVisible(used);
        fields[i]->setVisible(used);
        if (!used)
            continue;
        labels[i]->setText(rows_[i].label);
        fields[i]->clear();
        // A copy, so sorting the first row's choices leaves rows_ in its laid-out order.
        QStringList items = rows_[i].items;
        if (i == 0)
            items.sort();
        fields[i]->addItems(items);
        // Set after addItems, since filling an empty combo box selects its first item and would
        // replace the text.
        fields[i]->setEditText(rows_[i].text);
    }
    const int focus = FocusParamRow(rows_);
    if (focus >= 0)
        fields[size_t(focus)]->setFocus();
    adjustSize();
}

void Tfc_MappingFunParam::btnSaveClick()
{
    // Takes the edit text, not the selected index, so typed values count too.
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].text = fields[i]->currentText();
    edttemp = ComposeParamEntry(sMappingFunction_, rows_);
    accept();
}

void Tfc_MappingFunParam::btnCancelClick()
{
    edttemp.clear();
    reject();
}

} // namespace vx::client
