#pragma once
// "Rule Message Maintenance": the dialog of one rule message of the current set; "Add" stores
// it and opens the next one.
#include "CatalogueUi.h"

namespace vx::client {

class TRuleSets;

class Tfc_ErrorSetDet : public TCatalogueDialog {
    Q_OBJECT
public:
    Tfc_ErrorSetDet(Tdm_main &dm, TRuleSets &sets, QWidget *parent = nullptr);

    QLineEdit *dbeName;

protected:
    TRefOutcome SaveRow(bool add) override;
    bool RowPending() const override;
    void CancelRow() override;
    void ReadRow() override;

private:
    TRuleSets &sets_;
};

} // namespace vx::client
