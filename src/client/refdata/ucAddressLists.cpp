/*
 * Keeps four linked address queries on the repository connection and deletes whole lists from
 * them. sCountryCode and sState carry the selection from one list to the next: an open method
 * refreshes them from the parent's current row and passes them on as parameters. The deletes use
 * the same two fields, so the open methods must have run for the current selection first. After a
 * delete the listeners are told and the affected list is reopened.
 */
#include "ucAddressLists.h"

#include "common/vxSqlStatement.h"

namespace vx::client {

// Only sets the SQL; each list stays closed until its open method is called.
TAddressLists::TAddressLists(Tdm_main &dm) : dm_(dm)
{
    DbConnection &db = *dm.dbMain;
    countries_ = std::make_unique<TQueryDataSet>(db);
    countries_->SetSQL("Select * from Sys_ISO_Country\norder by sName");
    states_ = std::make_unique<TQueryDataSet>(db);
    states_->SetSQL("Select * from Sys_State\nwhere  sCountryCode=:sCountryCode\norder by State");
    streets_ = std::make_unique<TQueryDataSet>(db);
    streets_->SetSQL("Select * from Sys_Street\nwhere State=:State  and sCountryCode=:sCountryCode\norder by Street");
    localities_ = std::make_unique<TQueryDataSet>(db);
    localities_->SetSQL("Select * from Sys_Localities\nwhere sCountryCode=:sCountryCode\norder by Pcode");
}

// Takes over the country of the first row after opening. An empty table leaves sCountryCode as it
// was.
void TAddressLists::OpenCountries()
{
    countries_->Close();
    countries_->Open();
    if (countries_->RecordCount() > 0)
        sCountryCode = countries_->Text("sCountryCode");
}

void TAddressLists::OpenLocalities()
{
    // The current country row wins. If the countries are closed, empty or past their end, the code
    // already in sCountryCode is used.
    if (countries_->Active() && countries_->RecordCount() > 0 && !countries_->Eof())
        sCountryCode = countries_->Text("sCountryCode");
    localities_->Close();
    localities_->SetParam("sCountryCode", sCountryCode);
    localities_->Open();
}

void TAddressLists::OpenStates()
{
    if (countries_->Active() && countries_->RecordCount() > 0 && !countries_->Eof())
        sCountryCode = countries_->Text("sCountryCode");
    // Streets depend on the state, so they are closed before the states change and reopened last
    // by OpenStreets, once the new current state is known.
    streets_->Close();
    states_->Close();
    states_->SetParam("sCountryCode", sCountryCode);
    states_->Open();
    OpenStreets();
}

void TAddressLists::OpenStreets()
{
    // Without a current state row sState keeps its value, and the streets are searched with that.
    if (states_->Active() && states_->RecordCount() > 0 && !states_->Eof())
        sState = states_->Text("State");
    streets_->Close();
    streets_->SetParam("State", sState);
    streets_->SetParam("sCountryCode", sCountryCode);
    streets_->Open();
}

// Sets a parameter only if the statement names it, so one routine serves statements with both, one
// or neither. "delete from Sys_Street" gets no values, while the delete of a state's streets gets
// both.
void RunAddressStatement(DbConnection &db, const QString &sql, const QString &country, const QString &state)
{
    SqlStatement q(db);
    q.setSql(sql);
    if (q.hasParam(u"sCountryCode"))
        q.setValue(u"sCountryCode", country);
    if (q.hasParam(u"State"))
        q.setValue(u"State", state);
    q.exec();
}

void TAddressLists::run(const QString &sql)
{
    RunAddressStatement(*dm_.dbMain, sql, sCountryCode, sState);
}

QString TAddressLists::DeleteAllCountriesQuestion()
{
    return QStringLiteral("Delete all Countries, Localities and Streets, Are you sure?");
}

// Not static like the other two questions, because it names the current country of the open list.
QString TAddressLists::DeleteLocalitiesQuestion()
{
    return "Delete all Localities & all Streets related to" + countries_->Text("sName") + "\n\nAre you sure?";
}

QString TAddressLists::DeleteStreetsQuestion()
{
    return QStringLiteral("All Streets will be deleted, are you sure?");
}

void TAddressLists::DeleteAllCountries()
{
    // One statement at a time, outside a transaction, as the lists are independent tables.
    run("delete from Sys_Street");
    run("delete from Sys_Localities");
    run("delete from Sys_ISO_Country");
    ListsChanged();
    // The country table is now empty, so sCountryCode survives this reopening.
    OpenCountries();
}

// Removes the streets and localities of the country in sCountryCode; the country row itself and
// its states remain. An empty outcome means the deletes ran.
TRefOutcome TAddressLists::DeleteCountryLocalities()
{
    if (!countries_->Active() || countries_->RecordCount() == 0)
        return TRefOutcome::Text(QStringLiteral("No available countries"));
    run("delete from Sys_Street where sCountryCode=:sCountryCode");
    run("delete from Sys_Localities where sCountryCode=:sCountryCode");
    ListsChanged();
    OpenLocalities();
    return {};
}

// Needs both a country and a state list with rows, and reports the missing country first. Only
// streets matching state and country go, as the same state code may occur in more than one
// country.
TRefOutcome TAddressLists::DeleteStateStreets()
{
    if (!countries_->Active() || countries_->RecordCount() == 0)
        return TRefOutcome::Text(QStringLiteral("No available countries"));
    if (!states_->Active() || states_->RecordCount() == 0)
        return TRefOutcome::Text(QStringLiteral("No available  States"));
    run("delete from Sys_Street where State=:State and sCountryCode=:sCountryCode");
    ListsChanged();
    OpenStreets();
    return {};
}

void TAddressLists::ListsChanged() const
{
    emit dm_.ReferenceListChanged(TReferenceList::ParseAddress);
}

} // namespace vx::client
