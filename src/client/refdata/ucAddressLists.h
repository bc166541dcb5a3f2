#pragma once
// The address lists' windows (countries, localities of a country, streets of a country's state):
// their lists on the repository connection, the counts they show, and the deletes of whole
// lists. States and postcodes are never deleted here; they are rebuilt by the localities import.
#include "ucRefOutcome.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"

#include <memory>

namespace vx::client {

// Runs a statement on the address lists with the country and state where it names them.
void RunAddressStatement(DbConnection &db, const QString &sql, const QString &country = QString(),
                         const QString &state = QString());

class TAddressLists {
public:
    explicit TAddressLists(Tdm_main &dm);

    TQueryDataSet &Countries() { return *countries_; }
    TQueryDataSet &States() { return *states_; }
    TQueryDataSet &Streets() { return *streets_; }
    TQueryDataSet &Localities() { return *localities_; }

    // The country and state the lists below follow (the window's sCountryCode and sState).
    QString sCountryCode, sState;

    // Opens the countries; with none, the window's own country stays (localities of "AU").
    void OpenCountries();
    // The localities of the current country, or of sCountryCode without countries.
    void OpenLocalities();
    // The states of the current country, then the streets of the current state.
    void OpenStates();
    void OpenStreets();

    QString CountryCountText() { return "Country Count: " + QString::number(Countries().TotalRecordCount()); }
    QString LocalityCountText() { return "Locality Count: " + QString::number(Localities().TotalRecordCount()); }
    QString StateCountText() { return "State Count: " + QString::number(States().TotalRecordCount()); }
    QString StreetCountText(const QString &label = QStringLiteral("Street Count: "))
    {
        return label + QString::number(Streets().TotalRecordCount());
    }

    // The whole-list deletes; a refusal is returned as the text to show, nothing deleted.
    void DeleteAllCountries();
    TRefOutcome DeleteCountryLocalities();
    TRefOutcome DeleteStateStreets();
    // The questions asked before them.
    static QString DeleteAllCountriesQuestion();
    QString DeleteLocalitiesQuestion();
    static QString DeleteStreetsQuestion();

    // Tells the rule editor that the address lists changed.
    void ListsChanged() const;

private:
    void run(const QString &sql);

    Tdm_main &dm_;
    std::unique_ptr<TQueryDataSet> countries_, states_, streets_, localities_;
};

} // namespace vx::client
