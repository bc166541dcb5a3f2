#pragma once
// What the catalogue windows share: a list with its search row and a column of buttons beside
// it, the Delete key of the list running the window's delete, and the small dialog of one row
// (boxes, "Save" and "Add", the save question when it is closed with changes).
#include "client/common/widgets/fcbase.h"
#include "client/refdata/ucRefOutcome.h"

#include <QHash>
#include <functional>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;
class Tdm_main;

struct TCatalogueList {
    TMyDBGrid *grid = nullptr;
    TGridSearchBar *search = nullptr;
    QVBoxLayout *buttons = nullptr;

    QPushButton *AddButton(const char *name, const QString &caption) const;
};

// The list fills `area`; double clicks run `onOpen`, the Delete key `onDelete`.
TCatalogueList MakeCatalogueList(QWidget *area, const char *gridName, const std::function<void()> &onOpen,
                                 const std::function<void()> &onDelete);

class TCatalogueDialog : public Tfc_base {
    Q_OBJECT
public:
    TCatalogueDialog(Tdm_main &dm, const QString &caption, bool withAdd, QWidget *parent);

    QPushButton *btnSave, *btnAdd = nullptr;

    void btnSaveClick();
    void btnAddClick();

protected:
    // A box of the form; typing in it marks the dialog changed. `focusKey`: the parameter of
    // the message that names this box when it must be filled.
    QLineEdit *AddEdit(const char *name, const QString &label, int maxLength, const QString &focusKey = QString());
    QFormLayout *Form() const { return form_; }
    // Marks the box as the one a refusal naming `focusKey` puts the focus on.
    void FocusOn(const QString &focusKey, QWidget *box) { focus_.insert(focusKey, box); }

    // Writes the boxes into the row and saves it; Add leaves a fresh row in edit.
    virtual TRefOutcome SaveRow(bool add) = 0;
    virtual bool RowPending() const = 0;
    virtual void CancelRow() = 0;
    // Fills the boxes from the row (after Add).
    virtual void ReadRow() = 0;
    // "Yes" to the closing question: Save unless the dialog says otherwise.
    virtual void SaveOnClose() { btnSaveClick(); }

    void done(int result) override;

    Tdm_main &dm_;

private:
    bool showOutcome(const TRefOutcome &outcome);
    // The row saved, its refusal or error shown otherwise.
    bool saved(bool add);

    QFormLayout *form_;
    QHash<QString, QWidget *> focus_;
    QWidget *firstBox_ = nullptr;
};

} // namespace vx::client
