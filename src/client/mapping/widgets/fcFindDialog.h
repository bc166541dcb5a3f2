#pragma once
// The program's one find dialog for the code editors.
#include "FindDialogBase.h"

class QPushButton;

namespace vx::client {

class Tfc_FindDialog : public TFindDialogBase {
    Q_OBJECT
public:
    Tfc_FindDialog();
    QPushButton *btnFind;

protected:
    TFindDialogBase *Other() const override;
};

// The dialog, made on first use and kept until the program ends.
Tfc_FindDialog &fc_FindDialog();

} // namespace vx::client
