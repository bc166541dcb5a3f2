// The schema scripts: the cutting rule, the delivered SQL Server and Oracle statements (counts,
// order and the texts of a few tables written out by hand) and the PostgreSQL and SQLite forms.
#include "setup/ucSchemaModel.h"
#include "setup/ucSchemaRenderer.h"
#include "setup/ucSchemaScript.h"
#include "platform/vxError.h"

#include <QRegularExpression>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;

namespace {

// Names in creation order, written by hand and not taken from RepositorySchema, so a table lost or
// moved in the model shows up as a difference. The three names beginning with IDX1_ are indexes
// that the script creates right after their tables, which is why they stand here and not in the
// index list: 66 entries, 63 of them tables.
const QStringList kSqlServerTables = {
    "Imp_Security", "Imp_Main", "Imp_Src", "Imp_Dest", "Xml_List", "Imp_Cfg", "Imp_Src_Fld", "Imp_Dest_Tbl",
    "Imp_Dest_Fld", "Imp_Rules", "Sys_ErrorsSet", "Sys_Errors", "Sys_Grp_Hdr", "Sys_Grp_Det", "Sys_Dic_Hdr",
    "Sys_Dic_Det", "Sys_Pattrn_Grp", "Sys_Pattrn_Det", "Sys_Jobs_Que", "Sys_Jobs_Que_Ryl", "Sys_Jobs_Jnl",
    "Sys_Proc_Jnl", "Sys_Cfg_Jnl", "Sys_DestTbl_Jnl", "Sys_Resume_Jobs", "Sys_Suspend_Job", "Sys_Jobs_SrcCnt",
    "Sys_Jobs_DstCnt", "Sys_Imp_Log", "Sys_Log", "Sys_Events_Log", "Sys_Audit_Trail", "Sys_Rejected", "Sequences",
    "User_Sequences", "Sys_Region", "Sys_msg", "Sys_Proc_Svr", "Sys_Proc_Broker", "Sys_Proc_Svr_Email",
    "Sys_DBConfig", "Sys_LkUp_Tbl", "Sys_LkUp_Fld", "Sys_LkUps", "Sys_Dir", "Sys_Temp_Grps", "Sys_Temp_Grps_Det",
    "Sys_Temp_Act_Log", "Sys_Info", "Sys_Act_Log", "Sys_ISO_Country", "Sys_State", "IDX1_Sys_State", "Sys_PCode",
    "IDX1_Sys_PCode", "Sys_Localities", "IDX1_Sys_Localities", "Sys_Street", "SysResumeJobsSeq", "SYS_ENG_CFG",
    "sys_DB_Reg", "IMP_MAIN_PRL", "Sys_Jobs_Que_Prl", "Sys_DB_Rejected", "SYS_PARAMS", "Imp_BulkDB",
};

// The same 66 names as for SQL Server but not in the same order. Sys_Audit_Trail comes before
// Sys_Log here, and Sys_Info before Sys_Temp_Act_Log. The two lists cannot be merged without
// losing the check of the order.
const QStringList kOracleTables = {
    "Imp_Security", "Imp_Main", "Imp_Src", "Imp_Dest", "Xml_List", "Imp_Cfg", "Imp_Src_Fld", "Imp_Dest_Tbl",
    "Imp_Dest_Fld", "Imp_Rules", "Sys_ErrorsSet", "Sys_Errors", "Sys_Grp_Hdr", "Sys_Grp_Det", "Sys_Dic_Hdr",
    "Sys_Dic_Det", "Sys_Pattrn_Grp", "Sys_Pattrn_Det", "Sys_Jobs_Que", "Sys_Jobs_Que_Ryl", "Sys_Jobs_Jnl",
    "Sys_Proc_Jnl", "Sys_Cfg_Jnl", "Sys_DestTbl_Jnl", "Sys_Resume_Jobs", "Sys_Suspend_Job", "Sys_Jobs_SrcCnt",
    "Sys_Jobs_DstCnt", "Sys_Imp_Log", "Sys_Audit_Trail", "Sys_Log", "Sys_Events_Log", "Sys_Rejected", "Sequences",
    "User_Sequences", "Sys_Region", "Sys_msg", "Sys_Proc_Svr", "Sys_Proc_Broker", "Sys_Proc_Svr_Email",
    "Sys_DBConfig", "Sys_LkUp_Tbl", "Sys_LkUp_Fld", "Sys_LkUps", "Sys_Dir", "Sys_Temp_Grps", "Sys_Temp_Grps_Det",
    "Sys_Info", "Sys_Temp_Act_Log", "Sys_Act_Log", "Sys_ISO_Country", "Sys_State", "IDX1_Sys_State", "Sys_PCode",
    "IDX1_Sys_PCode", "Sys_Localities", "IDX1_Sys_Localities", "Sys_Street", "SysResumeJobsSeq", "SYS_ENG_CFG",
    "sys_DB_Reg", "IMP_MAIN_PRL", "Sys_Jobs_Que_Prl", "Sys_DB_Rejected", "SYS_PARAMS", "Imp_BulkDB",
};

// The indexes created after the last table, 31 in number. With the three in the table list the
// script has 34.
const QStringList kSqlServerIndexes = {
    "Idx1_SYS_PARAMS", "Idx2_SYS_PARAMS", "Idx3_SYS_PARAMS", "IDX1_Sys_DB_Rejected", "IDX1_IMP_MAIN_PRL",
    "IDX1_Jobs_Que_Prl", "IDX2_Jobs_Que_Prl", "IDX3_Jobs_Que_Prl", "IDX4_Jobs_Que_Prl", "idx1_SysResumeJobsSeq",
    "idx2_SysResumeJobsSeq", "IDX1_Sys_Street", "IDX_Suspend_Job", "IDX_LkUps", "IDX_Src_Fld_Pos",
    "IDX_Dest_Fld_Pos", "Idx_Sys_Temp_Grps", "Idx_Sys_Temp_Act_Log", "Idx_Sys_Act_Log", "Idx_Imp_Main_rec_typ",
    "Idx_Imp_Main_Cls_lvl", "Idx_Imp_Main_Cav_id", "idx_SYS_DESTTBL_JNL", "idx_SYS_EVENTS_LOG", "idx_SYS_IMP_LOG",
    "idx_SYS_JOBS_DSTCNT", "idx_SYS_JOBS_JNL", "idx_SYS_JOBS_SRCCNT", "idx_SYS_LOG", "idx_SYS_REJECTED",
    "idx_SYS_RESUME_JOBS",
};

// The same 31 indexes, with IDX_Suspend_Job standing after IDX_Dest_Fld_Pos instead of before
// IDX_LkUps.
const QStringList kOracleIndexes = {
    "Idx1_SYS_PARAMS", "Idx2_SYS_PARAMS", "Idx3_SYS_PARAMS", "IDX1_Sys_DB_Rejected", "IDX1_IMP_MAIN_PRL",
    "IDX1_Jobs_Que_Prl", "IDX2_Jobs_Que_Prl", "IDX3_Jobs_Que_Prl", "IDX4_Jobs_Que_Prl", "idx1_SysResumeJobsSeq",
    "idx2_SysResumeJobsSeq", "IDX1_Sys_Street", "IDX_LkUps", "IDX_Src_Fld_Pos", "IDX_Dest_Fld_Pos",
    "IDX_Suspend_Job", "Idx_Sys_Temp_Grps", "Idx_Sys_Temp_Act_Log", "Idx_Sys_Act_Log", "Idx_Imp_Main_rec_typ",
    "Idx_Imp_Main_Cls_lvl", "Idx_Imp_Main_Cav_id", "idx_SYS_DESTTBL_JNL", "idx_SYS_EVENTS_LOG", "idx_SYS_IMP_LOG",
    "idx_SYS_JOBS_DSTCNT", "idx_SYS_JOBS_JNL", "idx_SYS_JOBS_SRCCNT", "idx_SYS_LOG", "idx_SYS_REJECTED",
    "idx_SYS_RESUME_JOBS",
};

// Oracle draws its numbers from these 23 sequence objects, so its script has no nextval procedure.
// It still creates and fills the Sequences table like the SQL Server script.
const QStringList kOracleSequences = {
    "SEQ_ImpMainCode", "SEQ_ImpCfgCode", "SEQ_ImpFldCode", "SEQ_ImpTblCode", "SEQ_ImpRulCode", "SEQ_ImpSmryCode",
    "SEQ_ThesFunCode", "SEQ_ThesActCode", "SEQ_ThesTransCode", "SEQ_GrpHdrCode", "SEQ_ErrorSetCode", "SEQ_DicCode",
    "SEQ_ErrorCode", "SEQ_JobCode", "SEQ_MsgCode", "SEQ_RegionCode", "SEQ_TableCode", "SEQ_LkUpFldCode",
    "SEQ_DirCode", "SEQ_ServerCode", "SEQ_BrokerCode", "SEQ_TempListCode", "SEQ_PattrnCode",
};

// Tables of the seed rows in script order.
QStringList seedTables()
{
    // One entry per inserted row: 21 + 1 + 86 + 3 = 111. A new seed row needs its entry here at
    // the right place, and the statement totals in the tests below grow with it.
    QStringList t;
    for (int i = 0; i < 21; ++i)
        t << "Sequences";
    t << "Sys_DBConfig";
    for (int i = 0; i < 86; ++i)
        t << "Sys_msg";
    t << "Sys_Info" << "SYS_ENG_CFG" << "SYS_ENG_CFG";
    return t;
}

// "kind name" for every statement, the kind being its first two words.
QStringList objectsOf(const QStringList &statements)
{
    // The name ends at the first character that is not a letter, digit or underscore, so "create
    // table A ( x int )" gives "create table A". The match is anchored and case-sensitive, so a
    // leading blank or a capital keyword leaves a statement unrecognised. Being static, the
    // expression is compiled once.
    static const QRegularExpression re(QStringLiteral("^(create procedure|create table|create index|create sequence|insert into) (\\w+)"));
    QStringList out;
    for (const QString &s : statements) {
        const auto m = re.match(s);
        out << (m.hasMatch() ? m.captured(1) + " " + m.captured(2) : "?? " + s.left(40));
    }
    return out;
}

// Puts the lists together in script order: procedure (SQL Server only), tables with their three
// inner indexes, the other indexes, sequences (Oracle only), seed rows. Seeds must come last
// because they insert into the tables created before.
QStringList expectedObjects(bool oracle)
{
    QStringList out;
    if (!oracle)
        out << "create procedure nextval";
    // The prefix test is case-sensitive and touches only the table lists. IDX1_Sys_State becomes
    // "create index IDX1_Sys_State", Sys_State becomes "create table Sys_State".
    for (const QString &t : oracle ? kOracleTables : kSqlServerTables)
        out << (t.startsWith("IDX1_") ? "create index " : "create table ") + t;
    for (const QString &i : oracle ? kOracleIndexes : kSqlServerIndexes)
        out << "create index " + i;
    if (oracle)
        for (const QString &s : kOracleSequences)
            out << "create sequence " + s;
    for (const QString &t : seedTables())
        out << "insert into " + t;
    return out;
}

// Finds the first statement that starts with the given head, with regard to case. For a head that
// fits many rows, such as "insert into Sequences", that is the first row in script order. No match
// gives a null string, which the callers treat as "not in this script" or which fails their
// comparison.
QString statementFor(const QStringList &statements, const QString &head)
{
    for (const QString &s : statements)
        if (s.startsWith(head + " ") || s == head)
            return s;
    return QString();
}

} // namespace

TEST(CutScript, JoinsLinesAndCutsAtEverySemicolon)
{
    struct Case {
        const char *what;
        QStringList lines;
        QStringList statements;
    } cases[] = {
        {"statements end with ';'", {"create table A (", "\tx int", " );", "create index I on A ( x );"},
         {"create table A ( x int )", "create index I on A ( x )"}},
        {"blank after the last ';' is one more statement", {"select 1;", "  "}, {"select 1", "  "}},
        {"text after the last ';' is a statement", {"select 1;select", " 2"}, {"select 1", "select 2"}},
        {"empty inner pieces are kept", {"a;;b;"}, {"a", "", "b"}},
        {"a tab becomes one blank", {"select\t1;"}, {"select 1"}},
        {"no separator between lines", {"select", "1;"}, {"select1"}},
        {"characters without an 8-bit form become '?'", {QString::fromUtf8("select '\u00e9\u20ac\u0101';")},
         {QString::fromUtf8("select '\u00e9\u20ac?'")}},
        {"nothing gives nothing", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CutScript(c.lines), c.statements) << c.what;
}

TEST(DeliveredScripts, CountsAndOrderOfStatements)
{
    const QStringList mss = CutScript(SchemaRenderer::sqlServerScript());
    const QStringList ora = CutScript(SchemaRenderer::oracleScript());
    // 1 procedure + 66 tables and inner indexes + 31 indexes + 111 seed rows = 209.
    EXPECT_EQ(mss.size(), 209);
    // 66 tables and inner indexes + 31 indexes + 23 sequences + 111 seed rows = 231.
    EXPECT_EQ(ora.size(), 231);
    // The totals alone would miss two statements that changed places. Comparing the whole lists
    // checks the order and names the object that differs.
    EXPECT_EQ(objectsOf(mss), expectedObjects(false));
    EXPECT_EQ(objectsOf(ora), expectedObjects(true));
    for (const QStringList *list : {&mss, &ora}) {
        for (const QString &s : *list)
            EXPECT_EQ(s, s.trimmed()) << "an empty statement, or one with blanks around it: " << s.toStdString();
    }
    // What the type code chooses.
    EXPECT_EQ(SchemaRenderer::statementsFor(SqlDialect::forType(0)), ora);
    // The four codes 1 to 4 share one script, so a change made for one of them reaches the other
    // three.
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(SchemaRenderer::statementsFor(SqlDialect::forType(code)), mss);
    // These must agree with the iVerNum that each script inserts into Sys_Info, 210 and 300 in the
    // texts checked below.
    EXPECT_EQ(SchemaRenderer::newRepositoryVersion(SqlDialect::forType(1)), 210);
    EXPECT_EQ(SchemaRenderer::newRepositoryVersion(SqlDialect::forType(0)), 300);
}

TEST(DeliveredScripts, TablesAsTheyAreSpecified)
{
    const QStringList mss = CutScript(SchemaRenderer::sqlServerScript());
    const QStringList ora = CutScript(SchemaRenderer::oracleScript());
    struct Case {
        // Points at one of the two lists above, which live until the end of the test.
        const QStringList *script;
        QString head;
        // The full statement, so blanks, column order and constraint names count too. The pairs
        // show what differs by dialect: nvarchar against nvarchar2, varbinary(60) against raw(30),
        // datetime with GETDATE() against date with sysdate, and iRegionCode in Sys_Proc_Svr for
        // Oracle alone.
        QString text;
    } cases[] = {
        {&mss, "create table Imp_Security",
         "create table Imp_Security ( iDBType numeric(2) not null, sDBServer nvarchar(100), sDBUserName nvarchar(30), "
         "sDBPassword varbinary(60), sDBSchema nvarchar(256), sRegType nvarchar(3) default 'SEC', "
         "iPSWDLogin numeric(1) default 0 )"},
        {&ora, "create table Imp_Security",
         "create table Imp_Security ( iDBType numeric(2) not null, sDBServer nvarchar2(100), sDBUserName nvarchar2(30), "
         "sDBPassword raw(30), sDBSchema nvarchar2(256), sRegType nvarchar2(3) default 'SEC', "
         "iPSWDLogin numeric(1) default 0 )"},
        {&mss, "create table Sequences",
         "create table Sequences ( SEQUENCE_NAME nvarchar(100) not null primary key, SEQUENCE_ID numeric(19,0) )"},
        {&ora, "create table Sequences",
         "create table Sequences ( SEQUENCE_NAME nvarchar2(100) not null, SEQUENCE_ID numeric(19,0), "
         "constraint pk_ZR_Sequences primary key (SEQUENCE_NAME) )"},
        {&ora, "create table User_Sequences",
         "create table User_Sequences ( SEQUENCE_NAME nvarchar2(100) not null primary key, SEQUENCE_ID numeric(19,0) )"},
        {&mss, "create table Sys_Proc_Svr",
         "create table Sys_Proc_Svr ( iServerCode numeric(19,0) not null, sProcSvr nvarchar(50) not null, "
         "sJobType nvarchar(20) default 'ALL', sJobCat nvarchar(20) default 'ETL', iFmPriority numeric(2), "
         "iToPriority numeric(2), iThreads numeric(2), sStatus nvarchar(20), sLocked nvarchar(3) default 'No', "
         "sIPAddress nvarchar(50), iIPPort numeric(10), iPollEvery numeric(19,0) default 10, "
         "sThreadsPriority nvarchar(20), iActiveThreads numeric(2,0) default 0, sProcessAffinity nvarchar(32), "
         "constraint pk_Sys_Proc_Svr primary key (iServerCode), constraint Idx_Sys_Proc_Svr unique (sProcSvr) )"},
        {&ora, "create table Sys_Proc_Svr",
         "create table Sys_Proc_Svr ( iServerCode numeric(19,0) not null, sProcSvr nvarchar2(50) not null, "
         "iRegionCode numeric(19,0) default 1, "
         "sJobType nvarchar2(20) default 'ALL', sJobCat nvarchar2(20) default 'ETL', iFmPriority numeric(2), "
         "iToPriority numeric(2), iThreads numeric(2), sStatus nvarchar2(20), sLocked nvarchar2(3) default 'No', "
         "sIPAddress nvarchar2(50), iIPPort numeric(10), iPollEvery numeric(19,0) default 10, "
         "sThreadsPriority nvarchar2(20), iActiveThreads numeric(2,0) default 0, sProcessAffinity nvarchar2(32), "
         "constraint pk_Sys_Proc_Svr primary key (iServerCode), constraint Idx_Sys_Proc_Svr unique (sProcSvr) )"},
        {&mss, "create table Sys_Info",
         "create table Sys_Info ( iVerNum numeric(19,0) not null, dtAction datetime default GETDATE(), "
         "sUserID nvarchar(30) not null, sAction nvarchar(255), constraint PK_Sys_Info primary key (iVerNum) )"},
        {&ora, "create table Sys_Info",
         "create table Sys_Info ( iVerNum numeric(19,0) not null, dtAction date default sysdate, "
         "sUserID nvarchar2(30) not null, sAction nvarchar2(255), constraint PK_Sys_Info primary key (iVerNum) )"},
        {&mss, "create table Sys_Dic_Det",
         "create table Sys_Dic_Det ( iDicCode numeric(19,0) not null, sSrcValue nvarchar(100) not null, "
         "sDestValue nvarchar(100) not null, constraint pk_Sys_Dic_Det primary key (iDicCode, sSrcValue, sDestValue), "
         "constraint Idx_Sys_Dic_Det unique (iDicCode, sSrcValue) )"},
        {&ora, "create table Sys_Suspend_Job",
         "create table Sys_Suspend_Job ( iJobCode numeric(19,0) not null, sSubmitedBy nvarchar2(30) not null, "
         "dtSubmited date default sysdate, iExecuted numeric(1) default 0 )"},
        {&ora, "create table Sys_Temp_Grps",
         "create table Sys_Temp_Grps ( iTempGrpCode numeric(19,0) not null, sTempGrpName nvarchar2(50) not null, "
         "iParentCode numeric(19,0) default 0, iNodeLevel numeric(2,0), "
         "constraint PK_Sys_Temp_Grps primary key (iTempGrpCode) )"},
        {&mss, "create procedure nextval",
         "create procedure nextval @sequence nvarchar(100) as begin declare @sequence_id numeric(19,0) "
         "set @sequence_id = -1 update sequences set @sequence_id = sequence_id = sequence_id + 1 "
         "where SEQUENCE_NAME = @sequence return @sequence_id end"},
        {&mss, "create index idx_SYS_DESTTBL_JNL", "create index idx_SYS_DESTTBL_JNL on SYS_DESTTBL_JNL ( IJOBCODE )"},
        {&ora, "create index IDX4_Jobs_Que_Prl",
         "create index IDX4_Jobs_Que_Prl on Sys_Jobs_Que_Prl ( iInvokedJobCode, iWaitforPrlJobs )"},
        {&ora, "create sequence SEQ_MsgCode",
         "create sequence SEQ_MsgCode minvalue 1 maxvalue 1E27 start with 1000 increment by 1 nocache"},
        {&ora, "create sequence SEQ_ImpMainCode",
         "create sequence SEQ_ImpMainCode minvalue 1000 maxvalue 1E27 start with 1000 increment by 1 nocache"},
        {&mss, "insert into Sequences",
         "insert into Sequences (SEQUENCE_NAME, SEQUENCE_ID) values ('SEQ_ImpMainCode', 999)"},
        {&mss, "insert into Sys_DBConfig", "insert into Sys_DBConfig (iPollEvery) values (5)"},
        {&mss, "insert into Sys_Info", "insert into Sys_Info (iVerNum, sUserID) values (210, 'Install')"},
        {&ora, "insert into Sys_Info", "insert into Sys_Info (iVerNum, sUserID) values (300, 'Install')"},
        {&ora, "insert into SYS_ENG_CFG",
         "insert into SYS_ENG_CFG (sParamName, sParamValue, sParamDesc) values "
         "('SEARCH_WORD_COUNT', '6', 'Max word count of the search phrase')"},
    };
    // The texts also fix where numbering starts. SQL Server seeds SEQ_ImpMainCode with 999 and
    // nextval adds one before it returns, so the first number is 1000, the same as Oracle's "start
    // with 1000". For a name without a row the update changes nothing and nextval returns its
    // initial -1.
    for (const Case &c : cases)
        EXPECT_EQ(statementFor(*c.script, c.head), c.text);

    // Messages keep inner quotes and trailing blanks.
    EXPECT_TRUE(mss.contains("insert into Sys_msg (iMsgCode, sMsg) values (7, 'At least one source \"Key\" must be "
                             "selected to identify the record!')"));
    // The blank stands inside the quotes, before the closing one, so it belongs to the message.
    // Trimming the texts while building the statement would change what the user sees.
    EXPECT_TRUE(ora.contains("insert into Sys_msg (iMsgCode, sMsg) values (9, 'Would you like to export the template "
                             "to the local repository? ')"));
    EXPECT_TRUE(ora.contains("insert into Sys_msg (iMsgCode, sMsg) values (86, 'Each destination field will be "
                             "mapped to itself, are you sure?')"));
}

// Every column sits between blanks in its table's statement: joining the lines glued nothing.
TEST(DeliveredScripts, NoWordsGluedTogether)
{
    const RepositorySchema &schema = RepositorySchema::instance();
    for (const QStringList &script : {CutScript(SchemaRenderer::sqlServerScript()), CutScript(SchemaRenderer::oracleScript())}) {
        for (const TableDef &t : schema.tables()) {
            const QString s = statementFor(script, "create table " + t.name);
            // Stops at the first missing table and names it. Going on with an empty statement
            // would report each of its columns as glued.
            ASSERT_FALSE(s.isEmpty()) << t.name.toStdString();
            // Columns marked oracleOnly or latestOnly are passed over for both scripts, because
            // the loop does not know which of the two it is reading.
            for (const ColumnDef &c : t.columns)
                if (!c.oracleOnly && !c.latestOnly) {
                    // Only the column's own definition can match. In a key list such as
                    // "(iDicCode, sSrcValue)" the names are followed by a comma or a bracket, so
                    // they do not hide a definition that was glued to its neighbour.
                    EXPECT_TRUE(s.contains(" " + c.name + " ")) << s.toStdString() << " / " << c.name.toStdString();
                }
        }
    }
}

TEST(LatestSchema, PostgreSqlAndSqliteForms)
{
    struct Case {
        // 5 is PostgreSQL and 6 is SQLite. Their scripts differ in types, such as timestamp
        // against datetime in Sys_Jobs_Que_Mgt. The default of dtAction for SQLite stands in
        // brackets because SQLite takes an expression as a default only in that form.
        int dbType;
        QString head;
        QString text;
    } cases[] = {
        {5, "create table Sys_Street",
         "create table Sys_Street ( sCountryCode varchar(10) not null, State varchar(100) not null, "
         "Locality varchar(100) not null, Street varchar(100) not null, Pcode varchar(10), "
         "sStreet_Type varchar(255) not null, sStreet_Suffix varchar(255), "
         "constraint pk_Sys_Street2 primary key (sCountryCode, State, Locality, Street, sStreet_Type) )"},
        {5, "create table Sys_Jobs_Que_Mgt",
         "create table Sys_Jobs_Que_Mgt ( iJobCode numeric(19,0) not null, dtSuspend timestamp, dtResume timestamp, "
         "incHours numeric(5,0), iSuspend numeric(1), iResume numeric(1) )"},
        {6, "create table Sys_Jobs_Que_Mgt",
         "create table Sys_Jobs_Que_Mgt ( iJobCode numeric(19,0) not null, dtSuspend datetime, dtResume datetime, "
         "incHours numeric(5,0), iSuspend numeric(1), iResume numeric(1) )"},
        {5, "create table Imp_Security",
         "create table Imp_Security ( iDBType numeric(2) not null, sDBServer varchar(100), sDBUserName varchar(30), "
         "sDBPassword bytea, sDBSchema varchar(256), sRegType varchar(3) default 'SEC', "
         "iPSWDLogin numeric(1) default 0 )"},
        {6, "create table Sys_Info",
         "create table Sys_Info ( iVerNum numeric(19,0) not null, "
         "dtAction datetime default (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')), "
         "sUserID varchar(30) not null, sAction varchar(255), constraint PK_Sys_Info primary key (iVerNum) )"},
        {5, "create table Sequences",
         "create table Sequences ( SEQUENCE_NAME varchar(100) not null primary key, SEQUENCE_ID numeric(19,0) )"},
        {5, "insert into Sys_Info", "insert into Sys_Info (iVerNum, sUserID) values (940, 'Install')"},
        {6, "insert into SYS_PARAMS",
         "insert into SYS_PARAMS (SPARAM_NAME, ISEQ, SPARAM_CAT, SPARAM_VAL) values ('System', 1, 'Upgrade', '921')"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statementFor(SchemaRenderer::statementsFor(SqlDialect::forType(c.dbType)), c.head), c.text);

    for (int dbType : {5, 6}) {
        const QStringList statements = SchemaRenderer::statementsFor(SqlDialect::forType(dbType));
        const QStringList objects = objectsOf(statements);
        // One more than the 63 tables of the delivered scripts: Sys_Jobs_Que_Mgt.
        EXPECT_EQ(objects.filter(QRegularExpression("^create table ")).size(), 64);
        // As many as the delivered scripts have: 31 in the index list and the 3 among the tables.
        EXPECT_EQ(objects.filter(QRegularExpression("^create index ")).size(), 34);
        // The 111 seed rows of the delivered scripts and one more, the row in SYS_PARAMS.
        EXPECT_EQ(objects.filter(QRegularExpression("^insert into ")).size(), 112);
        EXPECT_EQ(objects.size(), 64 + 34 + 112);
        EXPECT_EQ(SchemaRenderer::newRepositoryVersion(SqlDialect::forType(dbType)), 940);
        for (const QString &s : statements) {
            // Message texts may hold quotes of their own, such as the "Key" in message 7.
            // Elsewhere a double quote would mean a quoted identifier. PostgreSQL folds unquoted
            // names to lower case, so any spelling finds the table, while a quoted mixed-case name
            // would be found only by the same quoted spelling.
            if (!s.startsWith("insert into Sys_msg")) {
                EXPECT_FALSE(s.contains('"')) << "quoted identifier: " << s.toStdString();
            }
        }

        // Passwords that will be stored sealed have room for the sealed form.
        static const QRegularExpression width(QStringLiteral(" (sDBPassword|sPassword) varchar\\((\\d+)\\)"));
        int widened = 0;
        for (const char *table : {"Imp_Src", "Imp_Dest", "Imp_BulkDB", "sys_DB_Reg", "Sys_Proc_Svr_Email"}) {
            const auto m = width.match(statementFor(statements, QString("create table ") + table));
            // Without a match the captured width would be empty and read as 0, so a renamed column
            // or a changed type is reported here by table and not as a width that is too small.
            ASSERT_TRUE(m.hasMatch()) << table;
            EXPECT_GE(m.captured(2).toInt(), 200) << table;
            ++widened;
        }
        EXPECT_EQ(widened, 5);
    }
}

// One table alone reads exactly as the whole script of its kind writes it, for every kind.
TEST(SchemaRenderer, OneTableAsTheWholeScriptWritesIt)
{
    const RepositorySchema &schema = RepositorySchema::instance();
    // A copy, because one more table is added to it and the schema itself is shared and const.
    std::vector<TableDef> tables = schema.tables();
    // This is Sys_Jobs_Que_Mgt. It is kept apart from tables(), whose 63 tables stand in the
    // script of each kind.
    tables.push_back(schema.jobsQueueWindows());
    for (int dbType = 0; dbType <= 6; ++dbType) {
        const SqlDialect &dialect = SqlDialect::forType(dbType);
        const QStringList whole = SchemaRenderer::statementsFor(dialect);
        int compared = 0;
        for (const TableDef &t : tables) {
            const QString expected = statementFor(whole, "create table " + t.name);
            // Taken only for Sys_Jobs_Que_Mgt with types 0 to 4, whose scripts do not create it.
            if (expected.isEmpty())
                continue;
            EXPECT_EQ(SchemaRenderer::tableStatement(dialect, t.name), expected) << dbType << " " << t.name.toStdString();
            ++compared;
        }
        // Guards the skip above. If the lookup stopped finding statements, the loop would compare
        // nothing and still pass. Types 5 and 6 must reach all 64 tables, the others 63.
        EXPECT_EQ(compared, dbType >= 5 ? 64 : 63) << dbType;
    }
    // The table an upgrade adds, in the forms whose scripts lack it; names in any case.
    EXPECT_EQ(SchemaRenderer::tableStatement(SqlDialect::forType(0), "SYS_JOBS_QUE_MGT"),
              "create table Sys_Jobs_Que_Mgt ( iJobCode numeric(19,0) not null, dtSuspend date, dtResume date, "
              "incHours numeric(5,0), iSuspend numeric(1), iResume numeric(1) )");
    // Type 1 writes datetime where type 0 writes date. The table's own spelling is used in the
    // result, even when the name is asked for in capitals as above.
    EXPECT_EQ(SchemaRenderer::tableStatement(SqlDialect::forType(1), "Sys_Jobs_Que_Mgt"),
              "create table Sys_Jobs_Que_Mgt ( iJobCode numeric(19,0) not null, dtSuspend datetime, dtResume datetime, "
              "incHours numeric(5,0), iSuspend numeric(1), iResume numeric(1) )");
    // An unknown name must throw and not give an empty text, so that a misspelt table name cannot
    // pass for a statement.
    EXPECT_THROW(SchemaRenderer::tableStatement(SqlDialect::forType(6), "No_Such_Table"), EVxError);
}
