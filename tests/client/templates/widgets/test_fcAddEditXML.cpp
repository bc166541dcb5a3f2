// The XML list of a template on SQLite and PostgreSQL repositories: the table names proposed,
// the dialog's checks with their messages (a repository table and a run log refused), an
// "XML-ADO-RS" entry, staging both kinds of file into the repository database and dropping
// them again, and a stored row with a repository name passed over with an error naming it.
// Pictures in <build>/test-output/xml_tables.
#include "SequenceEditorTestSetup.h"
#include "client/templates/widgets/fcAddEditXML.h"
#include "common/xml_lib.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vx;
using namespace vx::client;
using namespace seqtest;

namespace {

TEST(XmlTableNames, ProposalsCutTheStemAndNumberRepeatedFilesOfElementSources)
{
    const QString thirty = QString(30, u'a');
    struct Case {
        QString file;
        int entries;
        bool elements;
        QString expected;
    } const cases[] = {
        {"orders.xml", 0, true, "orders_12_3"},
        {"orders.xml", 1, true, "orders2_12_3"},
        {"orders.xml", 2, false, "orders_12_3"},
        {thirty + ".xml", 0, true, QString(20, u'a') + "_12_3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TXmlTables::ProposedTableName(c.file, c.entries, c.elements, "_12_3"), c.expected) << c.file.toStdString();
}

class XmlTablesTest : public EditorFixture {
protected:
    // Runs the dialog of New or Edit; `act` runs while it is shown.
    void runDialog(bool newRow, const std::function<void(Tfc_AddEditXML *)> &act)
    {
        vxtest::AnswerNextModal([&](QWidget *w) {
            auto *d = qobject_cast<Tfc_AddEditXML *>(w);
            ASSERT_NE(d, nullptr);
            act(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                d->close();
            }
        });
        OpenXmlTableDialog(*window, window.get(), newRow);
    }
    static void choose(QComboBox *box, const QString &text)
    {
        box->setCurrentIndex(box->findText(text));
        emit box->textActivated(text);
    }
    static void type(QLineEdit *edit, const QString &text) { TypeOver(edit, text); }
    // The message the Save button gives (empty when the dialog closed without one).
    QString saveMessage(Tfc_AddEditXML *d)
    {
        const size_t before = prompter.shown().size();
        d->btnSave->click();
        return prompter.shown().size() > before ? prompter.shown().back().text : QString();
    }
};

TEST_P(XmlTablesTest, NewEntryChecksInOrderAndStoresTheNameWithoutBlanks)
{
    openTemplate("XML-RS");
    writeFile("orders.xml", "<Orders><Order><N>1</N></Order><Line><L>2</L></Line></Orders>");
    writeFile("Items.XML", "<Items><Item><I>1</I></Item></Items>");
    writeFile("notes.txt", "x");
    runDialog(true, [&](Tfc_AddEditXML *d) {
        QStringList files;
        for (int i = 0; i < d->cmbXmlFile->count(); ++i)
            files << d->cmbXmlFile->itemText(i);
        EXPECT_EQ(files, QStringList({"Items.XML", "orders.xml"}));
        EXPECT_TRUE(d->btnAdd->isVisible());
        EXPECT_EQ(saveMessage(d), "Xml File must be entered!");
        choose(d->cmbXmlFile, "orders.xml");
        // The seeded list names orders.xml once already.
        EXPECT_EQ(d->edtTableName->text(), "orders2_12_2");
        EXPECT_GE(d->cmbXmlElement->findText("Line"), 0);
        vxtest::SaveGrab(d, "Tfc_AddEditXML_new");
        struct Step {
            QString table, element, message;
        } const steps[] = {
            {"", "", "DB Table Name must be entered!"},
            {"my lines", "", "Xml Element must be entered!"},
            {"ORDERS_12_2", "Line", "Duplicate table name!"},
            {"orders_12_2", "Line", "Duplicate table name!"},
            {"web.lines", "Line", TXmlTables::InvalidNameText("web.lines")},
            {"my-lines", "Line", TXmlTables::InvalidNameText("my-lines")},
            {"Sys_Jobs_Que", "Line", TXmlTables::RefusedNameText("Sys_Jobs_Que")},
            {"QV_T12_V2", "Line", TXmlTables::RefusedNameText("QV_T12_V2")},
            {"my lines", "Order", "Order is a duplicate XML element!"},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.table.toStdString());
            type(d->edtTableName, s.table);
            if (!s.element.isEmpty())
                choose(d->cmbXmlElement, s.element);
            EXPECT_EQ(saveMessage(d), s.message);
            ASSERT_TRUE(d->isVisible());
        }
        choose(d->cmbXmlElement, "Line");
        EXPECT_EQ(saveMessage(d), "");
    });
    EXPECT_EQ(buffered("select sTableName from Xml_List where sXmlElement = 'Line'").toString(), "mylines");
    EXPECT_EQ(buffered("select count(*) from Xml_List").toInt(), 2);
    EXPECT_FALSE(window->XmlTables().bXML_Created);
    // Nothing reached the repository before the template is saved.
    EXPECT_EQ(scalar("select count(*) from Xml_List").toInt(), 1);

    // Edit: the file is fixed; another entry's name is refused, its own name accepted.
    TQueryDataSet &list = window->XmlTables().List();
    for (list.First(); list.Text("sTableName") != "mylines";)
        list.Next();
    runDialog(false, [&](Tfc_AddEditXML *d) {
        EXPECT_FALSE(d->cmbXmlFile->isEnabled());
        EXPECT_FALSE(d->btnAdd->isVisible());
        type(d->edtTableName, "ORDERS_12_2");
        EXPECT_EQ(saveMessage(d), "Duplicate table name!");
        type(d->edtTableName, "mylines");
        vxtest::SaveGrab(d, "Tfc_AddEditXML_edit");
        EXPECT_EQ(saveMessage(d), "");
    });
    EXPECT_EQ(buffered("select count(*) from Xml_List where sTableName = 'mylines'").toInt(), 1);
}

// An "XML-ADO-RS" source never asks for an element and stores "XMLElement"; Add keeps the
// dialog open for the next entry and Close drops the empty one.
TEST_P(XmlTablesTest, RecordsetSourceStoresNoElement)
{
    openTemplate("XML-ADO-RS");
    writeFile("rs.xml", "<x/>");
    writeFile("rs2.xml", "<x/>");
    runDialog(true, [&](Tfc_AddEditXML *d) {
        EXPECT_FALSE(d->cmbXmlElement->isVisible());
        EXPECT_FALSE(d->lblXmlElement->isVisible());
        choose(d->cmbXmlFile, "rs.xml");
        EXPECT_EQ(d->edtTableName->text(), "rs_12_2");
        d->btnAdd->click();
        EXPECT_TRUE(d->isVisible());
        choose(d->cmbXmlFile, "rs2.xml");
        EXPECT_EQ(d->edtTableName->text(), "rs2_12_2");
        vxtest::SaveGrab(d, "Tfc_AddEditXML_recordset");
        d->pbtnCloseBase->click();
    });
    EXPECT_EQ(buffered("select sXmlElement from Xml_List where sXmlFile = 'rs.xml'").toString(), "XMLElement");
    EXPECT_EQ(buffered("select count(*) from Xml_List").toInt(), 2);
    EXPECT_TRUE(prompter.shown().empty());
}

// Both kinds of file are staged under their typed names in the repository database and dropped
// when the template window closes; a stored row naming the job queue is passed over, named in
// the error, and the queue keeps its rows. Deleting before "Create Tables" drops nothing.
TEST_P(XmlTablesTest, StagingSkipsRepositoryNamesAndDropsWhatItBuilt)
{
    for (const QString type : {"XML-RS", "XML-ADO-RS"}) {
        SCOPED_TRACE(type.toStdString());
        TearDown();
        SetUp();
        openTemplate(type);
        if (type == "XML-RS") {
            writeFile("orders.xml", "<Orders><Order><N>1</N></Order><Order><N>2</N></Order></Orders>");
        } else {
            TAdoRecordset rs;
            rs.fields = {{"N", 3, 4}};
            rs.rows = {{1}, {2}};
            writeFile("orders.xml", TXmlLib().ADORecordsetToXML(&rs, nullptr).toUtf8());
        }
        session->Buffer().Connection().exec(
            "insert into Xml_List (iMainCode, iVerNum, sXmlElement, sXmlFile, sTableName) "
            "values (12, 2, 'Q', 'orders.xml', 'Sys_Jobs_Que')");
        tstest::InsertFilled(repo(), "Sys_Jobs_Que", {{"iJobCode", 4242}});
        TQueryDataSet &list = window->XmlTables().List();
        list.Close();
        list.Open();
        TXmlTables &xml = window->XmlTables();

        // Delete before the tables exist drops nothing.
        repo().exec("create table ORDERS_12_2 (kept int)");
        for (list.First(); list.Text("sTableName") != "ORDERS_12_2";)
            list.Next();
        EXPECT_EQ(xml.DeleteCurrent(repo()), "");
        EXPECT_TRUE(tableExists("ORDERS_12_2"));
        repo().exec("drop table ORDERS_12_2");
        session->Buffer().Connection().exec(
            "insert into Xml_List (iMainCode, iVerNum, sXmlElement, sXmlFile, sTableName) "
            "values (12, 2, 'Order', 'orders.xml', 'ORDERS_12_2')");
        list.Close();
        list.Open();

        try {
            xml.BindXmlTables(repo());
            ADD_FAILURE() << "the refused row was not reported";
        } catch (const EVxError &e) {
            EXPECT_EQ(e.message(), TXmlTables::RefusedNameText("Sys_Jobs_Que"));
        }
        EXPECT_TRUE(xml.bXML_Created);
        EXPECT_EQ(scalar("select count(*) from ORDERS_12_2").toInt(), 2);
        EXPECT_EQ(scalar("select count(*) from Sys_Jobs_Que where iJobCode = 4242").toInt(), 1);

        // Deleting the refused row drops nothing and says why.
        for (list.First(); list.Text("sTableName") != "Sys_Jobs_Que";)
            list.Next();
        EXPECT_EQ(xml.DeleteCurrent(repo()), TXmlTables::RefusedNameText("Sys_Jobs_Que"));
        EXPECT_EQ(scalar("select count(*) from Sys_Jobs_Que where iJobCode = 4242").toInt(), 1);

        xml.DropXmlTables(repo());
        EXPECT_FALSE(tableExists("ORDERS_12_2"));
    }
}

// A stored row whose table name is no plain identifier is passed over, named in the error; the
// other rows are still staged.
TEST_P(XmlTablesTest, StagingPassesOverNamesThatAreNoIdentifiers)
{
    openTemplate("XML-RS");
    writeFile("orders.xml", "<Orders><Order><N>1</N></Order></Orders>");
    session->Buffer().Connection().exec(
        "insert into Xml_List (iMainCode, iVerNum, sXmlElement, sXmlFile, sTableName) "
        "values (12, 2, 'N', 'orders.xml', 'web.orders')");
    TXmlTables &xml = window->XmlTables();
    xml.List().Close();
    xml.List().Open();
    try {
        xml.BindXmlTables(repo());
        ADD_FAILURE() << "the refused row was not reported";
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), TXmlTables::InvalidNameText("web.orders"));
    }
    EXPECT_EQ(scalar("select count(*) from ORDERS_12_2").toInt(), 1);
    xml.DropXmlTables(repo());
    EXPECT_FALSE(tableExists("ORDERS_12_2"));
}

// A missing source folder: message 10, nothing built.
TEST_P(XmlTablesTest, MissingSourceFolderBuildsNothing)
{
    openTemplate("XML-RS");
    repo().exec("delete from Sys_Dir where iDirCode = 77");
    try {
        window->XmlTables().BindXmlTables(repo());
        ADD_FAILURE();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "Invalid source directory!");
    }
    EXPECT_FALSE(window->XmlTables().bXML_Created);
}

INSTANTIATE_TEST_SUITE_P(Backends, XmlTablesTest, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

} // namespace
