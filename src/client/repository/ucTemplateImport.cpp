/*
 * Copies templates from a repository file into the repository, reading each row by its old codes
 * and inserting it under new ones. Import opens the repository transaction, draws the template
 * code, lets ImportTemplateMain write the main, source and destination rows and ImportSequences
 * the rows below them, commits, and only then records the old and new codes in the file's map
 * tables. ImportAll empties those maps, runs Import per template, then has the two relinking
 * methods read the maps to rebuild the links. TImportedTemplate carries both pairs of codes
 * through these steps.
 */
#include "client/repository/ucTemplateImport.h"

#include "client/foundation/ucKeyCounter.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

// The repository columns each insert names, in its order; the values the import sets are given
// beside them, every other column comes from the file row of the same name.
const QStringList kMainColumns = {
    "iMainCode", "iVerNum", "iRegionCode", "sName", "sDescription", "sCreatedBy", "iErrorSetCode", "sDataStkHldr",
    "sReviewers", "sApprovedBy", "dtApproved", "sDocStatus", "iNextiImpCode", "iNextVerNum", "iDeleted",
    "dtStatusdate", "sStatus", "sStatusChgBy", "iOrigVerNum", "sWhatIf", "sRulesTrgOn", "iCustFld1", "sCustFld1",
    "dtCustFld1", "iCustFld2", "sCustFld2", "dtCustFld2", "iCustFld3", "sCustFld3", "dtCustFld3", "iImpMainCode",
    "iImpVerNum", "iTempType", "sSrcDest", "sEncoding", "iExeDirCode", "sBeforeExe", "sBeforeExeConfig", "sNotes"};
const QStringList kSrcColumns = {
    "iMainCode", "iVerNum", "sDBType", "sDBConnStr", "sDBUserName", "sDBPassword", "sDBSchema", "sDBServer",
    "sBeforeProc", "sAfterProc", "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType",
    "sSrcFieldSep", "sSrcFieldHdr", "sSrcDateFmt", "sSrcTimeFmt", "iSrcDirCode", "iBkUpDirCode", "sIsolationLevel",
    "sCursorLocation", "sCursorType", "iDBConnTmOt", "iDBComTmOt", "iQryTmOt", "iClientMaxRec", "sLockType",
    "sMarshalMethod", "sEncoding", "sEncoding_Info"};
const QStringList kDestColumns = {
    "iMainCode", "iVerNum", "sDBType", "sDBConnStr", "sDBUserName", "sDBPassword", "sDBSchema", "sDBServer",
    "sBeforeProc", "sAfterProc", "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType",
    "sIsolationLevel", "sCursorLocation", "sCursorType", "iCommitEvery", "iDestDirCode", "iDBConnTmOt",
    "iDBComTmOt", "iQryTmOt", "iClientMaxRec", "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info"};
const QStringList kXmlColumns = {"iMainCode", "iVerNum", "sXmlElement", "sXmlFile", "sXmlFields", "sXmlFieldsType",
                                 "sTableName"};
// The three key names are upper case both here and in the values ImportSequences sets for this
// insert. Those values replace file columns by name, so change the two places together.
const QStringList kCfgColumns = {
    "ICFGCODE", "IMAINCODE", "IVERNUM", "ICFGSEQ", "SDESCRIPTION", "SSRCBEFPROC", "SSRCAFTPROC", "SDESTBEFPROC",
    "SDESTAFTPROC", "SAFTLDRECSCPTS", "SSRCSQLQRY", "SSRCFILENAME", "sSrcKey1", "sSrcKey2", "sSrcKey3",
    "sSrcKey1Type", "sSrcKey2Type", "sSrcKey3Type", "sSrcAcceptedTbl", "sSrcFileMask", "iSrcFileRecLen",
    "sSrcFileFiller", "sSqlHeader", "sBfrScpts", "sAftScpts", "sSqlFooter", "sParamListName", "sParamListType",
    "sRecInd", "sRecTerm", "iFileSkipRecs", "iNumberBase", "iMinCounter", "iMaxCounter", "iCurrentCounter",
    "sIncFieldName", "sIncFieldType", "sIncFieldLastValue"};
const QStringList kSrcFldColumns = {"iFldCode", "IMAINCODE", "IVERNUM", "ICFGCODE", "sFldName", "sFldType",
                                    "iFldLen", "iDecimals", "iFldPosInFile", "iFldStratPos", "iVertual", "sFldMap",
                                    "sFldDefValue", "sFldFiller"};
const QStringList kDestTblColumns = {
    "iTblCode", "iCfgCode", "iMainCode", "iVerNum", "sTblName", "sPurge", "sPrmyKey", "sKey2", "sKey3", "sMethod",
    "sLog", "sActionTrg", "sSqlFileName", "sDestFileType", "iDestFileRecLen", "sDestDateFmt", "sDestTimeFmt",
    "sHeaderSep", "sBodySep", "sFooterSep", "sHeaderQt", "sBodyQt", "sFooterQt", "iDestDirCode", "iTblSeq"};
const QStringList kDestFldColumns = {"iFldCode", "iTblCode", "iMainCode", "iVerNum", "iCfgCode", "sFldName",
                                     "sFldType", "iFldLen", "iDecimals", "sFldIsMand", "sFldMap", "sAppend",
                                     "sFldDefValue", "iFldPosInFile"};
// A rule names its field by iFldCode whether that is a source or a destination field.
// ImportSequences draws both kinds of field code from the one counter SEQ_ImpFldCode, which keeps
// their numbers apart in this table.
const QStringList kRuleColumns = {"iRuleCode", "iCfgCode", "iFldCode", "iMainCode", "iVerNum",
                                  "iRuleType", "sRuleName", "iErrorNum", "sRulZiv"};

// The new codes the map IMP_MAP_2 gives a template of the file: false unless exactly one row
// gives them.
bool NewCodesOf(DbConnection &file, const QVariant &code, const QVariant &version, QVariant &newCode,
                QVariant &newVersion)
{
    // With one map row 120:3 to 845:1, asking for 120:3 gives 845 and 1 and returns true.
    auto map = RunStatement(file, "select * from IMP_MAP_2 where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM ",
                            {{"IMAINCODE", code}, {"IVERNUM", version}});
    if (!map->next())
        return false;
    newCode = map->value(QStringLiteral("IMAINCODE_NEW"));
    newVersion = map->value(QStringLiteral("IVERNUM_NEW"));
    // The second next() looks for a duplicate, which would make the target ambiguous. The output
    // values are already filled by then, so a caller may use them only when the result is true.
    return !map->next();
}

} // namespace

TTemplateImport::TTemplateImport(TRepositoryFile &file, DbConnection &repository, const QString &sUserID,
                                 std::function<void(const TImportedTemplate &)> afterCommit)
    : file_(file), repository_(repository), sUserID_(sUserID), afterCommit_(std::move(afterCommit))
{
    // For type 6 counters_ stays null and draw() uses repository_, so the counter updates belong
    // to the transaction open there. For other types the sibling is opened once and serves every
    // draw of this object.
    if (repository_.dbType() != 6)
        counters_ = repository_.openSibling();
}

TTemplateImport::~TTemplateImport() = default;

// Every new key of an import comes through here, so the choice of connection is made in one place.
qint64 TTemplateImport::draw(const QString &counter)
{
    return TKeyCounter::Next(counters_ ? *counters_ : repository_, counter);
}

// Translates a directory by name, since the code stored in the file belongs to another
// repository's numbering. If SYS_DIR holds the row's sFolderName under code 14, the result is 14;
// if no directory has that name, or the file has no such column, it is 0. The flag is tested first
// so that the column is not read from a file without it.
double TTemplateImport::folderCode(const SqlStatement &fileRow)
{
    if (!file_.bHasFolderName)
        return 0;
    auto q = RunStatement(repository_, "select IDIRCODE from SYS_DIR where SDIRNAME = :SDIRNAME",
                          {{"SDIRNAME", fileRow.value(QStringLiteral("sFolderName")).toString()}});
    return q->next() ? q->numberValue(0) : 0;
}

// ---- one template ---------------------------------------------------------------------------

TImportedTemplate TTemplateImport::Import(double fileMainCode, double fileVerNum)
{
    TImportedTemplate t;
    t.fileMainCode = fileMainCode;
    t.fileVerNum = fileVerNum;
    {
        // Read before the transaction starts, in a block of its own so that the statement is gone
        // by then. ImportTemplateMain puts the value into sCustFld3; it is an empty string when
        // the table has no rows.
        auto q = RunStatement(repository_, "Select * from SYS_PROC_SVR", {});
        sProc_Svr = q->next() ? q->value(QStringLiteral("SPROCSVR")).toString() : QString();
    }
    repository_.beginTransaction();
    try {
        // The codes are kept as double and cast back to qint64 for the inserts. A double holds
        // whole numbers exactly up to 2^53, so nothing is lost below that.
        t.iMainCode = double(draw("SEQ_ImpMainCode"));
        t.iVerNum = 1;
        ImportTemplateMain(t);
        ImportSequences(t);
        repository_.commit();
    } catch (...) {
        // The commit itself may have failed after ending the transaction, hence the test. An error
        // raised by the rollback is dropped, so that the throw below still passes on the error
        // that stopped the import.
        if (repository_.inTransaction()) {
            try {
                repository_.rollback();
            } catch (...) {
            }
        }
        throw;
    }
    // Reached only after a successful commit: a failed template gets neither map rows nor the
    // afterCommit_ call.
    appendMaps(t);
    if (afterCommit_)
        afterCommit_(t);
    return t;
}

void TTemplateImport::appendMaps(const TImportedTemplate &t)
{
    // After the commit: a map row is a promise that the template exists under its new code.
    // A file that refuses them (read-only) only loses the links of an import of all templates.
    DbConnection &file = file_.db();
    file.tryGuarded([&] {
        file.inOwnTransaction([&] {
            const TRowValues row = {{"IMAINCODE", t.fileMainCode}, {"IVERNUM", t.fileVerNum},
                                    {"IMAINCODE_NEW", t.iMainCode}, {"IVERNUM_NEW", t.iVerNum}};
            // Both tables receive the same row, for example 120:3 with 845:1, but they serve
            // different ends of a link. The relinking walks IMP_MAP for the templates that own
            // links and looks up the targets in IMP_MAP_2. Without the first row a template loses
            // its own links, without the second the links that point to it.
            if (file_.bIMP_MAP)
                TypedRowWriter(file, "IMP_MAP", RepositoryFileColumns("IMP_MAP")).insert(row);
            if (file_.bIMP_MAP_2)
                TypedRowWriter(file, "IMP_MAP_2", RepositoryFileColumns("IMP_MAP_2")).insert(row);
        });
    });
}

void TTemplateImport::ImportTemplateMain(TImportedTemplate &t)
{
    DbConnection &file = file_.db();
    const qint64 n = qint64(t.iMainCode), v = qint64(t.iVerNum);
    // Only the table name is joined into the text, and the callers below pass fixed names; the
    // codes are bound as parameters.
    const auto byVersion = [&](const QString &table) {
        return RunStatement(file, "select * from " + table + " where iMainCode = :iMainCode and iVerNum = :iVerNum",
                        {{"iMainCode", t.fileMainCode}, {"iVerNum", t.fileVerNum}});
    };
    auto main = byVersion("Imp_Main");
    // Checked before the first insert, so a code and version unknown to the file raise while the
    // transaction has no template rows yet.
    if (!main->next())
        throw EVxError("Template ID and Version Number not found: [ " + QString::number(qint64(t.fileMainCode)) + ":" +
                       QString::number(qint64(t.fileVerNum)) + " ]");
    t.sName = main->value(QStringLiteral("sName")).toString();
    // The next-template link starts as 0:0 because the file's codes mean nothing here;
    // RelinkSerialTemplates fills it in during an import of all templates, and after a single
    // Import it stays 0:0. The file's own code and version are kept in iImpMainCode and
    // iImpVerNum.
    TypedRowWriter(repository_, "IMP_MAIN", kMainColumns)
        .insert(*main, {{"iMainCode", n},
                        {"iVerNum", v},
                        {"sCreatedBy", sUserID_},
                        {"sStatusChgBy", sUserID_},
                        {"iNextiImpCode", qint64(0)},
                        {"iNextVerNum", qint64(0)},
                        {"dtStatusdate", QDateTime::currentDateTime()},
                        {"sStatus", QStringLiteral("Edit")},
                        {"iOrigVerNum", qint64(1)},
                        {"sCustFld3", sProc_Svr},
                        {"iImpMainCode", t.fileMainCode},
                        {"iImpVerNum", t.fileVerNum}});

    // The sDBPassword stored in the file is not carried over: the source and the destination row
    // both get this value instead.
    const QString noPassword = QStringLiteral("");
    auto src = byVersion("IMP_SRC");
    if (src->next()) {
        // A source row the repository refuses is left out; the template is imported without it.
        repository_.tryGuarded([&] {
            // The file row offers one folder name, and it is used for the source directory. The
            // backup directory gets 0 rather than the file's code, which could point at an
            // unrelated directory here.
            TypedRowWriter(repository_, "IMP_SRC", kSrcColumns)
                .insert(*src, {{"iMainCode", n},
                               {"iVerNum", v},
                               {"sDBPassword", noPassword},
                               {"iSrcDirCode", folderCode(*src)},
                               {"iBkUpDirCode", qint64(0)}});
        });
    }
    auto dest = byVersion("IMP_DEST");
    // Unlike the source row, this insert is not guarded: an error here leaves the method and rolls
    // back the whole template. The directory is set to 0 at this level; each destination table
    // resolves its own in ImportSequences.
    if (dest->next())
        TypedRowWriter(repository_, "IMP_DEST", kDestColumns)
            .insert(*dest, {{"iMainCode", n}, {"iVerNum", v}, {"sDBPassword", noPassword}, {"iDestDirCode", qint64(0)}});
}

// Walks the tree from the top: configuration, its source fields with their rules, then its
// destination tables, their fields and the rules of those. At each level the file's code selects
// the children and the new code is written into them. If configuration 7 becomes 901 and its field
// 55 becomes 4410, the rules are read by 7 and 55 and inserted with 901 and 4410.
void TTemplateImport::ImportSequences(const TImportedTemplate &t)
{
    DbConnection &file = file_.db();
    const qint64 n = qint64(t.iMainCode), v = qint64(t.iVerNum);
    const QVariant fileCode = t.fileMainCode, fileVer = t.fileVerNum;

    auto xml = RunStatement(file, "select * from Xml_List where iMainCode = :iMainCode and iVerNum = :iVerNum",
                        {{"iMainCode", fileCode}, {"iVerNum", fileVer}});
    // These rows have no key of their own, so only the template's code and version are replaced.
    TypedRowWriter xmlWriter(repository_, "Xml_List", kXmlColumns);
    while (xml->next())
        xmlWriter.insert(*xml, {{"iMainCode", n}, {"iVerNum", v}});

    // The four writers are created once and reused for every row of the loops below.
    TypedRowWriter cfgWriter(repository_, "IMP_CFG", kCfgColumns);
    TypedRowWriter srcFldWriter(repository_, "Imp_Src_Fld", kSrcFldColumns);
    TypedRowWriter destTblWriter(repository_, "Imp_Dest_Tbl", kDestTblColumns);
    TypedRowWriter destFldWriter(repository_, "Imp_Dest_Fld", kDestFldColumns);
    auto cfg = RunStatement(file, "select * from IMP_CFG where IMAINCODE = :iMainCode and IVERNUM = :iVerNum",
                        {{"iMainCode", fileCode}, {"iVerNum", fileVer}});
    while (cfg->next()) {
        const QVariant fileCfg = cfg->value(QStringLiteral("ICFGCODE"));
        // Drawn before the insert and kept in a variable, because every field, table and rule
        // under this configuration has to be written with the same number.
        const qint64 c = draw("SEQ_ImpCfgCode");
        cfgWriter.insert(*cfg, {{"ICFGCODE", c}, {"IMAINCODE", n}, {"IVERNUM", v}});

        auto srcFld = RunStatement(file,
                               "select * from IMP_SRC_FLD where ICFGCODE = :iCfgCode and IMAINCODE = :iMainCode "
                               "and IVERNUM = :iVerNum",
                               {{"iCfgCode", fileCfg}, {"iMainCode", fileCode}, {"iVerNum", fileVer}});
        while (srcFld->next()) {
            const qint64 f = draw("SEQ_ImpFldCode");
            srcFldWriter.insert(*srcFld, {{"iFldCode", f}, {"IMAINCODE", n}, {"IVERNUM", v}, {"ICFGCODE", c}});
            // The field's old code finds its rules in the file and the new one goes into the
            // copies. A field without rules adds nothing.
            importRules(t, fileCfg, c, srcFld->value(QStringLiteral("iFldCode")), f);
        }

        auto destTbl = RunStatement(file,
                                "select * from IMP_DEST_TBL where iCfgCode = :iCfgCode and iMainCode = :iMainCode "
                                "and iVerNum = :iVerNum",
                                {{"iCfgCode", fileCfg}, {"iMainCode", fileCode}, {"iVerNum", fileVer}});
        while (destTbl->next()) {
            // The old table code is kept because the fields below are still selected by it, while
            // tb replaces it in the rows written.
            const QVariant fileTbl = destTbl->value(QStringLiteral("iTblCode"));
            const qint64 tb = draw("SEQ_ImpTblCode");
            destTblWriter.insert(*destTbl, {{"iTblCode", tb},
                                            {"iCfgCode", c},
                                            {"iMainCode", n},
                                            {"iVerNum", v},
                                            {"iDestDirCode", folderCode(*destTbl)}});
            auto destFld = RunStatement(file,
                                    "Select * from Imp_Dest_Fld where iCfgCode = :iCfgCode and iVerNum = :iVerNum"
                                    " and iMainCode =:iMainCode and iTblCode = :iTblCode ",
                                    {{"iCfgCode", fileCfg}, {"iVerNum", fileVer}, {"iMainCode", fileCode},
                                     {"iTblCode", fileTbl}});
            while (destFld->next()) {
                const qint64 f = draw("SEQ_ImpFldCode");
                // A destination field refers to its table, configuration and template, so all four
                // parent values are replaced along with its own key. One left out would be copied
                // from the file and point at a foreign row.
                destFldWriter.insert(*destFld,
                                     {{"iFldCode", f}, {"iTblCode", tb}, {"iMainCode", n}, {"iVerNum", v}, {"iCfgCode", c}});
                importRules(t, fileCfg, c, destFld->value(QStringLiteral("iFldCode")), f);
            }
        }
    }
}

void TTemplateImport::importRules(const TImportedTemplate &t, const QVariant &fileCfg, qint64 newCfg,
                                  const QVariant &fileFld, qint64 newFld)
{
    auto rules = RunStatement(file_.db(),
                          "Select * from Imp_Rules where iCFGCode = :iCFGCode and iVerNum = :iVerNum\n"
                          " and iFldCode = :iFldCode\n"
                          " and iMainCode =:iMainCode",
                          {{"iCFGCode", fileCfg}, {"iVerNum", t.fileVerNum}, {"iFldCode", fileFld},
                           {"iMainCode", t.fileMainCode}});
    TypedRowWriter writer(repository_, "Imp_Rules", kRuleColumns);
    // The code is drawn inside the loop, so each rule gets a number of its own.
    while (rules->next())
        writer.insert(*rules, {{"iRuleCode", draw("SEQ_ImpRulCode")},
                               {"iCfgCode", newCfg},
                               {"iFldCode", newFld},
                               {"iMainCode", qint64(t.iMainCode)},
                               {"iVerNum", qint64(t.iVerNum)}});
}

// ---- all templates --------------------------------------------------------------------------

TImportAllResult TTemplateImport::ImportAll()
{
    DbConnection &file = file_.db();
    // Rows left from an earlier import must go first. NewCodesOf accepts a template only when
    // exactly one row maps it, so an old row beside the new one would drop every link to that
    // template.
    if (file_.bIMP_MAP)
        file.exec("delete from IMP_MAP");
    if (file_.bIMP_MAP_2)
        file.exec("delete from IMP_MAP_2");
    std::vector<std::pair<double, double>> templates;
    {
        // The list is read completely and its statement closed before the first Import, which
        // writes map rows into this same file.
        auto q = RunStatement(file, "select iMainCode, iVerNum from Imp_Main", {});
        while (q->next())
            templates.emplace_back(q->numberValue(0), q->numberValue(1));
    }
    TImportAllResult result;
    for (const auto &[code, version] : templates) {
        try {
            // A template enters the result only when Import returns. An EVxError is noted and the
            // loop goes on; an exception of another type ends the whole run.
            result.imported.push_back(Import(code, version));
        } catch (const EVxError &e) {
            result.errors << e.message();
        }
    }
    // The templates are committed one by one: a relinking that fails leaves them imported, and
    // the caller still owes each its shortcut.
    if (file_.bIMP_MAP && file_.bIMP_MAP_2) {
        // Both steps share one try, so an error in the serial links also skips the parallel ones.
        try {
            RelinkSerialTemplates();
            if (file_.bIMP_MAIN_PRL)
                RelinkParallelTemplates();
        } catch (const EVxError &e) {
            result.errors << e.message();
        }
    }
    return result;
}

void TTemplateImport::RelinkSerialTemplates()
{
    DbConnection &file = file_.db();
    auto maps = RunStatement(file, "select * from IMP_MAP", {});
    while (maps->next()) {
        auto main = RunStatement(file, "select * from Imp_Main where iMainCode = :iMainCode and iVerNum = :iVerNum ",
                             {{"iMainCode", maps->value(QStringLiteral("IMAINCODE"))},
                              {"iVerNum", maps->value(QStringLiteral("IVERNUM"))}});
        if (!main->next())
            continue;
        // Both values are taken before the next call to next(), which moves off this row. That
        // call tests for a second row with the same code and version, and such a template is
        // skipped, as is one without a next template.
        const double next = main->numberValue(QStringLiteral("iNextiImpCode"));
        const QVariant nextVer = main->value(QStringLiteral("iNextVerNum"));
        if (main->next() || next <= 0)
            continue;
        QVariant newCode, newVer;
        if (!NewCodesOf(file, next, nextVer, newCode, newVer))
            continue;
        // If the file links 120:3 to 121:1 and the maps give 845:1 and 846:1, this sets the next
        // template of 845:1 to 846:1. When the target was not imported, the link stays 0:0 as
        // ImportTemplateMain wrote it.
        RunStatement(repository_,
                     "update Imp_Main set iNextiImpCode=:iNextiImpCode,iNextVerNum=:iNextVerNum  "
                     "where iMainCode =:iMainCode and iVerNum =:iVerNum ",
                     {{"iNextiImpCode", newCode},
                      {"iNextVerNum", newVer},
                      {"iMainCode", maps->value(QStringLiteral("IMAINCODE_NEW"))},
                      {"iVerNum", maps->value(QStringLiteral("IVERNUM_NEW"))}});
    }
}

void TTemplateImport::RelinkParallelTemplates()
{
    DbConnection &file = file_.db();
    auto maps = RunStatement(file, "select * from IMP_MAP", {});
    while (maps->next()) {
        auto links = RunStatement(file, "select *  from IMP_MAIN_PRL where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM ",
                              {{"IMAINCODE", maps->value(QStringLiteral("IMAINCODE"))},
                               {"IVERNUM", maps->value(QStringLiteral("IVERNUM"))}});
        // A template can have several parallel links, and each is resolved separately: a target
        // without a unique map row loses just that link, and the others are still inserted.
        while (links->next()) {
            QVariant code, ver;
            if (!NewCodesOf(file, links->value(QStringLiteral("IMAINCODE_PRL")), links->value(QStringLiteral("IVERNUM_PRL")),
                            code, ver))
                continue;
            // Both ends are written with new codes, the owner's from the IMP_MAP row and the
            // target's from IMP_MAP_2.
            RunStatement(repository_,
                         "insert into IMP_MAIN_PRL(IMAINCODE,IVERNUM,IMAINCODE_PRL,IVERNUM_PRL) "
                         "values(:IMAINCODE,:IVERNUM,:IMAINCODE_PRL,:IVERNUM_PRL)",
                         {{"IMAINCODE", maps->value(QStringLiteral("IMAINCODE_NEW"))},
                          {"IVERNUM", maps->value(QStringLiteral("IVERNUM_NEW"))},
                          {"IMAINCODE_PRL", code},
                          {"IVERNUM_PRL", ver}});
        }
    }
}

} // namespace vx::client
