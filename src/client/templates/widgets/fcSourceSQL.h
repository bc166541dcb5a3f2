#pragma once
// Tfc_SourceSQL ("Source SQL"): runs one SQL text of a processing sequence on the template's
// source connection and shows its rows, after asking the values of the section's parameters in
// typed input boxes; in generation mode it only binds the values and hands the bound query back.
// The caller sets sSQL, sSection, bGenerateFields and bReGenerateFields (also as properties of
// these names) and passes the template window as caller or as the property "Ofc_Config".
#include "client/common/widgets/fcbase.h"
#include "client/templates/ucSourceSqlParams.h"
#include "client/templates/ucTemplateConnections.h"

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;

namespace vx::client {

class TMyDBGrid;
class TQueryDataSet;
class TSourceSqlOwner;

class Tfc_SourceSQL : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QString sSQL MEMBER sSQL)
    Q_PROPERTY(QString sSection MEMBER sSection)
    Q_PROPERTY(bool bGenerateFields MEMBER bGenerateFields)
    Q_PROPERTY(bool bReGenerateFields MEMBER bReGenerateFields)
    Q_PROPERTY(QObject *Ofc_Config MEMBER Ofc_Config)
public:
    explicit Tfc_SourceSQL(QWidget *parent = nullptr);
    ~Tfc_SourceSQL() override;

    QString sSQL;
    QString sSection = QStringLiteral("B_");
    bool bGenerateFields = false;
    bool bReGenerateFields = false;
    QObject *Ofc_Config = nullptr;

    QWidget *pnlParam;
    QScrollArea *scbxMain;
    QSplitter *splitter;
    TMyDBGrid *dbgrdSource;
    QLabel *lblRecord;
    QPushButton *btnOpenQry, *btnClose;
    QMenu *popupMenu;
    // One input per parameter (null for a type without one), in the parameters' order.
    std::vector<QWidget *> inputs;

    // The result (open after a successful run).
    TQueryDataSet *qry_Source() const { return qry_Source_.get(); }
    // "Validate" / "Generate": builds, binds and runs; false when it did not run.
    bool RunQuery();
    // "Validate": RunQuery; in the SQL editor's automatic test of a section without parameters
    // the window then closes by itself.
    void Validate();
    // Writes the rows shown to the file ("," and double quotes); false on an error.
    bool ExportTo(const QString &fileName);
    void ShowRecordNumber();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSourceSqlOwner *owner() const;
    void FormShow();
    void layoutParameters();
    QString valueText(int index) const;
    bool BindParameters(SqlStatement &query);
    void failRun(const QString &text);
    void ShowCellValue();
    void Export();

    bool bShown_ = false;
    bool bHasParam = true;
    QString sSrcDateFmt, sSrcTimeFmt, sSrcDBType;
    QList<TSourceSqlParam> params_;
    TTestConnection source_;
    std::unique_ptr<TQueryDataSet> qry_Source_;
};

} // namespace vx::client
