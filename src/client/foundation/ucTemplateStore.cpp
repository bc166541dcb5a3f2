/*
 * Opens template versions into the editor's datasets, copies a version under a new number, clones
 * a sequence within a version, and deletes or restores versions. The set_ methods fix iMainCode
 * and the version numbers first, and the opening and copying steps read these shared members. A
 * version copy runs on the repository in one transaction: data_copy works out the table suffixes
 * that copy_configurations then replaces, so their order is fixed. A clone runs on the editor's
 * buffer instead. Both copy the rows below a sequence through TSequenceRows, while deletions go
 * through TTemplateRows.
 */
#include "ucTemplateStore.h"

#include "dmMain.h"
#include "ucKeyCounter.h"

#include "client/common/ucPrompter.h"
#include "common/ucDBRoutines.h"
#include "common/ucJobRows.h"
#include "common/ucRowSet.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vx::client {

namespace {

// The columns a copy takes over unchanged from the old row, per table. Keys and the columns a
// copy sets are not listed; a column that is neither listed nor set takes its default.
const QStringList kMainCopied = {
    "sName", "sDescription", "iErrorSetCode", "sDataStkHldr", "sReviewers", "sApprovedBy", "dtApproved",
    "sDocStatus", "iNextiImpCode", "iNextVerNum", "iDeleted", "sWhatIf", "sRulesTrgOn", "sCustFld1",
    "sCustFld2", "sCustFld3", "iRegionCode", "iCustFld1", "iCustFld2", "iCustFld3",
    "iImpMainCode", "iImpVerNum", "dtCustFld1", "dtCustFld2", "dtCustFld3", "iTempType",
    "sSrcDest", "sEncoding", "iExeDirCode", "sBeforeExe", "sBeforeExeConfig", "sRecord_Type",
    "iclass_level", "icaveat_id"};
// Leaves out sCursorType and sCursorLocation, which data_copy sets. A column both listed and set
// would appear twice in the insert.
const QStringList kSrcCopied = {
    "sDBType", "sDBConnStr", "sDBServer", "sDBUserName", "sDBPassword", "sDBSchema", "sBeforeProc",
    "sAfterProc", "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType",
    "sSrcFieldSep", "sSrcFieldHdr", "sSrcDateFmt", "sSrcTimeFmt", "iSrcDirCode", "iBkUpDirCode",
    "sIsolationLevel", "iClientMaxRec", "iCacheSize", "sExecuteOptions", "iDBConnTmOt", "iDBComTmOt",
    "iQryTmOt", "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info"};
// sTransControl and sStopDBErr are missing because data_copy fills them with a default when they
// are empty.
const QStringList kDestCopied = {
    "sDBType", "sDBConnStr", "sDBServer", "sDBUserName", "sDBPassword", "sDBSchema", "sBeforeProc",
    "sAfterProc", "sBeforeParamName", "sBeforeParamType", "sAfterParamName", "sAfterParamType",
    "sIsolationLevel", "sCursorLocation", "sCursorType", "iCommitEvery", "iDestDirCode", "iDBConnTmOt",
    "iDBComTmOt", "iQryTmOt", "iClientMaxRec", "sLockType", "sMarshalMethod", "sEncoding", "sEncoding_Info"};
const QStringList kXmlCopied = {"sXmlElement", "sXmlFile", "sXmlFields", "sXmlFieldsType"};
// sDescription is listed for the version copy; the clone takes it out again to set its own text.
// The SQL texts are kept apart below because a version copy may have to rewrite them.
const QStringList kCfgCopied = {
    "sDescription", "sSrcBefProc", "sSrcAftProc", "sDestBefProc", "sDestAftProc", "sAftLdRecScpts",
    "sSrcFileName", "sSrcKey1", "sSrcKey2", "sSrcKey3", "sSrcKey1Type", "sSrcKey2Type", "sSrcKey3Type",
    "sSrcAcceptedTbl", "iTruncateAccTbl", "sSrcFileMask", "iSrcFileRecLen", "sSrcFileFiller", "sBfrScpts",
    "sAftScpts", "sParamListName", "sParamListType", "sRecInd", "sRecTerm", "iFileSkipRecs", "iMinCounter",
    "iMaxCounter", "sIncFieldName", "sIncFieldType", "sIncFieldLastValue"};
// The SQL texts of a sequence that name XML staging tables.
const QStringList kCfgSqlTexts = {"sSrcSqlQry", "sSqlHeader", "sSqlFooter"};
// iFldCode is copied unchanged, here and for destination columns, because rules refer to their
// column by it.
const QStringList kSrcFldCopied = {"iFldCode", "sFldName", "sFldType", "iFldLen", "iDecimals", "iFldPosInFile",
                                   "iFldStratPos", "iVertual", "sFldMap", "sFldDefValue", "sFldFiller"};
const QStringList kDestTblCopied = {
    "iTblCode", "sTblName", "sPurge", "sPrmyKey", "sKey2", "sKey3", "sMethod", "sLog", "sActionTrg",
    "sSqlFileName", "sDestFileType", "iDestFileRecLen", "sDestDateFmt", "sDestTimeFmt", "sHeaderSep",
    "sBodySep", "sFooterSep", "sHeaderQt", "sBodyQt", "sFooterQt", "iDestDirCode", "iTblSeq"};
const QStringList kDestFldCopied = {"iFldCode", "iTblCode", "sFldName", "sFldType", "iFldLen", "iDecimals",
                                    "sFldIsMand", "sFldMap", "sAppend", "sFldDefValue", "sFldFiller",
                                    "iFldPosInFile"};
// iRuleCode is left out because TSequenceRows::rules decides between the old code and a new one.
const QStringList kRuleCopied = {"iFldCode", "iRuleType", "sRuleName", "iErrorNum", "sRulZiv"};

// The tables whose versions get_count may count, each by its template code column.
const QStringList kVersionedTables = {"Imp_Main", "Imp_Src", "Imp_Dest", "Imp_Cfg", "Xml_List", "Imp_Src_Fld",
                                      "Imp_Dest_Tbl", "Imp_Dest_Fld", "Imp_Rules"};

using TValues = std::vector<std::pair<QString, QVariant>>;

// Runs a statement on one version's keys.
void ExecOnVersion(DbConnection &db, const QString &sql, qint64 mainCode, qint64 verNum)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(u"iMainCode", mainCode);
    q.setValue(u"iVerNum", verNum);
    q.exec();
}

// The rows of a select on the version's keys (and a sequence code, where the text names one).
TRowSet SelectRows(DbConnection &db, const QString &sql, qint64 mainCode, qint64 verNum, qint64 cfgCode = 0)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(u"iMainCode", mainCode);
    q.setValue(u"iVerNum", verNum);
    // Lets one helper serve both kinds of select: cfgCode is ignored when the text has no
    // :iCfgCode.
    if (q.hasParam(u"iCfgCode"))
        q.setValue(u"iCfgCode", cfgCode);
    TRowSet rows;
    rows.Open(q);
    return rows;
}

// Inserts one row: the listed columns of the current row of `from`, then the set values.
void InsertRow(DbConnection &db, const QString &table, const TRowSet &from, const QStringList &copied,
               const TValues &set)
{
    // Columns and parameters are filled in step, each parameter named after its column. Copying
    // sName and setting iVerNum gives "(sName,iVerNum) values (:sName,:iVerNum)". `from` must
    // stand on a row, and no column may be in both lists.
    QStringList columns, params;
    for (const QString &c : copied) {
        columns << c;
        params << ":" + c;
    }
    for (const auto &[c, v] : set) {
        columns << c;
        params << ":" + c;
    }
    SqlStatement q(db);
    q.setSql("insert into " + table + " (" + columns.join(',') + ") values (" + params.join(',') + ")");
    for (const QString &c : copied)
        q.setValue(c, from.Value(c));
    for (const auto &[c, v] : set)
        q.setValue(c, v);
    q.exec();
}

// One processing sequence's rows below its sequence row, copied from one version and sequence
// code to another (the same database): source columns, destination tables and columns, rules.
struct TSequenceRows {
    DbConnection &db;
    qint64 mainCode;
    // The source pair selects the rows to read and the target pair goes into the new rows. A
    // version copy changes only the version, a clone only the sequence code.
    qint64 fromVer, fromCfg;
    qint64 toVer, toCfg;

    TValues keys(const char *cfgColumn = "iCfgCode") const
    {
        // The target's keys, which replace those of the row read; InsertRow adds them to the
        // copied columns.
        return {{"iMainCode", mainCode}, {"iVerNum", toVer}, {cfgColumn, toCfg}};
    }
    TRowSet rows(const QString &table, const QString &order = QString()) const
    {
        return SelectRows(db,
                          "select * from " + table + " where iMainCode = :iMainCode and iVerNum = :iVerNum "
                              "and iCfgCode = :iCfgCode" + (order.isEmpty() ? QString() : " order by " + order),
                          mainCode, fromVer, fromCfg);
    }
    void copyAll(const QString &table, const QStringList &copied, const QString &order) const
    {
        // The rows are selected before the first insert, and the inserts go into the same table
        // under the target's keys.
        TRowSet from = rows(table, order);
        for (from.First(); !from.Eof(); from.Next())
            InsertRow(db, table, from, copied, keys());
    }
    void sourceFields() const { copyAll("Imp_Src_Fld", kSrcFldCopied, "iFldPosInFile"); }
    void destTables() const { copyAll("Imp_Dest_Tbl", kDestTblCopied, "iTblSeq"); }
    void destFields() const { copyAll("Imp_Dest_Fld", kDestFldCopied, "iTblCode, iFldPosInFile"); }
    // newRuleCode null: rule codes are kept.
    void rules(const std::function<qint64()> &newRuleCode) const
    {
        TRowSet from = rows("Imp_Rules", "iRuleCode");
        for (from.First(); !from.Eof(); from.Next()) {
            TValues set = keys();
            // A version copy keeps the code, as the new version number tells the rules apart. A
            // clone stays in the same version and passes a generator, called once per rule.
            set.emplace_back("iRuleCode", newRuleCode ? QVariant(newRuleCode()) : from.Value("iRuleCode"));
            InsertRow(db, "Imp_Rules", from, kRuleCopied, set);
        }
    }
};

} // namespace

// editorLink may be null: deleting, restoring and unlocking versions in the repository need no
// editor, while the methods that do go through editor().
Tuc_Config::Tuc_Config(Tdm_main &dm, DbConnection &repository, TTemplateEditorLink *editorLink)
    : frm(editorLink), dm_(dm), repository_(repository)
{
}

// Turns a missing editor into an error with a clear text instead of a null dereference.
TTemplateEditorLink &Tuc_Config::editor() const
{
    if (!frm)
        throw EVxError("The template store is not bound to a template editor");
    return *frm;
}

// Draws codes from a named counter over the connection dm_ provides for it, not over the
// repository or the edit buffer that the new rows go to.
qint64 Tuc_Config::nextCode(const QString &counter)
{
    return TKeyCounter::Next(dm_.counterConnection(), counter);
}

// ---- opening --------------------------------------------------------------------------------

void Tuc_Config::Open_tables(qint64 pi_ID, qint64 pi_version)
{
    // Expects the editor to have been told of the version through VersionOpening, since an editor
    // with an edit buffer fills it there. The main tables are opened first and the lists that
    // depend on the current sequence last.
    TTemplateEditorLink &e = editor();
    // Parameters are set between Close and Open, so the dataset is read afresh for the requested
    // version.
    const auto reopen = [&](TQueryDataSet &ds) {
        ds.Close();
        ds.SetParam(QStringLiteral("IMAINCODE"), pi_ID);
        ds.SetParam(QStringLiteral("IVERNUM"), pi_version);
        ds.Open();
    };
    reopen(e.qry_IMP_MAIN());
    reopen(e.qry_IMP_SRC());
    // Read only after the reopen, so that the box shows the password of this version and not of
    // the one open before.
    e.setSrcPassword(ReadStoredPassword(e.qry_IMP_SRC().Value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Password));
    reopen(e.qry_IMP_DEST());
    e.setDestPassword(
        ReadStoredPassword(e.qry_IMP_DEST().Value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Password));
    reopen(e.qry_xml_List());
    reopen(e.qry_Imp_Cfg());
    // The detail lists still hold rows of the previous version's sequence. They are closed here
    // and reopened by OpenDestTblSrcFlds, which needs qry_Imp_Cfg already open on its current
    // sequence.
    e.tb_Sys_ErrorsSet().Close();
    e.qry_Imp_Src_Fld().Close();
    e.qry_Imp_Dest_Tbl().Close();
    e.qry_Imp_Dest_Fld().Close();
    e.tb_Sys_ErrorsSet().Open();
    e.OpenDestTblSrcFlds(false);
}

void Tuc_Config::set_new()
{
    // Starts a template under a fresh code. The datasets are opened on the still empty version
    // first, so that the inserted main, source and destination rows exist only in the datasets
    // until they are posted.
    TTemplateEditorLink &e = editor();
    iMainCode = nextCode(QStringLiteral("SEQ_ImpMainCode"));
    iVerNum_Current = get_count(QStringLiteral("IMP_MAIN"), QStringLiteral("iMainCode"), iMainCode);
    // Must come before Open_tables, so that the datasets read a buffer prepared for the new
    // version.
    e.VersionOpening(iMainCode, iVerNum_Current);
    Open_tables(iMainCode, iVerNum_Current);
    const auto insertKeys = [this](TQueryDataSet &ds) {
        ds.Insert();
        ds.SetFieldValue(ds.FieldIndex(QStringLiteral("iMainCode")), iMainCode);
        ds.SetFieldValue(ds.FieldIndex(QStringLiteral("iVerNum")), iVerNum_Current);
    };
    insertKeys(e.qry_IMP_MAIN());
    e.qry_IMP_MAIN().SetFieldValue(e.qry_IMP_MAIN().FieldIndex(QStringLiteral("sCreatedBy")), e.sUserId());
    insertKeys(e.qry_IMP_SRC());
    insertKeys(e.qry_IMP_DEST());
    e.qry_Imp_Cfg().Close();
    e.qry_Imp_Cfg().SetParam(QStringLiteral("IMAINCODE"), iMainCode);
    e.qry_Imp_Cfg().SetParam(QStringLiteral("IVERNUM"), iVerNum_Current);
    e.qry_Imp_Cfg().Open();
    // A new template has no sequence yet, so the lists below one stay closed.
    e.qry_Imp_Src_Fld().Close();
    e.qry_Imp_Dest_Tbl().Close();
    e.qry_Imp_Dest_Fld().Close();
}

void Tuc_Config::readTemplateListRow(QString *status)
{
    // Takes the template and version from the current row of the main template list; the set_
    // methods for editing and viewing start here. A list that is missing, closed or at its end
    // raises, so the members keep their former values.
    TQueryDataSet *list = dm_.qry_Imp_Main;
    if (!list || !list->Active() || list->Eof())
        throw EVxError("No template is selected");
    iMainCode = list->Integer(QStringLiteral("iMainCode"));
    iVerNum_Current = list->Integer(QStringLiteral("iVerNum"));
    // Viewing does not depend on the status and passes null.
    if (status)
        *status = list->Text(QStringLiteral("sStatus"));
}

void Tuc_Config::set_edit()
{
    // A version with the status "Ready" is not edited itself: its rows are copied to a new
    // version, which is opened instead. With any other status the version is opened in place.
    TTemplateEditorLink &e = editor();
    QString status;
    readTemplateListRow(&status);
    if (status != QLatin1String("Ready")) {
        e.VersionOpening(iMainCode, iVerNum_Current);
        Open_tables(iMainCode, iVerNum_Current);
        return;
    }
    bNewVersion = true;
    // Saved before iVerNum_Current is overwritten, because the copy reads the old version from
    // here. Editing version 3 where 5 is the highest gives previous 3 and current 6.
    iVerNum_Previous = iVerNum_Current;
    e.VersionOpening(iMainCode, iVerNum_Previous);
    Open_tables(iMainCode, iVerNum_Previous);
    iVerNum_Current = get_count(QStringLiteral("IMP_MAIN"), QStringLiteral("iMainCode"), iMainCode);
    Edit_tables();
    // The editor is told again, as the datasets now have to show the new version's rows and not
    // those of the old one.
    e.VersionOpening(iMainCode, iVerNum_Current);
    Open_tables(iMainCode, iVerNum_Current);
    // The copy inserts no source or destination row where the old version had none, so an empty
    // one is started here with its keys, giving the editor a row to fill in.
    for (TQueryDataSet *ds : {&e.qry_IMP_SRC(), &e.qry_IMP_DEST()}) {
        if (!ds->IsEmpty())
            continue;
        ds->Insert();
        ds->SetFieldValue(ds->FieldIndex(QStringLiteral("iMainCode")), iMainCode);
        ds->SetFieldValue(ds->FieldIndex(QStringLiteral("iVerNum")), iVerNum_Current);
    }
}

void Tuc_Config::set_view()
{
    // Opens the selected version under its own number whatever its status, without a copy; the
    // controls are made read-only once the data is open.
    readTemplateListRow(nullptr);
    editor().VersionOpening(iMainCode, iVerNum_Current);
    Open_tables(iMainCode, iVerNum_Current);
    editor().setReadOnly();
}

// ---- numbers --------------------------------------------------------------------------------

qint64 Tuc_Config::get_count(const QString &pi_table_name, const QString &pi_ID_name, qint64 pi_ID_value)
{
    // The names come from callers' texts: only the template tables and their code column are
    // put into the statement, and the value is bound.
    const auto known = std::find_if(kVersionedTables.begin(), kVersionedTables.end(), [&](const QString &name) {
        return name.compare(pi_table_name, Qt::CaseInsensitive) == 0;
    });
    if (known == kVersionedTables.end() || pi_ID_name.compare(QLatin1String("iMainCode"), Qt::CaseInsensitive) != 0)
        throw EVxError("Versions cannot be counted in " + pi_table_name + "." + pi_ID_name);
    // Counts in the repository even while an editor is bound.
    SqlStatement q(repository_);
    // The table name is taken from the list, in the list's spelling, and not from the caller's
    // argument.
    q.setSql("select max(ivernum) as n_Vernum from " + *known + " where iMainCode = :value");
    q.setValue(u"value", pi_ID_value);
    q.exec();
    // One above the highest number, not the number of versions: versions 1, 2 and 5 give 6, so a
    // gap left by a deletion is not filled.
    return (q.next() ? qint64(q.numberValue(0)) : 0) + 1;
}

// The next position at the end of a version's sequences, found from the highest one: positions 1,
// 2 and 4 give 5.
qint64 NextCfgSeq(DbConnection &db, qint64 pi_TemplateID, qint64 pi_VersionNo)
{
    SqlStatement q(db);
    q.setSql("select max(iCfgSeq) as maxSeq from Imp_Cfg where iMainCode=:iMainCode and iVerNum=:iVerNum ");
    q.setValue(u"iMainCode", pi_TemplateID);
    q.setValue(u"iVerNum", pi_VersionNo);
    q.exec();
    return (q.next() ? qint64(q.numberValue(0)) : 0) + 1;
}

qint64 Tuc_Config::get_cfgSeq(qint64 pi_TemplateID, qint64 pi_VersionNo)
{
    // With an editor bound the buffer is asked, because sequences added during the edit are there
    // and not yet in the repository.
    return NextCfgSeq(frm ? frm->EditBuffer() : repository_, pi_TemplateID, pi_VersionNo);
}

// ---- version copy ---------------------------------------------------------------------------

void Tuc_Config::Edit_tables()
{
    // Called only for its check: without an editor this raises before a transaction is begun.
    editor();
    // Both steps share one transaction, so a failure leaves no half-copied version behind.
    // data_copy must run first, because it sets the suffixes that copy_configurations uses.
    repository_.inOwnTransaction([this] {
        data_copy();
        copy_configurations();
    });
    // Reopened after the commit so that the list includes the new version.
    if (dm_.qry_Imp_Main && dm_.qry_Imp_Main->Active()) {
        dm_.qry_Imp_Main->Close();
        dm_.qry_Imp_Main->Open();
    }
}

void Tuc_Config::data_copy()
{
    // Copies the rows that belong to the version as a whole: main row, links, source and
    // destination. It reads iVerNum_Previous and writes iVerNum_Current, both set by set_edit
    // beforehand.
    const QString user = editor().sUserId();
    // Cleared so that the suffixes of an earlier copy cannot rename anything in a version whose
    // source is not XML.
    sOldTblExt.clear();
    sNewTblExt.clear();
    const qint64 oldVer = iVerNum_Previous;
    const TValues newKeys = {{"iMainCode", iMainCode}, {"iVerNum", iVerNum_Current}};
    const QString byVersion = " where iMainCode = :iMainCode and iVerNum = :iVerNum";

    TRowSet main = SelectRows(repository_, "select * from Imp_Main" + byVersion, iMainCode, oldVer);
    if (!main.IsEmpty()) {
        // The copy starts its own life: the current user as creator, status "Edit", and the
        // version it came from in iOrigVerNum.
        TValues set = newKeys;
        set.insert(set.end(), {{"sCreatedBy", user},
                               {"sStatusChgBy", user},
                               {"dtStatusdate", QDateTime::currentDateTime()},
                               {"sStatus", QStringLiteral("Edit")},
                               {"iOrigVerNum", oldVer},
                               // The editor's lock comes with the copy, in its transaction: no
                               // other user can claim the new version before it is edited.
                               {"iLocked", 1},
                               {"sLockedBy", user}});
        InsertRow(repository_, "Imp_Main", main, kMainCopied, set);
    }

    TRowSet links = SelectRows(repository_, "select * from IMP_MAIN_PRL" + byVersion, iMainCode, oldVer);
    // Only links that start from the old version are repeated; rows in which it is the linked side
    // stay as they are.
    for (links.First(); !links.Eof(); links.Next())
        InsertRow(repository_, "IMP_MAIN_PRL", links, {"iMainCode_Prl", "iVerNum_Prl"}, newKeys);

    TRowSet src = SelectRows(repository_, "select * from Imp_Src" + byVersion, iMainCode, oldVer);
    if (!src.IsEmpty()) {
        const QString type = src.Text("sDBType");
        TValues set = newKeys;
        set.emplace_back("sCursorType", QStringLiteral("Keyset"));
        // Both SQL Server types get a client cursor whatever the old row says; other types keep
        // their stored location.
        const bool sqlServer = type == QLatin1String("SQL Server") || type == QLatin1String("SQL Server Native");
        set.emplace_back("sCursorLocation", sqlServer ? QVariant(QStringLiteral("Client")) : src.Value("sCursorLocation"));
        InsertRow(repository_, "Imp_Src", src, kSrcCopied, set);
        // The staging tables of these sources carry template and version in their names. For
        // template 57 copied from version 3 to 6 the suffixes are "_57_3" and "_57_6".
        if (type == QLatin1String("XML-ADO-RS") || type == QLatin1String("XML-RS")) {
            sOldTblExt = "_" + QString::number(iMainCode) + "_" + QString::number(oldVer);
            sNewTblExt = "_" + QString::number(iMainCode) + "_" + QString::number(iVerNum_Current);
        }
    }

    TRowSet dest = SelectRows(repository_, "select * from Imp_Dest" + byVersion, iMainCode, oldVer);
    if (!dest.IsEmpty()) {
        TValues set = newKeys;
        // An empty setting in the old row becomes "Yes" in the copy; a filled one is kept.
        for (const char *column : {"sTransControl", "sStopDBErr"}) {
            const QString value = dest.Text(column);
            set.emplace_back(column, value.isEmpty() ? QStringLiteral("Yes") : value);
        }
        InsertRow(repository_, "Imp_Dest", dest, kDestCopied, set);
    }
}

void Tuc_Config::copy_configurations()
{
    const qint64 oldVer = iVerNum_Previous;
    // Points a text at the new version's staging tables: with suffixes "_57_3" and "_57_6",
    // "select * from Orders_57_3" becomes "select * from Orders_57_6". Null stays null, and
    // without suffixes the text is returned unchanged.
    const auto renamed = [this](const QVariant &text) {
        if (text.isNull() || sOldTblExt.isEmpty() || sNewTblExt.trimmed().isEmpty())
            return text;
        return QVariant(text.toString().replace(sOldTblExt, sNewTblExt, Qt::CaseSensitive));
    };
    const TValues newKeys = {{"iMainCode", iMainCode}, {"iVerNum", iVerNum_Current}};

    TRowSet xml = SelectRows(repository_, "select * from Xml_List where iMainCode = :iMainCode and iVerNum = :iVerNum",
                             iMainCode, oldVer);
    for (xml.First(); !xml.Eof(); xml.Next()) {
        TValues set = newKeys;
        // The table name and the SQL texts of the sequences below go through the same replacement,
        // so that they still agree in the copy.
        set.emplace_back("sTableName", renamed(xml.Value("sTableName")));
        InsertRow(repository_, "Xml_List", xml, kXmlCopied, set);
    }

    TRowSet cfg = SelectRows(repository_,
                             "select * from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum order by iCfgSeq",
                             iMainCode, oldVer);
    for (cfg.First(); !cfg.Eof(); cfg.Next()) {
        // The sequence keeps its code in the new version, so the same code serves to read the old
        // detail rows and to write the new ones.
        const qint64 code = cfg.Integer("iCfgCode");
        TValues set = newKeys;
        // Position is kept, but the running counter starts again at 0.
        set.insert(set.end(), {{"iCfgCode", code}, {"iCfgSeq", cfg.Value("iCfgSeq")}, {"iCurrentCounter", 0}});
        for (const QString &column : kCfgSqlTexts)
            set.emplace_back(column, renamed(cfg.Value(column)));
        InsertRow(repository_, "Imp_Cfg", cfg, kCfgCopied, set);
        // Everything below the sequence follows while its code is at hand, in the same
        // transaction.
        copy_SourceFields(code);
        copy_DestTables(code);
        copy_DestFields(code, oldVer);
        copy_Rules(code, oldVer, iVerNum_Current);
    }
}

void Tuc_Config::copy_SourceFields(qint64 iCFGCode)
{
    // The braces fill TSequenceRows in member order: connection, template, source version and
    // sequence, then target version and sequence.
    TSequenceRows{repository_, iMainCode, iVerNum_Previous, iCFGCode, iVerNum_Current, iCFGCode}.sourceFields();
}

void Tuc_Config::copy_DestTables(qint64 iCFGCode)
{
    TSequenceRows{repository_, iMainCode, iVerNum_Previous, iCFGCode, iVerNum_Current, iCFGCode}.destTables();
}

void Tuc_Config::copy_DestFields(qint64 iCfgCode, qint64 iVerNumOld)
{
    TSequenceRows{repository_, iMainCode, iVerNumOld, iCfgCode, iVerNum_Current, iCfgCode}.destFields();
}

void Tuc_Config::copy_Rules(qint64 iCFGCode, qint64 iVerNumOld, qint64 iVerNumNew)
{
    // The empty function makes rules() keep the rule codes.
    TSequenceRows{repository_, iMainCode, iVerNumOld, iCFGCode, iVerNumNew, iCFGCode}.rules({});
}

// ---- clone ----------------------------------------------------------------------------------

void Tuc_Config::copy_SingleConfiguration()
{
    // Clones the current sequence, with its columns, tables and rules, inside the version being
    // edited. It works on the edit buffer, so the repository is not touched by the new rows.
    TTemplateEditorLink &e = editor();
    DbConnection &db = e.EditBuffer();
    TQueryDataSet &sequences = e.qry_Imp_Cfg();
    if (!sequences.Active() || sequences.Eof())
        throw EVxError("No processing sequence is selected");
    const qint64 oldCfg = sequences.Integer(QStringLiteral("iCfgCode"));
    const qint64 newCfg = nextCode(QStringLiteral("SEQ_ImpCfgCode"));
    db.inOwnTransaction([&] {
        // Read again from the buffer's table instead of from the dataset's row; a sequence that
        // has no row there raises before anything is inserted.
        TRowSet cfg = SelectRows(db,
                                 "select * from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum "
                                 "and iCfgCode = :iCfgCode",
                                 iMainCode, iVerNum_Current, oldCfg);
        if (cfg.IsEmpty())
            throw EVxError("No processing sequence is selected");
        SqlStatement count(db);
        count.setSql("select count(*) from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum");
        count.setValue(u"iMainCode", iMainCode);
        count.setValue(u"iVerNum", iVerNum_Current);
        count.exec();
        const qint64 sequenceCount = count.next() ? qint64(count.numberValue(0)) : 0;
        count.close();

        TValues set = {{"iMainCode", iMainCode}, {"iVerNum", iVerNum_Current}, {"iCfgCode", newCfg},
                       {"iCfgSeq", sequenceCount + 1}, {"iCurrentCounter", 0}};
        // Taken over unchanged: the clone belongs to the same version and therefore reads the same
        // staging tables.
        for (const QString &column : kCfgSqlTexts)
            set.emplace_back(column, cfg.Value(column));
        QStringList copied = kCfgCopied;
        // The description is set below, so it must leave the copied list or the insert would name
        // it twice. "Load orders" becomes "Load orders ( Clone )".
        copied.removeAll(QStringLiteral("sDescription"));
        set.emplace_back("sDescription", cfg.Text("sDescription") + " ( Clone )");
        InsertRow(db, "Imp_Cfg", cfg, copied, set);

        // Source and target version are equal and only the sequence code differs. Column and table
        // codes repeat, which is why rules are told apart by their sequence code as well.
        const TSequenceRows rows{db, iMainCode, iVerNum_Current, oldCfg, iVerNum_Current, newCfg};
        rows.sourceFields();
        rows.destTables();
        rows.destFields();
        // Each rule gets a new code, since original and clone lie in the same version.
        rows.rules([this] { return nextCode(QStringLiteral("SEQ_ImpRulCode")); });
    });
}

// ---- deletion, restore, lock ----------------------------------------------------------------

void Tuc_Config::Delete_Template(qint64 code, qint64 version, bool pi_bRecycleBin)
{
    // The rows change together, so a failure leaves the version whole; the run log table goes
    // only once they are committed.
    repository_.inOwnTransaction([&] {
        // The recycle bin keeps the version's rows and only marks the main row, clearing its
        // reference to a next version.
        if (pi_bRecycleBin) {
            ExecOnVersion(repository_,
                          "update Imp_Main set iDeleted=1,INEXTIIMPCODE=0,INEXTVERNUM=0  where iMainCode = :iMainCode "
                          "and iVerNum = :iVerNum ",
                          code, version);
            ExecOnVersion(repository_, "delete from IMP_MAIN_PRL where iMainCode = :iMainCode and iVerNum = :iVerNum ",
                          code, version);
            // The second delete covers rows in which this version is the linked side, so that no
            // other version still points to it.
            ExecOnVersion(repository_,
                          "delete from IMP_MAIN_PRL where iMainCode_Prl = :iMainCode and iVerNum_Prl = :iVerNum ",
                          code, version);
            // Leaves only the lambda: the log entry and the dropping of the run log table below
            // follow in both cases.
            return;
        }
        TTemplateRows rows(repository_);
        // The sequence codes have to be read before the sequence rows are deleted further down.
        TRowSet sequences =
            SelectRows(repository_, "select * from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum", code,
                       version);
        for (sequences.First(); !sequences.Eof(); sequences.Next())
            rows.Delete_CfgRule(version, sequences.Integer("iCfgCode"));
        rows.Delete_DBSource(code, version);
        rows.Delete_DBDestination(code, version);
        // With kAllCodes this deletes just the sequence rows, so the calls after it clear the
        // lower tables one by one.
        rows.Delete_DBConfiguration(code, version, kAllCodes);
        rows.Delete_DBSrcFld(code, version, kAllCodes, kAllCodes);
        rows.Delete_DBDestTabl(code, version, kAllCodes, kAllCodes);
        rows.Delete_DBDestFld(code, version, kAllCodes, kAllCodes, kAllCodes);
        rows.Delete_XML_List(code, version);
        // Takes the version's remaining rules, including any whose sequence has no row.
        ExecOnVersion(repository_, "delete from Imp_Rules where iMainCode = :iMainCode and iVerNum = :iVerNum ", code,
                      version);
        ExecOnVersion(repository_, "delete from Imp_Main where iMainCode = :iMainCode and iVerNum = :iVerNum ", code,
                      version);
    });
    dm_.InsertTemplateLog(repository_, pi_bRecycleBin ? QStringLiteral("Move to recycle bin") : QStringLiteral("Delete"),
                          double(code), double(version));
    dropRunLogTable(code, version);
}

void Tuc_Config::dropRunLogTable(qint64 code, qint64 version)
{
    // The name is worked out from template and version. The existence test lets a version without
    // such a table be deleted without an error.
    const QString table = JobLogTableName(double(code), double(version));
    SqlStatement q(repository_);
    if (TableExists(q, table, repository_.dbType()))
        repository_.exec("Drop table " + table);
}

void Tuc_Config::Restore_Template(qint64 code, qint64 version)
{
    // Turns back only the deleted mark; links removed by the move to the recycle bin are not put
    // back.
    ExecOnVersion(repository_, "update Imp_Main set iDeleted = 0 where iMainCode = :iMainCode and iVerNum = :iVerNum ",
                  code, version);
    dm_.InsertTemplateLog(repository_, QStringLiteral("Restore"), double(code), double(version));
}

void Tuc_Config::UpdateLockedBy(qint64 code, qint64 version)
{
    // Releases the lock that data_copy sets on a new version. Only iLocked changes; the name in
    // sLockedBy stays.
    ExecOnVersion(repository_, "update Imp_Main set iLocked = 0 where iMainCode = :iMainCode and iVerNum = :iVerNum ",
                  code, version);
}

// This and the following Delete_ methods run on the connection buffer() gives, unlike
// Delete_Template, which works on the repository. TTemplateRows holds no more than a reference to
// it, so one is made per call.
void Tuc_Config::Delete_DBSource(qint64 code, qint64 version) { TTemplateRows(buffer()).Delete_DBSource(code, version); }

void Tuc_Config::Delete_DBDestination(qint64 code, qint64 version)
{
    TTemplateRows(buffer()).Delete_DBDestination(code, version);
}

void Tuc_Config::Delete_DBConfiguration(qint64 code, qint64 version, qint64 iCfgCode)
{
    // A sequence code takes everything below the sequence with it; kAllCodes deletes the sequence
    // rows alone.
    TTemplateRows(buffer()).Delete_DBConfiguration(code, version, iCfgCode);
}

void Tuc_Config::Delete_DBSrcFld(qint64 code, qint64 version, qint64 iCfgCode, qint64 iFldCode)
{
    TTemplateRows(buffer()).Delete_DBSrcFld(code, version, iCfgCode, iFldCode);
}

void Tuc_Config::Delete_DBDestTabl(qint64 code, qint64 version, qint64 iCfgCode, qint64 iTblCode)
{
    TTemplateRows(buffer()).Delete_DBDestTabl(code, version, iCfgCode, iTblCode);
}

void Tuc_Config::Delete_DBDestFld(qint64 code, qint64 version, qint64 iCfgCode, qint64 iTblCode, qint64 iFldCode)
{
    TTemplateRows(buffer()).Delete_DBDestFld(code, version, iCfgCode, iTblCode, iFldCode);
}

void Tuc_Config::Delete_FldRule(qint64 code, qint64 version, qint64 iCfgCode, qint64 iFldCode)
{
    // A column code of kAllCodes deletes nothing here, whereas in the other deletes it widens the
    // range.
    TTemplateRows(buffer()).Delete_FldRule(code, version, iCfgCode, iFldCode);
}

void Tuc_Config::Delete_CfgRule(qint64 version, qint64 iCfgCode) { TTemplateRows(buffer()).Delete_CfgRule(version, iCfgCode); }

void Tuc_Config::Delete_XML_List(qint64 code, qint64 version) { TTemplateRows(buffer()).Delete_XML_List(code, version); }

bool Tuc_Config::MoveRecUp(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName)
{
    return dm_.MoveRecUp(pi_ADODataset, pi_sFieldName);
}

bool Tuc_Config::MoveRecDown(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName)
{
    return dm_.MoveRecDown(pi_ADODataset, pi_sFieldName);
}

int Tuc_Config::CloseWithoutSave(bool bTerminate)
{
    // When the program must end, the question offers only Yes and No; otherwise Cancel is a third
    // answer the caller has to handle.
    const QString text = dm_.Get_Message(4);
    return bTerminate ? ConfirmYesNo(text) : ConfirmYesNoCancel(text);
}

} // namespace vx::client
