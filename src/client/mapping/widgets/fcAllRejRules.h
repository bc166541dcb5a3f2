#pragma once
// " Source Column Validation Rules" / "Destination Column Validation Rules": every rule of the
// current sequence's source columns, or of the current destination table's columns. Double-
// clicking a rule hands its column's name back (sSrcDestColumnName); "Export" writes the list
// to a comma-delimited file.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"
#include "common/vxDbConnection.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace vx::client {

class TMyDBGrid;
class TQueryDataSet;

class Tfc_AllRejRules : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_AllRejRules(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_AllRejRules() override;

    // Opens the list on `db` (the template's copy): the source columns' rules of the sequence,
    // or, with a table code, that destination table's columns' rules.
    void OpenList(DbConnection &db, double iCfgCode, double iVerNum, double iMainCode, double iTblCode = -1);
    TQueryDataSet &qry_IMP_RULES() { return *qry_IMP_RULES_; }

    TMyDBGrid *dbgrdRules;
    QComboBox *cboFieldSearch;
    QLineEdit *edtSearch;
    QToolButton *btnSearch;
    QString sSrcDestColumnName;

    // Writes the list to the file (asking before replacing one); false when nothing was written.
    bool Export(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    std::unique_ptr<TQueryDataSet> qry_IMP_RULES_;
};

} // namespace vx::client
