/*
 * Builds and runs the SQL behind the read-only lists of one run and supplies the texts and columns
 * that go with each list. A TRunView value selects the statement in Open, which runs it in the
 * caller's TQueryDataSet; the same value picks caption, class name and columns. The internal
 * record log takes a separate path, because its table name is computed from the template code and
 * version and has to be checked first. Nothing is kept between calls except constant tables, so
 * the result lives in the data set alone.
 */
#include "ucRunViews.h"

#include "client/common/ucQueryDataSet.h"
#include "common/ucDBRoutines.h"
#include "common/ucJobRows.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

const QString kNotAvailable = QStringLiteral("Internal Job Log is not available!");

// The two sides differ in two places: the field table joined for the column name, and the IFROM
// value, 1 for the destination and 0 for the source. Both are fixed text chosen here; the version
// and the run keys stay parameters that Open sets.
QString RejectedSql(bool destination)
{
    const QString fieldTable = destination ? QStringLiteral("IMP_DEST_FLD") : QStringLiteral("IMP_SRC_FLD");
    // The joins are inner, so a rejected row appears only when its rule and that rule's sequence,
    // error and field rows are all found.
    return "select C.ICFGSEQ,D.SERRORMSG,E.SFLDNAME ,A.*, B.* \n"
           "from Sys_Rejected A,Imp_Rules B,Imp_cfg C,SYS_ERRORS D," + fieldTable + " E\n"
           "where A.iRuleCode=B.iRuleCode and\n"
           "B.ICFGCODE = C.ICFGCODE and\n"
           "D.IERRORNUM = B.IERRORNUM and\n"
           "E.IFLDCODE = B.IFLDCODE and\n"
           "A.IFROM = " + (destination ? QStringLiteral("1") : QStringLiteral("0")) + " and\n"
           "C.IVERNUM =:IVERNUM1 and\n"
           "B.IVERNUM =:IVERNUM2 and\n"
           "E.IVERNUM =:IVERNUM3 and\n"
           "A.ijobcode=:ijobcode and\n"
           "A.iJobRunSeq =:iJobRunSeq";
}

} // namespace

QString TRunViews::Caption(TRunView view)
{
    switch (view) {
    case TRunView::OutputFiles: return QStringLiteral("Destination Output Files");
    case TRunView::SourceRejected: return QStringLiteral("Source Rejected Records");
    case TRunView::DestinationRejected: return QStringLiteral("Destination Rejected Records");
    case TRunView::Outbound: return QStringLiteral("Outbound Plug-in Rejection List");
    case TRunView::DatabaseErrors: return QStringLiteral("Destination DB Errors");
    }
    return {};
}

// These strings must equal the keys used in RegisterJobWindows, including the spelling of
// Tfc_DestDBEcept, or opening a window by this name finds no entry.
QString TRunViews::ClassName(TRunView view)
{
    switch (view) {
    case TRunView::OutputFiles: return QStringLiteral("Tfc_DestFiles");
    case TRunView::SourceRejected: return QStringLiteral("Tfc_Rejected");
    case TRunView::DestinationRejected: return QStringLiteral("Tfc_DestRejected");
    case TRunView::Outbound: return QStringLiteral("Tfc_OutboundErr");
    case TRunView::DatabaseErrors: return QStringLiteral("Tfc_DestDBEcept");
    }
    return {};
}

// The lists are function statics that are not changed after they are built, so the returned
// reference stays valid after the call. Both rejected-record views share one list, since
// RejectedSql selects the same column names for either side.
const std::vector<TJobQueueColumn> &TRunViews::Columns(TRunView view)
{
    static const std::vector<TJobQueueColumn> files{
        {"ICFGSEQ", "Sequence #", 80, true},           {"STBLNAME", "Table Name", 150, true},
        {"SFILENAME", "File Name", 300, true},         {"IBODYRECCOUNT", "Main Record Count", 120, true},
        {"IHEADERRECCOUNT", "Header Record Count", 120, true}, {"IFOOTERRECCOUNT", "Footer Record Count", 120, true}};
    static const std::vector<TJobQueueColumn> rejected{
        {"ICFGSEQ", "Sequence #", 80, true},   {"IERRORNUM", "Rule #", 60, true},
        {"SFLDNAME", "Column Name", 120, true}, {"SERRORMSG", "Message", 200, true},
        {"SKEY1", "First Key", 100, true},     {"SKEY2", "Second Key", 100, true},
        {"SKEY3", "Third Key", 100, true},     {"SRULZIV", "Validation Rule", 250, true}};
    static const std::vector<TJobQueueColumn> outbound{
        {"sParam1", "Key", 120, true},      {"sParam2", "Value", 150, true},       {"sParam3", "Name", 120, true},
        {"sKey1", "First Key", 100, true}, {"sKey2", "Second Key", 100, true}, {"sKey3", "Third Key", 100, true}};
    static const std::vector<TJobQueueColumn> dbErrors{
        {"sTableName", "Table Name", 120, true},  {"sAction", "Action", 70, true},
        {"sKey1_Val", "First Key ", 100, true},   {"sKey2_Val", "Second Key ", 100, true},
        {"sKey3_Val", "Third Key ", 100, true},   {"sError", "DB Insert Error", 400, true},
        {"sKey1_Name", "First Key Name", 0, false}, {"sKey2_Name", "Second Key Name", 0, false},
        {"sKey3_Name", "Third Key Name", 0, false}};
    switch (view) {
    case TRunView::OutputFiles: return files;
    case TRunView::SourceRejected:
    case TRunView::DestinationRejected: return rejected;
    case TRunView::Outbound: return outbound;
    case TRunView::DatabaseErrors: return dbErrors;
    }
    return files;
}

void TRunViews::Open(TQueryDataSet &ds, TRunView view, const TJobRunReference &run)
{
    // Closed before the text changes, so rows of an earlier view do not stay open under a new
    // statement.
    ds.Close();
    const qint64 job = qint64(run.iJobCode), seq = qint64(run.iJobRunSeq), ver = qint64(run.iVerNum);
    switch (view) {
    case TRunView::OutputFiles:
        // Sys_jobs_Jnl ties the run to its template: it supplies iMainCode, and its iVerNum must
        // equal that of the sequence, which is itself held to the run's version.
        ds.SetSQL(QStringLiteral(
            "select distinct A.*,D.STBLNAME, B.ijobcode,C.ICFGCODE,C.ICFGSEQ  from Sys_DestTbl_Jnl A,\n"
            "Sys_jobs_Jnl B,Imp_cfg C,IMP_DEST_TBL D  where\n"
            "C.iVerNum=:iVerNum1 and\n"
            "D.iVerNum=:iVerNum2 and\n"
            "B.iMainCode = C.iMainCode and\n"
            "B.iVerNum = C.iVerNum and\n"
            "A.ijobcode = B.ijobcode and\n"
            "A.ITBLCODE = D.ITBLCODE and\n"
            "A.ijobcode=:ijobcode and\n"
            "A.iJobRunSeq=:iJobRunSeq and\n"
            "A.ICFGCODE = C.ICFGCODE\n"
            "order by C.ICFGSEQ"));
        ds.SetParam(QStringLiteral("iVerNum1"), ver);
        ds.SetParam(QStringLiteral("iVerNum2"), ver);
        break;
    case TRunView::SourceRejected:
    case TRunView::DestinationRejected:
        ds.SetSQL(RejectedSql(view == TRunView::DestinationRejected));
        for (const char *p : {"IVERNUM1", "IVERNUM2", "IVERNUM3"})
            ds.SetParam(QString::fromLatin1(p), ver);
        break;
    case TRunView::Outbound:
        // There is no join and no IFROM condition, so rows of both sides are listed, even those
        // whose rule has no matching row.
        ds.SetSQL(QStringLiteral("select *\nfrom Sys_Rejected \nwhere \nijobcode=:iJobCode and\niJobRunSeq=:iJobRunSeq"));
        break;
    case TRunView::DatabaseErrors:
        ds.SetSQL(QStringLiteral(
            "select *\nfrom Sys_DB_Rejected A\nwhere\nA.ijobcode=:ijobcode and\nA.iJobRunSeq=:iJobRunSeq"));
        break;
    }
    // Set for every view, so a statement added to the switch has to contain both run keys.
    ds.SetParam(QStringLiteral("ijobcode"), job);
    ds.SetParam(QStringLiteral("iJobRunSeq"), seq);
    ds.Open();
}

// Three source rejections give "Source Rejected Records : 3", while the output files keep the
// plain caption whatever the count.
QString TRunViews::CaptionWithCount(TRunView view, int rows)
{
    if (view == TRunView::OutputFiles)
        return Caption(view);
    return Caption(view) + " : " + QString::number(rows);
}

bool TRunViews::ExportEnabled(TRunView view, int rows)
{
    return rows > 0 || view == TRunView::OutputFiles || view == TRunView::Outbound;
}

// Only the first row is read. Without a row the answer is false, because next() fails before the
// column is looked up.
bool TRunViews::IsPluginDestination(DbConnection &db, double iMainCode, double iVerNum)
{
    SqlStatement q(db);
    q.setSql(QStringLiteral("Select * from IMP_DEST\nwhere \n   IMAINCODE  = :IMAINCODE\nand\n   IVERNUM  = :IVERNUM"));
    q.setValue(u"IMAINCODE", qint64(iMainCode));
    q.setValue(u"IVERNUM", qint64(iVerNum));
    q.exec();
    return q.next() && q.value(q.columnIndex(QStringLiteral("sDBType"))).toString() == u"Plug-in";
}

// Tfc_InternalLog::Open matches these to the result by position, so their order must follow the
// select list in OpenInternalLog.
const QStringList &TRunViews::InternalLogTitles()
{
    static const QStringList titles{"Source_Key1",      "Source_Key2",      "Source_Key3",    "Table_Name",
                                    "Method",           "Record_Count",     "Destination_Key1",
                                    "Destination_Key2", "Destination_Key3"};
    return titles;
}

void TRunViews::OpenInternalLog(TQueryDataSet &ds, const TJobRunReference &run, qint64 iCfgCode)
{
    const QString table = JobLogTableName(run.iMainCode, run.iVerNum);
    try {
        SqlStatement probe(ds.Connection());
        // Checked before the data set is closed, so a missing table leaves its current rows in
        // place. The throw lands in the catch below, which raises the same text again.
        if (!TableExists(probe, table, ds.Connection().dialect()))
            throw EVxError(kNotAvailable);
        const bool sequence = iCfgCode != 0;
        // With iCfgCode 7 the text gains one condition on B and one on A, through iCfgCode1 and
        // iCfgCode2; with 0 neither appears, and neither value is set further down. The table name
        // is joined into the text because an SQL parameter can stand for a value but not for a
        // table.
        QString sql = QStringLiteral("select\n"
                                     "A.sSrcKey1Value as Source_Key1,\n"
                                     "A.sSrcKey2Value as Source_Key2,\n"
                                     "A.sSrcKey3Value as Source_Key3,\n"
                                     "b.sTblName as Table_Name,\n"
                                     "b.sMethod as Method,\n"
                                     "A.iCount as Record_Count,\n"
                                     "A.sDestKey1Value as Destination_Key1,\n"
                                     "A.sDestKey2Value as Destination_Key2,\n"
                                     "A.sDestKey3Value as Destination_Key3\n"
                                     "from \n") +
                      table + " A\ninner join Imp_Dest_Tbl B \non A.iTblCode = B.iTblCode\n" +
                      (sequence ? QStringLiteral("and  B.iCfgCode =:iCfgCode1\n") : QString()) +
                      "and  B.iMainCode =:iMainCode\nand  B.iVerNum =:iVerNum\nwhere A.iJobCode=:iJobCode\n"
                      "and A.iJobRunSeq=:iJobRunSeq" +
                      (sequence ? QStringLiteral("\nand A.iCfgCode=:iCfgCode2") : QString());
        ds.Close();
        ds.SetSQL(sql);
        ds.SetParam(QStringLiteral("iJobCode"), qint64(run.iJobCode));
        ds.SetParam(QStringLiteral("iJobRunSeq"), qint64(run.iJobRunSeq));
        ds.SetParam(QStringLiteral("iMainCode"), qint64(run.iMainCode));
        ds.SetParam(QStringLiteral("iVerNum"), qint64(run.iVerNum));
        if (sequence) {
            ds.SetParam(QStringLiteral("iCfgCode1"), iCfgCode);
            ds.SetParam(QStringLiteral("iCfgCode2"), iCfgCode);
        }
        ds.Open();
    } catch (const EVxError &) {
        // The detail of the database error is dropped here; exceptions not derived from EVxError
        // pass through unchanged.
        throw EVxError(kNotAvailable);
    }
}

QString TRunViews::InternalLogCaption(qint64 iCfgCode)
{
    return iCfgCode ? QStringLiteral("Internal Sequence Log") : QStringLiteral("Internal Job Log");
}

// Job 12 with code 5 and sequence "3" gives " Job ID [ 12 ] - Sequence Number [ 3 ] ". The code
// only decides whether the second part appears; the number shown is iCfgSeq. Tfc_InternalLog also
// builds its suggested export file name from this text.
QString TRunViews::InternalLogGroupCaption(qint64 iJobCode, qint64 iCfgCode, const QString &iCfgSeq)
{
    QString caption = " Job ID [ " + QString::number(iJobCode) + " ] ";
    if (iCfgCode)
        caption += "- Sequence Number [ " + iCfgSeq + " ] ";
    return caption;
}

} // namespace vx::client
