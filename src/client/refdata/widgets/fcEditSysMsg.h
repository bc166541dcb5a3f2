#pragma once
// "System Message Maintenance": rewords the current message of the catalogue.
#include "CatalogueUi.h"

namespace vx::client {

class TSystemMessages;

class Tfc_EditSysMsg : public TCatalogueDialog {
    Q_OBJECT
public:
    Tfc_EditSysMsg(Tdm_main &dm, TSystemMessages &messages, QWidget *parent = nullptr);

    QLineEdit *dbeName;

protected:
    TRefOutcome SaveRow(bool add) override;
    bool RowPending() const override;
    void CancelRow() override;
    void ReadRow() override;
    // "Yes" to the closing question stores the text as typed, an empty one too.
    void SaveOnClose() override;

private:
    TSystemMessages &messages_;
};

} // namespace vx::client
