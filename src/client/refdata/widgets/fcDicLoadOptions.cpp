/*
 * Asks whether an import should merge or purge, and keeps the answer in sLoadType for the opener
 * to read after the dialog closes.
 */
#include "fcDicLoadOptions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace vx::client {

Tfc_DicLoadOptions::Tfc_DicLoadOptions(QWidget *parent) : Tfc_base(parent)
{
    setObjectName(QStringLiteral("fc_DicLoadOptions"));
    setWindowTitle(QStringLiteral("Import Options"));
    // Its opener owns it for one edit.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *row = new QHBoxLayout(clientArea());
    ComboBox1 = new QComboBox(clientArea());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The first item added becomes the current one, so "Merge" is what a plain "Ok" gives.
    ComboBox1->addItems({QStringLiteral("Merge"), QStringLiteral("Purge")});
    BitBtn1 = new QPushButton(QStringLiteral("Ok"), clientArea());
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    row->addWidget(ComboBox1, 1);
    row->addWidget(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Stored before accept(), so the choice is in place when the opener's exec() returns.
        sLoadType = ComboBox1->currentText();
        accept();
    });
}

} // namespace vx::client
