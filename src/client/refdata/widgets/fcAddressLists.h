#pragma once
// The address lists' windows: "ISO Country List" (Tfc_Countries), "Localities" (Tfc_Localities,
// the countries beside the selected country's localities) and "State Streets" (Tfc_Streets,
// countries, the selected country's states and the selected state's streets). Each shows its
// lists, searches them, opens the CSV import for its list and deletes whole lists. Thin over
// TAddressLists.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace vx::client {

class TAddressLists;
class TGridSearchBar;
class TMyDBGrid;

class Tfc_AddressLists : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QString sCountryCode READ CountryCode WRITE SetCountryCode)
    Q_PROPERTY(QString sState READ State WRITE SetState)
public:
    enum class TMode { Countries, Localities, Streets };
    Tfc_AddressLists(const TShellContext &context, TMode mode, QWidget *parent = nullptr);
    ~Tfc_AddressLists() override;

    TAddressLists &Lists() { return *lists_; }
    QString CountryCode() const;
    void SetCountryCode(const QString &code);
    QString State() const;
    void SetState(const QString &state);

    TMyDBGrid *dbgCountries = nullptr, *dbgStates = nullptr, *dbgSrcFld = nullptr;
    TGridSearchBar *searchBar = nullptr, *searchStates = nullptr;
    QGroupBox *grpStreets = nullptr;
    QLabel *lblCntryCount, *lblStateCount = nullptr, *lblRecCount = nullptr;
    QPushButton *btnImport, *btnPurge;

    void FormShow();
    void btnImportClick();
    void btnPurgeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void countryMoved();
    void stateMoved();
    void refresh();
    void showColumns();
    // Below the main window's strip at its height, the window's own width kept.
    void place();

    TShellContext context_;
    TMode mode_;
    std::unique_ptr<TAddressLists> lists_;
    bool shown_ = false;
};

} // namespace vx::client
