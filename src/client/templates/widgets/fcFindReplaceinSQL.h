#pragma once
// Tfc_FindReplaceinSQL: the "Find & Replace " dialog of the template window: one text replaced by
// another, letter case ignored, in the chosen texts of every processing sequence of the template.
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx::client {

class TQueryDataSet;

class Tfc_FindReplaceinSQL : public QDialog {
    Q_OBJECT
public:
    // The template window's sequences and its destination's type text.
    Tfc_FindReplaceinSQL(TQueryDataSet &sequences, const QString &destDBType, QWidget *parent = nullptr);

    QLineEdit *editFind, *editReplace;
    QGroupBox *rbTarget;
    QButtonGroup *targets;
    QPushButton *btnOk, *BitBtn3;

    // The replacement over every sequence; the dialog closes, also after an error (shown).
    void btnOkClick();

private:
    void FormShow();
    void editFindKeyUp();

    TQueryDataSet &sequences_;
    QString destDBType_;
};

} // namespace vx::client
