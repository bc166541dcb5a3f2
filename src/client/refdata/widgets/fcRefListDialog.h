#pragma once
// The small dialogs of one header or one item of a reference list ("Translation Table
// Maintenance", "Group Item Maintenance", "Pattern Item Maintenance", ...): a box per column of
// the row in edit, "Save" (and "Add" for items, which keeps the dialog open for the next one),
// the "NULL" buttons of translation items, and the test group of the pattern tables.
#include "client/common/widgets/fcbase.h"
#include "client/refdata/ucRefOutcome.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::client {

class TMasterDetailStore;
class TPatternStore;
class TQueryDataSet;

class Tfc_RefListDialog : public Tfc_base {
    Q_OBJECT
public:
    enum class TKind { Text, ReadOnly, Check };
    struct TField {
        QString field, label;
        TKind kind = TKind::Text;
        bool nullButton = false;
    };
    // `header`: the dialog edits the store's current header, else its current item.
    Tfc_RefListDialog(TMasterDetailStore &store, bool header, const QString &caption, std::vector<TField> fields,
                      bool withAdd, QWidget *parent = nullptr);

    // The dialogs of each family, over the row the window put into edit or insert.
    static std::unique_ptr<Tfc_RefListDialog> ForHeader(TMasterDetailStore &store, QWidget *parent);
    static std::unique_ptr<Tfc_RefListDialog> ForItem(TMasterDetailStore &store, QWidget *parent);

    QLineEdit *Edit(const QString &field) const;
    QCheckBox *Check(const QString &field) const;
    QPushButton *btnSave, *btnAdd = nullptr, *btnTest = nullptr;
    QLabel *lblTestResult = nullptr;
    bool bCanClose = false;
    bool bDataChanged = false;

    void btnSaveClick();
    void btnAddClick();
    void btnTestClick();

protected:
    void done(int result) override;

private:
    TQueryDataSet &row() const;
    void readRow();
    void writeRow();
    void focusFailingBox(const TRefOutcome &out);

    TMasterDetailStore &store_;
    bool header_;
    std::vector<TField> fields_;
    std::vector<QWidget *> boxes_;
};

} // namespace vx::client
