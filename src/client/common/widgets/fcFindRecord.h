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

} // namespace vx::client
