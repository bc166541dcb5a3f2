// The template store's opening, numbering, version copy and clone, on SQLite and PostgreSQL.
// The expected values of the copy are the documented lists of copied, set and defaulted
// columns, written out here on their own.
#include "TemplateStoreTestSetup.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace dmtest;
using namespace tstest;

namespace {

// Per table: the columns a version copy takes over unchanged (codes included), the columns it
// sets, and those it leaves to their defaults; with the keys they name every column.
struct CopyColumns {
    // One expectation per template table. The first test walks these entries and compares each old
    // row with its new one column by column; iMainCode and iVerNum are left out of the lists and
    // added there.
    QString table;
    // Spliced into an "order by", so it has to sort both versions alike: it names columns that the
    // copy leaves unchanged. Within one version iMainCode is constant, so it pairs rows reliably
    // only where a version has a single row.
    QString order;  // pairs old and new rows
    // The three lists are checked differently: copied against the old row, defaulted against the
    // schema's default. Names in the set list only count towards completeness in the loop; their
    // values are checked one by one after it.
    QStringList copied, set, defaulted;
};

// A column added to the repository schema has to be entered here too, or the completeness check of
// the first test fails. Spelling in the defaulted lists must match the schema exactly, as that
// lookup is case-sensitive. Xml_List has no code column here, so its rows are paired by element
// and file name.
const std::vector<CopyColumns> kCopyColumns = {
    {"Imp_Main", "iMainCode",
     {"sName", "sDescription", "iErrorSetCode", "sDataStkHldr", "sReviewers", "sApprovedBy", "dtApproved",
      "sDocStatus", "iNextiImpCode", "iNextVerNum", "iDeleted", "sWhatIf", "sRulesTrgOn", "sCustFld1", "sCustFld2",
      "sCustFld3", "iRegionCode", "iCustFld1", "iCustFld2", "iCustFld3", "iImpMainCode", "iImpVerNum",
      "dtCustFld1", "dtCustFld2", "dtCustFld3", "iTempType", "sSrcDest", "sEncoding", "iExeDirCode",
      "sBeforeExe", "sBeforeExeConfig", "sRecord_Type", "iclass_level", "icaveat_id"},
     {"sCreatedBy", "sStatusChgBy", "dtStatusdate", "sStatus", "iOrigVerNum", "iLocked", "sLockedBy"},
     {"dtCreated", "sNotes"}},
    {"Imp_Src", "iMainCode",
     {"sDBType", "sDBConnStr", "sDBServer", "sDBUserName", "sDBPassword", "sDBSchema", "sBeforeProc", "sAfterProc",
      "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType", "sSrcFieldSep", "sSrcFieldHdr",
      "sSrcDateFmt", "sSrcTimeFmt", "iSrcDirCode", "iBkUpDirCode", "sIsolationLevel", "iClientMaxRec", "iCacheSize",
      "sExecuteOptions", "iDBConnTmOt", "iDBComTmOt", "iQryTmOt", "sLockType", "sMarshalMethod", "sEncoding",
      "sEncoding_Info"},
     {"sCursorType", "sCursorLocation"},
     {}},
    {"Imp_Dest", "iMainCode",
     {"sDBType", "sDBConnStr", "sDBServer", "sDBUserName", "sDBPassword", "sDBSchema", "sBeforeProc", "sAfterProc",
      "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType", "sIsolationLevel",
      "sCursorLocation", "sCursorType", "iCommitEvery", "iDestDirCode", "iDBConnTmOt", "iDBComTmOt", "iQryTmOt",
      "iClientMaxRec", "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info"},
     {"sTransControl", "sStopDBErr"},
     {}},
    {"Xml_List", "sXmlElement, sXmlFile", {"sXmlElement", "sXmlFile", "sXmlFields", "sXmlFieldsType"}, {"sTableName"}, {}},
    {"Imp_Cfg", "iCfgCode",
     {"iCfgCode", "iCfgSeq", "sDescription", "sSrcBefProc", "sSrcAftProc", "sDestBefProc", "sDestAftProc",
      "sAftLdRecScpts", "sSrcFileName", "sSrcKey1", "sSrcKey2", "sSrcKey3", "sSrcKey1Type", "sSrcKey2Type",
      "sSrcKey3Type", "sSrcAcceptedTbl", "iTruncateAccTbl", "sSrcFileMask", "iSrcFileRecLen", "sSrcFileFiller",
      "sBfrScpts", "sAftScpts", "sParamListName", "sParamListType", "sRecInd", "sRecTerm", "iFileSkipRecs",
      "iMinCounter", "iMaxCounter", "sIncFieldName", "sIncFieldType", "sIncFieldLastValue"},
     {"sSrcSqlQry", "sSqlHeader", "sSqlFooter", "iCurrentCounter"},
     {"iNumberBase"}},
    {"Imp_Src_Fld", "iCfgCode, iFldCode",
     {"iFldCode", "iCfgCode", "sFldName", "sFldType", "iFldLen", "iDecimals", "iFldPosInFile", "iFldStratPos",
      "iVertual", "sFldMap", "sFldDefValue", "sFldFiller"},
     {},
     {}},
    {"Imp_Dest_Tbl", "iCfgCode, iTblCode",
     {"iTblCode", "iCfgCode", "sTblName", "sPurge", "sPrmyKey", "sKey2", "sKey3", "sMethod", "sLog", "sActionTrg",
      "sSqlFileName", "sDestFileType", "iDestFileRecLen", "sDestDateFmt", "sDestTimeFmt", "sHeaderSep", "sBodySep",
      "sFooterSep", "sHeaderQt", "sBodyQt", "sFooterQt", "iDestDirCode", "iTblSeq"},
     {},
     {}},
    {"Imp_Dest_Fld", "iCfgCode, iFldCode",
     {"iFldCode", "iTblCode", "iCfgCode", "sFldName", "sFldType", "iFldLen", "iDecimals", "sFldIsMand", "sFldMap",
      "sAppend", "sFldDefValue", "sFldFiller", "iFldPosInFile"},
     {},
     {"sMapResult"}},
    {"Imp_Rules", "iRuleCode",
     {"iRuleCode", "iCfgCode", "iFldCode", "iRuleType", "iErrorNum", "sRuleName", "sRulZiv"},
     {},
     {}},
};

// Brings values of differing types to one comparable text. Binary values become hex, so that zero
// or unprintable bytes take part in the comparison: the bytes 41 00 give "4100".
QString Text(const QVariant &v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : TRowSet::VariantText(v);
}

// Gives the suite its own name, which the instantiation at the end refers to. Each TEST_P below
// runs once per backend listed there.
class TemplateStoreTest : public StoreFixture {};

// A "Ready" version copied into the next version: every column copied, set or defaulted as
// listed, codes unchanged, the list showing the new version, the editor on it.
TEST_P(TemplateStoreTest, VersionCopyWritesEveryColumnAsListed)
{
    SeedTemplate(repo());
    // Declared before the store, which is given its address: locals are destroyed in reverse
    // order, so the editor outlives the store.
    TestEditor editor(repo(), *buffer);
    Tuc_Config store(*dm, repo(), &editor);
    // set_edit takes no arguments and works on the template selected in the list, so the selection
    // has to come first.
    selectInList(kCode, kVer);
    // The second of margin on both sides allows for a stamp stored without fractions: a copy made
    // at 10:00:05.7 and stored as 10:00:05 would otherwise lie before the start time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    store.set_edit();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // The seeded template is code 12, version 2, so the copy becomes version 3. Many queries below
    // spell out 12 and 3 and have to change with kCode and kVer.
    const qint64 newVer = kVer + 1;
    EXPECT_TRUE(store.bNewVersion);
    EXPECT_EQ(store.iVerNum_Previous, kVer);
    EXPECT_EQ(store.iVerNum_Current, newVer);
    // The table name suffix is built from code and version. The copy replaces the old suffix by
    // the new one in the table name and SQL texts checked below.
    EXPECT_EQ(store.sOldTblExt, "_12_2");
    EXPECT_EQ(store.sNewTblExt, "_12_3");
    EXPECT_FALSE(repo().inTransaction());

    for (const CopyColumns &t : kCopyColumns) {
        SCOPED_TRACE(t.table.toStdString());
        // The lists name every column of the table.
        QStringList named = t.copied + t.set + t.defaulted + QStringList{"iMainCode", "iVerNum"};
        // Guards the lists themselves: a schema column that is in none of them fails here instead
        // of going unchecked. Columns that exist only on Oracle are passed over, since the suite
        // runs on SQLite and PostgreSQL.
        for (const auto &c : setup::RepositorySchema::instance().table(t.table).columns) {
            if (!c.oracleOnly)
                EXPECT_TRUE(named.contains(c.name, Qt::CaseInsensitive)) << c.name.toStdString();
        }
        // The version stays open as %1; arg returns a new string, so the same text serves for the
        // old and the new rows.
        const QString sql = "select * from " + t.table + " where iMainCode = 12 and iVerNum = %1 order by " + t.order;
        TRowSet oldRows = Rows(repo(), sql.arg(kVer));
        TRowSet newRows = Rows(repo(), sql.arg(newVer));
        // Without this an empty table would pass, because the comparison loop would never run.
        ASSERT_GT(oldRows.RecordCount(), 0);
        ASSERT_EQ(newRows.RecordCount(), oldRows.RecordCount());
        // Both row sets advance in step and only the old one is tested for its end, which relies
        // on the equal counts asserted just above.
        for (oldRows.First(), newRows.First(); !oldRows.Eof(); oldRows.Next(), newRows.Next()) {
            EXPECT_EQ(newRows.Integer("iMainCode"), kCode);
            for (const QString &c : t.copied)
                EXPECT_EQ(Text(newRows.Value(c)), Text(oldRows.Value(c))) << c.toStdString();
            // A default cannot be told from a copied value when both are the same, so the old row
            // has to hold something else in these columns; the inequality below checks that as
            // well.
            for (const QString &c : t.defaulted) {
                const auto &def = setup::RepositorySchema::instance().table(t.table);
                const auto col = std::find_if(def.columns.begin(), def.columns.end(),
                                              [&](const auto &x) { return x.name == c; });
                // Stops the test before the end iterator is dereferenced when the schema has no
                // column of that exact spelling.
                ASSERT_NE(col, def.columns.end());
                EXPECT_NE(Text(newRows.Value(c)), Text(oldRows.Value(c))) << c.toStdString();
                // Without a default the column must be NULL. A current-time default differs from
                // run to run, so it is only required to be filled. A fixed default is compared as
                // text.
                if (col->defaultKind == setup::DefaultKind::None)
                    EXPECT_TRUE(newRows.IsNull(c)) << c.toStdString();
                else if (col->defaultKind == setup::DefaultKind::Now)
                    EXPECT_FALSE(newRows.IsNull(c)) << c.toStdString();
                else
                    EXPECT_EQ(newRows.Text(c), col->defaultValue) << c.toStdString();
            }
        }
    }
    TRowSet main = Rows(repo(), "select * from Imp_Main where iMainCode = 12 and iVerNum = 3");
    EXPECT_EQ(main.Text("sCreatedBy"), "EDITOR");
    EXPECT_EQ(main.Text("sStatusChgBy"), "EDITOR");
    EXPECT_EQ(main.Text("sStatus"), "Edit");
    // The new version remembers which version it was copied from.
    EXPECT_EQ(main.Integer("iOrigVerNum"), kVer);
    // The new version is locked for its editor from the start (the copied one was another's).
    EXPECT_EQ(main.Integer("iLocked"), 1);
    EXPECT_EQ(main.Text("sLockedBy"), "EDITOR");
    SqlStatement stamp(repo());
    stamp.setSql("select dtStatusdate from Imp_Main where iMainCode = 12 and iVerNum = 3");
    stamp.exec();
    ASSERT_TRUE(stamp.next());
    const WallClock status = stamp.wallClockValue(0);
    // A QDateTime made from a date and a time alone is in local time, like the two limits taken
    // around the copy, so the three can be compared directly. A stamp stored in UTC would fail on
    // a machine in another zone.
    const QDateTime statusTime(status.date, status.time);
    EXPECT_TRUE(statusTime >= before && statusTime <= after) << statusTime.toString().toStdString();

    TRowSet src = Rows(repo(), "select * from Imp_Src where iMainCode = 12 and iVerNum = 3");
    EXPECT_EQ(src.Text("sCursorType"), "Keyset");
    EXPECT_EQ(src.Text("sCursorLocation"), "Server");  // an XML source keeps its value
    TRowSet dest = Rows(repo(), "select * from Imp_Dest where iMainCode = 12 and iVerNum = 3");
    EXPECT_EQ(dest.Text("sTransControl"), "Yes");  // was empty
    EXPECT_EQ(dest.Text("sStopDBErr"), "Yes");     // was NULL
    EXPECT_EQ(Rows(repo(), "select sTableName from Xml_List where iMainCode = 12 and iVerNum = 3").Text("sTableName"),
              "ORDERS_12_3");
    TRowSet cfg = Rows(repo(), "select * from Imp_Cfg where iMainCode = 12 and iVerNum = 3 order by iCfgSeq");
    // Both occurrences of ORDERS_12_2 are renamed, the table in the "from" and the qualifier in
    // the "where". Changing one alone would leave a statement that does not run.
    EXPECT_EQ(cfg.Text("sSrcSqlQry"), "select * from ORDERS_12_3 where ORDERS_12_3.n > 0");
    EXPECT_EQ(cfg.Text("sSqlHeader"), "delete from LINES_12_3");
    EXPECT_EQ(cfg.Text("sSqlFooter"), "-- ORDERS_12_3");
    // The counter belongs to the runs of one version, so it starts again at 0 instead of being
    // copied.
    EXPECT_EQ(cfg.Integer("iCurrentCounter"), 0);
    // Parallel links: the new version names the same parallel template; links naming the old
    // version stay with it.
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = :c and iVerNum = :v and iMainCode_Prl = 30", 12, 3), 1);
    EXPECT_EQ(CountRows(repo(), "IMP_MAIN_PRL", "iMainCode_Prl = :c and iVerNum_Prl = :v", 12, 3), 0);

    // The template list was reopened and shows the new version; the editor shows it, with the
    // password in clear.
    bool listed = false;
    // The loop leaves the list behind its last row, so nothing after it may rely on a selected
    // template.
    for (dm->qry_Imp_Main->First(); !dm->qry_Imp_Main->Eof(); dm->qry_Imp_Main->Next())
        listed |= dm->qry_Imp_Main->Integer("iMainCode") == 12 && dm->qry_Imp_Main->Integer("iVerNum") == 3;
    EXPECT_TRUE(listed);
    EXPECT_EQ(editor.qry_IMP_MAIN().Integer("iVerNum"), 3);
    EXPECT_EQ(editor.qry_Imp_Cfg().RecordCount(), 2);
    EXPECT_EQ(editor.srcPassword, kPassword);
    EXPECT_EQ(editor.destPassword, kPassword);
    EXPECT_FALSE(editor.lastUseCurrentSort);
    EXPECT_EQ(editor.qry_Imp_Src_Fld().RecordCount(), 2);
}

// The source and destination rows' special columns by source type and old values.
TEST_P(TemplateStoreTest, VersionCopyBySourceType)
{
    // The first three members shape the seeded template, the others are what the copy must make of
    // it. The flag tells whether table names get the new version's suffix.
    struct Case {
        QString srcType;
        QVariant transControl, stopDBErr;
        bool renamed;
        QString location, transControlAfter, stopDBErrAfter;
    };
    // Table names are renamed for the two XML types and kept for the others. A transaction or stop
    // setting that is empty or NULL becomes "Yes", while "No" and "Yes" stay: the "Oracle" case
    // goes from "No" and NULL to "No" and "Yes". The cursor location is expected as "Client" for
    // the two SQL Server types and "Server" for the rest.
    const Case cases[] = {
        {"XML-RS", QString(), QVariant(), true, "Server", "Yes", "Yes"},
        {"XML-ADO-RS", "No", "No", true, "Server", "No", "No"},
        {"SQL Server Native", "Yes", QString(), false, "Client", "Yes", "Yes"},
        {"SQL Server", QVariant(), "No", false, "Client", "Yes", "No"},
        {"Oracle", "No", QVariant(), false, "Server", "No", "Yes"},
    };
    TestEditor editor(repo(), *buffer);
    qint64 code = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.srcType.toStdString());
        // Counted up before use, so the first case is template 61. A code of its own keeps each
        // case apart from the rows that earlier cases left in the same repository.
        ++code;
        TemplateShape shape;
        shape.code = code;
        shape.srcType = c.srcType;
        shape.transControl = c.transControl;
        shape.stopDBErr = c.stopDBErr;
        SeedTemplate(repo(), shape);
        // A new store for each case, so that suffixes and version numbers of the case before
        // cannot show up in the checks; the editor is shared.
        Tuc_Config store(*dm, repo(), &editor);
        selectInList(code, kVer);
        store.set_edit();
        // An assertion rather than an expectation, because the queries below look for version 3
        // and would otherwise fail one after another for the same reason.
        ASSERT_EQ(store.iVerNum_Current, 3);
        // For the first case these are "_61_2" and "_61_3".
        const QString old = QString("_%1_2").arg(code), now = QString("_%1_3").arg(code);
        const QString where = QString(" where iMainCode = %1 and iVerNum = 3").arg(code);
        TRowSet src = Rows(repo(), "select * from Imp_Src" + where);
        EXPECT_EQ(src.Text("sCursorLocation"), c.location);
        EXPECT_EQ(src.Text("sCursorType"), "Keyset");
        TRowSet dest = Rows(repo(), "select * from Imp_Dest" + where);
        EXPECT_EQ(dest.Text("sTransControl"), c.transControlAfter);
        EXPECT_EQ(dest.Text("sStopDBErr"), c.stopDBErrAfter);
        const QString suffix = c.renamed ? now : old;
        EXPECT_EQ(Rows(repo(), "select * from Xml_List" + where).Text("sTableName"), "ORDERS" + suffix);
        EXPECT_EQ(Rows(repo(), "select * from Imp_Cfg" + where + " order by iCfgSeq").Text("sSrcSqlQry"),
                  "select * from ORDERS" + suffix + " where ORDERS" + suffix + ".n > 0");
        // An unrenamed copy leaves the old suffix empty, which shows that no replacement was
        // prepared at all.
        EXPECT_EQ(store.sOldTblExt, c.renamed ? old : QString());
    }
}

// Version numbers: the highest over all rows of the code (recycled ones included) plus one; a
// version in another status opens in place and writes nothing.
TEST_P(TemplateStoreTest, EditNumbersAndInPlace)
{
    TemplateShape ready;
    ready.ver = 3;
    SeedTemplate(repo(), ready);
    SqlStatement q(repo());
    q.setSql("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iDeleted, "
             "iclass_level, icaveat_id) values (12, :v, 'n', 'u', 0, :s, :d, 0, 0)");
    // The code now has versions 3 "Ready", 4 "Edit" and 5 "Ready" but recycled. Versions 4 and 5
    // get an Imp_Main row alone, which is enough for numbering and status. The prepared insert is
    // run again with new values each time.
    for (const auto &[v, s, d] : {std::tuple{4, "Edit", 0}, std::tuple{5, "Ready", 1}}) {
        q.setValue(u"v", v);
        q.setValue(u"s", QString::fromLatin1(s));
        q.setValue(u"d", d);
        q.exec();
    }
    TestEditor editor(repo(), *buffer);

    // "Edit" version 4: opened in place, nothing written.
    const auto countsBefore = VersionCounts(repo(), 12, 4);
    Tuc_Config inPlace(*dm, repo(), &editor);
    selectInList(12, 4);
    inPlace.set_edit();
    EXPECT_FALSE(inPlace.bNewVersion);
    EXPECT_EQ(inPlace.iVerNum_Current, 4);
    EXPECT_EQ(VersionCounts(repo(), 12, 4), countsBefore);
    // The condition names no version, so this counts versions 3, 4 and 5 together; a fourth row
    // would mean that a new version had been made.
    EXPECT_EQ(CountRows(repo(), "Imp_Main", "iMainCode = :c", 12, 0), 3);

    // "Ready" version 3 of a code whose highest version (recycled) is 5: version 6.
    Tuc_Config copy(*dm, repo(), &editor);
    selectInList(12, 3);
    copy.set_edit();
    // The highest of 3, 4 and 5 plus one. Counting on from the copied version would give 4, and
    // leaving out the recycled row would give 5, both already taken.
    EXPECT_EQ(copy.iVerNum_Current, 6);
    TRowSet main = Rows(repo(), "select * from Imp_Main where iMainCode = 12 and iVerNum = 6");
    // The origin is the version that was copied, not the highest one the number was derived from.
    EXPECT_EQ(main.Integer("iOrigVerNum"), 3);
    EXPECT_EQ(main.Text("sStatus"), "Edit");

    // Numbers of codes and versions without rows; names outside the template tables refused.
    EXPECT_EQ(copy.get_count("IMP_MAIN", "iMainCode", 777), 1);
    // Despite its name the method returns the next version number, not a count: the copy above
    // gave Imp_Cfg rows of version 6, hence 7. A code without rows starts at 1. Table and column
    // names are accepted in any case.
    EXPECT_EQ(copy.get_count("imp_cfg", "IMAINCODE", 12), 7);
    EXPECT_EQ(copy.get_cfgSeq(777, 1), 1);
    SeedTemplate(*buffer);
    // Version 2 of this template is in the edit buffer but not in the repository, where the answer
    // would be 1. A store with an editor therefore numbers sequences from the buffer: two are
    // there, so the next is 3.
    EXPECT_EQ(copy.get_cfgSeq(kCode, kVer), 3);
    Tuc_Config noEditor(*dm, repo());
    // Without an editor the store has just the repository to look in, where version 6 holds the
    // two copied sequences.
    EXPECT_EQ(noEditor.get_cfgSeq(12, 6), 3);
    // Three different reasons to refuse: a table text that is more than a name, a well-formed name
    // that is no template table, and a column text that is more than a name.
    for (const auto &[table, column] : {std::pair{"Imp_Main; drop table Imp_Cfg", "iMainCode"},
                                        std::pair{"Sys_Jobs_Que", "iMainCode"},
                                        std::pair{"Imp_Main", "iMainCode or 1=1"}})
        EXPECT_THROW(copy.get_count(table, column, 12), EVxError) << table << column;
}

// A template without a source row: no row copied; the editor gets a fresh one holding the keys.
TEST_P(TemplateStoreTest, CopyWithoutSourceRow)
{
    TemplateShape shape;
    shape.withSource = false;
    SeedTemplate(repo(), shape);
    TestEditor editor(repo(), *buffer);
    Tuc_Config store(*dm, repo(), &editor);
    selectInList(kCode, kVer);
    store.set_edit();
    // No version is named, so this covers the seeded version and the copy. It also shows that the
    // editor's fresh row has not been written to the repository.
    EXPECT_EQ(CountRows(repo(), "Imp_Src", "iMainCode = :c", kCode, 0), 0);
    EXPECT_EQ(CountRows(repo(), "Imp_Dest", "iMainCode = :c and iVerNum = :v", kCode, 3), 1);
    TQueryDataSet &src = editor.qry_IMP_SRC();
    // Insert state means the row is still pending in the editor. Only the keys are filled, so that
    // saving it later attaches it to the right version.
    EXPECT_EQ(src.State(), TDataSetState::Insert);
    EXPECT_EQ(src.Integer("iMainCode"), kCode);
    EXPECT_EQ(src.Integer("iVerNum"), 3);
    EXPECT_TRUE(src.IsNull("sDBType"));
    // The destination row was copied, so the editor opened an existing row and is not inserting
    // one.
    EXPECT_EQ(editor.qry_IMP_DEST().State(), TDataSetState::Browse);
    EXPECT_EQ(editor.srcPassword, "");
}

// A failure anywhere in the copy (here the last rows, the rules; or a version another client
// took meanwhile) leaves no row of the new version and no open transaction.
TEST_P(TemplateStoreTest, FailedCopyLeavesNothing)
{
    SeedTemplate(repo());
    TestEditor editor(repo(), *buffer);
    // Set after the seeding, which would otherwise fail on its own rules. As the rules are written
    // last, the rows of the other tables have already been inserted when the copy breaks off, and
    // all of them have to be rolled back.
    FailOn(repo(), "insert", "Imp_Rules");
    Tuc_Config store(*dm, repo(), &editor);
    selectInList(kCode, kVer);
    EXPECT_THROW(store.set_edit(), std::exception);
    EXPECT_FALSE(repo().inTransaction());
    for (const auto &[table, n] : VersionCounts(repo(), kCode, 3))
        EXPECT_EQ(n, 0) << table.toStdString();

    // The same copy as a concurrent client's, which wrote version 3 first: the key refuses it.
    repo().exec(repo().dbType() == 6 ? "drop trigger vx_fail_imp_rules" : "drop trigger vx_fail_imp_rules on Imp_Rules");
    repo().exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode) values (12, 3, 'x', "
                "'OTHER', 0)");
    Tuc_Config late(*dm, repo(), &editor);
    // The numbers are set by hand and Edit_tables is called directly, because set_edit would see
    // the other client's version 3 and move on to 4, so the clash would never happen.
    late.iMainCode = kCode;
    late.iVerNum_Previous = kVer;
    late.iVerNum_Current = 3;
    EXPECT_THROW(late.Edit_tables(), std::exception);
    EXPECT_FALSE(repo().inTransaction());
    auto counts = VersionCounts(repo(), kCode, 3);
    counts.erase("IMP_MAIN_PRL");
    // The other client's Imp_Main row must survive and nothing may be added to it: 1 in that
    // table, 0 in the others.
    for (const auto &[table, n] : counts)
        EXPECT_EQ(n, table == "Imp_Main" ? 1 : 0) << table.toStdString();
    // A count of one would also hold if the row had been overwritten; its creator shows that it
    // was not.
    EXPECT_EQ(Rows(repo(), "select sCreatedBy from Imp_Main where iMainCode = 12 and iVerNum = 3").Text("sCreatedBy"),
              "OTHER");
}

// New template, view: the editor's rows and controls.
TEST_P(TemplateStoreTest, NewAndView)
{
    TestEditor editor(repo(), *buffer);
    Tuc_Config store(*dm, repo(), &editor);
    // Counts the whole table with a condition that always holds. The same count after set_new
    // shows that a new template lives in the editor alone until it is saved.
    const auto countBefore = CountRows(repo(), "Imp_Main", "1 = 1", 0, 0);
    store.set_new();
    EXPECT_GT(store.iMainCode, 0);
    EXPECT_EQ(store.iVerNum_Current, 1);
    EXPECT_EQ(editor.qry_IMP_MAIN().State(), TDataSetState::Insert);
    EXPECT_EQ(editor.qry_IMP_MAIN().Integer("iMainCode"), store.iMainCode);
    EXPECT_EQ(editor.qry_IMP_MAIN().Integer("iVerNum"), 1);
    EXPECT_EQ(editor.qry_IMP_MAIN().Text("sCreatedBy"), "EDITOR");
    for (TQueryDataSet *ds : {&editor.qry_IMP_SRC(), &editor.qry_IMP_DEST()}) {
        EXPECT_EQ(ds->State(), TDataSetState::Insert);
        EXPECT_EQ(ds->Integer("iMainCode"), store.iMainCode);
    }
    EXPECT_TRUE(editor.qry_Imp_Cfg().Active());
    EXPECT_FALSE(editor.qry_Imp_Src_Fld().Active());
    EXPECT_EQ(CountRows(repo(), "Imp_Main", "1 = 1", 0, 0), countBefore);
    Tuc_Config second(*dm, repo(), &editor);
    second.set_new();
    // The first template was never saved, yet its code is not handed out again. Codes therefore
    // cannot be derived from the rows in Imp_Main, and one is used up even when the template is
    // dropped.
    EXPECT_GT(second.iMainCode, store.iMainCode);

    SeedTemplate(repo());
    Tuc_Config view(*dm, repo(), &editor);
    selectInList(kCode, kVer);
    view.set_view();
    // One call over the editor's whole life, which also shows that the two set_new calls before
    // did not switch it to read-only.
    EXPECT_EQ(editor.readOnlyCalls, 1);
    EXPECT_EQ(editor.qry_IMP_MAIN().Integer("iVerNum"), kVer);
    EXPECT_EQ(editor.srcPassword, kPassword);
    // Viewing makes no new version, although editing this same seeded template would.
    EXPECT_EQ(CountRows(repo(), "Imp_Main", "iMainCode = :c", kCode, 0), 1);
}

// A clone of a sequence in the edit buffer: new sequence and rule codes, table and column codes
// repeated under the new sequence, numbered after the last sequence.
TEST_P(TemplateStoreTest, CloneSequence)
{
    TemplateShape shape;
    // Four sequences, so that numbering after the last one (5) differs from numbering after the
    // cloned one (2).
    shape.sequences = 4;
    SeedTemplate(*buffer, shape);
    // Both connections are the buffer here, so the editor's data sets read the rows that were just
    // seeded there.
    TestEditor editor(*buffer, *buffer);
    Tuc_Config store(*dm, repo(), &editor);
    store.iMainCode = kCode;
    store.iVerNum_Current = kVer;
    store.Open_tables(kCode, kVer);
    // The clone is made of the editor's current sequence, so the position matters; the checks
    // below compare with sequence 501.
    editor.qry_Imp_Cfg().First();  // sequence 501
    store.copy_SingleConfiguration();

    TRowSet clone = Rows(*buffer, "select * from Imp_Cfg where iCfgSeq = 5");
    ASSERT_EQ(clone.RecordCount(), 1);
    const qint64 cfg = clone.Integer("iCfgCode");
    EXPECT_TRUE(cfg != kCfg1 && cfg > 0);
    TRowSet orig = Rows(*buffer, "select * from Imp_Cfg where iCfgCode = 501");
    EXPECT_EQ(clone.Text("sDescription"), "Sequence 1 ( Clone )");
    // The clone stays in the same version, so the suffixes in its SQL are still right, unlike in a
    // version copy.
    EXPECT_EQ(clone.Text("sSrcSqlQry"), orig.Text("sSrcSqlQry"));  // SQL texts unchanged
    EXPECT_EQ(clone.Text("sSqlHeader"), orig.Text("sSqlHeader"));
    EXPECT_EQ(clone.Text("sBfrScpts"), orig.Text("sBfrScpts"));
    EXPECT_EQ(clone.Integer("iCurrentCounter"), 0);
    EXPECT_EQ(clone.Integer("iNumberBase"), 0);
    EXPECT_EQ(clone.Integer("iVerNum"), kVer);

    // Lists the codes of one sequence as text, in the query's order. The alias k lets the same
    // function read whichever code column a query selects.
    const auto codes = [&](const QString &sql, qint64 c) {
        QStringList out;
        TRowSet r = Rows(*buffer, sql.arg(c));
        for (r.First(); !r.Eof(); r.Next())
            out << r.Text("k");
        return out;
    };
    // Rules are listed by their field code and not by their own code, which is new in the clone
    // and would never match.
    for (const QString &sql : {QString("select iFldCode as k from Imp_Src_Fld where iCfgCode = %1 order by iFldCode"),
                               QString("select iTblCode as k from Imp_Dest_Tbl where iCfgCode = %1 order by iTblCode"),
                               QString("select iFldCode as k from Imp_Dest_Fld where iCfgCode = %1 order by iFldCode"),
                               QString("select iFldCode as k from Imp_Rules where iCfgCode = %1 order by iFldCode")}) {
        EXPECT_EQ(codes(sql, cfg), codes(sql, kCfg1)) << sql.toStdString();
        // Two empty lists are equal too, so the comparison above proves something only when rows
        // were cloned.
        EXPECT_FALSE(codes(sql, cfg).isEmpty()) << sql.toStdString();
    }
    // The list covers the rule codes of all the seeded sequences, as a code borrowed from a
    // neighbouring sequence would clash just as much as one kept from the original.
    TRowSet rules = Rows(*buffer, QString("select * from Imp_Rules where iCfgCode = %1").arg(cfg));
    for (rules.First(); !rules.Eof(); rules.Next())
        EXPECT_FALSE(QList<qint64>({911, 912, 921, 922, 931, 932, 941, 942}).contains(rules.Integer("iRuleCode")));
    TRowSet origRule = Rows(*buffer, "select * from Imp_Rules where iRuleCode = 911");
    // Finds the counterpart of rule 911 by field 11, since the clone's rule code is not known
    // beforehand. The two codes that must differ, iRuleCode and iCfgCode, are left out of the
    // comparison below.
    TRowSet cloneRule = Rows(*buffer, QString("select * from Imp_Rules where iCfgCode = %1 and iFldCode = 11").arg(cfg));
    for (const char *c : {"iRuleType", "iErrorNum", "sRuleName", "sRulZiv", "iMainCode", "iVerNum"})
        EXPECT_EQ(cloneRule.Text(c), origRule.Text(c)) << c;
    EXPECT_FALSE(buffer->inTransaction());
    // The repository saw nothing of it.
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iMainCode = :c", kCode, 0), 0);

    // A clone that fails at its last rows (the rules) leaves no part of a sequence behind.
    const auto bufferCounts = VersionCounts(*buffer, kCode, kVer);
    FailOn(*buffer, "insert", "Imp_Rules");
    EXPECT_THROW(store.copy_SingleConfiguration(), std::exception);
    EXPECT_FALSE(buffer->inTransaction());
    EXPECT_EQ(VersionCounts(*buffer, kCode, kVer), bufferCounts);
}

// Runs every test of the suite once on SQLite and once on PostgreSQL; BackendName supplies the
// ending that tells the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Backends, TemplateStoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
