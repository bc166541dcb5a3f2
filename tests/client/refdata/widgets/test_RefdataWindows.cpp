// The reference-list windows drawn off screen over a client installation on SQLite: for each
// master/detail window New, Save, a duplicate refused, search, a folder import and the deletes;
// the import window loading a file into the current table; the address windows' lists, import
// and delete. Pictures go to <build>/test-output/refdata_windows.
#include "RefDataFixture.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucAddressLists.h"
#include "client/refdata/ucMasterDetailStore.h"
#include "client/refdata/widgets/RefdataWindows.h"
#include "client/refdata/widgets/fcAddressLists.h"
#include "client/refdata/widgets/fcImportCSV.h"
#include "client/refdata/widgets/fcRefListDialog.h"
#include "client/refdata/widgets/fcRefLists.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vx::client;
using namespace reftest;

namespace {

class RefdataWindowsTest : public RefDataFixture {
protected:
    void SetUp() override
    {
        RefDataFixture::SetUp();
        context.dm = dm.get();
        RegisterRefdataWindows(TWindowRegistry::instance());
    }
    template <class W>
    std::unique_ptr<W> open(const QString &className, const QVariantMap &handOver = {})
    {
        std::unique_ptr<W> w(qobject_cast<W *>(TWindowRegistry::instance().create(className, context, handOver)));
        EXPECT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Fills the next dialog's boxes, saves its picture and presses the button.
    void answerDialog(const QVariantMap &texts, const QString &picture, const QString &button = "btnSave")
    {
        vxtest::AnswerNextModal([=, this](QWidget *w) {
            auto *dialog = qobject_cast<Tfc_RefListDialog *>(w);
            ASSERT_TRUE(dialog);
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                QLineEdit *edit = dialog->Edit(it.key());
                ASSERT_TRUE(edit) << it.key().toStdString();
                edit->clear();
                QTest::keyClicks(edit, it.value().toString());
            }
            vxtest::SaveGrab(dialog, picture);
            dialog->findChild<QPushButton *>(button)->click();
            if (dialog->isVisible()) {
                // Refused: the typed values stay; leave without saving.
                prompter.answerNextQuestion(mrNo);
                dialog->reject();
            }
        });
    }

    vxtest::ScriptedPrompter prompter;
    TShellContext context;
};

TEST_P(RefdataWindowsTest, MasterDetailWindows)
{
    struct Family {
        const char *className, *value, *partner;
    } families[] = {{"Tfc_Dictionary", "sSrcValue", "sDestValue"},
                    {"Tfc_Groups", "sValue", "sDesc"},
                    {"Tfc_PattrnGrps", "sPattrnValue", "sReplaceValue"}};
    const QString folder = files.path() + "/lists";
    QDir().mkpath(folder);
    files.write("lists/Imported List.csv", "A,B\nk1,v1\nk2,v2\n");
    for (const Family &f : families) {
        const QString name = f.className;
        auto w = open<Tfc_RefLists>(name);
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 0 ) ");
        EXPECT_FALSE(w->btnImport->isEnabled());
        answerDialog({{"sName", "Big Data"}, {"sDesc", "first"}}, name + "_header");
        w->btnNewClick();
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 1 ) ");
        EXPECT_EQ(w->Store().Headers().Text("sName"), "Big_Data");
        // The same name again is refused with "Duplicate entry".
        prompter.closeNextMessage(TMessageBoxClose::Button);
        answerDialog({{"sName", "Big Data"}}, name + "_duplicate");
        w->btnNewClick();
        EXPECT_TRUE(prompter.shownTexts().contains(dm->Get_Message(59)));
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 1 ) ");

        w->Store().Headers().First();
        answerDialog({{f.value, "K1"}, {f.partner, "V1"}}, name + "_item");
        w->btnDetNewClick();
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 1 ) ");
        EXPECT_TRUE(w->btnExport->isEnabled());

        // The folder import adds a list named after the file; the search finds it.
        w->btnImportFolderClick(folder, "Merge");
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 2 ) ");
        w->searchHeaders->edcboFieldSearch->setText("IMPORTED");
        w->searchHeaders->Search();
        EXPECT_EQ(w->Store().Headers().Text("sName"), "IMPORTED LIST");  // named after the file as it is
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 2 ) ");
        vxtest::SaveGrab(w.get(), name);

        // Delete All, then the list itself.
        prompter.answerNextQuestion(mrYes);
        w->btnDetDeleteAllClick();
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 0 ) ");
        prompter.answerNextQuestion(mrYes);
        w->btnDeleteClick();
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 1 ) ");
        w->close();
    }
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(RefdataWindowsTest, ImportWindowLoadsTheFileIntoTheTable)
{
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (5, 1, 'CODES')");
    const QString file = files.write("items.csv", "From,To\nK1,a\nK2,b\n");
    auto w = open<Tfc_ImportCSV>("Tfc_ImportCSV", {{"sListKind", "TransItems"}, {"dListCode", 5.0}});
    EXPECT_EQ(w->edtFilrFormat->text(), "From, To");
    EXPECT_FALSE(w->btnImport->isEnabled());
    w->edFileName->setText(files.file("missing.csv"));
    vxtest::SaveGrab(w.get(), "Tfc_ImportCSV");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnImportClick();
    EXPECT_TRUE(prompter.shownTexts().last().contains("Is already opened exclusively"));
    EXPECT_TRUE(w->isVisible());
    w->edFileName->setText(file);
    w->btnImportClick();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(rows("select sSrcValue from Sys_Dic_Det where iDicCode = 5 order by 1"), (QStringList{"K1", "K2"}));
    EXPECT_EQ(one("select sActionType || ': ' || sAction from Sys_Act_Log"),
              "Import Translation Tables: File Name: items.csv");
    EXPECT_TRUE(flags().contains(TReferenceList::TransTables));
}

TEST_P(RefdataWindowsTest, AddressWindows)
{
    exec("insert into Sys_ISO_Country (sCountryCode, sName) values ('AU', 'AUSTRALIA')");
    exec("insert into Sys_State (sCountryCode, State) values ('AU', 'NSW')");
    exec("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) "
         "values ('AU', 'NSW', 'SYDNEY', 'GEORGE', 'ST')");
    exec("insert into Sys_Localities (sCountryCode, Pcode, Locality, State, Category) "
         "values ('AU', '2000', 'SYDNEY', 'NSW', 'Delivery Area')");
    auto countries = open<Tfc_AddressLists>("Tfc_Countries");
    EXPECT_EQ(countries->lblCntryCount->text(), "Country Count: 1");
    vxtest::SaveGrab(countries.get(), "Tfc_Countries");
    countries->close();

    auto localities = open<Tfc_AddressLists>("Tfc_Localities", {{"sCountryCode", "AU"}});
    EXPECT_EQ(localities->lblRecCount->text(), "Locality Count: 1");
    localities->searchBar->edcboFieldSearch->setText("SYD");
    localities->searchBar->Search();
    vxtest::SaveGrab(localities.get(), "Tfc_Localities");
    localities->close();

    auto streets = open<Tfc_AddressLists>("Tfc_Streets", {{"sCountryCode", ""}, {"sState", ""}});
    EXPECT_EQ(streets->lblStateCount->text(), "State Count: 1");
    EXPECT_EQ(streets->lblRecCount->text(), "Street Count: 1");
    EXPECT_EQ(streets->grpStreets->title(), " Streets in NSW  ");
    EXPECT_TRUE(streets->btnImport->isEnabled());
    vxtest::SaveGrab(streets.get(), "Tfc_Streets");
    prompter.answerNextQuestion(mrYes);
    streets->btnPurgeClick();
    EXPECT_EQ(streets->lblRecCount->text(), "Record Count: 0");
    EXPECT_EQ(one("select count(*) from Sys_Localities"), "1");
    EXPECT_TRUE(flags().contains(TReferenceList::ParseAddress));
    streets->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, RefdataWindowsTest, testing::Values(Backend::Sqlite), vxtest::BackendName);

} // namespace
