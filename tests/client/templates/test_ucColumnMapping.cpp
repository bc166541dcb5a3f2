// The Data Mapping page's lists and mapping on a session's edit buffer (SQLite and the PostgreSQL
// test server): the source sort switch, map one column, map all, the file header rows, the
// settings every destination file takes at once, and the folder text of a table.
#include "SessionTestSetup.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucSequenceCommands.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

class ColumnMappingTest : public SessionFixture {
protected:

    // Sequence 1's source columns ID (STRING) and Name (STRING); its first table's two columns as
    // given, by position; the template opened for edit.
    void openWith(const QString &dest1, const QString &type1, const QString &dest2, const QString &type2)
    {
        SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
        const auto set = [&](const QString &table, int code, const QString &name, const QString &type) {
            SqlStatement q(repo());
            q.setSql("update " + table + " set sFldName = :n, sFldType = :t, sFldMap = null where iFldCode = :c");
            q.setValue(u"n", name);
            q.setValue(u"t", type);
            q.setValue(u"c", code);
            q.exec();
        };
        set("Imp_Src_Fld", 11, "ID", "STRING");
        set("Imp_Src_Fld", 12, "Name", "STRING");
        set("Imp_Dest_Fld", 311, dest1, type1);
        set("Imp_Dest_Fld", 312, dest2, type2);
        repo().exec("update Imp_Dest_Tbl set sHeaderQt = '\"', sHeaderSep = ';'");
        session = open(mytEdit);
        seq = std::make_unique<TSequenceCommands>(*session);
    }
    TColumnMapping &map() { return session->Mapping(); }
    TQueryDataSet &src() { return session->qry_Imp_Src_Fld(); }
    TQueryDataSet &dest() { return session->qry_Imp_Dest_Fld(); }
    // The destination columns' rules of sequence 1's first table, by position.
    QStringList rules()
    {
        TRowSet rows = Rows(session->EditBuffer(),
                            "select sFldMap from Imp_Dest_Fld where iTblCode = 31 and iCfgCode = 501 order by iFldPosInFile");
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.Text("sFldMap");
        return out;
    }
    QStringList tableColumn(const char *field)
    {
        TRowSet rows = Rows(session->EditBuffer(),
                            QString("select %1 from Imp_Dest_Tbl where iMainCode = 12 order by iTblCode").arg(field));
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.Text(field);
        return out;
    }
};

// A template opens with its source columns by position; each switch reopens the other order.
TEST_P(ColumnMappingTest, SourceOrderSwitches)
{
    openWith("ID", "STRING", "Amount", "STRING");
    repo().exec("update Imp_Src_Fld set iFldPosInFile = 3 - iFldPosInFile where iCfgCode = 501");
    seq.reset();
    session.reset();
    session = open(mytEdit);
    EXPECT_FALSE(map().bSortSrcByName);
    EXPECT_EQ(column(src(), "sFldName"), QStringList({"Name", "ID"}));
    EXPECT_EQ(map().lstSrcFields, QStringList({"Name", "ID"}));
    session->OpenDestTblSrcFlds(false);
    EXPECT_TRUE(map().bSortSrcByName);
    EXPECT_EQ(column(src(), "sFldName"), QStringList({"ID", "Name"}));
    session->OpenDestTblSrcFlds(true);
    EXPECT_EQ(map().lstSrcFields, QStringList({"ID", "Name"}));
    map().OrderDestFldByName();
    EXPECT_EQ(column(dest(), "sFldName"), QStringList({"Amount", "ID"}));
    map().OrderDestFldBySeq();
    EXPECT_EQ(column(dest(), "sFldName"), QStringList({"ID", "Amount"}));
}

// Map all compares names with their letter case and needs equal types; only the current table.
TEST_P(ColumnMappingTest, MapAllNeedsSameNameAndType)
{
    struct Case {
        const char *name1, *type1, *name2, *type2;
        QStringList mapped;
    };
    const Case cases[] = {
        {"Id", "STRING", "Name", "STRING", {"", "Name"}},
        {"ID", "INTEGER", "name", "STRING", {"", ""}},
        {"ID", "STRING", "Name", "STRING", {"ID", "Name"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name1);
        removeTemplate();
        openWith(c.name1, c.type1, c.name2, c.type2);
        EXPECT_EQ(map().MapAllFields(), int(c.mapped.size() - c.mapped.count(QString())));
        EXPECT_EQ(rules(), c.mapped);
        EXPECT_EQ(src().RecNo(), 0);
        EXPECT_EQ(dest().RecNo(), 0);
        EXPECT_TRUE(map().bLocatField);
        EXPECT_EQ(CountRows(session->EditBuffer(), "Imp_Dest_Fld", "iTblCode = 32 and sFldMap = 'ID'", 0, 0), 0);
    }
}

// Map column: a type conflict changes nothing; a mapping moves to the next column, except on the
// last; a drop maps onto the row under the mouse and stays there.
TEST_P(ColumnMappingTest, MapColumnAndDrop)
{
    openWith("ID", "INTEGER", "Name", "STRING");
    src().First();
    dest().First();
    try {
        map().MapColumn();
        ADD_FAILURE() << "mapped";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Conflicting data type!");
    }
    EXPECT_EQ(rules(), QStringList({"", ""}));
    EXPECT_EQ(dest().State(), TDataSetState::Browse);

    src().Next();  // Name
    dest().MoveTo(1);
    EXPECT_EQ(src().Text("sFldName"), "Name");  // the move located the source column of that name
    EXPECT_TRUE(map().MapColumn());
    EXPECT_EQ(rules(), QStringList({"", "Name"}));
    EXPECT_EQ(dest().RecNo(), 1);

    // Onto the first column of the same type: the cursor moves on.
    dest().First();
    put(dest(), "sFldType", "STRING");
    src().MoveTo(1);
    EXPECT_TRUE(map().MapColumn());
    EXPECT_EQ(rules(), QStringList({"Name", "Name"}));
    EXPECT_EQ(dest().RecNo(), 1);

    // A drop of "ID" on row 0: the row becomes current without moving the source columns.
    src().First();
    EXPECT_TRUE(map().MapDroppedColumn(0));
    EXPECT_EQ(rules(), QStringList({"ID", "Name"}));
    EXPECT_EQ(dest().RecNo(), 0);
    EXPECT_EQ(src().Text("sFldName"), "ID");
}

// Header rows: the destination grid's order, the table's qualifier around each name and its
// separator between them (none when empty); for one sequence or all.
TEST_P(ColumnMappingTest, FileHeaderRows)
{
    openWith("ID", "STRING", "Amount", "STRING");
    EXPECT_EQ(map().HeaderRow(), "\"ID\";\"Amount\"");
    map().OrderDestFldByName();
    EXPECT_EQ(map().HeaderRow(), "\"Amount\";\"ID\"");
    put(session->qry_Imp_Dest_Tbl(), "sHeaderSep", QString());
    EXPECT_EQ(map().HeaderRow(), "\"Amount\"\"ID\"");
    map().WriteHeaderRow();
    EXPECT_EQ(session->qry_Imp_Cfg().Text("sSqlHeader"), "\"Amount\"\"ID\"");

    map().GenerateAllHeaderRows();
    EXPECT_FALSE(map().bGenerateDestFileHeader);
    EXPECT_EQ(session->qry_Imp_Cfg().RecNo(), 0);
    TRowSet rows = Rows(session->EditBuffer(), "select sSqlHeader from Imp_Cfg where iMainCode = 12 order by iCfgSeq");
    const QString second = Rows(session->EditBuffer(),
                                "select sFldName from Imp_Dest_Fld where iTblCode = 41 order by iFldPosInFile")
                               .Text("sFldName");
    EXPECT_EQ(rows.Text("sSqlHeader"), "\"Amount\"\"ID\"");
    rows.Next();
    EXPECT_TRUE(rows.Text("sSqlHeader").startsWith("\"" + second + "\";")) << rows.Text("sSqlHeader").toStdString();
}

// "Set all" reaches every table of both sequences; an empty qualifier clears the three columns;
// a folder code that is no number changes nothing.
TEST_P(ColumnMappingTest, SetAllOverTwoSequences)
{
    openWith("ID", "STRING", "Amount", "STRING");
    session->qry_Imp_Cfg().MoveTo(1);
    // Each sequence done is reported, so a window's wait form can keep its clock going.
    int steps = 0;
    map().Progress = [&steps] { ++steps; };
    map().SetAllDelimiters("|");
    EXPECT_EQ(steps, 2);
    for (const char *field : {"sBodySep", "sHeaderSep", "sFooterSep"})
        EXPECT_EQ(tableColumn(field), QStringList({"|", "|", "|"})) << field;
    EXPECT_EQ(session->qry_Imp_Cfg().RecNo(), 0);
    map().SetAllQualifiers(QString());
    for (const char *field : {"sBodyQt", "sHeaderQt", "sFooterQt"})
        EXPECT_EQ(tableColumn(field), QStringList({"", "", ""})) << field;
    map().SetAllFolders("7");
    EXPECT_EQ(tableColumn("iDestDirCode"), QStringList({"7", "7", "7"}));
    try {
        map().SetAllFolders("7x");
        ADD_FAILURE() << "set";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "7x is invalid folder code");
    }
    EXPECT_EQ(tableColumn("iDestDirCode"), QStringList({"7", "7", "7"}));
}

// "File Path...": the folder row of the table's code, or nothing without exactly one.
TEST_P(ColumnMappingTest, FilePathText)
{
    openWith("ID", "STRING", "Amount", "STRING");
    repo().exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) "
                "values (7, 'Exports', '/srv/out/', '/mnt/out/', 'SVR1')");
    put(session->qry_Imp_Dest_Tbl(), "iDestDirCode", 7);
    EXPECT_EQ(map().FilePathText(), "[Folder Name]: Exports\r\n\r\n[Processing Server]: SVR1\r\n\r\n"
                                    "[Design File Path]: /mnt/out/\r\n\r\n[Execution File Path]: /srv/out/");
    put(session->qry_Imp_Dest_Tbl(), "iDestDirCode", 8);
    EXPECT_EQ(map().FilePathText(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, ColumnMappingTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
