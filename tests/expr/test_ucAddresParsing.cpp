// Address parsing and classification on a small real reference set: the countries of ISO 3166-1
// and the Australian states of ISO 3166-2 (Debian's iso-codes), with a handful of localities.
#include "expr/ucEngineTables.h"
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vx;

namespace {

// Gives an empty array on every failure: an unreadable file returns early, and broken JSON or an
// absent key passes through Qt's null document, empty object and undefined value down to
// toArray(). SetUp therefore has just one condition to test.
QJsonArray isoList(const char *file, const char *key)
{
    QFile f(QStringLiteral("/usr/share/iso-codes/json/") + QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QString::fromLatin1(key)).toArray();
}

// googletest builds a new fixture for each test, so each one gets its own engine loaded by SetUp.
// A test may clear or extend the lists without touching the others.
class Addresses : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QJsonArray countries = isoList("iso_3166-1.json", "3166-1");
        const QJsonArray subdivisions = isoList("iso_3166-2.json", "3166-2");
        // Skipping inside SetUp returns at once and keeps the test body from running, so a machine
        // without the data reports a skip instead of a row of mismatches.
        if (countries.isEmpty() || subdivisions.isEmpty())
            GTEST_SKIP() << "iso-codes is not installed (scripts/deps.sh)";
        TEngineTables &t = engine.Tables();
        TAddressParsing &p = t.AddressParsing();
        for (const QJsonValue &c : countries)
            p.AddCountry(c.toObject().value(QStringLiteral("name")).toString());
        // The list holds subdivisions of many countries; the code prefix picks the Australian
        // ones, so AU-NSW is loaded and AT-1 is not.
        for (const QJsonValue &s : subdivisions)
            if (s.toObject().value(QStringLiteral("code")).toString().startsWith(QLatin1String("AU-")))
                p.AddState(s.toObject().value(QStringLiteral("name")).toString());
        p.AddLocality(QStringLiteral("Sydney"), QStringLiteral("New South Wales"), QStringLiteral("2000"));
        p.AddLocality(QStringLiteral("Melbourne"), QStringLiteral("Victoria"), QStringLiteral("3000"));
        // The blanks around this post code are deliberate: "Surry Hills 2010 New Zealand" must
        // still be accepted below, so padding in loaded data must not spoil the match.
        p.AddLocality(QStringLiteral("Surry Hills"), QStringLiteral("New South Wales"), QStringLiteral(" 2010 "));
        // A locality without a post code is valid by its name alone, whereas "Sydney" without its
        // code is refused.
        p.AddLocality(QStringLiteral("Nowhere"), QStringLiteral("Victoria"), QString());
        // The second argument ties the street to a locality, which is what lets StreetAddresses
        // tell a street in the wrong town from a known one.
        p.AddStreet(QStringLiteral("George St"), QStringLiteral("Sydney"));
        p.AddStreet(QStringLiteral("Collins St"), QStringLiteral("Melbourne"));
        t.AddPatternsTable(QStringLiteral("Abbrev"));
        // The word boundaries keep an abbreviation from being replaced inside a longer word. This
        // entry turns "sydney nsw 2000" into a text with the listed state name, and the next one
        // brings "George Street" to the listed form "George St".
        t.AddPatternItem(QStringLiteral("Abbrev"), QStringLiteral("\\bNSW\\b"), QStringLiteral("New South Wales"), 0);
        t.AddPatternItem(QStringLiteral("Abbrev"), QStringLiteral("\\bStreet\\b"), QStringLiteral("St"), 0);
    }
    QString run(const QString &text)
    {
        bool isNull = false;
        return engine.ExecExpression(text, isNull);
    }
    // Reads one of the variables the last parse call left in the engine, so run() has to come
    // first.
    QString var(const QString &name)
    {
        bool isNull = false;
        TFieldType type = ftUnknown;
        return engine.GetVariable(QStringLiteral("QV_Address.") + name, isNull, type);
    }
    TExpression engine;
};

TEST_F(Addresses, LocalityAddresses)
{
    // The flag alone doesn't tell what was recognised. "Sydney Victoria 2000" keeps its locality
    // but moves the state to invalidState, because Sydney is listed under New South Wales.
    // "Melbourne 2000" leaves the name unparsed, because Melbourne is listed with 3000. With words
    // at 0 even "Sydney 2000" finds no locality, though the post code is still taken out.
    struct Case {
        const char *address;
        int words;
        const char *flag, *locality, *state, *invalidState, *postCode, *invalidPostCode, *country, *rest;
    } cases[] = {
        {"Sydney 2000", 5, "1", "SYDNEY", "", "", "2000", "", "", ""},
        {"Sydney", 5, "0", "", "", "", "", "", "", " SYDNEY"},  // listed only with a post code
        {"Nowhere", 5, "1", "NOWHERE", "", "", "", "", "", ""},
        // Only a post code: no words are left to parse, and the previous address's flag must not stay.
        {"2000", 5, "0", "", "", "", "2000", "", "", ""},
        {"sydney nsw 2000", 5, "1", "SYDNEY", "NEW SOUTH WALES", "", "2000", "", "", ""},
        {"Sydney Victoria 2000", 5, "0", "SYDNEY", "", "VICTORIA", "2000", "", "", ""},
        {"Melbourne 2000", 5, "0", "", "", "", "2000", "", "", " MELBOURNE"},
        {"Surry Hills 2010 New Zealand", 5, "1", "SURRY HILLS", "", "", "2010", "", "NEW ZEALAND", ""},
        {"Flat 3 Sydney 2000 Australia", 5, "1", "SYDNEY", "", "", "2000", "", "AUSTRALIA", " FLAT 3"},
        {"Sydney 2000", 0, "0", "", "", "", "2000", "", "", " SYDNEY"},
    };
    // All cases share one engine, so a variable that a parse fails to reset shows up as the
    // previous address's value.
    for (const Case &c : cases) {
        // The arguments are the address, the pattern table, the post code pattern and the word
        // limit. The address goes in before the number, so an address containing "%2" would be
        // altered by the second arg().
        const QString rule = QStringLiteral("parselocalityaddress(\"%1\", \"Abbrev\", \"\\d{4}\", %2)")
                                 .arg(QString::fromUtf8(c.address))
                                 .arg(c.words);
        EXPECT_EQ(run(rule), QString::fromUtf8(c.flag)) << c.address;
        EXPECT_EQ(var(QStringLiteral("isValidAddress")), QString::fromUtf8(c.flag)) << c.address;
        EXPECT_EQ(var(QStringLiteral("Locality")), QString::fromUtf8(c.locality)) << c.address;
        EXPECT_EQ(var(QStringLiteral("State")), QString::fromUtf8(c.state)) << c.address;
        EXPECT_EQ(var(QStringLiteral("InvalidState")), QString::fromUtf8(c.invalidState)) << c.address;
        EXPECT_EQ(var(QStringLiteral("PostCode")), QString::fromUtf8(c.postCode)) << c.address;
        EXPECT_EQ(var(QStringLiteral("InvalidPostCode")), QString::fromUtf8(c.invalidPostCode)) << c.address;
        EXPECT_EQ(var(QStringLiteral("Country")), QString::fromUtf8(c.country)) << c.address;
        EXPECT_EQ(var(QStringLiteral("UnParsedText")), QString::fromUtf8(c.rest)) << c.address;
    }
}

TEST_F(Addresses, StreetAddresses)
{
    // The two patterns are anchored to opposite ends: the post code must close the text and the
    // street number must open it, which gives 2000 and 12 here.
    EXPECT_EQ(run(QStringLiteral("parsestreetaddress(\"12 George Street Sydney 2000\", \"Abbrev\", \"\\d{4}$\", "
                                 "\"^\\d+\", 5)")),
              QStringLiteral("1"));
    EXPECT_EQ(var(QStringLiteral("StreetNo")), QStringLiteral("12"));
    EXPECT_EQ(var(QStringLiteral("Street")), QStringLiteral("GEORGE ST"));
    EXPECT_EQ(var(QStringLiteral("Locality")), QStringLiteral("SYDNEY"));

    // A street of another locality is moved to the invalid street.
    EXPECT_EQ(run(QStringLiteral("parsestreetaddress(\"5 Collins St Sydney 2000\", \"Abbrev\", \"\\d{4}$\", "
                                 "\"^\\d+\", 5)")),
              QStringLiteral("0"));
    EXPECT_EQ(var(QStringLiteral("Street")), QString());
    EXPECT_EQ(var(QStringLiteral("InvalidStreet")), QStringLiteral("COLLINS ST"));
}

TEST_F(Addresses, ClearedListsForgetTheOldLoad)
{
    // Drops what SetUp loaded, so "Sydney 2000" must fail afterwards while the newly added Perth
    // passes. Both calls pass an empty post code pattern, and PostCode stays empty after the
    // first.
    engine.Tables().AddressParsing().ClearLists();
    engine.Tables().AddressParsing().AddLocality(QStringLiteral("Perth"), QStringLiteral("Western Australia"),
                                                 QStringLiteral("6000"));
    EXPECT_EQ(run(QStringLiteral("parselocalityaddress(\"Sydney 2000\", \"Abbrev\", \"\", 5)")), QStringLiteral("0"));
    EXPECT_EQ(var(QStringLiteral("PostCode")), QString());
    EXPECT_EQ(run(QStringLiteral("parselocalityaddress(\"Perth 6000\", \"Abbrev\", \"\", 5)")), QStringLiteral("1"));
}

TEST_F(Addresses, Classification)
{
    // The groups nest: the items of Company are the names of the other two groups, and the items
    // of those are the words to look for. The inner group's name becomes the label in the result.
    for (const char *g : {"Company", "Suffix", "Kind"})
        engine.AddGroup(QString::fromLatin1(g));
    engine.AddGroupItem(QStringLiteral("Company"), QStringLiteral("Suffix"));
    engine.AddGroupItem(QStringLiteral("Company"), QStringLiteral("Kind"));
    engine.AddGroupItem(QStringLiteral("Suffix"), QStringLiteral("pty ltd"));
    engine.AddGroupItem(QStringLiteral("Suffix"), QStringLiteral("Inc"));
    engine.AddGroupItem(QStringLiteral("Kind"), QStringLiteral("Bakery"));
    const QChar sep(0x0008), bar(0x00A6);
    // Each part stands between two bars, with sep between parts. The parts follow the order of
    // Company's items, not of the text, so Suffix comes before Kind although "Bakery" is written
    // first. The found words keep the spelling of the input, "Pty Ltd", and what is left over
    // comes last.
    EXPECT_EQ(run(QStringLiteral("classifystring(\"Smith Bakery Pty Ltd\", \"Company\")")),
              bar + QStringLiteral("Suffix=Pty Ltd") + bar + sep + bar + QStringLiteral("Kind=Bakery") + bar + sep +
                  bar + QStringLiteral("Unclassified=Smith") + bar);
    EXPECT_EQ(run(QStringLiteral("classifystring(\"nothing here\", \"Company\")")),
              bar + QStringLiteral("Unclassified=nothing here") + bar);
    const QString longText = QString(300, u'x');
    // The 300 characters are cut to 255. The other 15 are the 13 of "Unclassified=" and the two
    // bars, 270 in all.
    EXPECT_EQ(run(QStringLiteral("classifystring(\"") + longText + QStringLiteral("\", \"Company\")")).size(),
              255 + 15);
    try {
        // FAIL() is reached only if the call returns normally, so an unknown group that is
        // silently accepted fails the test.
        run(QStringLiteral("classifystring(\"a\", \"NoGroup\")"));
        FAIL();
    } catch (const EExprError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("Build Classification,Invalid group name: NoGroup")));
    }
}

} // namespace
