#pragma once
// Tfc_FindRecord: finds, in a dataset shown by a grid, the first or next record whose chosen
// field contains a text. Made once and reused: the caller sets the field's title, the dataset
// and the field before showing it.
#include "fcbase.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::client {

class TQueryDataSet;

class Tfc_FindRecord : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_FindRecord(QWidget *parent = nullptr);

    // Set by the caller before showing.
    TQueryDataSet *DBTable = nullptr;
    QString DBField;

    // True when a record was found; the dataset then stands on it.
    bool FindFirst();
    bool FindNext();

    QLabel *lblFldName;
    QLineEdit *Searchtext;
    QPushButton *btnFindNext;
    QPushButton *btnFind;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// A window's find dialog for one grid: made under `owner` on first use and kept in `dialog`,
// then set to search `field` of `table` with its box labelled `label`. The caller shows it.
Tfc_FindRecord &PrepareFindRecord(Tfc_FindRecord *&dialog, QWidget *owner, TQueryDataSet &table,
                                  const QString &field, const QString &label);

} // namespace vx::client
