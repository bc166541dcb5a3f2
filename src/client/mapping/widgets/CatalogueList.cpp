/*
 * Builds a combo box that works like an insert menu: a pick goes to the callback and the box falls
 * back to its placeholder.
 */
#include "CatalogueList.h"

#include "client/mapping/ucFunctionCatalogue.h"

#include <QComboBox>

namespace vx::client {

QComboBox *CreateCatalogueList(QWidget *parent, const TCatalogueList &list, int minimumLength,
                               std::function<void(const QString &entry)> chosen)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(list.name);
    combo->setPlaceholderText(list.title);
    combo->setToolTip(list.title);
    combo->addItems(list.items);
    // Filling an empty combo selects its first entry; -1 brings the placeholder back.
    combo->setCurrentIndex(-1);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumLength);
    QObject::connect(combo, &QComboBox::activated, combo, [combo, chosen = std::move(chosen)](int index) {
        const QString entry = combo->itemText(index);
        // The entry is read before this reset, which would otherwise lose the selection.
        combo->setCurrentIndex(-1);
        chosen(entry);
    });
    return combo;
}

} // namespace vx::client
