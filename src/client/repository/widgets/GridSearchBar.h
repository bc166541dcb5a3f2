#pragma once
// The search row above a list: the column to search, the text, " Search " and "  Exact Match".
// Enter in the text or the button searches the chosen column from the row after the current
// one (containment, or equality when ticked); a blank text searches nothing.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx::client {

class TMyDBGrid;

class TGridSearchBar : public QWidget {
    Q_OBJECT
public:
    TGridSearchBar(TMyDBGrid *grid, QWidget *parent);

    // Fills the column list from the grid's visible columns (after the grid got its columns).
    void FillColumns();
    void Search();

    QComboBox *cboFieldSearch;
    QLineEdit *edcboFieldSearch;
    QPushButton *btnSearch;
    QCheckBox *chExactSearch;

private:
    TMyDBGrid *grid_;
};

} // namespace vx::client
