#pragma once
// Tfc_GenMDM, " Import from Corvane ": the systems registered in the master-data product, the
// kind of import (parties, relationships, actions/transactions) and whether the relationship or
// transaction table is created first; "Import" adds the processing sequences to the template
// window that opened it (Ofc_Config) behind the wait form. Hand-over: "Ofc_Config" the template
// window, "SDBTYPE" its destination type.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vx::client {

class Tfc_Config;
class TMyDBGrid;
class TQueryDataSet;

class Tfc_GenMDM : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QObject *Ofc_Config READ ofcConfig WRITE setOfcConfig)
    Q_PROPERTY(QString SDBTYPE MEMBER SDBTYPE)
public:
    explicit Tfc_GenMDM(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_GenMDM() override;

    QObject *ofcConfig() const;
    void setOfcConfig(QObject *window);
    QString SDBTYPE;

    TMyDBGrid *dbgrdSystems;
    QGroupBox *rdImport;
    QRadioButton *rdParties, *rdRelationships, *rdTransactions;
    QCheckBox *chCreateTable;
    QPushButton *btnGenerate;

    // The chosen kind: 0 parties, 1 relationships, 2 actions/transactions.
    int ImportIndex() const;
    void SetImportIndex(int index);
    // "Import": the sequences for the chosen system; the window closes when they are added. A
    // failure shows its error, keeps the rows added before it and leaves the window open.
    void btnGenerateClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rdImportClick();

    TShellContext context_;
    QPointer<Tfc_Config> Ofc_Config_;
    std::unique_ptr<TQueryDataSet> qry_MTDSystems;
    bool opened_ = false;
};

} // namespace vx::client
