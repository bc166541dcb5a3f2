// The destination tables window, its column and table dialogs without a display, on a template
// window's session (SQLite and the PostgreSQL test server): Test All's results, the column
// checks, the table checks in their order and the detail tables' DDL, positions after deletes,
// a clone's rules kept by a generation, and table names that are no identifiers.
#include "DestTestSetup.h"
#include "MappingTestSetup.h"
#include "client/mapping/ucDestColumnEditor.h"
#include "client/mapping/ucDestColumnGenerator.h"
#include "client/mapping/ucDestColumnRules.h"
#include "client/mapping/ucDestTableEditor.h"
#include "client/mapping/ucDestTestAll.h"
#include "client/templates/ucDesignQueryVariables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace desttest;

namespace {

// ---- rules without a session --------------------------------------------------------------

TEST(DestColumnRules, TypeChecksDefaultBoxAndStoredResults)
{
    struct Case {
        const char *type, *result, *defaultValue, *expected;
    };
    // The default is checked only in place of an empty result: with "" and "abc" the message
    // quotes 'abc', while a filled result is checked itself. An empty expected text means the
    // value is accepted.
    const Case cases[] = {
        {"INTEGER", "12a", "", "< Type Error > '12a' is not a valid integer value"},
        {"INTEGER", "", "5", ""},
        {"INTEGER", "", "abc", "< Type Error > 'abc' is not a valid integer value"},
        {"STRING", "", "abc", ""},
        {"FLOAT", "1.5", "", ""},
        {"CURRENCY", "x", "", "< Type Error > 'x' is not a valid floating point value"},
        // dates are accepted as they are
        {"DATE", "not a date", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.result);
        EXPECT_EQ(CheckResultType(c.type, c.result, c.defaultValue), c.expected);
    }
    // The limit lies between these two lengths: 1999 characters are stored as they are, 2000
    // already give the note instead of the value.
    EXPECT_EQ(StoredTestResult(QString(1999, 'x')), QString(1999, 'x'));
    EXPECT_EQ(StoredTestResult(QString(2000, 'x')), "< Info > Result value is greater than 2000 characters");

    struct Box {
        const char *type, *len, *dec;
        int expected;
    };
    // For STRING the box takes the column's length, for FLOAT 8 and 2 give 11, that is 8 + 2 + 1.
    // INTEGER, DATE_TIME and DATE have fixed widths that need no length. A length that is no
    // number, or a FLOAT without decimals, falls back to 100.
    const Box boxes[] = {{"STRING", "10", "0", 10}, {"FLOAT", "8", "2", 11}, {"INTEGER", "", "", 20},
                         {"MEMO", "0", "0", 100},   {"DATE_TIME", "", "", 30}, {"DATE", "", "", 50},
                         {"STRING", "1x", "0", 100}, {"FLOAT", "8", "", 100}};
    for (const Box &b : boxes)
        EXPECT_EQ(DefaultValueMaxLength(b.type, b.len, b.dec), b.expected) << b.type << " " << b.len;
    // The same check as for results but without the "< Type Error >" prefix; an empty text again
    // means the default is accepted.
    EXPECT_EQ(DefaultValueError("INTEGER", "abc"), "'abc' is not a valid integer value");
    EXPECT_EQ(DefaultValueError("INTEGER", "12"), "");
    EXPECT_EQ(DefaultValueError("STRING", "anything"), "");
    // The mapping is coarser than the dataset's types: a timestamp field becomes TIME, and a BCD
    // field becomes FLOAT.
    EXPECT_EQ(FieldTypeToColumnType(ftWideString), "STRING");
    EXPECT_EQ(FieldTypeToColumnType(ftBCD), "FLOAT");
    EXPECT_EQ(FieldTypeToColumnType(ftTimeStamp), "TIME");
    EXPECT_EQ(FieldTypeToColumnType(ftWideMemo), "MEMO");
}

TEST(DestTableRules, DetailTableScriptsByMethodAndType)
{
    // The schema stays in the table references but is left out of the index name, so dbo.WORDS
    // gets IDX1_WORDS. The DROP comes first, so running the script again replaces the table.
    const QString words = DetailTableScript("Dictionary", "SQL Server", "dbo.WORDS");
    EXPECT_TRUE(words.startsWith("DROP TABLE dbo.WORDS;\n\nCREATE TABLE dbo.WORDS\n(\n   SOURCE_TABLE    VARCHAR(255) ,\n"))
        << words.toStdString();
    EXPECT_TRUE(words.contains("   WORD_COUNT    Numeric(19) \n);\n"));
    EXPECT_TRUE(words.endsWith("CREATE INDEX IDX1_WORDS ON dbo.WORDS (Source_Table,Source_Field,Word_Value);"));
    // The same method's script changes its column types with the kind of destination: for Oracle
    // the text columns are VARCHAR2 instead of VARCHAR.
    const QString classes = DetailTableScript("Classification", "Oracle", "CLS");
    EXPECT_TRUE(classes.contains("   ATTRIBUTE_VALUE    VARCHAR2(256)\n"));
    EXPECT_TRUE(classes.contains("   ATTRIBUTE_NAME    VARCHAR2(255) ,"));
    EXPECT_TRUE(classes.endsWith("CREATE INDEX IDX3_CLS ON CLS (Attribute_Value) ;"));
    EXPECT_TRUE(DetailTableScript("Q-Grams", "OLE DB", "Q").contains("   QGRAM_POSITION    VARCHAR(255) ,"));
    EXPECT_TRUE(DetailTableScript("Word Source", "DB2", "S.W").contains("CREATE INDEX IDX2_W ON S.W (SOURCE_KEY1"));
    EXPECT_EQ(DetailTableScript("Oracle RDF", "Oracle", "R"),
              "DROP TABLE R;\n\nCREATE TABLE R\n(\n   RDF_TRIPLE_ID  Numeric(32),\n   TRIPLE   SDO_RDF_TRIPLE_S\n);\n\n"
              "CREATE INDEX IDX1_R ON R (RDF_TRIPLE_ID);");
    // "Copy" has no column list of its own: the CREATE statement passed as the last argument is
    // used as it stands behind the DROP, and no index follows.
    EXPECT_EQ(DetailTableScript("Copy", "OLE DB", "C", "CREATE TABLE C (A int)"), "DROP TABLE C;\n\nCREATE TABLE C (A int)");
    struct Type {
        const char *kind, *word, *expected;
    };
    const Type types[] = {{"Microsoft Access", "STRING", " Text(255)"}, {"DB2", "DATE", " DATE "},
                          {"SQL Azure", "FLOAT", " Numeric(19,4) "},   {"ODBC", "INTEGER", " VARCHAR(255)"},
                          {"Oracle", "TIME", " Date "}};
    for (const Type &t : types)
        EXPECT_EQ(DetailColumnType(t.kind, t.word), t.expected) << t.kind;
}

// ---- the window on a session --------------------------------------------------------------

class DestTablesTest : public DestFixture {};

TEST_P(DestTablesTest, TestAllStoresResultsChecksAndErrors)
{
    const qint64 cfg = 501;
    // The template's own source columns have to go first, since codes 11 and 12 are used again for
    // the new ones.
    bufferExec("delete from Imp_Src_Fld");
    maptest::InsertSourceColumn(session->EditBuffer(), 12, 2, cfg, 11, "LONG1999", "STRING", QString(1999, 'a'), 1);
    maptest::InsertSourceColumn(session->EditBuffer(), 12, 2, cfg, 12, "LONG2000", "STRING", QString(2000, 'b'), 2);
    maptest::InsertSourceColumn(session->EditBuffer(), 12, 2, cfg, 13, "A", "STRING", "7", 3);
    // V is virtual: it has no test value of its own but the rule "A". CVIRT is mapped to V, so its
    // result travels from A through V and must be "7".
    maptest::InsertSourceColumn(session->EditBuffer(), 12, 2, cfg, 14, "V", "STRING", "", 4, "A", true);
    setColumns({"C1999", "C2000", "CINT", "CDEF5", "CDEFABC", "CEMPTY", "CVIRT", "CERR"});
    // One case per column. Quoted rules are literals, so "12a" yields 12a and "" yields an empty
    // result, which brings the default into the check.
    const struct {
        const char *column, *type, *rule, *def;
    } rules[] = {{"C1999", "STRING", "LONG1999", ""}, {"C2000", "STRING", "LONG2000", ""},
                 {"CINT", "INTEGER", "\"12a\"", ""},  {"CDEF5", "INTEGER", "\"\"", "5"},
                 {"CDEFABC", "INTEGER", "\"\"", "abc"}, {"CEMPTY", "STRING", "\"\"", "abc"},
                 {"CVIRT", "STRING", "V", ""},        {"CERR", "STRING", "NoSuchFunction(1)", ""}};
    // The statement is put together as text, so a quote inside a rule has to be doubled; the other
    // values hold none.
    for (const auto &r : rules)
        bufferExec(QString("update Imp_Dest_Fld set sFldType = '%1', sFldMap = '%2', sFldDefValue = '%3' where sFldName = '%4'")
                       .arg(r.type, QString(r.rule).replace("'", "''"), r.def, r.column));
    // The updates went straight to the buffer, past the open dataset; the columns are opened again
    // so that the setup taken next sees the new types and rules.
    session->Mapping().OpenDestFlds();
    // The run is given only a connection and this setup, not the window. StoreTestResults brings
    // the results back to the window's columns afterwards, so the setup has to be taken before the
    // run.
    const TDestTestSetup setup = TDestTestSetup::FromWindow(*window, "editor");
    ASSERT_EQ(setup.columns.size(), 8u);
    StoreTestResults(*window, RunTestAll(repo(), setup));
    const QStringList results = column(fields(), "sMapResult");
    EXPECT_EQ(results[0], QString(1999, 'a'));
    EXPECT_EQ(results[1], "< Info > Result value is greater than 2000 characters");
    EXPECT_EQ(results[2], "< Type Error > '12a' is not a valid integer value");
    // The default 5 passes the type check but is not put in place of the result, which stays
    // empty; CEMPTY behaves the same with its default "abc".
    EXPECT_EQ(results[3], "");
    EXPECT_EQ(results[4], "< Type Error > 'abc' is not a valid integer value");
    EXPECT_EQ(results[5], "");
    EXPECT_EQ(results[6], "7");
    // Only the prefix is compared, because the rest of the text depends on how the evaluation
    // words its failure.
    EXPECT_TRUE(results[7].startsWith("< Error > ")) << results[7].toStdString();
    // The results are in the buffer, the cursor on the first column.
    EXPECT_EQ(inBuffer("select sMapResult from Imp_Dest_Fld where sFldName = 'CVIRT'"), QStringList{"7"});
    // RecNo counts from 0, so this is the first column.
    EXPECT_EQ(fields().RecNo(), 0);
}

TEST_P(DestTablesTest, ColumnDialogNamesTypesDefaultsAndDuplicates)
{
    repo().exec("create table DEST_CUST (CODE varchar(30), AMOUNT numeric(12,2), QTY integer)");
    TDestColumnEditor editor(*window);
    // The real table's columns give the name list with their types and sizes.
    tables().Edit();
    SetField(tables(), "sTblName", "DEST_CUST");
    tables().Post();
    EXPECT_EQ(editor.GetFieldsMetadata(&repo()), "");
    ASSERT_EQ(editor.Meta.size(), 3);
    // Compared in upper case because PostgreSQL folds unquoted names to lower case while SQLite
    // keeps them as written.
    EXPECT_EQ(editor.MetaNames().join(",").toUpper(), "CODE,AMOUNT,QTY");

    window->NewColumn();
    // Blanks are taken out while the name is typed, and the cleaned name is written to the row at
    // once, not only when it is saved.
    EXPECT_EQ(editor.NameChanged("Customer Id"), "CustomerId");
    EXPECT_EQ(fields().Text("sFldName"), "CustomerId");
    // The name is taken from the list instead of being written out, since its letter case depends
    // on the backend.
    const QString code = editor.Meta[0].name;
    editor.NameChanged(code);
    // Leaving the box with a listed name copies the real column's type and size: varchar(30) gives
    // STRING with length 30.
    const TSrcTypeRule picked = editor.NameLeft(code);
    EXPECT_EQ(fields().Text("SFLDTYPE"), "STRING");
    EXPECT_EQ(fields().Integer("iFldLen"), 30);
    EXPECT_TRUE(picked.lengthEnabled);
    struct TypeCase {
        const char *type;
        int len, decimals;
        bool decimalsEnabled;
    };
    // The cases build on each other in one row. CURRENCY keeps the length 30 picked up from CODE
    // and sets 2 decimals, INTEGER clears both, and FLOAT starts from these zeros but opens the
    // decimals for entry. Another order would need other numbers.
    const TypeCase types[] = {{"CURRENCY", 30, 2, false}, {"INTEGER", 0, 0, false}, {"FLOAT", 0, 0, true}};
    for (const TypeCase &t : types) {
        SetField(fields(), "SFLDTYPE", t.type);
        EXPECT_EQ(editor.ApplyTypeRule(t.type).decimalsEnabled, t.decimalsEnabled) << t.type;
        EXPECT_EQ(fields().Integer("iFldLen"), t.len) << t.type;
        EXPECT_EQ(fields().Integer("iDecimals"), t.decimals) << t.type;
    }
    // Default values: refused and emptied, or kept.
    SetField(fields(), "SFLDTYPE", "INTEGER");
    SetField(fields(), "sFldDefValue", "abc");
    EXPECT_EQ(editor.DefaultValueLeft(), "'abc' is not a valid integer value");
    // The flag blocks saving until a good default has been left in the box; leaving it with "12"
    // below sets it again.
    EXPECT_FALSE(editor.bCanSave);
    EXPECT_EQ(fields().Text("sFldDefValue"), "");
    SetField(fields(), "sFldDefValue", "12");
    EXPECT_EQ(editor.DefaultValueLeft(), "");
    EXPECT_TRUE(editor.bCanSave);
    // The checks in order.
    struct Check {
        const char *name, *type, *len, *dec, *rule, *expected;
    };
    // Each case satisfies the checks that come before the one it aims at, so the message also
    // proves the order. C311 and C312 are the table's columns from the fixture, which makes "c311"
    // a duplicate.
    const Check checks[] = {
        {"", "STRING", "10", "0", "x", "Name must be entered!"},
        {"N", "", "10", "0", "x", "Type must be selected!"},
        {"N", "STRING", "0", "0", "x", "Length must be entered!"},
        {"N", "FLOAT", "0", "2", "x", "Length must be entered!"},
        {"N", "FLOAT", "8", "-1", "x", "Scale must be entered!"},
        {"N", "FLOAT", "8x", "0", "x", "'8x' is not a valid integer value"},
        {"N", "STRING", "10", "0", "", "Mapping Rule must be specified!"},
        // another column of the table in other letter case
        {"c311", "STRING", "10", "0", "x", "Duplicate field name!"},
    };
    for (const Check &c : checks) {
        SetField(fields(), "sFldName", c.name);
        SetField(fields(), "SFLDTYPE", c.type);
        SetField(fields(), "sFldMap", c.rule);
        EXPECT_EQ(editor.ValidateAndPost(c.name, c.type, c.len, c.dec).message, c.expected) << c.name << c.type;
        // A refused row must stay open for insert: the next case goes on editing the same row, and
        // nothing has reached the buffer.
        EXPECT_EQ(fields().State(), TDataSetState::Insert);
    }
    SetField(fields(), "sFldName", " NEWCOL ");
    SetField(fields(), "SFLDTYPE", "STRING");
    SetField(fields(), "iFldLen", 10);
    EXPECT_TRUE(editor.ValidateAndPost(" NEWCOL ", "STRING", "10", "0").ok());
    // The pattern would also find the name with its blanks, so the exact cell is what proves the
    // trimming. The position is 3 because the table already has two columns.
    EXPECT_EQ(inBuffer("select sFldName, iFldPosInFile from Imp_Dest_Fld where sFldName like '%NEWCOL%'"),
              QStringList{"NEWCOL|3"});
    // "New Column": the next one at the next position.
    editor.AppendNextColumn();
    EXPECT_EQ(fields().Integer("iFldPosInFile"), 4);
    // The appended column was only needed for its position; it is dropped so that the list can be
    // sorted with no insert pending.
    fields().Cancel();

    // Its own name is no duplicate, also with the list sorted by name.
    session->Mapping().OrderDestFldByName();
    // Sorting by name may leave another column current, and the duplicate check compares with the
    // current one, so C312 is located first.
    ASSERT_TRUE(window->LocateColumn("C312"));
    fields().Edit();
    EXPECT_TRUE(editor.ValidateAndPost("C312", "STRING", "10", "0").ok());
    // The same row under the neighbour's name is refused: only the current column is left out of
    // the comparison.
    EXPECT_TRUE(editor.MappingCheck("c311", "STRING", "10", "0", true).message == "Duplicate field name!");
}

TEST_P(DestTablesTest, TableChecksInTheirOrder)
{
    TDestTableEditor editor(*window, &repo());
    // Sets some values, tries to save and returns the message. Values stay in the row from call to
    // call, so each check below changes just what is needed to get past the message before it. The
    // default folder "F" satisfies the directory check until a case passes an empty one.
    const auto check = [&](std::map<QString, QVariant> values, const QStringList &keys = {"", "", ""},
                           const QString &folder = "F") {
        // A refused save leaves the row in edit, so Edit is called only when the row is merely
        // being browsed.
        if (tables().State() == TDataSetState::Browse)
            tables().Edit();
        for (const auto &[name, value] : values)
            SetField(tables(), name, value);
        return editor.ValidateAndSave(keys, folder).message;
    };
    EXPECT_EQ(check({{"sTblName", ""}}), "Table Name must be selected!");
    // For a file destination the same blank name gives another wording, "entered" instead of
    // "selected".
    editor.bFileDest = true;
    EXPECT_EQ(check({{"sTblName", ""}}), "Table Name must be entered!");
    editor.bFileDest = false;
    EXPECT_EQ(check({{"sTblName", "ORDER ITEMS"}}), "Table Name has invalid characters:  Blank  ");
    // The dot between schema and table is accepted, unlike the blank in the case before; the
    // message has moved on to the method.
    EXPECT_EQ(check({{"sTblName", "SALES.ORDERS"}, {"sMethod", ""}}), "Method must be selected!");
    EXPECT_EQ(check({{"sMethod", "Insert"}, {"sPurge", ""}}), "Purge type must be selected!");
    // The key list is set by hand instead of being loaded from a table. It lacks CODE, so the
    // second key is refused although the first one is fine.
    editor.KeyNames = {"ID", "NAME"};
    EXPECT_EQ(check({{"sPurge", "No"}}, {"ID", "CODE", ""}), "\"CODE\" does not exist");
    EXPECT_EQ(check({{"sMethod", "Up__date"}}), "Invalid Method");
    EXPECT_EQ(check({{"sMethod", "Update"}}),
              "At least one source \"Key\" must be selected to identify the record!");
    // A listed table lacking a required column of the method; an unlisted name is not checked.
    editor.TableNames = {"WORDS"};
    // WORD_COUNT is left out on purpose: the name and the method are acceptable, and the first
    // required column missing from this list is reported.
    editor.KeyNames = {"SOURCE_TABLE", "SOURCE_FIELD", "WORD_VALUE"};
    EXPECT_EQ(check({{"sTblName", "WORDS"}, {"sMethod", "Dictionary"}}), "[WORD_COUNT] Column does not exist");
    editor.bFileDest = true;
    EXPECT_EQ(check({{"sTblName", "OUT"}, {"sMethod", "File"}}, {"", "", ""}, ""),
              "Destination Directory must be selected!");
    EXPECT_EQ(check({{"sDestFileType", ""}}), "Destination File Type must be selected!");
    // The leading blank belongs to the message and must be kept in the comparison.
    EXPECT_EQ(check({{"sDestFileType", "Text"}, {"sSqlFileName", ""}}),
              " Fixed File Name / SQL File Name must be entered!");
    editor.bFileDest = false;
    // A plug-in takes any characters; "Delete" needs no key; the keys are stored in upper case.
    editor.Kind = "Plug-in";
    // The column list is empty, yet the key "id" passes and is stored as ID.
    editor.KeyNames.clear();
    EXPECT_EQ(check({{"sTblName", "my plug.dll"}, {"sMethod", "Delete"}}, {"id", "", ""}), "");
    EXPECT_EQ(inBuffer("select sTblName, sPrmyKey from Imp_Dest_Tbl where iTblCode = 31"), QStringList{"my plug.dll|ID"});
}

// Keys are stored in upper case; a catalogue may list the columns in lower case (PostgreSQL
// through "OLE DB"): a stored key is found in the list whatever its case, so the table saves
// again and leaving the name box keeps it.
TEST_P(DestTablesTest, StoredKeysAreFoundInALowerCaseKeyList)
{
    TDestTableEditor editor(*window, &repo());
    setColumns({"code", "name"});
    QStringList keys{"CODE", "OTHER", ""};
    // Works on the caller's keys in place: one that is not in the list is blanked, as OTHER is,
    // while CODE is recognised in "code" and keeps its stored case.
    editor.LoadKeyColumnLists(false, "NO_SUCH_TABLE", &keys);
    EXPECT_EQ(keys, QStringList({"CODE", "", ""}));
    tables().Edit();
    SetField(tables(), "sMethod", "Update");
    SetField(tables(), "sPurge", "No");
    // A key typed as "Name" is found in the list as well and reaches the buffer as NAME.
    EXPECT_EQ(editor.ValidateAndSave({"CODE", "Name", ""}, "").message, "");
    EXPECT_EQ(inBuffer("select sPrmyKey, sKey2 from Imp_Dest_Tbl where iTblCode = 31"), QStringList{"CODE|NAME"});
}

// A second table of the sequence named like the first in another letter case is the same table:
// the duplicate question is asked.
TEST_P(DestTablesTest, ADuplicateTableNameInOtherCaseAsks)
{
    TDestTableEditor editor(*window, &repo());
    // The name list is built while the first table is still the only T31, so the new row has
    // something to clash with.
    window->BuildTableNameList();
    window->NewTable("dd/mm/yyyy", "hh:nn:ss");
    editor.Show(false);
    SetField(tables(), "sTblName", "t31");
    SetField(tables(), "sMethod", "Insert");
    SetField(tables(), "sPurge", "No");
    // Answering "No" to the question turns into the same kind of failure as the other checks: a
    // message is returned.
    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(editor.ValidateAndSave({"", "", ""}, "").message, "Duplicate table name!");
    EXPECT_TRUE(prompter.scriptDone());
}

// The detail table's script posts the row; a method chosen afterwards is still the row's.
TEST_P(DestTablesTest, AMethodChosenOnAPostedRowIsWritten)
{
    TDestTableEditor editor(*window, &repo());
    editor.Show(false);
    tables().Edit();
    SetField(tables(), "sMethod", "Copy");
    // Posting puts the row back to browsing, so MethodChosen has to open it for edit itself before
    // it can write; without that the choice would be lost.
    tables().Post();
    EXPECT_FALSE(editor.MethodChosen("Insert").detailTable);
    EXPECT_TRUE(editor.Editing());
    EXPECT_EQ(tables().Text("sMethod"), "Insert");
    // Choosing a method also sets the fields that depend on it: "Insert" writes "Yes" to sLog,
    // where "Dictionary" in the next test writes "No" and locks it.
    EXPECT_EQ(tables().Text("sLog"), "Yes");
}

TEST_P(DestTablesTest, MethodsFileTypesDuplicatesAndSaving)
{
    TDestTableEditor editor(*window, &repo());
    editor.Show(false);
    tables().Edit();
    // Starting from "Yes" makes the change visible when "Update" forces "No".
    SetField(tables(), "sPurge", "Yes");
    TDestMethodRules rules = editor.MethodChosen("Update");
    EXPECT_TRUE(rules.purgeLocked);
    EXPECT_EQ(tables().Text("sPurge"), "No");
    // Leaving "Update" unlocks the purge choice but does not bring the former "Yes" back; it has
    // to be chosen again.
    EXPECT_FALSE(editor.MethodChosen("Insert").purgeLocked);
    EXPECT_EQ(tables().Text("sPurge"), "No");
    rules = editor.MethodChosen("Dictionary");
    EXPECT_TRUE(rules.logLocked && rules.detailTable);
    EXPECT_EQ(tables().Text("sLog"), "No");
    rules = editor.MethodChosen("BigQuery Table");
    // This method settles the row by itself: the table name is fixed, and the three keys are
    // filled with names of the generated columns.
    EXPECT_TRUE(rules.nameLocked && rules.purgeLocked);
    EXPECT_EQ(tables().Text("sTblName"), "BigQuery_DataSet");
    EXPECT_EQ(QStringList({tables().Text("sPrmyKey"), tables().Text("sKey2"), tables().Text("sKey3")}).join(","),
              "DataSet,TableName,BucketName");
    // Binary file type: placeholder, "," and '"'; "Text" again empties the placeholder.
    SetField(tables(), "sSqlFileName", "");
    // The separator starts as ";" and the file name blank, so the values that "Binary" writes
    // cannot be mistaken for ones already there.
    SetField(tables(), "sBodySep", ";");
    EXPECT_FALSE(editor.FileTypeChosen("Binary"));
    EXPECT_EQ(tables().Text("sSqlFileName"), "File_Name_Col | Binary_Data_Col");
    EXPECT_EQ(tables().Text("sBodySep"), ",");
    EXPECT_EQ(tables().Text("sFooterQt"), "\"");
    EXPECT_TRUE(editor.FileTypeChosen("Text"));
    EXPECT_EQ(tables().Text("sSqlFileName"), "");
    // The trials with methods and file types are thrown away, so the saving below starts from the
    // stored row.
    tables().Cancel();

    // Saving unchanged offers no generation; a new name (other case is the same name) does.
    window->BuildTableNameList();
    editor.Show(false);
    tables().Edit();
    TDestTableCheck failure;
    EXPECT_TRUE(editor.Save({"", "", ""}, "", &failure)) << failure.message.toStdString();
    // The generator is only announced by this flag; saving does not run it.
    EXPECT_FALSE(window->bGenerateFields);
    editor.Show(false);
    tables().Edit();
    SetField(tables(), "sTblName", "t31");
    EXPECT_TRUE(editor.Save({"", "", ""}, "", &failure));
    EXPECT_FALSE(window->bGenerateFields);
    editor.Show(false);
    tables().Edit();
    SetField(tables(), "sTblName", "RENAMED");
    EXPECT_TRUE(editor.Save({"", "", ""}, "", &failure));
    EXPECT_TRUE(window->bGenerateFields);
    // Saving is a commit point: the repository holds the name.
    EXPECT_EQ(stored("select sTblName from Imp_Dest_Tbl where iTblCode = 31"), "RENAMED");

    // A second table of the sequence under the same name asks; "No" keeps it unsaved, "Yes" saves.
    window->bGenerateFields = false;
    window->BuildTableNameList();
    window->NewTable("dd/mm/yyyy", "hh:nn:ss");
    // The sequence already has two tables, so the new one gets number 3.
    EXPECT_EQ(tables().Integer("iTblSeq"), 3);
    EXPECT_EQ(tables().Text("sHeaderQt"), "\"");
    editor.Show(false);
    EXPECT_TRUE(editor.bnew);
    SetField(tables(), "sTblName", "RENAMED");
    SetField(tables(), "sMethod", "Insert");
    SetField(tables(), "sPurge", "No");
    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(editor.ValidateAndSave({"", "", ""}, "").message, "Duplicate table name!");
    // After "No" the row is still an unsaved insert with its values, which lets the next answer
    // save the very same row.
    EXPECT_EQ(tables().State(), TDataSetState::Insert);
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(editor.Save({"", "", ""}, "", &failure));
    EXPECT_TRUE(window->bGenerateFields);
    // "Yes" really allows the name twice: the renamed table and the new one both carry it.
    EXPECT_EQ(inBuffer("select count(*) from Imp_Dest_Tbl where sTblName = 'RENAMED'"), QStringList{"2"});
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(DestTablesTest, CheckFileNameRunsOneSelectOnTheRepository)
{
    QTemporaryDir folder;
    repo().exec(QString("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                        "values (9902, 'OUT', '%1', '%1', 'HOST', 'out')")
                    .arg(folder.path()));
    TDestTableEditor editor(*window, &repo());
    tables().Edit();
    SetField(tables(), "iDestDirCode", 9902);
    tables().Post();
    // The expected folder is asked from the data module, as the editor's text starts with exactly
    // this form of the path.
    const QString dir = session->dm().GetClientDir(9902);
    // The names for variables are empty here, so "@_JOBID" stays in the file name as it was typed.
    EXPECT_EQ(editor.CheckFileName(repo(), "out_@_JOBID.txt", {}), "File Name : \"" + dir + "out_@_JOBID.txt\"");
    // Text that starts with "select", also after blanks, is run and its value taken as the file
    // name: 'n' || 'ame.csv' gives name.csv.
    EXPECT_EQ(editor.CheckFileName(repo(), "  select 'n' || 'ame.csv'", {}), "File Name : \"" + dir + "name.csv\"");
    // A second statement behind the first is refused with an exception, and the row counted next
    // is still there.
    EXPECT_THROW(editor.CheckFileName(repo(), "select 'a'; delete from Sys_Dir", {}), EVxError);
    EXPECT_EQ(stored("select count(*) from Sys_Dir where iDirCode = 9902"), "1");
}

TEST_P(DestTablesTest, PositionsCloseAfterDeletes)
{
    setColumns({"A", "B", "C", "D"});
    // Rows count from 0, so B is current. With no selection passed, DeleteColumns removes the
    // current column, closes the gap in the positions and goes back to the first row.
    fields().MoveTo(1);
    window->DeleteColumns({});
    EXPECT_EQ(column(fields(), "sFldName"), QStringList({"A", "C", "D"}));
    EXPECT_EQ(column(fields(), "iFldPosInFile"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(fields().RecNo(), 0);
    // File order and name order differ on purpose. By name, rows 0 and 2 are A and C; what remains
    // must be numbered by file position, E, D, B, and not by the sorted view B, D, E.
    setColumns({"E", "A", "D", "B", "C"});
    // Sorted by name, two selected: the others keep their order in the file.
    session->Mapping().OrderDestFldByName();
    window->DeleteColumns({0, 2});  // A and C
    session->Mapping().OrderDestFldBySeq();
    EXPECT_EQ(column(fields(), "sFldName"), QStringList({"E", "D", "B"}));
    EXPECT_EQ(column(fields(), "iFldPosInFile"), QStringList({"1", "2", "3"}));
    // The list kept for finding duplicates has to shrink with the columns, from five entries to
    // three.
    EXPECT_EQ(window->lstDuplicates.size(), 3);

    // Tables: the first of three deleted with its columns and rules.
    window->NewTable("", "");
    SetField(tables(), "sTblName", "THIRD");
    tables().Post();
    tables().First();
    // Gives each column of table 31 one rule, numbered 5000 plus the column's code, so 311 gets
    // 5311. The count above 5000 later shows whether a rule outlived its column.
    bufferExec("insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iRuleType, iErrorNum) "
               "select 5000 + iFldCode, iCfgCode, iFldCode, iMainCode, iVerNum, 1, 7 from Imp_Dest_Fld "
               "where iTblCode = 31");
    window->DeleteTable();
    EXPECT_EQ(column(tables(), "sTblName"), QStringList({"T32", "THIRD"}));
    // The remaining tables move up, 2 and 3 becoming 1 and 2, and the name list below is rebuilt
    // with these new numbers.
    EXPECT_EQ(column(tables(), "iTblSeq"), QStringList({"1", "2"}));
    EXPECT_EQ(inBuffer("select count(*) from Imp_Dest_Fld where iTblCode = 31"), QStringList{"0"});
    EXPECT_EQ(inBuffer("select count(*) from Imp_Rules where iRuleCode > 5000"), QStringList{"0"});
    EXPECT_EQ(window->lstDupTables, QStringList({"T32=1", "THIRD=2"}));
}

TEST_P(DestTablesTest, MapAllRulesAndButtons)
{
    setColumns({"ID", "NAME"});
    window->MapAll();
    EXPECT_EQ(column(fields(), "sFldMap"), QStringList({"ID", "NAME"}));
    TDestTablesButtons b = window->Buttons();
    // The first of two tables and the first of two columns are current, so both can move down but
    // not up.
    EXPECT_TRUE(b.tblEdit && b.tblDelete && b.tblDown && !b.tblUp && b.mapAll && b.testAll && !b.fldUp && b.fldDown);
    // A new rule of the current column takes its code and keys.
    window->OpenRules();
    TQueryDataSet &rules = window->qry_IMP_RULES();
    rules.Insert();
    SetField(rules, "sRuleName", "r");
    SetField(rules, "iErrorNum", 7);
    rules.Post();
    // The test set only the name and the error number; the sequence, the column code 7000 that
    // setColumns gave ID, and the rule type were filled in by the insert.
    EXPECT_EQ(inBuffer("select iCfgCode, iFldCode, iRuleType from Imp_Rules where sRuleName = 'r'"),
              QStringList{"501|7000|1"});
    EXPECT_EQ(window->Caption(), " Destination [ Sequences # 1 ] Sequence 1");
    // An empty list only removes the columns. Creating and generating stay possible, while the
    // buttons that need a column are off.
    setColumns({});
    b = window->Buttons();
    EXPECT_TRUE(b.fldNew && b.generate && !b.fldEdit && !b.mapAll && !b.rules);
}

TEST_P(DestTablesTest, AGenerationKeepsTheRulesOfTheCloneAndNamesAreCheckedFirst)
{
    repo().exec("create table GEN_T (ID integer not null, NAME varchar(20))");
    // The clone: sequence 502 holds a table with the same column codes and its own rules.
    bufferExec("insert into Imp_Dest_Fld (iFldCode, iTblCode, iCfgCode, iMainCode, iVerNum, sFldName) "
               "values (311, 41, 502, 12, 2, 'TWIN')");
    // Both rules name column 311 and differ only in their sequence. Removing by column code alone
    // would take the clone's rule 6002 too, so the sequence has to be part of the condition.
    bufferExec("insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iRuleType, iErrorNum) values "
               "(6001, 501, 311, 12, 2, 1, 7), (6002, 502, 311, 12, 2, 1, 7)");
    tables().Edit();
    SetField(tables(), "sTblName", "GEN_T");
    tables().Post();
    TDestColumnGenerator generator(*window, &repo());
    prompter.answerNextQuestion(mrYes);
    generator.Generate();
    EXPECT_EQ(inBuffer("select iRuleCode from Imp_Rules order by iRuleCode"), QStringList{"6002"});
    EXPECT_EQ(column(fields(), "sFldName"), QStringList({"ID", "NAME"}));

    // A name holding a quote runs no statement: the table is reported missing.
    tables().Edit();
    SetField(tables(), "sTblName", "GEN_T where 1=0; drop table GEN_T; --'");
    tables().Post();
    prompter.answerNextQuestion(mrYes);
    generator.Generate();
    EXPECT_TRUE(fields().IsEmpty());
    EXPECT_EQ(prompter.shownTexts().last(), " Table \"GEN_T where 1=0; drop table GEN_T; --'\" does not exist!");
    TDestColumnEditor columnEditor(*window);
    // The column dialog's lookup is tried with the same name: it must return an error text and
    // leave its list empty.
    EXPECT_FALSE(columnEditor.GetFieldsMetadata(&repo()).isEmpty());
    EXPECT_TRUE(columnEditor.Meta.isEmpty());
    // The count can be read only if GEN_T still exists; 0 is right because no row was ever
    // inserted.
    EXPECT_EQ(stored("select count(*) from GEN_T"), "0");
}

// Both backends run the whole suite, and each test starts from a freshly seeded template, so tests
// may change the same codes without disturbing each other.
INSTANTIATE_TEST_SUITE_P(Backends, DestTablesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
