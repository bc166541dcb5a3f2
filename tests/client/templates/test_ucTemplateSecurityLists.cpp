// The security level and caveat boxes over the main window's lists, and the user-rights object
// of a template version and its caveat in the real rights library.
#include "ShellTestInstallation.h"
#include "client/templates/ucTemplateSecurityLists.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

TMainState Lists()
{
    TMainState s;
    s.lstEditClassDesc = {"Public", "Internal", "Secret"};
    s.lstEditClassLvl = {"10", "20", "30"};
    s.lstViewClassDesc = {"Public", "Internal", "Secret", "Top"};
    s.lstViewClassLvl = {"10", "20", "30", "40"};
    s.lstCaveatDesc = {"Finance", "Legal"};
    s.lstCaveatId = {"3", "7"};
    return s;
}

TEST(TemplateSecurityLists, LevelBoxByModeAndStoredLevel)
{
    struct Case {
        TMyOpenType mode;
        QVariant level;
        int selected, count;
    };
    const Case cases[] = {
        {mytEdit, 30, 2, 3},
        {mytNew, QVariant(), 1, 3},         // the second entry preselected
        {mytEdit, 40, 1, 3},                // not editable: the preselection stays
        {mytView, 40, 3, 4},
        {mytView, QVariant(), -1, 4},       // nothing preselected
        {mytView, "20", 1, 4},
        {mytView, 20.5, -1, 4},
    };
    const TMainState state = Lists();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.level.toString().toStdString());
        const TChoiceList list = TTemplateSecurityLists::SetClass(c.mode, state, c.level);
        EXPECT_EQ(list.texts.size(), c.count);
        EXPECT_EQ(list.values.size(), c.count);
        EXPECT_EQ(list.index, c.selected);
    }
    EXPECT_EQ(TTemplateSecurityLists::ChosenValue(TTemplateSecurityLists::SetClass(mytEdit, state, 30), -1), 30);
    EXPECT_EQ(TTemplateSecurityLists::SetClass(mytEdit, state, 30).text(), "Secret");
    // A single editable level cannot preselect a second one.
    TMainState one;
    one.lstEditClassDesc = {"Public"};
    one.lstEditClassLvl = {"10"};
    EXPECT_EQ(TTemplateSecurityLists::SetClass(mytNew, one, QVariant()).index, -1);
}

TEST(TemplateSecurityLists, CaveatBoxAndObjectId)
{
    const TMainState state = Lists();
    EXPECT_EQ(TTemplateSecurityLists::SetCaveats(state, 7).index, 1);
    const TChoiceList none = TTemplateSecurityLists::SetCaveats(state, 0);
    EXPECT_EQ(none.index, -1);
    // With no choice the row stores 0.
    EXPECT_EQ(TTemplateSecurityLists::ChosenValue(none, 0), 0);
    EXPECT_EQ(TTemplateSecurityLists::SetCaveats(state, QVariant()).index, -1);
    EXPECT_EQ(TTemplateSecurityLists::CaveatObjectId(12, 3), "12:3");
    EXPECT_EQ(TTemplateSecurityLists::CaveatObjectId(1234567890123.0, 10), "1234567890123:10");
    // Beyond 10^15, where a number's text would turn to an exponent.
    EXPECT_EQ(TTemplateSecurityLists::CaveatObjectId(4503599627370497.0, 2), "4503599627370497:2");
}

} // namespace

namespace {

// The caveat of a template version kept by the real rights library (SQLite and PostgreSQL).

class CaveatRegistrationTest : public testing::TestWithParam<vxtest::Backend> {
protected:
    CaveatRegistrationTest() : inst(GetParam()) {}

    QString caveatId(const QString &description)
    {
        auto db = inst.sec.open();
        vx::SqlStatement q(*db);
        q.setSql("select caveat_id from sec_record_caveat where description = :d");
        q.setValue(u"d", description);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }

    // The caveats the library keeps for an object id.
    QStringList registered(const QString &object)
    {
        auto db = inst.sec.open();
        vx::SqlStatement q(*db);
        q.setSql("select caveat_id from sec_object where object_id = :o order by caveat_id");
        q.setValue(u"o", object);
        q.exec();
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        return ids;
    }

    shelltest::ShellInstallation inst;
};

TEST_P(CaveatRegistrationTest, SavingReplacesTheVersionsCaveat)
{
    auto security = inst.rightsClient();
    ASSERT_EQ(security->rtlogin("ADMIN", shelltest::kAdminPassword, shelltest::kDomain), 0);
    const QString finance = caveatId("Finance"), legal = caveatId("Legal");
    ASSERT_FALSE(finance.isEmpty());

    TTemplateSecurityLists::SaveCaveats(*security, 12, 3, finance.toInt());
    EXPECT_EQ(registered("12:3"), QStringList{finance});
    TTemplateSecurityLists::SaveCaveats(*security, 12, 3, legal.toInt());
    EXPECT_EQ(registered("12:3"), QStringList{legal});
    // Another version keeps its own.
    TTemplateSecurityLists::SaveCaveats(*security, 12, 4, finance.toInt());
    // No choice: the version keeps no caveat.
    TTemplateSecurityLists::SaveCaveats(*security, 12, 3, 0);
    EXPECT_TRUE(registered("12:3").isEmpty());
    EXPECT_EQ(registered("12:4"), QStringList{finance});
}

TEST_P(CaveatRegistrationTest, ACaveatTheLibraryRefusesFailsTheSave)
{
    auto security = inst.rightsClient();
    ASSERT_EQ(security->rtlogin("ADMIN", shelltest::kAdminPassword, shelltest::kDomain), 0);
    // A caveat removed from the library since the list was read: the version would go without
    // the restriction its row names.
    EXPECT_THROW(TTemplateSecurityLists::SaveCaveats(*security, 12, 5, 987654), std::exception);
    EXPECT_TRUE(registered("12:5").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CaveatRegistrationTest,
                         testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace
