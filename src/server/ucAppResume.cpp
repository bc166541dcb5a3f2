// TucApplication: run statistics (Sys_Jobs_SrcCnt, Sys_Jobs_DstCnt) and resume information
// (Sys_Resume_Jobs, SysResumeJobsSeq). During a batch these writes are queued by the data
// module and written after the destination commit, in one short repository transaction. A
// resume takes a destination's commit point instead where it is further on (ucDestCommitPoint.h).
#include "ucApplication.h"

#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucEngineContext.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vx::server {

namespace {

// Codes and counts arrive as doubles. Rounding to the nearest integer keeps a value such as
// 41.9999999 at 42, where a plain cast would cut it to 41 and address another job's rows.
qint64 code(double v) { return qint64(std::llround(v)); }

// The resume row's position, counts and keys.
void writeResumeRow(DbConnection &conn, const TCommitPoint &v)
{
    SqlStatement q(conn);
    // This is an update alone: the row must already have been put there by Insert_Resume_Job, and
    // with no row for this job and run the statement changes nothing.
    q.setSql("update Sys_Resume_Jobs set iCfgSeq=:iCfgSeq,\niSrcRejCnt=:iSrcRejCnt,\niSrcAccCnt=:iSrcAccCnt,\n"
             "iDestRejCnt=:iDestRejCnt,\niDestAccCnt=:iDestAccCnt, \niResumeSrcCnt=:iResumeSrcCnt, \n"
             "sTblName=:sTblName, \nsKey1=:sKey1, \nsKey2=:sKey2, \nsKey3=:sKey3 \n"
             "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    BindResumeValues(q, v);
    q.exec();
}

// The count rows of one configuration run: one update each, with an insert when it is still
// missing; the rows are keyed by job, run, configuration (and table), so no other writer
// touches them.
void writeRunCounts(DbConnection &conn, qint64 job, int run, qint64 cfg, qint64 accepted, qint64 refused,
                    const std::vector<TTableCounts> &tables)
{
    SqlStatement u(conn);
    u.setSql("update Sys_Jobs_SrcCnt set iSourceCnt=:iSourceCnt, iRejcted=:iRejcted\n"
             "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq and iCfgCode=:iCfgCode");
    // The counts are running totals that replace the stored ones, not increments, so writing the
    // same totals a second time leaves the same row.
    u.setValue(u"iSourceCnt", accepted);
    u.setValue(u"iRejcted", refused);
    u.setValue(u"iJobCode", job);
    u.setValue(u"iJobRunSeq", run);
    u.setValue(u"iCfgCode", cfg);
    u.exec();
    // A result of zero or below counts as "no row yet". The test must follow the update directly,
    // since it reads the outcome of that exec.
    if (u.rowsAffected() <= 0) {
        SqlStatement i(conn);
        i.setSql("insert into Sys_Jobs_SrcCnt (iJobCode,iJobRunSeq,iCfgCode,iSourceCnt,iRejcted)\n"
                 "values (:iJobCode,:iJobRunSeq,:iCfgCode,:iSourceCnt,:iRejcted)");
        i.setValue(u"iJobCode", job);
        i.setValue(u"iJobRunSeq", run);
        i.setValue(u"iCfgCode", cfg);
        i.setValue(u"iSourceCnt", accepted);
        i.setValue(u"iRejcted", refused);
        i.exec();
    }
    // Each table decides for itself between update and insert, so a run in which some tables
    // already have a row and others do not is handled in one pass.
    for (const TTableCounts &t : tables) {
        SqlStatement d(conn);
        d.setSql("update Sys_Jobs_DstCnt set iInserted=:iInserted, iUpdated=:iUpdated, iDeleted=:iDeleted, "
                 "iRejcted=:iRejcted\nwhere iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq and iCfgCode=:iCfgCode "
                 "and sTblName=:sTblName");
        d.setValue(u"iInserted", t.inserted);
        d.setValue(u"iUpdated", t.updated);
        d.setValue(u"iDeleted", t.deleted);
        d.setValue(u"iRejcted", t.rejected);
        d.setValue(u"iJobCode", job);
        d.setValue(u"iJobRunSeq", run);
        d.setValue(u"iCfgCode", cfg);
        d.setValue(u"sTblName", t.name);
        d.exec();
        if (d.rowsAffected() > 0)
            continue;
        SqlStatement i(conn);
        i.setSql("insert into Sys_Jobs_DstCnt (iJobCode,iJobRunSeq,iCfgCode,sTblName,iInserted,iUpdated,iDeleted,"
                 "iRejcted)\nvalues (:iJobCode,:iJobRunSeq,:iCfgCode,:sTblName,:iInserted,:iUpdated,:iDeleted,"
                 ":iRejcted)");
        i.setValue(u"iJobCode", job);
        i.setValue(u"iJobRunSeq", run);
        i.setValue(u"iCfgCode", cfg);
        i.setValue(u"sTblName", t.name);
        i.setValue(u"iInserted", t.inserted);
        i.setValue(u"iUpdated", t.updated);
        i.setValue(u"iDeleted", t.deleted);
        i.setValue(u"iRejcted", t.rejected);
        i.exec();
    }
}

// Fills only what the resume row holds. The configuration code, table counts, sequences, bounds
// and rejection rows keep their initial state here; CurrentCommitPoint adds them when a full
// commit point is needed.
TCommitPoint resumePoint(const TdcJobResume &r)
{
    TCommitPoint p;
    p.iJobCode = code(r.iJobCode);
    p.iJobRunSeq = r.iJobRunSeq;
    p.iCfgSeq = r.iCfgSeq;
    p.iResumeSrcCnt = r.iResumeSrcCnt;
    p.iSrcAccCnt = r.iSrcAccCnt;
    p.iSrcRejCnt = r.iSrcRejCnt;
    p.iDestAccCnt = r.iDestAccCnt;
    p.iDestRejCnt = r.iDestRejCnt;
    p.sTblName = r.sTblName;
    p.sKey1 = r.sKey1;
    p.sKey2 = r.sKey2;
    p.sKey3 = r.sKey3;
    return p;
}

} // namespace

// Returns whether this job and run has a stored resume row, and as a side effect brings
// doJobResumeInfo, the log-ahead counts and the sequences to the starting state for either case.
bool TucApplication::isResume()
{
    // The statement is shared with ResetResumeSequence, which sets new SQL on it. Everything
    // needed from this query is therefore copied out of the row before that call.
    SqlStatement &q = ldm_Main->qry_General();
    q.setSql("select * from  Sys_Resume_Jobs \nwhere iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    q.setValue(u"iJobCode", code(doJobResumeInfo->iJobCode));
    q.setValue(u"iJobRunSeq", doJobResumeInfo->iJobRunSeq);
    TRowSet row;
    row.Open(q);
    // Has to come before the two steps below that use the same object: takeDestinationCommitPoint
    // may call Forget on it, and ResetResumeSequence passes stored counts to its Load.
    ldm_Main->LogAhead().Start(code(doJobResumeInfo->iJobCode), doJobResumeInfo->iJobRunSeq);
    bool result = false;
    if (!row.IsEmpty()) {
        doJobResumeInfo->iCfgSeq = int(row.Integer("iCfgSeq"));
        doJobResumeInfo->iSrcRejCnt = int(row.Integer("iSrcRejCnt"));
        doJobResumeInfo->iSrcAccCnt = int(row.Integer("iSrcAccCnt"));
        doJobResumeInfo->iDestRejCnt = int(row.Integer("iDestRejCnt"));
        doJobResumeInfo->iDestAccCnt = int(row.Integer("iDestAccCnt"));
        doJobResumeInfo->iResumeSrcCnt = int(row.Integer("iResumeSrcCnt"));
        doJobResumeInfo->sTblName = row.Text("sTblName");
        doJobResumeInfo->sKey1 = row.Text("sKey1");
        doJobResumeInfo->sKey2 = row.Text("sKey2");
        doJobResumeInfo->sKey3 = row.Text("sKey3");
        result = true;
        // Needs the repository's position already in doJobResumeInfo, because it compares against
        // it and overwrites it if the destination is ahead. It also has to precede
        // ResetResumeSequence, so that the sequence values it writes are the ones read back.
        takeDestinationCommitPoint();
    } else {
        // Set separately because ResetResumeInfo leaves the configuration position alone.
        doJobResumeInfo->iCfgSeq = 0;
        ResetResumeInfo();
    }
    ResetResumeSequence();
    return result;
}

// Returns the position within a configuration to its start: the source position begins at 1, the
// counts at 0 and the keys empty. The job code, run number and iCfgSeq stay as they are.
void TucApplication::ResetResumeInfo()
{
    doJobResumeInfo->iResumeSrcCnt = 1;
    doJobResumeInfo->iSrcRejCnt = 0;
    doJobResumeInfo->iSrcAccCnt = 0;
    doJobResumeInfo->iDestRejCnt = 0;
    doJobResumeInfo->iDestAccCnt = 0;
    doJobResumeInfo->sTblName.clear();
    doJobResumeInfo->sKey1.clear();
    doJobResumeInfo->sKey2.clear();
    doJobResumeInfo->sKey3.clear();
}

void TucApplication::ResetResumeSequence()
{
    SqlStatement &q = ldm_Main->qry_General();
    q.setSql("select * from  SysResumeJobsSeq \nwhere iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    q.setValue(u"iJobCode", code(doJobResumeInfo->iJobCode));
    q.setValue(u"iJobRunSeq", doJobResumeInfo->iJobRunSeq);
    TRowSet rows;
    rows.Open(q);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString name = rows.Text("sSequenceName");
        // The table holds two kinds of rows, told apart by name: log counts for LogAhead and real
        // sequences. The count test stands before the fSequence test so that the log counts are
        // loaded even when the job has no sequence list.
        if (TLogAhead::IsCountName(name)) {
            ldm_Main->LogAhead().Load(name, rows.Number("iSequence"));
            continue;
        }
        if (!fSequence)
            continue;
        fSequence->Add(name, std::make_unique<TSequence>(name, doJobResumeInfo->iJobCode, rows.Number("iSequence"),
                                                         ldm_Main->Admin(), false));
    }
}

// Creates the row with its position only; the counts and keys are filled by later updates through
// writeResumeRow. The third argument is ignored.
void TucApplication::Insert_Resume_Job(double iJobCode, double iCfgSeq, double)
{
    const qint64 job = code(iJobCode);
    // Copied into a local because the write may be queued. Naming the member inside the lambda
    // would capture this and read whatever run number is current when the write finally executes.
    const int run = doJobResumeInfo->iJobRunSeq;
    const qint64 seq = code(iCfgSeq);
    ldm_Main->RepositoryWrite([=](DbConnection &conn) {
        SqlStatement q(conn);
        q.setSql("Insert into Sys_Resume_Jobs (iJobCode,iJobRunSeq,iCfgSeq) \nValues(:iJobCode,:iJobRunSeq,:iCfgSeq) ");
        q.setValue(u"iJobCode", job);
        q.setValue(u"iJobRunSeq", run);
        q.setValue(u"iCfgSeq", seq);
        q.exec();
    });
}

void TucApplication::Update_Resume_Job()
{
    // The snapshot is taken now and captured by value, so a queued write stores the position as of
    // this call even if doJobResumeInfo has moved on by then.
    const TCommitPoint v = resumePoint(*doJobResumeInfo);
    ldm_Main->RepositoryWrite([v](DbConnection &conn) { writeResumeRow(conn, v); });
}

void TucApplication::Update_Insert_Resume_Job_Seq()
{
    if (!fSequence)
        return;
    const qint64 job = code(doJobResumeInfo->iJobCode);
    const int run = doJobResumeInfo->iJobRunSeq;
    for (int i = 0; i < fSequence->Count(); ++i) {
        const QString name = fSequence->Name(i);
        // The current value is read here, outside the lambda, so that each write carries the
        // number reached at this call and not a later one.
        const double value = fSequence->At(i).GetCurrentSeq().toDouble();
        ldm_Main->RepositoryWrite([=](DbConnection &conn) { WriteResumeSequence(conn, job, run, name, value); });
    }
}

void TucApplication::Delete_Resume_Job_info(double iJobCode)
{
    const qint64 job = code(iJobCode);
    const int run = doJobResumeInfo->iJobRunSeq;
    ldm_Main->RepositoryWrite([=](DbConnection &conn) {
        SqlStatement q(conn);
        q.setSql("delete from  Sys_Resume_Jobs \nwhere iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
        q.setValue(u"iJobCode", job);
        q.setValue(u"iJobRunSeq", run);
        q.exec();
    });
}

void TucApplication::Delete_Resume_Job_Seq(double iJobCode)
{
    const qint64 job = code(iJobCode);
    const int run = doJobResumeInfo->iJobRunSeq;
    ldm_Main->RepositoryWrite([=](DbConnection &conn) {
        SqlStatement q(conn);
        // Removes every row of this job and run, which includes the log counts kept in the same
        // table under their own names, not just the sequences.
        q.setSql("delete from  SysResumeJobsSeq \nwhere iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
        q.setValue(u"iJobCode", job);
        q.setValue(u"iJobRunSeq", run);
        q.exec();
    });
}

void TucApplication::Insert_Jobs_Stats(double iJobCode, double iCfgCode, double iSourceCnt, double iSrcRejctedCnt,
                                       const TDestTableList &lstDestFld)
{
    // The numbers are copied out of the table objects because those keep counting. Capturing the
    // pointers would let a queued write store totals that belong to a later batch.
    std::vector<TTableCounts> tables;
    for (TbcImp_Dest_Tbl *t : lstDestFld)
        tables.push_back({t->sTblName, t->iInserted, t->iUpdated, t->iDeleted, t->iRejcted});
    const qint64 job = code(iJobCode), cfg = code(iCfgCode);
    const qint64 accepted = code(iSourceCnt), refused = code(iSrcRejctedCnt);
    const int run = doJobResumeInfo->iJobRunSeq;
    ldm_Main->RepositoryWrite(
        [=](DbConnection &conn) { writeRunCounts(conn, job, run, cfg, accepted, refused, tables); });
}

// Collects everything takeDestinationCommitPoint would need to bring the repository up to this
// point: position, source and table counts, sequences, journal bounds and the batch's log rows. An
// addition here needs a matching write there.
TCommitPoint TucApplication::CurrentCommitPoint(int cfgCode, const TDestTableList &tables,
                                                const Tdc_Cfg_Jnl *jnl) const
{
    TCommitPoint p = resumePoint(*doJobResumeInfo);
    p.iCfgCode = cfgCode;
    for (TbcImp_Dest_Tbl *t : tables)
        p.tables.push_back({t->sTblName, t->iInserted, t->iUpdated, t->iDeleted, t->iRejcted});
    if (fSequence)
        for (int i = 0; i < fSequence->Count(); ++i)
            p.sequences.emplace_back(fSequence->Name(i), fSequence->At(i).GetCurrentSeq().toDouble());
    // Without a journal bIncBounds is not set here, and takeDestinationCommitPoint writes the
    // bounds only when it is set.
    if (jnl) {
        p.bIncBounds = true;
        p.sMinIncFieldValue = jnl->sMinIncFieldValue;
        p.sMaxIncFieldValue = jnl->sMaxIncFieldValue;
    }
    p.rejections = ldm_Main->BatchRejections();
    p.dbRejections = ldm_Main->BatchDBRejections();
    return p;
}

// Tells whether the repository already holds exactly the position and counts in memory; a missing
// row gives false. The table name and keys are not compared.
bool TucApplication::ResumePointStored(DbConnection &repository) const
{
    const TdcJobResume &r = *doJobResumeInfo;
    SqlStatement q(repository);
    q.setSql("select iCfgSeq, iResumeSrcCnt, iSrcAccCnt, iSrcRejCnt, iDestAccCnt, iDestRejCnt from Sys_Resume_Jobs\n"
             "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    q.setValue(u"iJobCode", code(r.iJobCode));
    q.setValue(u"iJobRunSeq", r.iJobRunSeq);
    q.exec();
    if (!q.next())
        return false;
    // The column order of the select, this array and the one below must agree, as they are
    // compared by place. Stored 2, 501, 490, 10 against current 2, 1001, 980, 20 already differs
    // at the second number and gives false.
    const int stored[] = {int(q.numberValue(0)), int(q.numberValue(1)), int(q.numberValue(2)),
                          int(q.numberValue(3)), int(q.numberValue(4)), int(q.numberValue(5))};
    const int current[] = {r.iCfgSeq, r.iResumeSrcCnt, r.iSrcAccCnt, r.iSrcRejCnt, r.iDestAccCnt, r.iDestRejCnt};
    return std::equal(std::begin(stored), std::end(stored), std::begin(current));
}

// A crash between the destination's commit and the repository's leaves the destination one
// batch further on. Its commit point is then written into the repository, all of it in one
// transaction, so that every later step (counts of the configuration, sequences, journal
// bounds, the job's totals) reads one consistent state; the batch's rejection and database-error
// rows, lost with the repository's transaction, go in with it, so that the logs match the counts.
// Rows a stop had left in the logs beyond the repository's point lie behind the destination's.
void TucApplication::takeDestinationCommitPoint()
{
    // Cleared first, so that both early returns below report a resume from the repository's own
    // point.
    bResumeFromDestination = false;
    if (!ldm_Main->HasDestination() || ldm_Main->DestinationIsRepository())
        return;
    TdcJobResume &r = *doJobResumeInfo;
    const std::optional<TCommitPoint> point =
        TDestCommitPoint::Read(ldm_Main->Destination(), code(r.iJobCode), r.iJobRunSeq);
    if (!point || !TDestCommitPoint::IsFurtherOn(*point, r.iCfgSeq, r.iResumeSrcCnt))
        return;
    const TCommitPoint &p = *point;
    DbConnection &main = ldm_Main->Main();
    // The writes go straight to this connection and not through RepositoryWrite, whose queue could
    // put them outside this transaction.
    main.inOwnTransaction([&] {
        writeResumeRow(main, p);
        writeRunCounts(main, p.iJobCode, p.iJobRunSeq, p.iCfgCode, p.iSrcAccCnt, p.iSrcRejCnt, p.tables);
        for (const auto &s : p.sequences)
            WriteResumeSequence(main, p.iJobCode, p.iJobRunSeq, s.first, s.second);
        if (p.bIncBounds)
            WriteCfgJnlIncBounds(main, p.iJobCode, p.iCfgCode, p.sMinIncFieldValue, p.sMaxIncFieldValue);
        for (const TRejectedRow &row : p.rejections)
            WriteRejectedRow(main, row);
        for (const TDBRejectedRow &row : p.dbRejections)
            WriteDBRejectedRow(main, row);
        ldm_Main->LogAhead().Forget(main);
    });
    // The fields in memory change only after the transaction call has returned; an exception
    // leaving it keeps them at the repository's position. Job code and run number need no copy,
    // since the point was read by them.
    r.iCfgSeq = p.iCfgSeq;
    r.iSrcRejCnt = p.iSrcRejCnt;
    r.iSrcAccCnt = p.iSrcAccCnt;
    r.iDestRejCnt = p.iDestRejCnt;
    r.iDestAccCnt = p.iDestAccCnt;
    r.iResumeSrcCnt = p.iResumeSrcCnt;
    r.sTblName = p.sTblName;
    r.sKey1 = p.sKey1;
    r.sKey2 = p.sKey2;
    r.sKey3 = p.sKey3;
    bResumeFromDestination = true;
}

void TucApplication::Load_Jobs_Stats(double, const TDestTableList &tables)
{
    TRowSet &src = ldm_Main->qry_Sys_Jobs_SrcCnt;
    // The source counts are taken only when exactly one row is present; with none or several, the
    // values already in doJobResumeInfo stay.
    if (src.RecordCount() == 1) {
        src.First();
        doJobResumeInfo->iSrcAccCnt = int(src.Integer("iSourceCnt"));
        doJobResumeInfo->iSrcRejCnt = int(src.Integer("iRejcted"));
    }
    TRowSet &dst = ldm_Main->qry_Sys_Jobs_DstCnt;
    for (dst.First(); !dst.Eof(); dst.Next()) {
        for (TbcImp_Dest_Tbl *t : tables) {
            // Names are compared exactly, case included. The inner loop does not stop at a match,
            // so table entries sharing a name all receive the row; an entry without a row keeps
            // its counts and its bFound.
            if (t->sTblName != dst.Text("sTblName"))
                continue;
            t->iInserted = int(dst.Integer("iInserted"));
            t->iUpdated = int(dst.Integer("iUpdated"));
            t->iDeleted = int(dst.Integer("iDeleted"));
            t->iRejcted = int(dst.Integer("iRejcted"));
            t->bFound = true;
        }
    }
}

void TucApplication::PopulateResumeInfo(const TRowSet &src, const QString &k1, const QString &k2, const QString &k3,
                                        bool pi_bHdrFtr, bool pi_bFromQuery)
{
    try {
        // For these records only the first key is recorded, and sKey2 and sKey3 keep their earlier
        // values.
        if (pi_bHdrFtr || !pi_bFromQuery) {
            doJobResumeInfo->sKey1 = src.Text(k1).left(50);
            return;
        }
        // A blank field name means the key is not in use, so it is emptied instead of being looked
        // up. The keys are assigned one by one: if k2 names an absent field and the lookup throws,
        // sKey1 is already new while sKey2 and sKey3 remain from the previous record.
        doJobResumeInfo->sKey1 = k1.trimmed().isEmpty() ? QString() : src.Text(k1).left(50);
        doJobResumeInfo->sKey2 = k2.trimmed().isEmpty() ? QString() : src.Text(k2).left(50);
        doJobResumeInfo->sKey3 = k3.trimmed().isEmpty() ? QString() : src.Text(k3).left(50);
    } catch (const std::exception &) {
        // A key field the source does not have leaves the remaining keys as they were.
    }
}

} // namespace vx::server
