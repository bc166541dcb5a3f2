/*
 * Two queries are kept side by side: the activity rows, and the Sys_Log messages of one run.
 * SetRun must come before Open to get the list of a single run, and no method here leads back from
 * that mode to the full log. Open runs the activity query first because the messages query takes
 * its job and run numbers from the current activity row. SortBy rebuilds the statement from the
 * text Open stored, while Purge empties the table and reruns whatever statement was set last.
 */
#include "ucProcessingLog.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "client/shell/ucTemplateList.h"
#include "client/shell/ucUserRights.h"

namespace vx::client {

namespace {

// The left join keeps log rows whose template version is no longer in Imp_Main; their sName is
// then null. The text ends inside the join condition, so callers append their own "where" or
// "order by" after a line break.
const QString kActivityBase = QStringLiteral("select A.*,B.sName from Sys_Imp_Log A\n"
                                             "left join  Imp_Main B\n"
                                             "on A.iMainCode = B.iMainCode\n"
                                             "and A.iVerNum = B.iVerNum");

} // namespace

TProcessingLog::TProcessingLog(Tdm_main &dm, TMainState &state, TSecurity &security)
    : dm_(dm), state_(state), security_(security), activity_(std::make_unique<TQueryDataSet>(*dm.dbMain)),
      messages_(std::make_unique<TQueryDataSet>(*dm.dbMain))
{
    // The statement is set once and only its two parameters change later. The order by time is
    // what makes the last row the run's latest message in openMessages.
    messages_->SetSQL(QStringLiteral("select distinct * from Sys_Log where IJOBCODE =:IJOBCODE and \n"
                                     "iJobRunSeq=:iJobRunSeq\n"
                                     "order by dtdatetime"));
}

TProcessingLog::~TProcessingLog() = default;

void TProcessingLog::SetRun(qint64 iJobCode, qint64 iJobRunSeq)
{
    runMode_ = true;
    iJobCode_ = iJobCode;
    iJobRunSeq_ = iJobRunSeq;
}

void TProcessingLog::Open()
{
    activity_->Close();
    if (runMode_) {
        activity_->SetSQL(kActivityBase + "\nwhere iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq\n"
                                          "order by A.dtdatetime DESC");
        activity_->SetParam(QStringLiteral("iJobCode"), iJobCode_);
        activity_->SetParam(QStringLiteral("iJobRunSeq"), iJobRunSeq_);
    } else {
        // The text is stored without its "order by" so that SortBy can append another. Clearing
        // the sort state makes the first sort after Open ascending.
        sSQL = kActivityBase;
        sPreFldName.clear();
        sPreOrder.clear();
        activity_->SetSQL(kActivityBase + "\norder by A.dtdatetime DESC");
    }
    activity_->Open();
    openMessages();
}

void TProcessingLog::openMessages()
{
    lastMessage_.clear();
    // The messages of the current activity row's run, or of the run the window was given.
    qint64 job = iJobCode_, seq = iJobRunSeq_;
    // Without a current activity row the numbers from SetRun are used; in log mode these are still
    // 0.
    if (HasActivity() && !activity_->Eof()) {
        job = activity_->Integer(QStringLiteral("iJobCode"));
        seq = activity_->Integer(QStringLiteral("iJobRunSeq"));
    }
    messages_->Close();
    messages_->SetParam(QStringLiteral("IJOBCODE"), job);
    messages_->SetParam(QStringLiteral("iJobRunSeq"), seq);
    messages_->Open();
    if (!messages_->IsEmpty()) {
        messages_->Last();
        lastMessage_ = messages_->Text(QStringLiteral("SMSG"));
    }
}

bool TProcessingLog::SortBy(const QString &fieldName)
{
    // The field name goes into the SQL as text, since a column in "order by" cannot be a
    // parameter; hence the check before it is used.
    if (runMode_ || !IsPlainFieldName(fieldName))
        return false;
    const QString order = sPreOrder == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    activity_->Close();
    activity_->SetSQL(sSQL + " order by " + fieldName + " " + order);
    activity_->Open();
    sPreOrder = order;
    sPreFldName = fieldName;
    return true;
}

void TProcessingLog::FollowActivity()
{
    // The end test matters because the activity time is read from the current row just below.
    if (!runMode_ || !messages_->Active() || !HasActivity() || activity_->Eof())
        return;
    const QString at = activity_->Text(QStringLiteral("dtDateTime"));
    // Controls are off during the scan so that attached views do not follow each step; every path
    // out of the loop reaches EnableControls.
    messages_->DisableControls();
    for (messages_->First(); !messages_->Eof(); messages_->Next())
        if (messages_->Text(QStringLiteral("dtDateTime")) == at)
            break;
    messages_->EnableControls();
}

bool TProcessingLog::HasActivity() const
{
    return activity_->Active() && !activity_->IsEmpty();
}

bool TProcessingLog::HasMessages() const
{
    return messages_->Active() && !messages_->IsEmpty();
}

bool TProcessingLog::Purge()
{
    if (!state_.ASecFunctions[frPurgeJobLog]) {
        DisplayErrorBox(security_.get_message(3));
        return false;
    }
    // An open transaction is refused before the question is asked, so the delete never joins work
    // that is still pending.
    if (dm_.InTransaction()) {
        DisplayErrorBox(dm_.Get_Message(70));
        return false;
    }
    QString answer;
    AskWarningYesNo(dm_.Get_Message(79), answer);
    if (answer != QLatin1String("Yes"))
        return false;
    // The note gives the number of rows the person saw in the list.
    const int shown = activity_->Active() ? activity_->TotalRecordCount() : 0;
    // The count is taken before this line because the delete removes every row, whichever run or
    // order the list shows.
    dm_.dbMain->exec(QStringLiteral("delete from Sys_Imp_Log"));
    security_.add_sec_log(QStringLiteral("Purge"), "Purge Job Log, Record Count: " + QString::number(shown));
    activity_->Close();
    activity_->Open();
    return true;
}

QString TProcessingLog::ActivityTextColour(const QString &sActivity, bool highlighted)
{
    // Tested before the highlight, so an error row stays red even when highlighted, while
    // "Disable" and "Enable" rows turn black.
    if (sActivity == u"Error")
        return QStringLiteral("#FF2D2D");
    if (!highlighted && (sActivity == u"Disable" || sActivity == u"Enable"))
        return QStringLiteral("#800000");
    return QStringLiteral("#000000");
}

QString TProcessingLog::ActivityBackground(bool selected, bool current)
{
    // Selection wins when a row is both selected and current.
    if (selected)
        return QStringLiteral("#D2E9FF");
    if (current)
        return QStringLiteral("#DDEDFF");
    return QStringLiteral("#FFFFFF");
}

} // namespace vx::client
