#pragma once
// The record classes a running job keeps in memory (rules, source and destination columns, the
// sequence journal, the rejection, statistics and check-point records) and the destination
// table object TbcImp_Dest_Tbl: its statements (DataClasses.cpp), its values and the outbound
// plug-in (ucDestValues.cpp) and its files and export journal (ucDestFiles.cpp).
#include "common/DLLInterface.h"
#include "common/ucAppConstants.h"
#include "common/ucFormatSettings.h"
#include "common/vxSqlStatement.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "server/BaseDataClass.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vx {
class TExpression;
struct TCompiledExpr;
} // namespace vx

namespace vx::server {

class Tdm_Main;

class TdcImpRules : public TdcBase {
public:
    void SetFieldsValues(const TRowSet &r) override;
    double iRuleCode = 0, iCfgCode = 0, iFldCode = 0, iVerNum = 0;
    int iRuleType = 0;
    QString sRuleName;
    int iErrorNum = 0;
    QString sRulZiv;
};

using TRuleList = std::vector<std::unique_ptr<TdcImpRules>>;

class TdcImp_Src_Fld : public TdcBase {
public:
    void SetFieldsValues(const TRowSet &r) override;
    double iFldCode = 0, iCfgCode = 0, iMainCode = 0, iVerNum = 0;
    QString sFldName, sFldType;
    TFieldType FldDBType = ftUnknown;
    int iFldLen = 0, iFldPosInFile = 0, iFldStratPos = 0;
    QString sFldMap, sFldDefValue, sFldFiller;
    QString sValue;
    // A file's field loaded as its UTF-8 bytes (valid while its record is current) is decoded
    // into sValue only when its text is asked for.
    QByteArrayView pendingUtf8;
    bool bValuePending = false;
    const QString &Value()
    {
        if (bValuePending) {
            bValuePending = false;
            sValue = pendingUtf8.isEmpty() ? QString() : platform::fromUtf8KeepingMark(pendingUtf8);
        }
        return sValue;
    }
    QByteArray BlobValue;
    bool bBlob = false, bBytes = false, bDatetime = false, bWideMemo = false;
    TRuleList doaImpRules;
    int iVertual = 0;
    bool bNotVertual = true;
    // Where the record loader finds this column, kept between records: the source column
    // (valid for one cursor layout) and the rule engine's variable slot (for one generation).
    uint64_t iSrcLayout = 0, iVarGeneration = 0;
    int iSrcColumn = -1, iVarSlot = 0;
};

using TSrcFieldList = QList<TdcImp_Src_Fld *>;

// A value its destination column cannot take (a text that is no date for a DATE column). The
// column's name and mapping rule travel with the conversion's text, so that the job's message
// can name the column, the record and the source values the rule read.
class EDestValueError : public EConvertError {
public:
    EDestValueError(const QString &column, const QString &mapping, const QString &message)
        : EConvertError(message), sColumn(column), sMapping(mapping)
    {
    }
    QString sColumn;
    QString sMapping;
};

class TdcImp_Dest_Fld : public TdcBase {
public:
    void SetFieldsValues(const TRowSet &r) override;
    double iFldCode = 0, iTblCode = 0, iCfgCode = 0, iMainCode = 0, iVerNum = 0;
    QString sFldName, sDestFldType;
    TQVFieldType ftFldType = ftQVString;
    int iFldLen = 0;
    QString sFldIsMand, sFldMap, sAppend;
    int iFldPosInFile = 0;
    QString sFldDefValue, sFldFiller;
    QString sValue;
    QByteArray BlobValue;
    bool bBlob = false, bBytes = false;
    TRuleList doaImpRules;
    // The field's parameter in the destination statement text it was last set in: that
    // text's number (SqlStatement::textId) and the parameter's position there.
    quint64 paramTextId = 0;
    int paramIndex = -1;
    // sFldMap compiled by the engine that runs it, when it only names a variable (see
    // TucApplication::EvalMapping); mapText is the text it was compiled from.
    const TExpression *mapEngine = nullptr;
    QString mapText;
    std::shared_ptr<const TCompiledExpr> mapNamed;
    // Whether the column's value may go to the writer as bytes, once decided (-1: not yet).
    signed char bytesTaken = -1;
};

class Tdc_Cfg_Jnl : public TdcBase {
public:
    double iJobCode = 0;
    int iCfgCode = 0;
    int iCurrentCounter = 0;
    int iIncFldVisable = 1;
    QString sIncFieldLastValue, sParamListValue, sMinIncFieldValue, sMaxIncFieldValue;
};

class TdcRejected : public TdcBase {
public:
    double iJobCode = 0, iRuleCode = 0;
    int iFrom = 0;
    QString sParam1, sParam2, sParam3, sKey1, sKey2, sKey3, MapExc;
};

class TdcJobStats : public TdcBase {
public:
    double iJobCode = 0;
    int iCfgCode = 0;
    QString sTblName;
    int iSourceCnt = 0, iInserted = 0, iUpdated = 0, iInsert_Rejcted = 0, iUpdate_Rejcted = 0;
};

class TdcJobResume : public TdcBase {
public:
    double iJobCode = 0;
    int iJobRunSeq = 0, iCfgCode = 0, iCfgSeq = 0;
    int iSrcRejCnt = 0, iSrcAccCnt = 0, iDestRejCnt = 0, iDestAccCnt = 0;
    int iResumeSrcCnt = 1;
    QString sTblName, sKey1, sKey2, sKey3;
};

// The types a destination statement gives its parameters.
enum TDestParamType { ptUnknown, ptWideString, ptString, ptFloat, ptDateTime, ptDate, ptTime, ptInteger, ptCurrency,
                      ptMemo, ptBlob };

class TbcImp_Dest_Tbl : public TdcBase {
public:
    TbcImp_Dest_Tbl(Tdc_Cfg_Jnl *pi_Cfg_Jnl, Tdm_Main *pi_dm_Main, const QString &pi_sSrcDBType,
                    const QString &pi_sSrcDateFmt, const QString &pi_sSrcTimeFmt, const QString &pi_sDestDBType,
                    TSrcFieldList *pi_lstSrcFld, bool pi_bUTF_8, bool pi_bUTF_8_BOM);
    ~TbcImp_Dest_Tbl() override;

    void SetFieldsValues(const TRowSet &r) override;
    void SetDestDBType();
    static TMyDestFileType SetDestFileType(const QString &text, TMyDestFileType current);
    void Set_PopulationMethod();
    void Set_Method();
    void AddField(std::unique_ptr<TdcImp_Dest_Fld> field) { doaImp_Dest_Fld.push_back(std::move(field)); }

    // Statement builders; each makes its text the destination statement.
    void Set_Insert(const QString &pi_sTableName = QString());
    void Set_Update();
    void Set_Update2();
    void Set_Delete();
    void Set_InsertDictionary();
    void Set_UpdateDictionary();
    void Set_InsertWordSource();
    void Set_InsertQ_Grams();
    void Set_InsertClassification();
    void Set_InsertRDF();
    void Set_GoogleBigQuery();
    void SetOntologyLists();
    void SetFieldsType();
    void SetKeyFieldsType();
    [[noreturn]] void RaiseError(const QString &sParam) const;
    // "SET IDENTITY_INSERT table ON|OFF".
    QString IdentityInsertText(const QString &pis_Idntity) const;

    // The destination statement: its text (lines) and the prepared statement that runs it.
    void SetDestText(const QStringList &lines);
    QString DestText() const { return destText_; }
    SqlStatement &qry_Dest();
    SqlStatement &qry_DestGeneral();
    // Runs the destination statement and returns the rows it affected. While the job goes on
    // after database errors, a savepoint keeps a failed row from spoiling the transaction.
    int ExecDest();
    TDestParamType ParamType(const QString &name) const;

    // Values (ucDestValues.cpp).
    void Set_DBDestParamValue(const QString &pi_sFldName, TQVFieldType pi_sFldType, const QString &pi_sValue,
                              bool pi_bIsNull, TdcImp_Dest_Fld *pi_doImp_Dest_Fld);
    void Set_DBDestTextValue(const QString &pi_sFldName, TQVFieldType pi_sFldType, bool pi_bIsNull,
                             const QString &pi_sValue);
    // As Set_DBDestParamValue for the field's own parameter (its name, its type): the
    // parameter's position is looked up once per statement text, not for every record.
    void Set_DBDestFieldValue(TdcImp_Dest_Fld *f, const QString &pi_sValue, bool pi_bIsNull);
    // The same for a value that is not empty given as its UTF-8 bytes, set as bytes where the
    // column's type takes them as they are (texts; numbers and integers of plain ASCII checked
    // here); false, with nothing set, where the value must go through its text instead.
    // q is the table's statement (qry_Dest), asked once for the record's columns.
    bool Set_DBDestFieldUtf8(SqlStatement &q, TdcImp_Dest_Fld *f, QByteArrayView utf8);
    // The position of the field's own parameter in q (-1 when q has none).
    static int DestParamIndex(const SqlStatement &q, TdcImp_Dest_Fld &f);
    const QByteArray &GetSrcBlobValue(TdcImp_Dest_Fld *pi_doImp_Dest_Fld);
    void Set_BinaryFileValues(const QString &pi_sFldName, TQVFieldType pi_sFldType, const QString &pi_sValue,
                              bool pi_bIsNull, TdcImp_Dest_Fld *pi_doImp_Dest_Fld);
    void Set_GoogleBigQueryParams(const QString &pi_sFldName, TQVFieldType pi_sFldType, const QString &pi_sValue,
                                  bool pi_bIsNull, TdcImp_Dest_Fld *pi_doImp_Dest_Fld);
    int CreateGoogleBigQueryTable();
    void SetDLLInterface(const QString &pi_sPath, int pi_iResume, const QString &pi_sQuery);
    void ClearDLLInterface();
    int InsertIntoPlugin();
    QString GetFieldByName(const QString &pi_sFldName) const;

    // Files (ucDestFiles.cpp). SetTableObject is ResolveFileName and then OpenFiles: between the
    // two a reader may settle what an earlier run left beside the file.
    void SetTableObject(SqlStatement &pi_QryMainTemp, const QStringList *pi_lstParam_Name_Value,
                        const QStringList *pi_lstParam_Types);
    void ResolveFileName(SqlStatement &pi_QryMainTemp, const QStringList *pi_lstParam_Name_Value,
                         const QStringList *pi_lstParam_Types);
    // Moves an earlier file aside (or holds it to be joined, when purging) and opens the header
    // and the body, which a resumed run appends to.
    void OpenFiles();
    void SetBinaryFileObjects(SqlStatement &pi_QryMainTemp, const QStringList *pi_lstParam_Name_Value,
                              const QStringList *pi_lstParam_Types);
    bool Set_Filename(SqlStatement &pi_QryMainTemp, const QStringList &pi_fGlobalVars);
    int InsertRec();
    static QString QuoteFileValue(const QString &value, const QString &quote, bool bytes, bool blob);
    int CreateBinFile();
    bool Export_DB_FILE_Hdr(SqlStatement &query, bool pi_Test, int &pio_RecCount);
    bool Export_DB_FILE_Ftr(SqlStatement &pi_QrySource, SqlStatement &pi_QryMainTemp, bool pi_Test,
                            double pi_iJobRunSeq, int &pio_RecCount, QString &pio_sWhich);
    bool InsertExportJrnl(SqlStatement &pi_QryMainTemp, double pi_iJobRunSeq);
    void MergeFiles(const QString &first, const QString &second);
    QString BodyFileName() const { return sFileName + "_B"; }
    QString HeldFileName() const;
    void CloseFiles();
    void CloseFilesWhenExep();
    void FlushBoadyFile();
    void RefreshBoadyFile();
    void ReplaceSystemParams(SqlStatement &query);
    void SetUserParams(SqlStatement &query, const QString &prefix);

    // Fields.
    QString sFilePath;
    bool bBodyFileOpened = false;
    Tdc_Cfg_Jnl *do_Cfg_Jnl = nullptr;
    std::unique_ptr<QFile> fh_Header, fh_Body;
    const QStringList *lstParam_Name_Value = nullptr;
    const QStringList *lstParam_Types = nullptr;
    bool bFirstTime = false;
    Tdm_Main *ldm_Main = nullptr;
    std::unique_ptr<TDLLInterface> ODestDLLInterface;
    QString sSrcDBType, sSrcDateFmt, sSrcTimeFmt, sSrcDateTimeFormat;
    TSrcFieldList *lstSrcFld = nullptr;
    const QByteArray *FldBlobvalue = nullptr;
    bool bUTF_8 = false;
    bool bUTF_8_BOM = false;
    TFormatSettings FormatSettings;
    QString sDestDBType;
    QStringList FInsert, FUpdate, FDelete;
    TMypopulateTypes populateType = myPt_Insert;
    int iTblCode = 0, iCfgCode = 0, iMainCode = 0, iVerNum = 0;
    QString sTblName, sXMLTblName, sLog, sPurge, sPrmyKey, sKey2, sKey3, sMethod;
    int iInserted = 0, iUpdated = 0, iDeleted = 0, iRejcted = 0;
    bool bFound = false;
    bool bXMLTblCr = false;
    QString sActionTrg, sSqlFileName;
    int iDestDirCode = 0;
    int iDestFileRecLen = 0;
    QString sDestDateFmt, sDestTimeFmt;
    QString sHeaderSep, sBodySep, sFooterSep, sHeaderQt, sBodyQt, sFooterQt;
    TMyDBDestType myDestDBType = Dest_Type_ORACLE;
    TMyDestFileType MyDestFileType = File_Type_TEXT;
    double iJobCode = 0, iJobRunSeq = 0;
    int iHeaderRecCount = 0, iBodyRecCount = 0, iFooterRecCount = 0;
    bool bHeldJoined = false;  // the finished file has the held earlier file joined in front
    // Characters of this run's lines that an ANSI file cannot hold and were written as "?".
    qint64 iAnsiReplaced = 0;
    QString sFileName;
    QString sRDF_InsertString;
    QString sBigQueryCreateExtTbl, sBigQueryLoadFromExtTbl, sBigQueryDeleteExtTbl;
    QString sBigQueryCreateExtTbl_WithParam, sBigQueryLoadFromExtTbl_WithParam, sBigQueryDeleteExtTbl_WithParam;
    QString sGBigQueryDataSet, sGBigQueryTableName;
    // One value list per destination column, in column order.
    std::vector<std::pair<QString, QStringList>> lstOntology;
    QString sBinaryFile_Name, sBinaryFileNameCol, sBinaryDataCol;
    bool bSrcIsTextFile = false;
    bool bStopOnDBError = true;
    bool bUseSQLParams = true;
    // Whether records go through the destination's COPY (TBulkInsert): -1 not decided yet.
    int iBulkInsert = -1;
    QString sFormatedDateValue;
    std::vector<std::unique_ptr<TdcImp_Dest_Fld>> doaImp_Dest_Fld;

private:
    void setDestParam(const QString &name, TQVFieldType type, const QString &value, bool isNull,
                      TdcImp_Dest_Fld *f, bool ownParam);
    // Whether the destination refuses a NUL character in a text (StoresNulInText), asked once
    // per dialect rather than for every value.
    bool refusesNul();
    const SqlDialect *nulDialect_ = nullptr;
    bool refusesNul_ = false;
    QStringList keyConditionLines() const;
    void buildUpdate(bool skipKeyColumns);
    void writeLine(QFile &file, const QString &line);
    void openBodyForAppend();
    // The open header file; raises when the sequence opened none.
    QFile &headerFile();
    QString insideFolder(const QString &name) const;
    // Writes the parts, one after the other, into target + ".tmp" and gives that name.
    QString joinIntoTemp(const QStringList &parts, const QString &target);
    void joinFinishedFile(qint64 bodyLength);
    int writeQueryRows(TRowSet &rows, const QString &sep, bool header, const QString &quote);
    QString formatQueryField(const QVariant &v, const QString &quote) const;

    QString destText_;
    QHash<QString, std::shared_ptr<SqlStatement>> stmtCache_;
    std::shared_ptr<SqlStatement> current_;
    std::unique_ptr<SqlStatement> general_;
    QHash<QString, TDestParamType> paramTypes_;
};

using TDestTableList = QList<TbcImp_Dest_Tbl *>;

// The path of a file named by a template (or by data) inside the folder its row names: folder +
// name. A name that leads outside the folder ("..", an absolute path when no folder is set)
// raises "The file name <name> leads outside the <kind> folder".
QString FileInsideFolder(const QString &folder, const QString &name, const QString &kind);

// Delimited-text splitting of the text-analysis methods: items separated by `delimiter`,
// optionally enclosed in `quote` (doubled inside), blanks and control characters around items
// skipped; an unquoted item also ends at a blank or line break.
QStringList SplitDelimitedText(const QString &text, QChar delimiter, QChar quote);

} // namespace vx::server
