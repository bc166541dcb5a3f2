/*
 * Runs the commands on a template's processing sequences: adding, editing, copying, deleting,
 * switching on and off, and moving. They work on the one data set cfg(), partly through the
 * session's Tuc_Config, and report back through refreshed(), which updates the count and tells the
 * window. Adding, editing, cloning and deleting also use reopen(), which reads the rows again and
 * restores a position. Scrolling leads to AfterScroll(), which reloads the column lists when the
 * sequence changes; detached_ and bRefresh hold that back while a command walks the rows.
 */
#include "ucSequenceCommands.h"

#include "ucColumnMapping.h"
#include "client/templates/ucRowValues.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/ucNumberBase.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

} // namespace

TSequenceCommands::TSequenceCommands(TConfigSession &session) : session_(session)
{
    cfg().AfterScroll = [this](TQueryDataSet &) {
        if (!detached_)
            AfterScroll();
    };
}

// The handler captured this object, so it must be gone from the data set before the object is.
TSequenceCommands::~TSequenceCommands() { cfg().AfterScroll = nullptr; }

TColumnMapping &TSequenceCommands::mapping() { return session_.Mapping(); }

int TSequenceCommands::Count()
{
    TQueryDataSet &ds = cfg();
    return ds.Active() ? ds.TotalRecordCount() : 0;
}

bool TSequenceCommands::HasSequence()
{
    TQueryDataSet &ds = cfg();
    return ds.Active() && !ds.IsEmpty() && !ds.Eof();
}

void TSequenceCommands::refreshed()
{
    iCountOfSeq = Count();
    if (Refreshed)
        Refreshed();
}

// The sequences read again, the cursor on the row at the position (the last row past the end).
void TSequenceCommands::reopen(int position)
{
    TQueryDataSet &ds = cfg();
    // The earlier value is put back rather than false, so a caller that has already detached, as
    // Delete does, stays detached after this call.
    const bool detached = detached_;
    detached_ = true;
    try {
        ds.Close();
        ds.SetParam(QStringLiteral("IMAINCODE"), session_.uc_Config().iMainCode);
        ds.SetParam(QStringLiteral("IVERNUM"), session_.uc_Config().iVerNum_Current);
        ds.Open();
        ds.MoveTo(position);
        if (ds.Eof() && !ds.IsEmpty())
            ds.Last();
    } catch (...) {
        detached_ = detached;
        throw;
    }
    detached_ = detached;
    // Scroll events during the reload were ignored, so the lists are brought up to date once, for
    // the final row.
    if (!detached_)
        AfterScroll();
}

void TSequenceCommands::New()
{
    TQueryDataSet &ds = cfg();
    Tuc_Config &store = session_.uc_Config();
    // Moves past the last row first, so that the insert starts from the end of the list and not
    // from the current row.
    ds.Last();
    if (!ds.IsEmpty())
        ds.Next();
    ds.Insert();
    // The code is drawn at once and is used up even when the person cancels the new row.
    PutValue(ds, "ICFGCODE", qint64(session_.dm().get_sequence(QStringLiteral("SEQ_ImpCfgCode"))));
    PutValue(ds, "IMAINCODE", store.iMainCode);
    PutValue(ds, "IVERNUM", store.iVerNum_Current);
    PutValue(ds, "iMinCounter", 0);
    PutValue(ds, "iMaxCounter", 100000);
    PutValue(ds, "iTruncateAccTbl", 0);
    PutValue(ds, "iCurrentCounter", 0);
    PutValue(ds, "ICFGSEQ", store.get_cfgSeq(store.iMainCode, store.iVerNum_Current));
    PutValue(ds, "iFileSkipRecs", 0);
    PutValue(ds, "iNumberBase", 0);
    session_.OpenDestTblSrcFlds(false);
    if (Refreshed)
        Refreshed();
    bNewSeq = true;
    // Taken before the editor runs, as the editor may move the cursor or end the insert.
    const int position = ds.RecNo();
    const std::exception_ptr failure = showEditor();
    // A row the editor did not store is dropped.
    if (ds.State() == TDataSetState::Insert)
        ds.Cancel();
    bNewSeq = false;
    reopen(position);
    refreshed();
    if (failure)
        std::rethrow_exception(failure);
}

// Hands an editor's exception back as a value, so callers can first cancel the open row, reset
// their flags and read the rows again, and only then rethrow it.
std::exception_ptr TSequenceCommands::showEditor()
{
    try {
        if (ShowSequenceEditor)
            ShowSequenceEditor();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void TSequenceCommands::EditOrView()
{
    if (!HasSequence())
        return;
    bNewSeq = false;
    const int position = cfg().RecNo();
    const std::exception_ptr failure = showEditor();
    // Edits the editor left unposted are dropped before the rows are read again.
    if (cfg().State() != TDataSetState::Browse)
        cfg().Cancel();
    reopen(position);
    refreshed();
    if (failure)
        std::rethrow_exception(failure);
}

bool TSequenceCommands::Clone()
{
    if (!HasSequence())
        return false;
    if (ConfirmYesNo("Clone Template: " + cfg().Text(QStringLiteral("SDESCRIPTION")) + " ?") != mrYes)
        return false;
    session_.uc_Config().copy_SingleConfiguration();
    // A position past the end makes reopen settle on the last row: with 3 rows before the copy it
    // asks for position 4, while 4 rows end at position 3.
    reopen(Count() + 1);
    refreshed();
    return true;
}

bool TSequenceCommands::confirmDelete(const QString &what)
{
    return HasSequence() && ConfirmYesNo(session_.dm().Get_Message(14, what)) == mrYes;
}

bool TSequenceCommands::Delete()
{
    if (!confirmDelete(QStringLiteral("Configuration sequence")))
        return false;
    TQueryDataSet &ds = cfg();
    Tuc_Config &store = session_.uc_Config();
    qint64 n = ds.Integer(QStringLiteral("ICFGSEQ"));
    const int position = ds.RecNo();
    store.Delete_DBConfiguration(store.iMainCode, store.iVerNum_Current, ds.Integer(QStringLiteral("ICFGCODE")));
    // Keeps the column lists from being reloaded for each row while the numbers are rewritten.
    detached_ = true;
    try {
        reopen(0);
        ds.DisableControls();
        // The numbers after the deleted one close the gap.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // n is the next free number, which relies on the rows coming in ascending order.
            // Deleting 2 from 1, 2, 3, 4 leaves 1, 3, 4 with n = 2: 3 becomes 2, then 4 becomes 3.
            if (ds.Integer(QStringLiteral("iCfgSeq")) > n) {
                PutValue(ds, "iCfgSeq", n);
                ds.Post();
                ++n;
            }
        }
        ds.EnableControls();
    } catch (...) {
        // The half-edited row is cancelled while the controls are still disabled, and detached_
        // must be cleared or later scrolling would be ignored.
        if (ds.State() != TDataSetState::Browse)
            ds.Cancel();
        if (ds.ControlsDisabled())
            ds.EnableControls();
        detached_ = false;
        throw;
    }
    detached_ = false;
    reopen(position);
    refreshed();
    return true;
}

bool TSequenceCommands::DeleteAll()
{
    if (!confirmDelete(QStringLiteral("All configuration sequences")))
        return false;
    TQueryDataSet &ds = cfg();
    Tuc_Config &store = session_.uc_Config();
    detached_ = true;
    try {
        ds.Last();
        // Goes from the last row to the first, with the codes read from the rows already loaded;
        // the data set is reopened only after the loop.
        for (int row = ds.RecordCount() - 1; row >= 0; --row) {
            ds.MoveTo(row);
            store.Delete_DBConfiguration(store.iMainCode, store.iVerNum_Current,
                                         ds.Integer(QStringLiteral("ICFGCODE")));
        }
    } catch (...) {
        // Cleared before reopen, so that the reload also refreshes the column lists for the
        // sequences that remain.
        detached_ = false;
        reopen(0);
        throw;
    }
    detached_ = false;
    reopen(0);
    session_.OpenDestTblSrcFlds(true);
    refreshed();
    return true;
}

// Writes a log entry only when the template is open in view mode.
void TSequenceCommands::logInView(const QString &action)
{
    if (session_.Open_type == mytView)
        session_.dm().InsertTemplateLog(action, double(session_.uc_Config().iMainCode),
                                        double(session_.uc_Config().iVerNum_Current));
}

// iFileSkipRecs serves as the off switch: 1 disables the sequence, 0 enables it. The row is posted
// at once.
void TSequenceCommands::setFlag(int value)
{
    PutValue(cfg(), "iFileSkipRecs", value);
    cfg().Post();
}

void TSequenceCommands::SetEnabled(bool enabled)
{
    if (!HasSequence())
        return;
    setFlag(enabled ? 0 : 1);
    logInView((enabled ? QStringLiteral("Enable Sequence ") : QStringLiteral("Disable Sequence ")) +
              cfg().Text(QStringLiteral("ICFGSEQ")));
    refreshed();
}

void TSequenceCommands::SetAllEnabled(bool enabled)
{
    TQueryDataSet &ds = cfg();
    if (!HasSequence())
        return;
    // Makes AfterScroll return early during the walk, unless a destination file header is being
    // generated.
    bRefresh = false;
    ds.DisableControls();
    try {
        for (ds.First(); !ds.Eof(); ds.Next())
            setFlag(enabled ? 0 : 1);
    } catch (...) {
        if (ds.State() != TDataSetState::Browse)
            ds.Cancel();
        ds.EnableControls();
        bRefresh = true;
        throw;
    }
    ds.EnableControls();
    bRefresh = true;
    // Comes after bRefresh is set again, so this scroll can load the lists for the first row.
    ds.First();
    logInView(enabled ? QStringLiteral("Enable All Sequence ") : QStringLiteral("Disable All Sequence "));
    refreshed();
}

void TSequenceCommands::ToggleEnabled()
{
    if (!HasSequence())
        return;
    setFlag(cfg().Integer(QStringLiteral("iFileSkipRecs")) != 0 ? 0 : 1);
    refreshed();
}

void TSequenceCommands::MoveUp()
{
    if (Count() < 2 || !HasSequence() || cfg().RecNo() == 0)
        return;
    session_.uc_Config().MoveRecUp(cfg(), QStringLiteral("iCfgSeq"));
    refreshed();
}

void TSequenceCommands::MoveDown()
{
    // RecNo counts from 0, so with 3 rows the last one is at 2, and 2 + 1 >= 3 stops the move.
    if (Count() < 2 || !HasSequence() || cfg().RecNo() + 1 >= Count())
        return;
    session_.uc_Config().MoveRecDown(cfg(), QStringLiteral("iCfgSeq"));
    refreshed();
}

void TSequenceCommands::AskMoveTo()
{
    if (Count() < 2 || !HasSequence())
        return;
    QString value, answer;
    InputQueryBox(QStringLiteral("Move Sequence"), QStringLiteral("Move to"), value, answer);
    if (answer != QLatin1String("Ok"))
        return;
    // A text that is no number and a target MoveTo refuses end in the same error box, so neither
    // leaves this method as an exception.
    try {
        int32_t target = 0;
        if (!TryParseIntText(value.trimmed(), target))
            throw EConvertError("'" + value + "' is not a valid integer value");
        MoveTo(target);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

void TSequenceCommands::MoveTo(int target)
{
    TQueryDataSet &ds = cfg();
    const int count = Count();
    // Sequence numbers run from 1 to the count, unlike row positions, which start at 0.
    if (target > count || target <= 0)
        throw EVxError(QStringLiteral("Invalid sequence number"));
    const qint64 current = ds.Integer(QStringLiteral("ICFGSEQ"));
    Tuc_Config &store = session_.uc_Config();
    bRefresh = false;
    try {
        // At most one of the two loops runs, one step per place: from 5 to 2 it moves up for i =
        // 5, 4 and 3. A target equal to the current number moves nothing.
        for (qint64 i = current; i > target; --i)
            store.MoveRecUp(ds, QStringLiteral("iCfgSeq"));
        for (qint64 i = current; i < target; ++i)
            store.MoveRecDown(ds, QStringLiteral("iCfgSeq"));
    } catch (const std::exception &e) {
        bRefresh = true;
        throw EVxError(QString::fromUtf8(e.what()) + "\r\nInvalid sequence number");
    }
    bRefresh = true;
    // Called by hand because the scrolls during the moves were held back.
    AfterScroll();
    refreshed();
}

void TSequenceCommands::OpenCfgBtn(TCFG_OpenType type)
{
    if (Count() < 1) {
        // A new template offers this button before it has a sequence: the box says why nothing opens.
        if (type == opEventProcess)
            DisplayErrorBox(QStringLiteral("Can’t edit or view \"Before Record Processing Scripts\"\n"
                                           "This action requires the \"Processing Sequences\" to be available"));
        return;
    }
    // The type applies only while the editor is shown; it returns to opNormal before a failure is
    // rethrown, so the next opening starts as a normal one.
    CFG_OpenType = type;
    const std::exception_ptr failure = showEditor();
    CFG_OpenType = opNormal;
    refreshed();
    if (failure)
        std::rethrow_exception(failure);
}

void TSequenceCommands::AfterScroll()
{
    TColumnMapping &lists = mapping();
    if (lists.bGenerateDestFileHeader) {
        session_.OpenDestTblSrcFlds(false);
    } else {
        if (!bRefresh)
            return;
        // -1 stands for no sequence, so emptying the list also counts as a change from the
        // sequence shown before.
        const double code = HasSequence() ? cfg().Number(QStringLiteral("ICFGCODE")) : -1;
        if (code != lists.iCurrentCFGCode) {
            session_.OpenDestTblSrcFlds(true);
            // The source fields loaded so far belonged to the previous sequence.
            session_.bSrcFldsLoaded = false;
        }
    }
    iCountOfSeq = Count();
}

void TSequenceCommands::FillCommandInput(TCommandRuleInput &in)
{
    TQueryDataSet &ds = cfg();
    const bool any = HasSequence();
    in.sequenceCount = Count();
    // A position counted from 0, so 0 means either the first row or no current sequence.
    in.currentSequence = any ? ds.RecNo() : 0;
    in.currentSeqSkipRecs = any ? int(ds.Integer(QStringLiteral("iFileSkipRecs"))) : 0;
    // No current sequence counts as a blank query, as does one holding only spaces.
    in.currentSeqSqlBlank = !any || ds.Text(QStringLiteral("sSrcSqlQry")).trimmed().isEmpty();
    TQueryDataSet &cols = session_.qry_Imp_Src_Fld();
    in.sourceColumnRows = cols.Active() && !cols.IsEmpty();
}

} // namespace vx::client
