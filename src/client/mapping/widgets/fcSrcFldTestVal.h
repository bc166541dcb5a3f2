#pragma once
// "Source Field:": the test value of one source column, the value the rule editor gives that
// column's variable. OK posts the value to the column's row; Close (or closing the window)
// drops what was typed.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vx::client {

class TQueryDataSet;

class Tfc_SrcFldTestVal : public QDialog {
    Q_OBJECT
public:
    // `columns` stands on the column whose test value (SFLDDEFVALUE) is edited.
    Tfc_SrcFldTestVal(TQueryDataSet &columns, const QString &columnName, QWidget *parent = nullptr);

    QPlainTextEdit *dbmMemo;
    QPushButton *btnOk, *btnClose;
    // OK posted the value: the editor reloads its variables.
    bool bRefreshValues = false;

    void btnOkClick();

private:
    TQueryDataSet &columns_;
};

} // namespace vx::client
