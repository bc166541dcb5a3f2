#pragma once
// "Import Options": how a folder import treats lists that exist ("Merge" keeps their items and
// adds, "Purge" replaces them).
#include "client/common/widgets/fcbase.h"

class QComboBox;
class QPushButton;

namespace vx::client {

class Tfc_DicLoadOptions : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_DicLoadOptions(QWidget *parent = nullptr);
    QComboBox *ComboBox1;
    QPushButton *BitBtn1;
    // "Merge" or "Purge" after "Ok"; empty when closed otherwise.
    QString sLoadType;
};

} // namespace vx::client
