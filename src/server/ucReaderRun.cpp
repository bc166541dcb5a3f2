#include "server/ucReaderRun.h"

#include "common/ucTextRoutines.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"
#include "server/ucBodyCheckPoint.h"
#include "server/ucDestCommitPoint.h"
#include "server/ucDestWriter.h"
#include "server/ucSourceCursor.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include "ucFileSteps.h"
#include <QTextStream>
#include <cmath>

namespace vx::server {

namespace {

bool isSqlServerKind(const QString &type) { return type == "SQL Server" || type == "SQL Server Native"; }

bool isTextFile(const TbcImp_Dest_Tbl *t) { return t->populateType == myPt_Text; }

// Binary files, outbound plug-ins and BigQuery tables are written outside any transaction.
bool isOutsideTransactions(const TbcImp_Dest_Tbl *t)
{
    return t->populateType == myPt_Binary || t->populateType == myPt_PI || t->myDestDBType == Dest_Type_PLUG_IN
        || t->populateType == myPt_Google_BigQuery;
}

void addLog(TEngineJobContext &ctx, const QString &text)
{
    ctx.lstLog << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + text;
}

} // namespace

TReaderRun::TReaderRun(TEngineJobContext &ctx, int cfgCode) : ctx_(ctx), cfgCode_(cfgCode) {}

TReaderRun::~TReaderRun()
{
    sourceSideQuery_.reset();
    sourceSide_.reset();
}

void TReaderRun::identity(const QString &onOff)
{
    if (!isSqlServerKind(ctx_.ldm_Main->sDestDBType))
        return;
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        try {
            ctx_.uoApplication->Set_SQLServerIdintity(t, onOff);
        } catch (const std::exception &) {
        }
    }
}

void TReaderRun::beginBatch()
{
    Tdm_Main &dm = *ctx_.ldm_Main;
    ctx_.iDebugPosition = 1;
    try {
        dm.BeginBatch();
    } catch (const std::exception &) {
        // As the stage goes on without a destination transaction, a failure here only takes
        // away the roll-back of this batch.
    }
    batchOpen_ = true;
    ctx_.iDebugPosition = 2;
    if (dm.HasDestination())
        identity("ON");
    ctx_.iDebugPosition = 3;
    if (sourceTransaction_ && ctx_.qry_Source_Succ && dm.bTransactionControl) {
        try {
            ctx_.qry_Source_Succ->Begin();
        } catch (const std::exception &) {
        }
    }
}

void TReaderRun::Begin(bool sourceTransaction)
{
    ctx_.iCommitRecCnt = 0;
    ctx_.bHdrFtrexception = false;
    sourceTransaction_ = sourceTransaction;
    destCommitPoint_ = prepareDestCommitPoint();
    keepDoneCounts();
    beginBatch();
}

bool TReaderRun::prepareDestCommitPoint()
{
    Tdm_Main &dm = *ctx_.ldm_Main;
    const bool databaseDestination = ctx_.TemplateType == myTtDB_DB || ctx_.TemplateType == myTtFile_DB
        || ctx_.TemplateType == myTtPI_DB;
    if (!databaseDestination || !dm.HasDestination() || dm.DestinationIsRepository() || ctx_.lstDestTbl->isEmpty())
        return false;
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl)
        if (isTextFile(t) || isOutsideTransactions(t))
            return false;
    try {
        destLogTables_ = TDestCommitPoint::EnsureTable(dm.Destination());
        if (!destLogTables_.rejected)
            addLog(ctx_, ":> No rejection rows beside the destination's commit point: their table cannot be created");
        if (!destLogTables_.dbRejected)
            addLog(ctx_, ":> No database-error rows beside the destination's commit point: their table cannot be "
                         "created");
        return true;
    } catch (const std::exception &e) {
        // Without the table (no right to create it, say) the job runs as before: a crash
        // between the two commits may then repeat the last batch.
        addLog(ctx_, ":> No commit point in the destination: " + ErrorText(e));
        return false;
    }
}

bool TReaderRun::AllCopy() const
{
    if (ctx_.lstDestTbl->isEmpty())
        return false;
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl)
        if (t->populateType != myPt_Copy)
            return false;
    return true;
}

bool TReaderRun::ResumeFromHdrFtr() const
{
    const QString &k = ctx_.doJobResumeInfo->sKey1;
    return k == "_File_Header_" || k == "_File_Footer_";
}

void TReaderRun::SetBodyRecCount(int count)
{
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl)
        if (!countRestored_.contains(t))
            t->iBodyRecCount = count;
}

SqlStatement &TReaderRun::SourceSideQuery()
{
    if (!sourceSideQuery_) {
        Tdm_Main &dm = *ctx_.ldm_Main;
        if (ctx_.qry_Source && !ctx_.qry_Source->TextSource()) {
            sourceSide_ = std::make_unique<TAcceptedInsert>(dm, ctx_.qry_Source.get());
            sourceSideQuery_ = std::make_unique<SqlStatement>(sourceSide_->Connection());
        } else {
            sourceSideQuery_ = std::make_unique<SqlStatement>(dm.HasSource() ? dm.Source() : dm.Main());
        }
    }
    return *sourceSideQuery_;
}

void TReaderRun::PrepareDestinations()
{
    Tdm_Main &dm = *ctx_.ldm_Main;
    const bool resumed = ctx_.bFirstAftResume || ctx_.bResumedByAcceptedTbl;
    CreateXmlExportTables(ctx_, resumed);
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        if (const std::optional<QString> file = isTextFile(t) && resumed ? journalledFile(t) : std::nullopt) {
            // The commit that journalled the file landed and the job stopped before it passed the
            // configuration: the resumed run reads nothing more, and the file stays as it is. What
            // stayed beside it for that commit goes now, should the job have stopped before.
            journalledFiles_.insert(t);
            t->sFileName = *file;
            TBodyCheckPointEntry finished;
            const TBodyCheckPoint checkPoint(t->BodyFileName());
            if (checkPoint.Finished(finished) && finished.SameRun(qint64(ctx_.iJobCode), qint64(ctx_.iJobRunSeq),
                                                                  ctx_.doJobResumeInfo->iCfgSeq))
                checkPoint.RemoveFinished(t->HeldFileName());
        } else if (isTextFile(t)) {
            t->ResolveFileName(dm.qry_General(), &ctx_.lstParam_Name_Value, &ctx_.lstParameterTypes);
            settleFinishedBody(t, resumed);
            t->OpenFiles();
            t->Export_DB_FILE_Ftr(SourceSideQuery(), dm.qry_Main_Hdr_Ftr(), true, ctx_.iJobRunSeq,
                                  ctx_.iHdrFtrRecCount, ctx_.sHdrFtrWhich);
        } else if (t->populateType == myPt_Binary) {
            t->SetBinaryFileObjects(dm.qry_General(), &ctx_.lstParam_Name_Value, &ctx_.lstParameterTypes);
        } else if (t->myDestDBType == Dest_Type_PLUG_IN) {
            const QString path = dm.GetServerDir(int(dm.qry_IMP_DEST.Integer("iDestDirCode")));
            t->SetDLLInterface(path, ctx_.doJobResumeInfo->iResumeSrcCnt, dm.sSrcConn_Str);
        }
    }
    ctx_.iDebugPosition = 4;
    if (resumed)
        restoreBodyLengths();
    else
        recordBodyLengths();
}

// Text-file bodies are appended to across runs: each check-point keeps the body's length and its
// number of records at that resume position (see TBodyCheckPoint), and a resumed run cuts the
// body back to it, so that records of a batch that was rolled back are not written twice, and
// counts on from the records it holds. A run that stopped in a header or footer had written every
// body line: it takes the count of the newest check-point, kept when the bodies were finished, and
// leaves the body as it is.
TBodyCheckPointEntry TReaderRun::bodyEntry(const TbcImp_Dest_Tbl *t, qint64 length) const
{
    TBodyCheckPointEntry e;
    e.job = qint64(ctx_.iJobCode);
    e.run = qint64(ctx_.iJobRunSeq);
    e.cfgSeq = ctx_.doJobResumeInfo->iCfgSeq;
    e.resumeSrcCnt = ctx_.doJobResumeInfo->iResumeSrcCnt;
    e.length = length;
    e.recCount = t->iBodyRecCount;
    return e;
}

void TReaderRun::recordBodyLengths()
{
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        if (!isTextFile(t) || !t->fh_Body || !t->fh_Body->isOpen())
            continue;
        t->FlushBoadyFile();
        const TBodyCheckPointEntry entry = bodyEntry(t, t->fh_Body->size());
        TBodyCheckPoint(t->BodyFileName()).Add(entry);
        ctx_.ldm_Main->AfterRepositoryCommit([body = t->BodyFileName(), entry] { TBodyCheckPoint(body).Landed(entry); });
    }
}

void TReaderRun::restoreBodyLengths()
{
    const TdcJobResume &r = *ctx_.doJobResumeInfo;
    const bool hdrFtr = ResumeFromHdrFtr();
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        if (!isTextFile(t) || !t->fh_Body || !t->fh_Body->isOpen())
            continue;
        for (const TBodyCheckPointEntry &e : TBodyCheckPoint(t->BodyFileName()).Entries()) {
            if (!e.SameRun(qint64(ctx_.iJobCode), qint64(ctx_.iJobRunSeq), r.iCfgSeq)
                || (!hdrFtr && e.resumeSrcCnt != r.iResumeSrcCnt))
                continue;
            t->FlushBoadyFile();
            if (!hdrFtr && t->fh_Body->size() > e.length && !FileStepResize(*t->fh_Body, e.length))
                throw EInOutError("Cannot cut file " + t->fh_Body->fileName());
            if (e.recCount >= 0) {
                t->iBodyRecCount = e.recCount;
                countRestored_.insert(t);
            }
        }
    }
}

std::optional<QString> TReaderRun::journalledFile(const TbcImp_Dest_Tbl *t) const
{
    SqlStatement q(ctx_.ldm_Main->Main());
    q.setSql("select sFileName from Sys_DestTbl_Jnl where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq "
             "and iCfgCode=:iCfgCode and iTblCode=:iTblCode");
    q.setValue(u"iJobCode", qint64(std::llround(ctx_.iJobCode)));
    q.setValue(u"iJobRunSeq", int(std::llround(ctx_.iJobRunSeq)));
    q.setValue(u"iCfgCode", t->iCfgCode);
    q.setValue(u"iTblCode", t->iTblCode);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// What a finished body's check-point says of the file under the name: on this run's resume into
// the configuration, the file is its own, joined before its commit was lost; it goes (a purge's
// held file is still there to be joined) and is joined again from the body, cut back to the
// resume point. A finished body of another job or run is not appended to: it goes with its
// check-point, and the file under the name is an earlier file like any other.
void TReaderRun::settleFinishedBody(const TbcImp_Dest_Tbl *t, bool resumed)
{
    const TBodyCheckPoint checkPoint(t->BodyFileName());
    TBodyCheckPointEntry finished;
    if (!checkPoint.Finished(finished))
        return;
    const bool own = resumed && QFile::exists(t->BodyFileName())
        && finished.SameRun(qint64(ctx_.iJobCode), qint64(ctx_.iJobRunSeq), ctx_.doJobResumeInfo->iCfgSeq);
    if (own) {
        FileStepRemove(t->sFileName);
        if (finished.loaded)
            loadedFiles_.insert(t);
        return;
    }
    checkPoint.RemoveFinished(t->HeldFileName());
}

void TReaderRun::WriteDestinations(const QString &srcKey1, const QString &srcKey2, const QString &srcKey3)
{
    ctx_.iDebugPosition = 12;
    TdcJobResume &r = *ctx_.doJobResumeInfo;
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        ctx_.iDebugPosition = 13;
        ctx_.OExpression->SetDestDateTimeFormat(t->sDestDateFmt, t->sDestTimeFmt);
        if (IsNotBlank(t->sActionTrg)) {
            ctx_.iDebugPosition = 14;
            bool isNull = false;
            if (ctx_.OExpression->ExecExpression(t->sActionTrg, isNull) == "0")
                continue;
        }
        ctx_.iDebugPosition = 15;
        r.sTblName = t->sTblName;
        if (ctx_.doJobLog) {
            ctx_.doJobLog->iTblCode = t->iTblCode;
            ctx_.doJobLog->iCfgCode = cfgCode_;
            ctx_.doJobLog->sDestKey1Value.clear();
            ctx_.doJobLog->sDestKey2Value.clear();
            ctx_.doJobLog->sDestKey3Value.clear();
            ctx_.doJobLog->sSrcKey1Value = srcKey1;
            ctx_.doJobLog->sSrcKey2Value = srcKey2;
            ctx_.doJobLog->sSrcKey3Value = srcKey3;
        }
        ctx_.iDebugPosition = 151;
        ctx_.uoApplication->populate_Destination(t, ctx_.iJobCode, ctx_.sSrcKey1, ctx_.sSrcKey2, ctx_.sSrcKey3,
                                                 ctx_.iIURecCnt, ctx_.bSuccessful, ctx_.iDebugPosition);
        ctx_.iDebugPosition = 16;
        if (ctx_.iIURecCnt != 0)
            r.iDestAccCnt += ctx_.iIURecCnt;
        else
            r.iDestRejCnt += 1;
    }
}

void TReaderRun::TakeRecord(bool passed, const QString &srcKey1, const QString &srcKey2, const QString &srcKey3)
{
    if (!passed) {
        ctx_.doJobResumeInfo->iSrcRejCnt += 1;
        return;
    }
    WriteDestinations(srcKey1, srcKey2, srcKey3);
    ctx_.doJobResumeInfo->iSrcAccCnt += 1;
}

void TReaderRun::writeCheckPoint()
{
    TucApplication &app = *ctx_.uoApplication;
    const TdcJobResume &r = *ctx_.doJobResumeInfo;
    app.Insert_Jobs_Stats(ctx_.iJobCode, cfgCode_, r.iSrcAccCnt, r.iSrcRejCnt, *ctx_.lstDestTbl);
    app.Update_Resume_Job();
    app.Update_Insert_Resume_Job_Seq();
    UpdateCfgJnlIncBounds(ctx_);
    recordBodyLengths();
    Tdm_Main &dm = *ctx_.ldm_Main;
    if (!destCommitPoint_)
        return;
    if (dm.Destination().inTransaction()) {
        writeDestCommitPoint();
        return;
    }
    if (dm.bTransactionControl)
        return;
    // Without transaction control the batch's rows are in the destination already: the point
    // follows them in a short transaction of its own, so that a repository that cannot take its
    // own point (lost for good) does not make the resumed run write them again. A destination
    // that refuses it keeps the job going on the repository's point alone.
    try {
        dm.Destination().inOwnTransaction([&] { writeDestCommitPoint(); });
    } catch (const std::exception &e) {
        destCommitPoint_ = false;
        addLog(ctx_, ":> No commit point in the destination: " + ErrorText(e));
    }
}

void TReaderRun::writeDestCommitPoint()
{
    Tdm_Main &dm = *ctx_.ldm_Main;
    const TCommitPoint point = ctx_.uoApplication->CurrentCommitPoint(cfgCode_, *ctx_.lstDestTbl, ctx_.do_Cfg_Jnl);
    if (!TDestCommitPoint::Write(dm.Destination(), point)) {
        // The configuration goes on without the row; the one already there is never further
        // on than the repository's point, so a resume does not take it.
        destCommitPoint_ = false;
        addLog(ctx_, ":> No commit point in the destination: the table counts do not fit its row");
    } else if (destLogTables_.any() && !TDestCommitPoint::WriteRejections(dm.Destination(), point, destLogTables_)) {
        // A resume from this point would then miss the batch's rows of that log, as it did before
        // they travelled with it.
        addLog(ctx_, ":> The batch's rejection or database-error rows are not kept beside the destination's commit "
                     "point");
    }
}

void TReaderRun::commitPoint(bool betweenRecords)
{
    // Rows still in the destination's COPY are settled first: their counts belong to this batch,
    // and to the records done, should the commit fail after the destination has taken them.
    ctx_.ldm_Main->FinishBulkWrites();
    // Between records, the log rows those held writes met belong to records that are done: a
    // retried commit after a failed one then puts none of them ahead of the resume point.
    if (betweenRecords)
        ctx_.ldm_Main->LogAhead().RecordDone();
    keepDoneCounts();
    writeCheckPoint();
    // The destination first, then the source's accepted records (a resumed query leaves out the
    // records they name), the repository last.
    ctx_.ldm_Main->CommitBatch([this] {
        if (ctx_.qry_Source_Succ)
            ctx_.qry_Source_Succ->Commit();
    });
    batchOpen_ = false;
}

void TReaderRun::keepDoneCounts()
{
    const TdcJobResume &r = *ctx_.doJobResumeInfo;
    doneCounts_.srcAcc = r.iSrcAccCnt;
    doneCounts_.srcRej = r.iSrcRejCnt;
    doneCounts_.destAcc = r.iDestAccCnt;
    doneCounts_.destRej = r.iDestRejCnt;
    doneCounts_.tables.resize(ctx_.lstDestTbl->size());
    for (qsizetype i = 0; i < ctx_.lstDestTbl->size(); ++i) {
        const TbcImp_Dest_Tbl *t = ctx_.lstDestTbl->at(i);
        doneCounts_.tables[size_t(i)] = {t->iInserted, t->iUpdated, t->iDeleted, t->iRejcted};
    }
}

void TReaderRun::restoreDoneCounts()
{
    TdcJobResume &r = *ctx_.doJobResumeInfo;
    r.iSrcAccCnt = doneCounts_.srcAcc;
    r.iSrcRejCnt = doneCounts_.srcRej;
    r.iDestAccCnt = doneCounts_.destAcc;
    r.iDestRejCnt = doneCounts_.destRej;
    for (qsizetype i = 0; i < ctx_.lstDestTbl->size() && size_t(i) < doneCounts_.tables.size(); ++i) {
        TbcImp_Dest_Tbl *t = ctx_.lstDestTbl->at(i);
        const std::array<int, 4> &c = doneCounts_.tables[size_t(i)];
        t->iInserted = c[0];
        t->iUpdated = c[1];
        t->iDeleted = c[2];
        t->iRejcted = c[3];
    }
}

void TReaderRun::RecordDone()
{
    ctx_.ldm_Main->LogAhead().RecordDone();
    keepDoneCounts();
    ctx_.iCommitRecCnt += 1;
    if (ctx_.iCommitRecCnt < ctx_.iCommitEvery)
        return;
    ctx_.iDebugPosition = 25;
    commitPoint();
    // A suspend request takes effect here, after the batch is committed.
    if (ctx_.ProcessThreadMessages)
        ctx_.ProcessThreadMessages();
    else if (ctx_.pTerminated && ctx_.pTerminated->load())
        throw EVxError("Suspended");
    beginBatch();
    ctx_.iCommitRecCnt = 0;
}

// An ANSI file cannot hold every character; the job's log says how many of this run's became "?",
// so that the loss is not silent.
void TReaderRun::logAnsiReplacements(const TbcImp_Dest_Tbl *t)
{
    if (t->iAnsiReplaced <= 0)
        return;
    const bool one = t->iAnsiReplaced == 1;
    ctx_.uoApplication->Log_Msg(ctx_.iJobCode, "File " + QFileInfo(t->sFileName).fileName() + ": "
                                                   + QString::number(t->iAnsiReplaced)
                                                   + (one ? " character" : " characters")
                                                   + " outside Windows-1252 " + (one ? "was" : "were")
                                                   + " written as \"?\"");
}

void TReaderRun::FinishFileDestinations(bool bulkLoad)
{
    Tdm_Main &dm = *ctx_.ldm_Main;
    // The bodies are whole: a header or footer that fails below resumes with their counts.
    recordBodyLengths();
    WriteXmlExportFiles(ctx_);
    DropXmlExportTables(ctx_);
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        if (isTextFile(t) && !journalledFiles_.contains(t)) {
            try {
                if (t->Export_DB_FILE_Ftr(SourceSideQuery(), dm.qry_Main_Hdr_Ftr(), false, ctx_.iJobRunSeq,
                                          ctx_.iHdrFtrRecCount, ctx_.sHdrFtrWhich))
                    ctx_.doJobResumeInfo->iResumeSrcCnt += ctx_.iHdrFtrRecCount;
                // The finished entry holds the resume point that End commits. It goes after the
                // body and the held file (see Export_DB_FILE_Ftr): a stop in between leaves the mark
                // by which a resume or a later job removes them.
                const QString body = t->BodyFileName();
                TBodyCheckPointEntry finished = bodyEntry(t, QFileInfo(body).size());
                finished.heldJoined = t->bHeldJoined;
                finished.loaded = loadedFiles_.contains(t);
                TBodyCheckPoint(body).AddFinished(finished);
                dm.AfterRepositoryCommit([body] { TBodyCheckPoint(body).Remove(); });
                logAnsiReplacements(t);
                // The loader commits on its own: a resume that joins the file again after a lost
                // commit does not load it twice.
                if (bulkLoad && !finished.loaded) {
                    BulkLoadFile(ctx_, t->sFileName, t->sTblName, t->iDestFileRecLen);
                    TBodyCheckPoint(body).MarkLoaded();
                }
            } catch (...) {
                ctx_.bHdrFtrexception = true;
                throw;
            }
        } else if (t->MyDestFileType == File_Type_XML_ADO_RS || t->MyDestFileType == File_Type_XML_RS) {
            t->InsertExportJrnl(dm.qry_General(), ctx_.iJobRunSeq);
        }
    }
}

void TReaderRun::End()
{
    commitPoint();
    ctx_.ldm_Main->EndBatch();
    if (ctx_.ldm_Main->HasDestination())
        identity("OFF");
}

// The destination keeps the batch's rows, so the resume point must pass them; a repository
// connection that broke as the point was committed takes only the point with it. The job's
// connection is not restored: the job ends in "Error" as before (see Tuc_Main), and resumes from
// the point written here.
bool TReaderRun::commitOnNewRepositoryConnection()
{
    Tdm_Main &dm = *ctx_.ldm_Main;
    if (!dm.Main().connectionLost())
        return false;
    try {
        dm.CommitBatchOnNewConnection(
            [this](DbConnection &repository) { return ctx_.uoApplication->ResumePointStored(repository); });
    } catch (const std::exception &e) {
        addLog(ctx_, ":> The resume point could not be written on a new repository connection: " + ErrorText(e));
        return false;
    }
    addLog(ctx_, ":> The repository connection was lost; the resume point was written on a new connection");
    return true;
}

bool TReaderRun::canRollBack() const
{
    const Tdm_Main &dm = *ctx_.ldm_Main;
    // What the destination has committed stays whatever the configuration says.
    if (dm.DestinationCommittedBatch())
        return false;
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        if (isTextFile(t))
            continue;
        if (isOutsideTransactions(t))
            return false;
        if (!dm.bTransactionControl || !dm.HasDestination())
            return false;
    }
    return true;
}

void TReaderRun::Fail(const std::exception &e, const QString &key1, const QString &key2, const QString &key3,
                      bool fromQuery)
{
    QString message = ErrorText(e);
    Tdm_Main &dm = *ctx_.ldm_Main;
    if (batchOpen_ && !dynamic_cast<const EDestWriteFailure *>(&e)) {
        // Rows of earlier records the destination's writer still holds are settled first: an
        // error of theirs came before this one and ends the job in its place.
        try {
            dm.FinishBulkWrites();
        } catch (const std::exception &held) {
            message = ErrorText(held);
        }
    }
    try {
        if (batchOpen_ && !ctx_.bHdrFtrexception && canRollBack()) {
            // The batch goes back whole; the resume point stays the last committed one.
            if (ctx_.qry_Source_Succ)
                ctx_.qry_Source_Succ->Rollback();
            dm.RollbackBatch();
            dm.EndBatch();
        } else if (batchOpen_) {
            TdcJobResume &r = *ctx_.doJobResumeInfo;
            // The resumed run counts the record in work whole (its log rows, already written, are
            // met, not written again); one that stopped in a header or footer writes both again,
            // and counts their lines then.
            restoreDoneCounts();
            if (ctx_.bHdrFtrexception) {
                r.sKey1 = ctx_.sHdrFtrWhich.left(50);
            } else {
                if (fromQuery) {
                    r.sKey1 = key1.left(50);
                    r.sKey2 = key2.left(50);
                    r.sKey3 = key3.left(50);
                }
            }
            // A destination's point at the record in work would carry that record's log rows,
            // which the resumed run meets again: the destination keeps the point of the last batch
            // (the one whose repository commit may just have failed).
            destCommitPoint_ = false;
            try {
                dm.LogAhead().ResumeAtRecordInWork();
                commitPoint(false);
            } catch (const std::exception &) {
                if (!commitOnNewRepositoryConnection())
                    dm.RollbackBatch();
            }
            dm.EndBatch();
        } else {
            dm.EndBatch();
        }
    } catch (const std::exception &) {
        // The original error is the one to report.
    }
    batchOpen_ = false;
    for (TbcImp_Dest_Tbl *t : *ctx_.lstDestTbl) {
        if (!isTextFile(t))
            continue;
        try {
            t->CloseFilesWhenExep();
        } catch (...) {
        }
    }
    throw EVxError(message);
}

} // namespace vx::server
