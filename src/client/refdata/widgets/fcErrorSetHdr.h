#pragma once
// "Validation Rule Set ": the dialog of one rule set (name and "Max Logged Messages") over the
// set list's row in edit or insert.
#include "CatalogueUi.h"

namespace vx::client {

class TRuleSets;

class Tfc_ErrorSetHdr : public TCatalogueDialog {
    Q_OBJECT
public:
    Tfc_ErrorSetHdr(Tdm_main &dm, TRuleSets &sets, QWidget *parent = nullptr);

    QLineEdit *dbeName, *dbemaxlogged;

protected:
    TRefOutcome SaveRow(bool add) override;
    bool RowPending() const override;
    void CancelRow() override;
    void ReadRow() override;

private:
    TRuleSets &sets_;
};

} // namespace vx::client
