#pragma once
// "Import From CSV": one file into one reference list. The opener hands over the list kind
// ("sListKind": TransItems, GroupItems, Patterns, Countries, Localities, Streets) and where the
// rows go ("dListCode", "sCountryCode", "sState"); the load runs behind the wait form on a
// worker with its own connection, the count shown at most every 50 ms.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <QAtomicInt>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vx::client {

class Tfc_ImportCSV : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QString sListKind MEMBER sListKind)
    Q_PROPERTY(double dListCode MEMBER dListCode)
    Q_PROPERTY(QString sCountryCode MEMBER sCountryCode)
    Q_PROPERTY(QString sState MEMBER sState)
public:
    explicit Tfc_ImportCSV(const TShellContext &context, QWidget *parent = nullptr);

    QString sListKind, sCountryCode, sState;
    double dListCode = 0;
    int iRecordCount = 0;

    QLineEdit *edFileName, *edtFilrFormat;
    QPushButton *SpeedButton2, *btnImport;
    QCheckBox *chbHasHdr;
    QLabel *lblMsg;

    void FormShow();
    void btnImportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    QAtomicInt rowsRead_;
    QTimer *countTimer_;
    bool shown_ = false;
};

} // namespace vx::client
