/*
 * Loads repository rows into the job's record objects and turns a destination table's row and
 * columns into the SQL that writes its records. The order matters: the constructor settles formats
 * and database kind, SetFieldsValues loads the row and picks populateType, the columns are added,
 * and then Set_Method builds the statement and the parameter types from them. The builders meet
 * the execution code in destText_: SetDestText replaces it, qry_Dest finds or makes a statement
 * for it, and ExecDest runs that. SplitDelimitedText stands apart and uses none of this state.
 */
#include "DataClasses.h"

#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "server/dmMain.h"

namespace vx::server {

// ---- Record classes ----

void TdcImpRules::SetFieldsValues(const TRowSet &r)
{
    iRuleCode = double(r.Integer("iRuleCode"));
    iCfgCode = double(r.Integer("iCfgCode"));
    iFldCode = double(r.Integer("iFldCode"));
    iVerNum = double(r.Integer("iVerNum"));
    iRuleType = int(r.Integer("iRuleType"));
    sRuleName = r.Text("sRuleName");
    iErrorNum = int(r.Integer("iErrorNum"));
    sRulZiv = r.Text("sRulZiv");
}

void TdcImp_Src_Fld::SetFieldsValues(const TRowSet &r)
{
    iFldCode = double(r.Integer("iFldCode"));
    iCfgCode = double(r.Integer("iCfgCode"));
    iMainCode = double(r.Integer("iMainCode"));
    iVerNum = double(r.Integer("iVerNum"));
    sFldName = r.Text("sFldName");
    sFldType = r.Text("sFldType");
    FldDBType = StrToFieldType(sFldType);
    iFldLen = int(r.Integer("iFldLen"));
    iFldPosInFile = int(r.Integer("iFldPosInFile"));
    iFldStratPos = int(r.Integer("iFldStratPos"));
    iVertual = int(r.Integer("iVertual"));
    bNotVertual = iVertual == 0;
    sFldMap = r.Text("sFldMap");
    sFldDefValue = r.Text("sFldDefValue");
    sFldFiller = r.Text("sFldFiller");
    // In a new record MEMO, CLOB and NCLOB set both flags, while BLOB sets bBlob alone. The
    // comparison is case-sensitive, so a type name in lower case counts as an ordinary column.
    if (sFldType != "MEMO" && sFldType != "CLOB" && sFldType != "NCLOB" && sFldType != "BLOB") {
        bBlob = false;
        bWideMemo = false;
    } else {
        bBlob = true;
        if (sFldType != "BLOB")
            bWideMemo = true;
    }
    bBytes = sFldType == "BYTES";
    bDatetime = sFldType == "DATE_TIME" || sFldType == "DATE" || sFldType == "TIME";
}

void TdcImp_Dest_Fld::SetFieldsValues(const TRowSet &r)
{
    iFldCode = double(r.Integer("iFldCode"));
    iTblCode = double(r.Integer("iTblCode"));
    iCfgCode = double(r.Integer("iCfgCode"));
    iMainCode = double(r.Integer("iMainCode"));
    iVerNum = double(r.Integer("iVerNum"));
    sFldName = r.Text("sFldName");
    sDestFldType = r.Text("sFldType");
    iFldLen = int(r.Integer("iFldLen"));
    sFldIsMand = r.Text("sFldIsMand");
    sFldMap = r.Text("sFldMap");
    sAppend = r.Text("sAppend");
    sFldDefValue = r.Text("sFldDefValue");
    iFldPosInFile = int(r.Integer("iFldPosInFile"));
    sFldFiller = r.Text("sFldFiller");
    // Only BLOB counts here, unlike the source columns, where MEMO, CLOB and NCLOB set bBlob too.
    bBlob = sDestFldType == "BLOB";
    bBytes = sDestFldType == "BYTES";
    ftFldType = StrToQVFieldType(sDestFldType);
}

// ---- Destination table: creation and method ----

TbcImp_Dest_Tbl::TbcImp_Dest_Tbl(Tdc_Cfg_Jnl *pi_Cfg_Jnl, Tdm_Main *pi_dm_Main, const QString &pi_sSrcDBType,
                                 const QString &pi_sSrcDateFmt, const QString &pi_sSrcTimeFmt,
                                 const QString &pi_sDestDBType, TSrcFieldList *pi_lstSrcFld, bool pi_bUTF_8,
                                 bool pi_bUTF_8_BOM)
    : do_Cfg_Jnl(pi_Cfg_Jnl), ldm_Main(pi_dm_Main), lstSrcFld(pi_lstSrcFld)
{
    sSrcDBType = pi_sSrcDBType;
    sSrcDateFmt = pi_sSrcDateFmt;
    sSrcTimeFmt = pi_sSrcTimeFmt;
    sSrcDateTimeFormat = sSrcDateFmt + " " + sSrcTimeFmt;
    FormatSettings = FormatSettingsDefaults();
    // The separators are taken from the format texts: dd-mm-yyyy gives '-', and a slash wins if
    // both occur. A format with neither, such as dd.mm.yyyy, keeps the separator of the defaults.
    if (sSrcDateFmt.contains('/'))
        FormatSettings.DateSeparator = '/';
    else if (sSrcDateFmt.contains('-'))
        FormatSettings.DateSeparator = '-';
    if (sSrcTimeFmt.contains(':'))
        FormatSettings.TimeSeparator = ':';
    else if (sSrcTimeFmt.contains('-'))
        FormatSettings.TimeSeparator = '-';
    FormatSettings.ShortDateFormat = sSrcDateFmt;
    FormatSettings.ShortTimeFormat = sSrcTimeFmt;
    sDestDBType = pi_sDestDBType;
    // The encoding belongs to this destination's own files, not to the whole process.
    bUTF_8 = pi_bUTF_8;
    bUTF_8_BOM = pi_bUTF_8_BOM;
    bSrcIsTextFile = sSrcDBType == "Delimited" || sSrcDBType == "Fixed-Length";
    // Reads sDestDBType, so it has to come after that assignment.
    SetDestDBType();
}

TbcImp_Dest_Tbl::~TbcImp_Dest_Tbl()
{
    // Done first, while the object is still whole, since the main module is handed this table's
    // address.
    if (ldm_Main)
        ldm_Main->ForgetBulkRows(this);
    // An exception leaving a destructor would end the process, so a failure while releasing the
    // plug-in is swallowed and the statements below are still released.
    try {
        ClearDLLInterface();
    } catch (...) {
    }
    // current_ may share its statement with the cache, so such a statement goes only once both
    // have let go of it.
    current_.reset();
    stmtCache_.clear();
    general_.reset();
}

// Translates the kind's text by exact match. A text that is not in the list leaves myDestDBType as
// it was, which is Dest_Type_ORACLE in a new object. BigQuery is treated as an ODBC destination.
void TbcImp_Dest_Tbl::SetDestDBType()
{
    static const QList<QPair<QString, TMyDBDestType>> kinds{
        {"Oracle", Dest_Type_ORACLE},       {"SQL Server", Dest_Type_SQLSERVER},
        {"SQL Server Native", Dest_Type_SQLSERVER_NATIVE}, {"SQL Azure", Dest_Type_SQL_AZURE},
        {"Microsoft Access", Dest_Type_ACCESS}, {"DB2", Dest_Type_DB2},
        {"MySQL", Dest_Type_MYSQL},         {"ODBC", Dest_Type_ODBC},
        {"BigQuery", Dest_Type_ODBC},       {"OLE DB", Dest_Type_OLE_DB},
        {"File", Dest_Type_FILE},           {"Delimited", Dest_Type_DELIMITED},
        {"Fixed-Length", Dest_Type_FIXED_LENGTH}, {"Text", Dest_Type_TEXT},
        {"Binary", Dest_Type_BINARY},       {"XML-ADO-RS", Dest_Type_XML_ADO_RS},
        {"XML-RS", Dest_Type_XML_RS},       {"Plug-in", Dest_Type_PLUG_IN}};
    for (const auto &k : kinds)
        if (sDestDBType == k.first)
            myDestDBType = k.second;
}

// An unknown or empty text gives back the current type, so a row without a file type does not
// reset what the table already has.
TMyDestFileType TbcImp_Dest_Tbl::SetDestFileType(const QString &t, TMyDestFileType current)
{
    if (t == "Text")
        return File_Type_TEXT;
    if (t == "Binary")
        return File_Type_BINARY;
    if (t == "XML-ADO-RS")
        return File_Type_XML_ADO_RS;
    if (t == "XML-RS")
        return File_Type_XML_RS;
    if (t == "Plug-in")
        return File_Type_PLUG_IN;
    return current;
}

// The word TAB, in upper or lower case, stands for the tab character; other separators are taken
// literally.
static QString separatorText(const QString &t) { return t.toUpper() == "TAB" ? QStringLiteral("\t") : t; }

void TbcImp_Dest_Tbl::SetFieldsValues(const TRowSet &r)
{
    // Cleared up front because they are filled again only for a binary file whose name has two
    // parts; a reloaded object would otherwise keep the names of its earlier row.
    sBinaryFileNameCol.clear();
    sBinaryDataCol.clear();
    iTblCode = int(r.Integer("iTblCode"));
    iCfgCode = int(r.Integer("iCfgCode"));
    iMainCode = int(r.Integer("iMainCode"));
    iVerNum = int(r.Integer("iVerNum"));
    sTblName = r.Text("sTblName");
    sLog = r.Text("sLog");
    sPurge = r.Text("sPurge");
    sPrmyKey = r.Text("sPrmyKey");
    sKey2 = r.Text("sKey2");
    sKey3 = r.Text("sKey3");
    sMethod = r.Text("sMethod");
    sActionTrg = r.Text("sActionTrg");
    sSqlFileName = r.Text("sSqlFileName");
    iDestDirCode = int(r.Integer("iDestDirCode"));
    // Must be read before the binary check below and before Set_PopulationMethod, which both
    // depend on it.
    MyDestFileType = SetDestFileType(r.Text("sDestFileType"), MyDestFileType);
    iDestFileRecLen = int(r.Integer("iDestFileRecLen"));
    // The default replaces only a null; an empty format text in the row is kept as empty.
    sDestDateFmt = r.IsNull("sDestDateFmt") ? QStringLiteral("dd/mm/yyyy") : r.Text("sDestDateFmt");
    sDestTimeFmt = r.IsNull("sDestTimeFmt") ? QStringLiteral("hh:nn:ss") : r.Text("sDestTimeFmt");
    if (MyDestFileType == File_Type_BINARY) {
        // For binary files the file name field holds two column names: "DOC_NAME | DOC_DATA" gives
        // DOC_NAME for the file's name and DOC_DATA for its content. With any other number of
        // parts both names stay empty.
        const QStringList parts = sSqlFileName.split('|');
        if (parts.size() == 2) {
            sBinaryFileNameCol = parts[0].trimmed();
            sBinaryDataCol = parts[1].trimmed();
        }
    }
    sHeaderSep = separatorText(r.Text("sHeaderSep"));
    sBodySep = separatorText(r.Text("sBodySep"));
    sFooterSep = separatorText(r.Text("sFooterSep"));
    sHeaderQt = r.Text("sHeaderQt");
    sBodyQt = r.Text("sBodyQt");
    sFooterQt = r.Text("sFooterQt");
    // Comes last because it reads sMethod and MyDestFileType. It raises for an unknown method, and
    // by then the fields above already hold the new row.
    Set_PopulationMethod();
}

void TbcImp_Dest_Tbl::Set_PopulationMethod()
{
    // Method texts are compared without regard to case, except "BigQuery Table" below, which has
    // to match exactly.
    const auto is = [this](const char *t) { return sMethod.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    // A plug-in destination takes every record through the plug-in, whose insert, update,
    // update-or-insert and delete the method texts choose: the kind decides before the method.
    if (ldm_Main && ldm_Main->sDestDBType == "Plug-in")
        populateType = myPt_PI;
    else if (is("Insert"))
        populateType = myPt_Insert;
    else if (is("Copy"))
        populateType = myPt_Copy;
    else if (is("Update"))
        populateType = myPt_Update;
    else if (is("Update/Insert"))
        populateType = myPt_Update_Insert;
    else if (is("Delete"))
        populateType = myPt_Delete;
    else if (is("File")) {
        // The method "File" says only that a file is written; the file type loaded from the row
        // decides which kind.
        switch (MyDestFileType) {
        case File_Type_TEXT: populateType = myPt_Text; break;
        case File_Type_BINARY: populateType = myPt_Binary; break;
        case File_Type_XML_ADO_RS: populateType = myPt_XML_ADO_RS; break;
        case File_Type_XML_RS: populateType = myPt_XML_RS; break;
        case File_Type_PLUG_IN: break;
        }
    } else if (is("Dictionary"))
        populateType = myPt_Dictionary;
    else if (is("Word Source"))
        populateType = myPt_Word_Source;
    else if (is("Q-Grams"))
        populateType = myPt_Q_Grams;
    else if (is("Classification"))
        populateType = myPt_Classification;
    else if (is("Oracle RDF"))
        populateType = myPt_Oracle_RDF;
    else if (is("Ontology"))
        populateType = myPt_Ontology;
    else if (sMethod == "BigQuery Table")
        populateType = myPt_Google_BigQuery;
    else
        RaiseError("Invalid destination method");
}

// Builds the statement for populateType and then records the parameter types. The destination
// columns must have been added before, because the builders and the type methods walk
// doaImp_Dest_Fld; a column added later appears in neither until this is called again.
void TbcImp_Dest_Tbl::Set_Method()
{
    bXMLTblCr = false;
    switch (populateType) {
    case myPt_Insert:
    case myPt_Copy:
        Set_Insert();
        SetFieldsType();
        break;
    case myPt_Update:
    case myPt_Update_Insert:
        Set_Update();
        SetFieldsType();
        break;
    case myPt_Delete:
        Set_Delete();
        // A delete has parameters only in its key conditions, so only the key types are needed.
        SetKeyFieldsType();
        break;
    case myPt_Binary:
    case myPt_Text:
    case myPt_XML_ADO_RS:
    case myPt_XML_RS:
    case myPt_PI:
        // These kinds write files or call the plug-in, so there is no SQL to build and the
        // destination text stays as it was.
        break;
    // Only the counting update is set here; the insert for a new word comes from
    // Set_InsertDictionary, which this method does not call.
    case myPt_Dictionary: Set_UpdateDictionary(); break;
    case myPt_Classification:
        Set_InsertClassification();
        SetFieldsType();
        break;
    case myPt_Ontology:
        Set_Insert();
        SetFieldsType();
        SetOntologyLists();
        break;
    case myPt_Q_Grams:
        Set_InsertQ_Grams();
        SetFieldsType();
        break;
    case myPt_Word_Source:
        Set_InsertWordSource();
        SetFieldsType();
        break;
    case myPt_Oracle_RDF: Set_InsertRDF(); break;
    case myPt_Google_BigQuery: Set_GoogleBigQuery(); break;
    case myPt_JSON:
    case myPt_WS: RaiseError("Invalid destination method");
    }
}

void TbcImp_Dest_Tbl::RaiseError(const QString &sParam) const
{
    throw EVxError("[File Export Error] " + sParam + " >\r\n");
}

// ---- Statement builders ----

QStringList TbcImp_Dest_Tbl::keyConditionLines() const
{
    // Key parameters carry an underscore so that an update can bind a column's new value and its
    // key value apart. Keys ID and LINE give "where ID=:_ID" and " and LINE=:_LINE". The names
    // become part of the SQL text, where a parameter cannot stand for them, hence the identifier
    // checks.
    QStringList lines;
    if (IsNotBlank(sPrmyKey)) {
        CheckSqlIdentifier(sPrmyKey, "key column");
        lines << "where " + sPrmyKey + "=:_" + sPrmyKey;
    }
    if (IsNotBlank(sKey2)) {
        CheckSqlIdentifier(sKey2, "key column");
        lines << " and " + sKey2 + "=:_" + sKey2;
    }
    if (IsNotBlank(sKey3)) {
        CheckSqlIdentifier(sKey3, "key column");
        lines << " and " + sKey3 + "=:_" + sKey3;
    }
    return lines;
}

// Builds the insert with one parameter per destination column, named after the column: columns ID
// and NAME give the values :ID and :NAME. A table name passed in replaces sTblName for this
// statement only.
void TbcImp_Dest_Tbl::Set_Insert(const QString &pi_sTableName)
{
    const QString table = IsBlank(pi_sTableName) ? sTblName : pi_sTableName;
    CheckSqlIdentifier(table, "destination table");
    QStringList lines;
    lines << "insert into " + table << "(";
    const int n = int(doaImp_Dest_Fld.size());
    for (int i = 0; i < n; ++i) {
        CheckSqlIdentifier(doaImp_Dest_Fld[i]->sFldName, "destination column");
        lines << "   " + doaImp_Dest_Fld[i]->sFldName + (i < n - 1 ? ", " : "");
    }
    lines << ")" << " values " << "(";
    // The names were checked in the loop above, so they can be used here without a second check.
    for (int i = 0; i < n; ++i)
        lines << "  :" + doaImp_Dest_Fld[i]->sFldName + (i < n - 1 ? " , " : " ");
    lines << ")";
    FInsert = lines;
    SetDestText(lines);
}

void TbcImp_Dest_Tbl::buildUpdate(bool skipKeyColumns)
{
    CheckSqlIdentifier(sTblName, "destination table");
    QStringList lines;
    lines << "update  " + sTblName + " Set";
    const int n = int(doaImp_Dest_Fld.size());
    for (int i = 0; i < n; ++i) {
        const QString &f = doaImp_Dest_Fld[i]->sFldName;
        CheckSqlIdentifier(f, "destination column");
        const bool last = i == n - 1;
        // The last column is written even if it is a key, because it is the entry that closes the
        // list without a comma. With columns ID, NAME, CITY and key ID, the list is "NAME=:NAME, "
        // and "CITY=:CITY".
        if (skipKeyColumns && !last && (f == sPrmyKey || f == sKey2 || f == sKey3))
            continue;
        lines << " " + f + "=:" + f + (last ? "" : ", ");
    }
    lines << keyConditionLines();
    FUpdate = lines;
    SetDestText(lines);
}

void TbcImp_Dest_Tbl::Set_Update() { buildUpdate(false); }

// As Set_Update, without the key columns in the set list (the last column is always written).
void TbcImp_Dest_Tbl::Set_Update2() { buildUpdate(true); }

void TbcImp_Dest_Tbl::Set_Delete()
{
    CheckSqlIdentifier(sTblName, "destination table");
    QStringList lines;
    lines << "Delete from " + sTblName + " " << keyConditionLines();
    FDelete = lines;
    SetDestText(lines);
}

// A new word starts with a count of 1, written as a literal, so only three parameters have to be
// bound.
void TbcImp_Dest_Tbl::Set_InsertDictionary()
{
    CheckSqlIdentifier(sTblName, "destination table");
    SetDestText({"insert into " + sTblName, "(Source_Table,Source_Field,Word_Value,Word_Count) ", " values ",
                 "(:Source_Table,:Source_Field,:Word_Value,1)"});
}

// The database itself adds one to the count, so the old count need not be read first. The three
// columns appear in both the set list and the condition, and therefore need both their plain and
// their underscore parameters bound.
void TbcImp_Dest_Tbl::Set_UpdateDictionary()
{
    CheckSqlIdentifier(sTblName, "destination table");
    SetDestText({"update  " + sTblName + " Set ", "Source_Table=:Source_Table,", "Source_Field=:Source_Field,",
                 "Word_Value=:Word_Value,", "Word_Count= Word_Count +1", "where Source_Table=:_Source_Table",
                 "and Source_Field=:_Source_Field", "and Word_Value=:_Word_Value"});
}

void TbcImp_Dest_Tbl::Set_InsertWordSource()
{
    CheckSqlIdentifier(sTblName, "destination table");
    SetDestText({"insert into " + sTblName,
                 "(Source_Table,Source_Field,Word_Value,Word_Position,SOURCE_KEY1,SOURCE_KEY2,SOURCE_KEY3) ", " values ",
                 "(:Source_Table,:Source_Field,:Word_Value,:Word_Position,:SOURCE_KEY1,:SOURCE_KEY2,:SOURCE_KEY3)"});
}

void TbcImp_Dest_Tbl::Set_InsertQ_Grams()
{
    CheckSqlIdentifier(sTblName, "destination table");
    SetDestText({"insert into " + sTblName, "(TABLE_NAME,COLUMN_NAME,COLUMN_VALUE,QGRAM_POSITION,QGRAM_VALUE) ",
                 " values ", "(:TABLE_NAME,:COLUMN_NAME,:COLUMN_VALUE,:QGRAM_POSITION,:QGRAM_VALUE)"});
}

void TbcImp_Dest_Tbl::Set_InsertClassification()
{
    CheckSqlIdentifier(sTblName, "destination table");
    SetDestText({"insert into " + sTblName, "(Source_ID,Attribute_Name,Attribute_Value) ", " values ",
                 "(:Source_ID,:Attribute_Name,:Attribute_Value)"});
}

void TbcImp_Dest_Tbl::Set_InsertRDF()
{
    // No column list is written, so the table's columns must match the two values in order: the
    // identifier and then the triple object.
    CheckSqlIdentifier(sTblName, "destination table");
    sRDF_InsertString = "insert into " + sTblName
        + " VALUES (:RDF_TRIPLE_ID, MDSYS.SDO_RDF_TRIPLE_S (:RDF_MODEL,:RDF_SUBJECT,:RDF_PREDICATE,:RDF_OBJECT))";
    FInsert = QStringList{sRDF_InsertString};
    SetDestText(FInsert);
}

// Sets only templates whose @ names must be replaced before they can run. The destination text is
// not touched, so ExecDest does not run these.
void TbcImp_Dest_Tbl::Set_GoogleBigQuery()
{
    sBigQueryCreateExtTbl = "CREATE OR REPLACE EXTERNAL TABLE @DataSet.@TableName_EXT\r\n"
                            "OPTIONS (format = '@FileFormat',uris = ['gs://@BucketName/@FileName'],"
                            "skip_leading_rows = @SkipRows @OtherParams)";
    sBigQueryLoadFromExtTbl = "CREATE TABLE @DataSet.@TableName AS (SELECT * FROM @DataSet.@TableName_EXT)";
    sBigQueryDeleteExtTbl = "DROP TABLE @DataSet.@TableName_EXT";
}

void TbcImp_Dest_Tbl::SetOntologyLists()
{
    // Clearing first keeps a repeated call from doubling the lists, which have to stay in step
    // with the column order.
    lstOntology.clear();
    for (const auto &f : doaImp_Dest_Fld)
        lstOntology.emplace_back(f->sFldName, QStringList());
}

// The parameter type of a column; key parameters take numbers as numbers, date-times always as
// date-times, and blobs as text.
static TDestParamType paramTypeOf(TQVFieldType type, bool key, bool sqlServer)
{
    // The same column can be typed differently by its use: ftQVNumber is ptString as a value but
    // ptFloat as a key, and a SQL Server date-time is ptString as a value but ptDateTime as a key.
    switch (type) {
    case ftQVString: return ptWideString;
    case ftQVNumber:
    case ftQVFloat: return key ? ptFloat : ptString;
    case ftQVDateTime: return sqlServer && !key ? ptString : ptDateTime;
    case ftQVDate: return ptDate;
    case ftQVTime: return ptTime;
    case ftQVInt: return ptInteger;
    case ftQVCurrency: return ptCurrency;
    case ftQVMemo: return ptMemo;
    case ftQVBlob: return key ? ptString : ptBlob;
    default: return ptString;
    }
}

void TbcImp_Dest_Tbl::SetFieldsType()
{
    // Only these two kinds send date-time values as text; Dest_Type_SQLSERVER_NATIVE keeps
    // ptDateTime.
    const bool sqlServer = myDestDBType == Dest_Type_SQLSERVER || myDestDBType == Dest_Type_SQL_AZURE;
    for (const auto &f : doaImp_Dest_Fld)
        paramTypes_.insert(f->sFldName.toUpper(), paramTypeOf(f->ftFldType, false, sqlServer));
}

// Types are stored under the underscore names that keyConditionLines writes. A key that is not
// among the destination columns gets no entry, and ParamType then answers ptUnknown. The SQL
// Server flag can be false because it has no effect on keys.
void TbcImp_Dest_Tbl::SetKeyFieldsType()
{
    for (const auto &f : doaImp_Dest_Fld)
        if (f->sFldName == sPrmyKey || f->sFldName == sKey2 || f->sFldName == sKey3)
            paramTypes_.insert("_" + f->sFldName.toUpper(), paramTypeOf(f->ftFldType, true, false));
}

TDestParamType TbcImp_Dest_Tbl::ParamType(const QString &name) const
{
    // Names are stored in upper case, so the lookup has to convert too.
    return paramTypes_.value(name.toUpper(), ptUnknown);
}

QString TbcImp_Dest_Tbl::IdentityInsertText(const QString &pis_Idntity) const
{
    CheckSqlIdentifier(sTblName, "destination table");
    // The switch is joined into the SQL text, so nothing but these two words is let through; "on"
    // in lower case raises.
    if (pis_Idntity != "ON" && pis_Idntity != "OFF")
        throw EVxError("Invalid identity insert switch " + pis_Idntity);
    return "SET IDENTITY_INSERT " + sTblName + " " + pis_Idntity;
}

// ---- The destination statement ----

void TbcImp_Dest_Tbl::SetDestText(const QStringList &lines)
{
    destText_ = lines.join('\n');
    // Only the current choice is dropped. Prepared statements stay in the cache, so switching
    // between two texts, such as an update and an insert, does not prepare them again.
    current_.reset();
}

SqlStatement &TbcImp_Dest_Tbl::qry_Dest()
{
    // The text the statement was given is mostly the very buffer of destText_: the same buffer
    // is the same text without comparing it character by character.
    if (current_) {
        const QString &sql = current_->sql();
        if ((sql.constData() == destText_.constData() && sql.size() == destText_.size()) || sql == destText_)
            return *current_;
    }
    if (bUseSQLParams) {
        // Prepared once per text and reused for every record.
        auto &slot = stmtCache_[destText_];
        // The lookup above adds an empty entry for a text not seen before, and it is filled here.
        // The slot is a reference into the hash, so nothing may be inserted into the cache before
        // its last use.
        if (!slot) {
            slot = std::make_shared<SqlStatement>(ldm_Main->Destination());
            slot->setSql(destText_);
        }
        current_ = slot;
    } else {
        // Texts with values written in differ per record: one statement, text replaced.
        if (!current_ || stmtCache_.contains(current_->sql()))
            current_ = std::make_shared<SqlStatement>(ldm_Main->Destination());
        // By now current_ is not a cached statement. Giving a cached one a new text would make the
        // cache return it under its old text.
        current_->setSql(destText_);
    }
    return *current_;
}

// One shared statement for side queries, kept apart so that they do not disturb the destination
// statement. Each call closes the previous result, so a caller must finish reading before this is
// called again.
SqlStatement &TbcImp_Dest_Tbl::qry_DestGeneral()
{
    if (!general_)
        general_ = std::make_unique<SqlStatement>(ldm_Main->Destination());
    general_->close();
    return *general_;
}

int TbcImp_Dest_Tbl::ExecDest()
{
    SqlStatement &q = qry_Dest();
    int rows = 0;
    if (bStopOnDBError) {
        q.exec();
        rows = q.rowsAffected();
    } else {
        RunGuarded(ldm_Main->Destination(), [&] {
            q.exec();
            rows = q.rowsAffected();
        });
    }
    // A negative row count becomes 0, so a caller adding up rows does not count backwards.
    return rows < 0 ? 0 : rows;
}

// ---- Text splitting of the text-analysis methods ----

QStringList SplitDelimitedText(const QString &text, QChar delimiter, QChar quote)
{
    // Walks the text once. With comma and double quote, the text a, "b ""c""", gives three items:
    // a, then b "c", and an empty one for the comma at the end.
    QStringList items;
    const int n = int(text.size());
    int i = 0;
    const auto skipBlank = [&] {
        while (i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32)
            ++i;
    };
    // When the delimiter is itself a blank or a tab, this skipping consumes it, so a run of them
    // separates two items without empty ones between.
    skipBlank();
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote stands for one quote inside the item; a single one closes
                    // it. If the closing quote is missing, the item runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // A blank ends an unquoted item even without a delimiter: "New York,Rome" gives New,
            // York and Rome. A delimiter right at the start gives an empty item.
            while (i < n && text[i] != delimiter && text[i].unicode() > 32)
                item += text[i++];
        }
        items << item;
        skipBlank();
        if (i < n && text[i] == delimiter) {
            ++i;
            skipBlank();
            // The loop ends here without another pass, so the empty item after a closing delimiter
            // is added by hand: "a," gives a and an empty text.
            if (i >= n)
                items << QString();
        }
    }
    return items;
}

} // namespace vx::server
