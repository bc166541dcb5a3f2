#pragma once
// Tfc_Select: lets a person pick one row of whatever the client's general query holds. The
// caller loads and opens the query, sets the caption, shows the dialog modally and reads up to
// three values of the chosen row from sColumn_1..sColumn_3. Made once and reused.
#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vx::client {

class TMyDBGrid;
class TQueryDataSet;
class Tfc_FindRecord;
class TMenuStyle;

class Tfc_Select : public QDialog {
    Q_OBJECT
public:
    // `qry_General` is the client's general query; `findRecord` the shared find dialog.
    Tfc_Select(TQueryDataSet &qry_General, Tfc_FindRecord &findRecord, QWidget *parent = nullptr);
    ~Tfc_Select() override;

    QString sColumn_1, sColumn_2, sColumn_3;

    QFrame *pnlTop;
    QComboBox *cboFieldSearch;
    QLineEdit *edcboFieldSearch;
    QToolButton *btnSearch;
    TMyDBGrid *dbgrdSelect;
    QMenu *popupMenu;
    QAction *actFind;
    QFrame *pnlBottom;
    QPushButton *btnNone;
    QPushButton *btnSelect;
    QPushButton *BitBtn3;

    // Shows "Finished searching." and the like; the information box unless replaced.
    std::function<void(const QString &)> Inform;

    void SelectCurrent();
    void ClearChoice();
    void Search();
    void FindRecord();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanels();
    TQueryDataSet &query_;
    Tfc_FindRecord &find_;
    TMenuStyle *menuStyle_;
};

} // namespace vx::client
