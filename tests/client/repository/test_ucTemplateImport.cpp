// Import of templates from a repository file into a repository, SQLite to PostgreSQL and back:
// new codes with every reference rewritten, the values the import sets, passwords empty, folders
// by name; Import All with its serial and parallel links, a follower outside the file and a
// template that fails.
#include "RepositoryFileTestSetup.h"
#include "client/repository/ucTemplateExport.h"
#include "client/repository/ucTemplateImport.h"

using namespace rftest;
using vx::client::TImportedTemplate;
using vx::client::TTemplateExport;
using vx::client::TTemplateImport;

namespace {

// Each test runs once per backend. The helpers work on plain connections, so they serve the
// repository and the edit buffer alike.
class ImportTest : public FileFixture {
protected:
    // The new code of the template imported from the file's code.
    qint64 newCode(DbConnection &db, qint64 fileCode)
    {
        // An imported row keeps the file's code in iImpMainCode, so the new code is found by
        // looking backwards from it. Only the first match is read, so the answer is clear only
        // while that code was imported once. Without a match the result is -1, which a test below
        // uses to show that a template did not arrive.
        SqlStatement q(db);
        q.setSql("select iMainCode from Imp_Main where iImpMainCode = :c");
        q.setValue(u"c", fileCode);
        q.exec();
        return q.next() ? qint64(q.numberValue(0)) : -1;
    }
    // Inserts into the table fail for rows whose column holds the value.
    static void FailWhen(DbConnection &db, const QString &table, const QString &column, const QString &value)
    {
        // The name is built from the table alone, so one database can take one such trigger per
        // table; a second call for the same table would clash.
        const QString name = "vx_fail_" + table.toLower();
        // This branch uses SQLite's syntax, where the condition stands in the trigger itself.
        // raise(abort) undoes the failing statement but leaves the surrounding transaction open.
        if (db.dbType() == 6) {
            db.exec("create trigger " + name + " before insert on " + table + " when new." + column + " = '" + value +
                    "' begin select raise(abort, 'injected failure'); end");
            return;
        }
        // PostgreSQL keeps the trigger's body in a function, which must exist before the trigger
        // names it. Returning new lets the rows with other values through unchanged.
        db.exec("create or replace function " + name + "() returns trigger language plpgsql as $$ begin if new." +
                column.toLower() + " = '" + value +
                "' then raise exception 'injected failure'; end if; return new; end $$");
        db.exec("create trigger " + name + " before insert on " + table + " for each row execute function " + name +
                "()");
    }
};

// Columns of the imported rows that must equal the file's, per table, with the order that pairs
// the rows of both sides (codes change, so a text orders them).
struct CopiedColumns {
    // The order column must tell a template's rows apart, otherwise equal rows could be paired
    // differently on the two sides.
    QString table, order;
    QStringList columns;
};
// Columns that the import sets or rewrites are left out and checked one by one in the test: codes,
// folder codes, passwords, sCustFld3, dtApproved and the like. A column added here must arrive
// exactly as the source holds it.
const std::vector<CopiedColumns> kCopied = {
    {"Imp_Main", "sName",
     {"iRegionCode", "sName", "sDescription", "iErrorSetCode", "sDataStkHldr", "sReviewers", "sApprovedBy",
      "sDocStatus", "iDeleted", "sWhatIf", "sRulesTrgOn", "iCustFld1", "sCustFld1", "dtCustFld1",
      "iCustFld2", "sCustFld2", "dtCustFld2", "iCustFld3", "dtCustFld3", "iTempType", "sSrcDest", "sEncoding",
      "iExeDirCode", "sBeforeExe", "sBeforeExeConfig", "sNotes"}},
    {"Imp_Src", "sDBType",
     {"sDBType", "sDBConnStr", "sDBUserName", "sDBSchema", "sDBServer", "sBeforeProc", "sAfterProc",
      "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType", "sSrcFieldSep", "sSrcFieldHdr",
      "sSrcDateFmt", "sSrcTimeFmt", "sIsolationLevel", "sCursorLocation", "sCursorType", "iDBConnTmOt",
      "iDBComTmOt", "iQryTmOt", "iClientMaxRec", "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info"}},
    {"Imp_Dest", "sDBType",
     {"sDBType", "sDBConnStr", "sDBUserName", "sDBSchema", "sDBServer", "sBeforeProc", "sAfterProc",
      "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType", "sIsolationLevel",
      "sCursorLocation", "sCursorType", "iCommitEvery", "iDBConnTmOt", "iDBComTmOt", "iQryTmOt", "iClientMaxRec",
      "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info"}},
    {"Xml_List", "sXmlElement", {"sXmlElement", "sXmlFile", "sXmlFields", "sXmlFieldsType", "sTableName"}},
    {"Imp_Cfg", "iCfgSeq",
     {"iCfgSeq", "sDescription", "sSrcBefProc", "sSrcAftProc", "sDestBefProc", "sDestAftProc", "sAftLdRecScpts",
      "sSrcSqlQry", "sSrcFileName", "sSrcKey1", "sSrcKey2", "sSrcKey3", "sSrcAcceptedTbl", "sSrcFileMask",
      "iSrcFileRecLen", "sSrcFileFiller", "sSqlHeader", "sBfrScpts", "sAftScpts", "sSqlFooter", "sParamListName",
      "sParamListType", "sRecInd", "sRecTerm", "iFileSkipRecs", "iNumberBase", "iMinCounter", "iMaxCounter",
      "iCurrentCounter", "sIncFieldName", "sIncFieldType", "sIncFieldLastValue"}},
    {"Imp_Src_Fld", "sFldName",
     {"sFldName", "sFldType", "iFldLen", "iDecimals", "iFldPosInFile", "iFldStratPos", "iVertual", "sFldMap",
      "sFldDefValue", "sFldFiller"}},
    {"Imp_Dest_Tbl", "sTblName",
     {"sTblName", "sPurge", "sPrmyKey", "sKey2", "sKey3", "sMethod", "sLog", "sActionTrg", "sSqlFileName",
      "sDestFileType", "iDestFileRecLen", "sDestDateFmt", "sDestTimeFmt", "sHeaderSep", "sBodySep", "sFooterSep",
      "sHeaderQt", "sBodyQt", "sFooterQt", "iTblSeq"}},
    {"Imp_Dest_Fld", "sFldName",
     {"sFldName", "sFldType", "iFldLen", "iDecimals", "sFldIsMand", "sFldMap", "sAppend", "sFldDefValue",
      "iFldPosInFile"}},
    {"Imp_Rules", "sRuleName", {"iRuleType", "sRuleName", "iErrorNum", "sRulZiv"}},
};

// Each rule's name with the names of its sequence and column, and each destination column's with
// its table's: the references between the rows, whatever their codes.
QStringList References(DbConnection &db, qint64 code, qint64 ver)
{
    // A rule's iFldCode may point to a source field or a destination field, so both tables are
    // stacked before the join.
    const QString cols = "(select iCfgCode, iFldCode, sFldName from Imp_Src_Fld where iMainCode = :c and "
                         "iVerNum = :v union all select iCfgCode, iFldCode, sFldName from Imp_Dest_Fld where "
                         "iMainCode = :c and iVerNum = :v)";
    SqlStatement q(db);
    // The joins are inner ones on the codes, so a reference left with its old code finds no
    // partner and its line goes missing. What remains holds names only, such as
    // rule>field>sequence, and can be compared between databases whose codes differ.
    q.setSql("select r.sRuleName || '>' || f.sFldName || '>' || c.sDescription from Imp_Rules r join " + cols +
             " f on f.iCfgCode = r.iCfgCode and f.iFldCode = r.iFldCode join Imp_Cfg c on c.iCfgCode = r.iCfgCode "
             "and c.iMainCode = r.iMainCode where r.iMainCode = :c and r.iVerNum = :v "
             "union all select d.sFldName || '>' || t.sTblName || '>' || c.sDescription from Imp_Dest_Fld d join "
             "Imp_Dest_Tbl t on t.iTblCode = d.iTblCode and t.iCfgCode = d.iCfgCode and t.iMainCode = d.iMainCode "
             "join Imp_Cfg c on c.iCfgCode = d.iCfgCode and c.iMainCode = d.iMainCode where d.iMainCode = :c and "
             "d.iVerNum = :v "
             "union all select s.sFldName || '>' || c.sDescription from Imp_Src_Fld s join Imp_Cfg c on "
             "c.iCfgCode = s.iCfgCode and c.iMainCode = s.iMainCode where s.iMainCode = :c and s.iVerNum = :v "
             "order by 1");
    q.setValue(u"c", code);
    q.setValue(u"v", ver);
    q.exec();
    QStringList refs;
    while (q.next())
        refs << q.value(0).toString();
    return refs;
}

} // namespace

TEST_P(ImportTest, ATemplateArrivesUnderNewCodesWithItsReferencesRewritten)
{
    // Both sides hold the template under the file's own code, so the import has to find a new code
    // beside an existing row, whichever way it runs.
    seed(repo(), kCode);
    seed(*buffer, kCode);
    // The receiving side knows the source's folder "Inbound" under another code, and not
    // "Outbound".
    struct Direction {
        const char *name;
        DbConnection *from, *to;
    } directions[] = {{"edit buffer to repository", buffer.get(), &repo()},
                      {"repository to edit buffer", &repo(), buffer.get()}};
    // Numbers the files, import1.dat and import2.dat, so that the second direction does not export
    // into the first one's file.
    int run = 0;
    for (const Direction &d : directions) {
        SCOPED_TRACE(d.name);
        DbConnection &to = *d.to;
        // Replaces the whole folder table. The two databases swap roles in the second pass, so the
        // folders of the first pass must not remain.
        const auto folders = [](DbConnection &db, std::map<qint64, QString> named) {
            db.exec("delete from Sys_Dir");
            for (const auto &[code, name] : named)
                tstest::InsertFilled(db, "Sys_Dir", {{"iDirCode", code}, {"sDirName", name}});
        };
        // The names must be in place before the export, because the file carries folder names for
        // the import to match.
        folders(*d.from, {{71, "Inbound"}, {72, "Outbound"}});
        const QString path = newFile(QString("import%1.dat").arg(++run));
        TTemplateExport(*d.from, path).Export(*d.from, kCode, kVer);
        // A file written elsewhere may hold passwords: the repository never takes them.
        for (const char *table : {"IMP_SRC", "IMP_DEST"})
            DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly)
                ->exec(QString("update %1 set sDBPassword = 'file-pw'").arg(table));
        folders(to, {{55, "Inbound"}});
        to.exec("delete from Sys_Proc_Svr");
        // With a single server row, the value expected in sCustFld3 below can only be NODE-A.
        tstest::InsertFilled(to, "Sys_Proc_Svr", {{"iServerCode", 1}, {"sProcSvr", "NODE-A"}});

        TRepositoryFile file(path);
        std::vector<TImportedTemplate> hooked;
        TTemplateImport importer(file, to, "IMPORTER", [&](const TImportedTemplate &t) { hooked.push_back(t); });
        const TImportedTemplate t = importer.Import(kCode, kVer);
        // The code comes back as a floating-point number; as an integer it binds and prints
        // without a fraction.
        const qint64 n = qint64(t.iMainCode);
        // The file's template is 12, version 3. The new code must be 1000 or higher, and the
        // version starts again at 1.
        EXPECT_GE(n, 1000);
        EXPECT_EQ(t.iVerNum, 1);
        ASSERT_EQ(hooked.size(), 1u);
        EXPECT_EQ(hooked[0].iMainCode, t.iMainCode);
        EXPECT_EQ(hooked[0].sName, One(*d.from, "select sName from Imp_Main where iMainCode = :c", kCode));

        for (const CopiedColumns &c : kCopied) {
            SCOPED_TRACE(c.table.toStdString());
            // Each side is read under its own code and version. Two empty lists would compare as
            // equal, hence the check that the source has rows at all.
            const QStringList expected = RowTexts(*d.from, c.table, "iMainCode = :c and iVerNum = :v", c.order,
                                                  c.columns, kCode, kVer);
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(RowTexts(to, c.table, "iMainCode = :c and iVerNum = :v", c.order, c.columns, n, 1), expected);
        }
        EXPECT_EQ(References(to, n, 1), References(*d.from, kCode, kVer));
        // The fixed total of 14 lines catches joins that lose the same rows on both sides, which
        // the comparison above would let pass.
        EXPECT_EQ(References(to, n, 1).size(), 4 + 6 + 4);

        const QString main = "select %1 from Imp_Main where iMainCode = :c";
        // The origin stays readable as 12 and 3 in the iImp columns, while the status, the users
        // and the server name are set by the import. The follower is cleared to 0, since a single
        // import brings no other template to link to.
        const std::pair<const char *, QString> values[] = {
            {"sStatus", "Edit"},         {"iOrigVerNum", "1"},       {"iImpMainCode", "12"},
            {"iImpVerNum", "3"},         {"sCustFld3", "NODE-A"},    {"sCreatedBy", "IMPORTER"},
            {"sStatusChgBy", "IMPORTER"}, {"iNextiImpCode", "0"},    {"iNextVerNum", "0"}};
        // A number may read as 12.0, so the text is cut at the first point; the expected words
        // contain none and pass whole.
        for (const auto &[column, value] : values)
            EXPECT_EQ(One(to, main.arg(QString::fromLatin1(column)), n).section('.', 0, 0), value) << column;
        EXPECT_EQ(One(to, "select count(*) from Imp_Main where iMainCode = :c and dtStatusdate is not null", n), "1");
        // The file's empty approval date arrives as the zero date-time.
        EXPECT_EQ(RowTexts(to, "Imp_Main", "iMainCode = :c", {}, {"dtApproved"}, n),
                  QStringList{"dtApproved=1899-12-30 00:00:00.000"});
        // Folder 71 is "Inbound" in the source and 55 here, so the code is matched by name. The
        // backup folder finds no match and becomes 0. The leading bar shows the password as empty,
        // although the file held one.
        EXPECT_EQ(One(to, "select sDBPassword || '|' || iSrcDirCode || '|' || iBkUpDirCode from Imp_Src "
                          "where iMainCode = :c", n).remove(".0"), "|55|0");
        // "Outbound" is unknown on this side, so the destination folder becomes 0 and the import
        // still succeeds.
        EXPECT_EQ(One(to, "select sDBPassword || '|' || iDestDirCode from Imp_Dest where iMainCode = :c", n)
                      .remove(".0"), "|0");
        EXPECT_EQ(One(to, "select count(*) from Imp_Dest_Tbl where iMainCode = :c and iDestDirCode = 0", n), "3");
        // A single import carries no links.
        EXPECT_EQ(One(to, "select count(*) from IMP_MAIN_PRL where IMAINCODE = :c or IMAINCODE_PRL = :c", n), "0");
        // The import also notes the new code and version in the file's own map table. Each
        // direction has its own file, so exactly one row is expected.
        EXPECT_EQ(Count(file.db(), QString("select count(*) from IMP_MAP where IMAINCODE = 12 and IMAINCODE_NEW = %1 "
                                           "and IVERNUM_NEW = 1").arg(n)),
                  1);
    }
}

TEST_P(ImportTest, ImportAllRestoresLinksBetweenImportedTemplatesOnly)
{
    // A (12) with sequences; B..F without: A is followed by B and runs beside C, whose source
    // row the repository refuses; D's follower is not in the file; F is followed by and runs
    // beside E, whose import fails.
    seed(*buffer, kCode);
    // The letters do not follow the codes: B is 13, C is 14, D is 16, E is 15 and F is 17.
    for (qint64 code : {13, 14, 15, 16, 17}) {
        tstest::TemplateShape shape;
        shape.code = code;
        shape.ver = kVer;
        // Without sequences a template still has its source and destination rows, which is all
        // that the links and the injected failures need.
        shape.sequences = 0;
        tstest::SeedTemplate(*buffer, shape);
    }
    const QString path = newFile("all.dat");
    for (qint64 code : {12, 13, 14, 15, 16, 17})
        TTemplateExport(repo(), path).Export(*buffer, code, kVer);
    {
        auto raw = DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        raw->exec("update Imp_Main set iNextiImpCode = 13, iNextVerNum = 3 where iMainCode = 12");
        raw->exec("update Imp_Main set iNextiImpCode = 77, iNextVerNum = 1 where iMainCode = 16");
        raw->exec("update Imp_Main set iNextiImpCode = 15, iNextVerNum = 3 where iMainCode = 17");
        // Only the follower's code is cleared here, not its version; the check for 13 below still
        // expects 0:0.
        raw->exec("update Imp_Main set iNextiImpCode = 0 where iMainCode in (13, 14, 15)");
        // Links from the seeding are removed so that the exact count at the end depends only on
        // the two rows inserted next.
        raw->exec("delete from IMP_MAIN_PRL");
        raw->exec("insert into IMP_MAIN_PRL values (12, 3, 14, 3)");
        raw->exec("insert into IMP_MAIN_PRL values (17, 3, 15, 3)");
        // The file accepts these marker values. They fail only on reaching the repository, where
        // the triggers look for them.
        raw->exec("update IMP_DEST set sDBType = 'FAILS' where iMainCode = 15");
        raw->exec("update IMP_SRC set sDBType = 'REFUSED' where iMainCode = 14");
    }
    // The two refusals end differently: a refused destination row fails its whole template, a
    // refused source row does not. On PostgreSQL a failed statement blocks the transaction until
    // something is rolled back, so the import has to recover before its next insert.
    FailWhen(repo(), "Imp_Dest", "sDBType", "FAILS");
    // A source row the repository refuses is left out; its template is imported without it.
    FailWhen(repo(), "Imp_Src", "sDBType", "REFUSED");

    TRepositoryFile file(path);
    // Left by an earlier import in this opening: Import All starts with empty maps.
    file.db().exec("insert into IMP_MAP_2 values (15, 3, 999, 1)");
    // If the planted map row survived, file template 15 would count as imported under 999, and the
    // follower of 17 would become 999:1 instead of 0:0.
    TTemplateImport importer(file, repo(), "IMPORTER");
    const vx::client::TImportAllResult result = importer.ImportAll();
    // Six templates are in the file and only 15 fails. Template 14 counts as imported despite its
    // refused source row, and that refusal adds no error.
    EXPECT_EQ(result.imported.size(), 5u);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].contains("injected failure")) << result.errors[0].toStdString();

    const qint64 a = newCode(repo(), 12), b = newCode(repo(), 13), c = newCode(repo(), 14);
    EXPECT_EQ(newCode(repo(), 15), -1);
    EXPECT_EQ(One(repo(), "select count(*) from Imp_Src where iMainCode = :c", c), "0");
    EXPECT_EQ(One(repo(), "select count(*) from Imp_Dest where iMainCode = :c", c), "1");
    EXPECT_EQ(One(repo(), "select count(*) from Imp_Src where iMainCode = :c", a), "1");
    // The failed template must take its source row with it; no source row may be left without its
    // main row.
    EXPECT_EQ(Count(repo(), "select count(*) from Imp_Src where iMainCode not in (select iMainCode from Imp_Main)"), 0);
    const auto next = [&](qint64 fileCode) {
        return One(repo(), "select iNextiImpCode || ':' || iNextVerNum from Imp_Main where iMainCode = :c",
                   newCode(repo(), fileCode))
            .remove(".0");
    };
    // The file's follower 13:3 is rewritten to the new code of 13 with version 1.
    EXPECT_EQ(next(12), QString("%1:1").arg(b));
    // Follower 77 is not in the file and 15 failed, so neither has a new code. Such links are
    // cleared, not kept with the file's codes, which could belong to other templates here.
    EXPECT_EQ(next(16), "0:0");
    EXPECT_EQ(next(17), "0:0");
    EXPECT_EQ(next(13), "0:0");
    // The link from 12 to 14 is the only one left, because 17 to 15 has an end that was not
    // imported.
    EXPECT_EQ(Count(repo(), "select count(*) from IMP_MAIN_PRL"), 1);
    EXPECT_EQ(Count(repo(), QString("select count(*) from IMP_MAIN_PRL where IMAINCODE = %1 and IVERNUM = 1 and "
                                    "IMAINCODE_PRL = %2 and IVERNUM_PRL = 1")
                                .arg(a)
                                .arg(c)),
              1);
    // The failed template left no map row behind.
    EXPECT_EQ(Count(file.db(), "select count(*) from IMP_MAP where IMAINCODE = 15"), 0);
    // One row for each of the five imported templates; the planted row would have made it six.
    EXPECT_EQ(Count(file.db(), "select count(*) from IMP_MAP_2"), 5);
}

// A relinking that fails after the templates were committed does not lose them: Import All
// still returns every template imported, for its shortcuts, with the error beside them.
TEST_P(ImportTest, AFailedRelinkingKeepsTheImportedTemplates)
{
    seed(*buffer, kCode);
    tstest::TemplateShape shape;
    shape.code = 13;
    shape.ver = kVer;
    shape.sequences = 0;
    tstest::SeedTemplate(*buffer, shape);
    const QString path = newFile("relink.dat");
    for (qint64 code : {12, 13})
        TTemplateExport(repo(), path).Export(*buffer, code, kVer);
    {
        auto raw = DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        raw->exec("delete from IMP_MAIN_PRL");
        raw->exec("insert into IMP_MAIN_PRL values (12, 3, 13, 3)");
    }
    // The only parallel link in the file is 12 to 13, so the failure strikes when that link is
    // written, after both templates are stored.
    tstest::FailOn(repo(), "insert", "IMP_MAIN_PRL");

    TRepositoryFile file(path);
    TTemplateImport importer(file, repo(), "IMPORTER");
    // Declared outside the macro, which runs its statement in a block of its own, so that the
    // checks below can read it.
    vx::client::TImportAllResult result;
    EXPECT_NO_THROW(result = importer.ImportAll());
    ASSERT_EQ(result.imported.size(), 2u);
    // The results follow the order of the file's codes, 12 before 13. The codes are whole numbers
    // held as doubles, so an exact comparison works.
    EXPECT_EQ(result.imported[0].iMainCode, double(newCode(repo(), 12)));
    EXPECT_EQ(result.imported[1].iMainCode, double(newCode(repo(), 13)));
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].contains("injected failure")) << result.errors[0].toStdString();
    EXPECT_EQ(Count(repo(), "select count(*) from Imp_Main where iImpMainCode in (12, 13)"), 2);
}

TEST_P(ImportTest, AnOlderFileGivesFolderZeroAndOneWithoutNotesIsRefused)
{
    seed(repo(), kCode);
    const QString path = newFile("old.dat");
    TTemplateExport(repo(), path).Export(repo(), kCode, kVer);
    auto raw = DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
    raw->exec("alter table IMP_SRC drop column sFolderName");
    raw->exec("alter table IMP_DEST_TBL drop column sFolderName");
    // Taken before both attempts: the first must add one template and the second none.
    const int templatesBefore = Count(repo(), "select count(*) from Imp_Main");

    {
        // The repository knows both folders by name, but the file names none.
        TRepositoryFile file(path);
        // The flag reflects the dropped columns. The test stops here if it is set, as the checks
        // for folder 0 would then prove nothing.
        ASSERT_FALSE(file.bHasFolderName);
        const qint64 n = qint64(TTemplateImport(file, repo(), "IMPORTER").Import(kCode, kVer).iMainCode);
        EXPECT_EQ(One(repo(), "select iSrcDirCode from Imp_Src where iMainCode = :c", n).remove(".0"), "0");
        EXPECT_EQ(One(repo(), "select count(*) from Imp_Dest_Tbl where iMainCode = :c and iDestDirCode = 0", n), "3");
    }

    // Dropped only now, because the import above needs the column to succeed. The file is then
    // opened afresh, so its columns are read again.
    raw->exec("alter table Imp_Main drop column sNotes");
    TRepositoryFile file(path);
    // A try block is used because the message has to name the missing column. Any exception of
    // another type leaves the test and fails it.
    try {
        TTemplateImport(file, repo(), "IMPORTER").Import(kCode, kVer);
        ADD_FAILURE() << "imported without sNotes";
    } catch (const vx::EVxError &e) {
        EXPECT_TRUE(e.message().contains("sNotes")) << e.what();
    }
    EXPECT_EQ(Count(repo(), "select count(*) from Imp_Main"), templatesBefore + 1);
    EXPECT_EQ(Count(repo(), "select count(*) from Imp_Src where iMainCode not in (select iMainCode from Imp_Main)"), 0);
    // The first import used this same file, yet its map row is gone too: a new opening starts with
    // empty maps, and the refused import adds nothing.
    EXPECT_EQ(Count(file.db(), "select count(*) from IMP_MAP"), 0);
}

// Runs each test above once on SQLite and once on PostgreSQL. The edit buffer and the repository
// file are separate connections in both runs.
INSTANTIATE_TEST_SUITE_P(repofile, ImportTest, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);
