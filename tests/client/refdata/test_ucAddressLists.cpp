// The address lists' windows on SQLite and the PostgreSQL test server: which lists each delete
// takes and which it keeps, the refusals without countries or states, and the localities of
// "AU" shown while no country is listed.
#include "RefDataFixture.h"
#include "client/refdata/ucAddressLists.h"

using namespace vx::client;
using namespace reftest;

namespace {

// Checks the deletes of TAddressLists by row counts over five address tables. fill() stores a
// small known set, a test opens the lists in the order country, state, locality, and counts() then
// gives the whole stock as one string. The change signals gathered by the fixture's spy are read
// once through flags(), which also empties them.
class AddressListsTest : public RefDataFixture {
protected:
    // Two countries with two states each give 2 countries, 4 states, 2 postcodes, 2 localities and
    // 4 streets, so counts() starts at "2 4 2 2 4". The expected strings below are worked out from
    // that.
    void fill()
    {
        for (const char *c : {"AU", "NZ"}) {
            exec(QString("insert into Sys_ISO_Country (sCountryCode, sName) values ('%1', 'N%1')").arg(c));
            for (const char *s : {"S1", "S2"}) {
                exec(QString("insert into Sys_State (sCountryCode, State) values ('%1', '%2')").arg(c, s));
                exec(QString("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) "
                             "values ('%1', '%2', 'L', 'ST', 'RD')")
                         .arg(c, s));
            }
            // Both countries share postcode 1 and locality L, so a delete that overlooked the
            // country code would show in the counts.
            exec(QString("insert into Sys_PCode (sCountryCode, PCode) values ('%1', '1')").arg(c));
            exec(QString("insert into Sys_Localities (sCountryCode, Pcode, Locality, State, Category) "
                         "values ('%1', '1', 'L', 'S1', 'Delivery Area')")
                     .arg(c));
        }
    }
    QString counts()
    {
        QStringList out;
        for (const char *t : {"Sys_ISO_Country", "Sys_State", "Sys_PCode", "Sys_Localities", "Sys_Street"})
            out << one(QString("select count(*) from ") + t);
        return out.join(' ');
    }
};

TEST_P(AddressListsTest, WhatEachDeleteKeeps)
{
    fill();
    TAddressLists lists(*dm);
    lists.OpenCountries();
    lists.OpenStates();  // first country AU, its first state S1
    EXPECT_EQ(lists.sCountryCode, "AU");
    EXPECT_EQ(lists.sState, "S1");
    EXPECT_EQ(lists.StreetCountText(), "Street Count: 1");
    EXPECT_TRUE(lists.DeleteStateStreets().Done());
    EXPECT_EQ(counts(), "2 4 2 2 3");  // the other state's streets stay
    lists.OpenLocalities();
    // Besides AU's locality this takes its last street, the one in S2: streets go from 3 to 2,
    // both of NZ.
    EXPECT_TRUE(lists.DeleteCountryLocalities().Done());
    EXPECT_EQ(counts(), "2 4 2 1 2");  // states, postcodes and the country stay
    EXPECT_EQ(lists.LocalityCountText(), "Locality Count: 0");
    lists.DeleteAllCountries();
    EXPECT_EQ(counts(), "0 4 2 0 0");
    // One signal for each of the three deletes; the refused call below comes after the spy has
    // been read.
    EXPECT_EQ(flags(), QList<TReferenceList>(3, TReferenceList::ParseAddress));
    EXPECT_EQ(lists.DeleteCountryLocalities().sText, "No available countries");
}

TEST_P(AddressListsTest, NoCountriesShowTheLocalitiesOfAU)
{
    exec("insert into Sys_Localities (sCountryCode, Pcode, Locality, State, Category) "
         "values ('AU', '2000', 'SYDNEY', 'NSW', 'Delivery Area')");
    TAddressLists lists(*dm);
    lists.sCountryCode = "AU";
    lists.OpenCountries();
    lists.OpenLocalities();
    EXPECT_EQ(lists.CountryCountText(), "Country Count: 0");
    EXPECT_EQ(lists.LocalityCountText(), "Locality Count: 1");
    lists.OpenStates();
    // Without countries the refusal speaks of countries, although there are no states either.
    EXPECT_EQ(lists.DeleteStateStreets().sText, "No available countries");
}

INSTANTIATE_TEST_SUITE_P(Backends, AddressListsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
