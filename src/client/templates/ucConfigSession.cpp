#include "ucConfigSession.h"

#include "ucColumnMapping.h"
#include "ucTemplateKinds.h"
#include "ucTemplateStatus.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucPasswordColumn.h"
#include "client/foundation/ucTableRowWriter.h"
#include "common/ucStoredValues.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"

#include <QDateTime>
#include <QSqlRecord>

namespace vx::client {

namespace {

// The statement texts of the window's datasets, one line per item.
QString Lines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromLatin1(l);
    return out.join(QLatin1Char('\n'));
}

// The rows of one version of a template table.
QString VersionSelect(const char *table)
{
    return Lines({"Select * from %1", "where ", "   IMAINCODE  = :IMAINCODE", "and", "   IVERNUM  = :IVERNUM"})
        .arg(QLatin1String(table));
}

void SetField(TQueryDataSet &ds, const char *name, const QVariant &value)
{
    ds.SetFieldValue(ds.FieldIndex(QString::fromLatin1(name)), value);
}

bool Changing(const TQueryDataSet &ds)
{
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

void PostWhereChanging(TQueryDataSet &ds)
{
    if (Changing(ds))
        ds.Post();
}

} // namespace

TConfigSession::TConfigSession(Tdm_main &dm, TConfigSessionWindow &window, TMyOpenType openType,
                               const QString &userId)
    : Open_type(openType), dm_(dm), window_(window), sUserId_(userId)
{
    DbConnection &repository = *dm.dbMain;
    buffer_ = std::make_unique<TTemplateEditBuffer>(dm, repository, editing());
    DbConnection &buffer = buffer_->Connection();

    qry_IMP_MAIN_ = makeDataSet(buffer, VersionSelect("IMP_MAIN"), "Imp_Main");
    qry_IMP_SRC_ = makeDataSet(buffer, VersionSelect("IMP_SRC"), "Imp_Src");
    qry_IMP_DEST_ = makeDataSet(buffer, VersionSelect("IMP_DEST"), "Imp_Dest");
    qry_Imp_Cfg_ = makeDataSet(buffer, VersionSelect("IMP_CFG") + "\norder by ICFGSEQ", "Imp_Cfg");
    qry_Imp_Src_Fld_ = makeDataSet(buffer,
                                   Lines({"Select * from Imp_Src_Fld", "where ", "   IMAINCODE  = :IMAINCODE", "and",
                                          "   IVERNUM  = :IVERNUM", "and", "  iCfgCode =:iCfgCode", "",
                                          "order by iFldPosInFile"}),
                                   "Imp_Src_Fld");
    qry_Imp_Dest_Tbl_ = makeDataSet(buffer,
                                    Lines({"Select * from Imp_Dest_Tbl", "where ", "   IMAINCODE  = :IMAINCODE", "and",
                                           "   IVERNUM  = :IVERNUM", "and", "  iCfgCode =:iCfgCode", "",
                                           "order by iTblSeq"}),
                                    "Imp_Dest_Tbl");
    qry_Imp_Dest_Fld_ = makeDataSet(buffer,
                                    Lines({"Select * from Imp_Dest_Fld", "where ", "   IMAINCODE  = :IMAINCODE", "and",
                                           "   IVERNUM  = :IVERNUM", "and", "  iCfgCode =:iCfgCode", "and",
                                           "  iTblCode =:iTblCode", "", "order by iFldPosInFile"}),
                                    "Imp_Dest_Fld");
    qry_IMP_RULES_ = makeDataSet(buffer,
                                 Lines({"select * from IMP_RULES", "where", "ICFGCODE = :ICFGCODE ", "and",
                                        "IRULETYPE =:IRULETYPE", "and", "IVERNUM  =:IVERNUM"}),
                                 "Imp_Rules");
    qry_xml_List_ = makeDataSet(buffer, VersionSelect("Xml_List"), "Xml_List");
    // The parallel links have no key of their own: the Part that adds them writes them.
    Qry_ParellelTemplates_ = makeDataSet(
        buffer, QStringLiteral("Select * from IMP_MAIN_PRL\nwhere IMAINCODE =:IMAINCODE and IVERNUM=:IVERNUM"),
        QString());
    qry_Sys_Dir_ = makeDataSet(repository, QStringLiteral("select * from Sys_Dir"), QString());
    tb_Sys_ErrorsSet_ = makeDataSet(repository, QStringLiteral("select * from Sys_ErrorsSet order by iErrorSetCode"),
                                    QString());

    // A change of the template row is unsaved work.
    QObject::connect(qry_IMP_MAIN_, &TQueryDataSet::StateChanged, qry_IMP_MAIN_, [this](TDataSetState state) {
        if (state == TDataSetState::Edit || state == TDataSetState::Insert)
            bSaved = false;
    });
    // The password boxes go into the rows sealed (scrambled where the repository's columns are too
    // narrow for a sealed value).
    qry_IMP_SRC_->BeforePost = [this](TQueryDataSet &ds) {
        sealPassword(ds, QStringLiteral("Imp_Src"), window_.SrcPasswordText());
    };
    qry_IMP_DEST_->BeforePost = [this](TQueryDataSet &ds) {
        sealPassword(ds, QStringLiteral("Imp_Dest"), window_.DestPasswordText());
    };

    uc_Config_ = std::make_unique<Tuc_Config>(dm, repository, this);
    mapping_ = std::make_unique<TColumnMapping>(*this, *uc_Config_, repository);
}

TConfigSession::~TConfigSession()
{
    mapping_.reset();
    uc_Config_.reset();
    sets_.clear();
    buffer_.reset();
}

namespace {

// A column's test result says what its mapping rule gave: a rule changed without a new result
// leaves a result of another rule, which the grid and the template report would show as this
// one's.
void dropStaleTestResult(TQueryDataSet &column, const QVariantList &before)
{
    const int rule = column.FieldIndex(QStringLiteral("sFldMap"));
    const int result = column.FieldIndex(QStringLiteral("sMapResult"));
    if (before.isEmpty() || rule < 0 || result < 0)
        return;
    const bool ruleChanged = column.Text(QStringLiteral("sFldMap")) != TRowSet::VariantText(before.value(rule));
    const bool resultKept = column.Text(QStringLiteral("sMapResult")) == TRowSet::VariantText(before.value(result));
    if (ruleChanged && resultKept)
        column.SetFieldValue(result, QVariant());
}

} // namespace

TQueryDataSet *TConfigSession::makeDataSet(DbConnection &db, const QString &sql, const QString &table)
{
    sets_.push_back(std::make_unique<TQueryDataSet>(db));
    TQueryDataSet *ds = sets_.back().get();
    ds->SetSQL(sql);
    if (table.isEmpty())
        return ds;
    BindTableRowWriter(*ds, table);
    // A version opened for viewing is changed only by the few commands that post at once (the
    // processing server of a finalised template): each post is its own commit.
    auto write = ds->WriteRow;
    const bool sourceColumns = table == QLatin1String("Imp_Src_Fld");
    const bool destinationColumns = table == QLatin1String("Imp_Dest_Fld");
    ds->WriteRow = [this, write, sourceColumns, destinationColumns](TQueryDataSet &set, const QVariantList &before) {
        if (destinationColumns)
            dropStaleTestResult(set, before);
        write(set, before);
        if (sourceColumns)
            bSrcFldsLoaded = false;
        if (editing() || postsTogether_ > 0)
            return;
        commitViewedRows();
    };
    return ds;
}

void TConfigSession::commitViewedRows()
{
    try {
        buffer_->Commit();
    } catch (...) {
        // The post fails whole. The buffer takes what the repository holds now (the rows as
        // loaded at opening would refuse every later post again); a row still being edited keeps
        // its edit for another try or a cancel.
        ReloadStoredRows();
        throw;
    }
}

void TConfigSession::ReloadStoredRows()
{
    buffer_->Load(buffer_->MainCode(), buffer_->VerNum());
    for (TQueryDataSet *ds : {qry_IMP_MAIN_, qry_IMP_SRC_, qry_IMP_DEST_, qry_xml_List_}) {
        if (!ds->Active() || Changing(*ds))
            continue;
        ds->Close();
        ds->SetParam(QStringLiteral("IMAINCODE"), uc_Config_->iMainCode);
        ds->SetParam(QStringLiteral("IVERNUM"), uc_Config_->iVerNum_Current);
        ds->Open();
    }
}

void TConfigSession::PostTogether(const std::function<void()> &posts)
{
    ++postsTogether_;
    try {
        posts();
    } catch (...) {
        --postsTogether_;
        if (!editing())
            ReloadStoredRows();
        throw;
    }
    --postsTogether_;
    if (!editing() && postsTogether_ == 0)
        commitViewedRows();
}

void TConfigSession::sealPassword(TQueryDataSet &ds, const QString &table, const QString &clear)
{
    const int column = ds.FieldIndex(QStringLiteral("sDBPassword"));
    if (column < 0)
        return;
    const QVariant stored = ds.Value(column);
    // Sealing draws a fresh nonce: an unchanged password keeps its stored value, so that the row
    // does not count as changed.
    if (!stored.isNull() && ReadStoredPassword(stored, TStoredPasswordKey::Password) == clear)
        return;
    if (stored.isNull() && clear.isEmpty())
        return;
    ds.SetFieldValue(column, StoredPasswordColumnValue(dm_.dbMain->dialect(), table, clear));
}

// ---- the store's link ---------------------------------------------------------------------------

void TConfigSession::VersionOpening(qint64 code, qint64 version)
{
    buffer_->Load(code, version);
}

void TConfigSession::setSrcPassword(const QString &password)
{
    window_.setSrcPassword(password);
}

void TConfigSession::setDestPassword(const QString &password)
{
    window_.setDestPassword(password);
}

void TConfigSession::OpenDestTblSrcFlds(bool pi_UseCurrentSort)
{
    mapping_->OpenDestTblSrcFlds(pi_UseCurrentSort);
    window_.OpenDestTblSrcFlds(pi_UseCurrentSort);
}

void TConfigSession::OpenSequenceDetails()
{
    mapping_->OpenDestTblSrcFlds(true);
}

void TConfigSession::setReadOnly()
{
    window_.setReadOnly();
}

// ---- opening ------------------------------------------------------------------------------------

void TConfigSession::OpenTemplate()
{
    try {
        switch (Open_type) {
        case mytNew:
            uc_Config_->set_new();
            SetNewTemplateDefaults();
            break;
        case mytEdit:
            uc_Config_->set_edit();
            break;
        default:
            uc_Config_->set_view();
            break;
        }
    } catch (...) {
        bCloseAfterError = true;
        throw;
    }
}

void TConfigSession::SetNewTemplateDefaults()
{
    TQueryDataSet &m = *qry_IMP_MAIN_;
    const QDateTime now = QDateTime::currentDateTime();
    SetField(m, "dtStatusdate", now);
    SetField(m, "sStatus", QStringLiteral("Edit"));
    SetField(m, "sWhatIf", QStringLiteral("No"));
    SetField(m, "iCustFld3", 1);
    SetField(m, "sRulesTrgOn", QStringLiteral("1"));
    SetField(m, "sStatusChgBy", sUserId_);
    SetField(m, "sApprovedBy", sUserId_);
    SetField(m, "dtApproved", now);
    SetField(m, "dtCreated", now);
    SetField(m, "sReviewers", QStringLiteral("dd/mm/yyyy|hh:nn:ss"));
    TQueryDataSet &sets = *tb_Sys_ErrorsSet_;
    if (!sets.Active())
        sets.Open();
    sets.First();
    if (!sets.Eof())
        SetField(m, "iErrorSetCode", sets.Value(QStringLiteral("iErrorSetCode")));
}

void TConfigSession::PrepareShow()
{
    bSaved = true;
    bFromCloseEvent = false;
    sOrigCaption = "    " + QString::number(uc_Config_->iMainCode) + " : " + QString::number(uc_Config_->iVerNum_Current);
}

QString TConfigSession::ComposeCaption(const QString &statusText) const
{
    const QString name = qry_IMP_MAIN_->Active() && !qry_IMP_MAIN_->Eof() ? qry_IMP_MAIN_->Text(QStringLiteral("sName"))
                                                                          : QString();
    return TemplateCaption(sOrigCaption, name, statusText);
}

void TConfigSession::SetGlobalVariables()
{
    const QString vars = qry_IMP_MAIN_->Active() && !qry_IMP_MAIN_->Eof()
                             ? qry_IMP_MAIN_->Text(QStringLiteral("sCustFld2"))
                             : QString();
    SplitText(vars, QLatin1Char(','), lstGlobalVars);
}

namespace {

QString CallerLine(const QVariant &code, const QVariant &version, const QString &name)
{
    return "[ " + QString::number(code.toLongLong()) + ":" + QString::number(version.toLongLong()) + " ] " + name;
}

// The rows of a statement on a template key given by two named parameters.
std::vector<QVariantList> KeyRows(DbConnection &db, const QString &sql, const char16_t *codeName,
                                  const QVariant &code, const char16_t *versionName, const QVariant &version)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(QStringView(codeName), code);
    q.setValue(QStringView(versionName), version);
    q.exec();
    std::vector<QVariantList> rows;
    while (q.next())
        rows.push_back({q.value(QStringLiteral("iMainCode")), q.value(QStringLiteral("iVerNum")),
                        q.record().indexOf(QStringLiteral("sName")) >= 0 ? q.value(QStringLiteral("sName"))
                                                                        : QVariant()});
    return rows;
}

const QString kTemplateName = QStringLiteral("Select iMainCode,iVerNum,sName from Imp_Main\n");

} // namespace

void TConfigSession::OpenParallelTemplates()
{
    TQueryDataSet &parallel = *Qry_ParellelTemplates_;
    parallel.Close();
    parallel.SetParam(QStringLiteral("IMAINCODE"), uc_Config_->iMainCode);
    parallel.SetParam(QStringLiteral("IVERNUM"), uc_Config_->iVerNum_Current);
    parallel.Open();
}

QStringList TConfigSession::CalledNextBy()
{
    QStringList lines;
    for (const QVariantList &r :
         KeyRows(*dm_.dbMain, kTemplateName + "where iNextiImpCode =:iNextiImpCode and iNextVerNum=:iNextVerNum",
                 u"iNextiImpCode", uc_Config_->iMainCode, u"iNextVerNum", uc_Config_->iVerNum_Current))
        lines << CallerLine(r[0], r[1], r[2].toString());
    return lines;
}

QStringList TConfigSession::CalledParallelBy()
{
    QStringList lines;
    for (const QVariantList &caller :
         KeyRows(*dm_.dbMain,
                 QStringLiteral("Select * from IMP_MAIN_PRL\n"
                                "where IMAINCODE_PRL =:IMAINCODE_PRL and IVERNUM_PRL=:IVERNUM_PRL"),
                 u"IMAINCODE_PRL", uc_Config_->iMainCode, u"IVERNUM_PRL", uc_Config_->iVerNum_Current)) {
        const auto named = KeyRows(*dm_.dbMain, kTemplateName + "where IMAINCODE =:IMAINCODE and IVERNUM=:IVERNUM",
                                   u"IMAINCODE", caller[0], u"IVERNUM", caller[1]);
        lines << CallerLine(caller[0], caller[1], named.empty() ? QString() : named.front()[2].toString());
    }
    return lines;
}

// ---- saving -------------------------------------------------------------------------------------

bool TConfigSession::PostTemplateHeader()
{
    TQueryDataSet &m = *qry_IMP_MAIN_;
    const auto setHeader = [&] {
        QString date = window_.DestDateFormat();
        QString time = window_.DestTimeFormat();
        if (IsBlank(date)) {
            date = QStringLiteral("yyyy-mm-dd");
            window_.setDestDateFormat(date);
        }
        if (IsBlank(time)) {
            time = QStringLiteral("hh:nn:ss");
            window_.setDestTimeFormat(time);
        }
        SetField(m, "sSrcDest", sSrcDest);
        SetField(m, "sApprovedBy", sUserId_);
        SetField(m, "dtApproved", QDateTime::currentDateTime());
        SetField(m, "sReviewers", date + "|" + time);
        SetField(m, "icaveat_id", window_.ChosenCaveat().value_or(0));
        if (const auto level = window_.ChosenClassLevel())
            SetField(m, "iclass_level", *level);
    };
    const bool nameBlank = !m.Active() || m.Eof() || IsBlank(m.Text(QStringLiteral("sName")));
    if (Changing(m)) {
        // A new template is written only once it has a name (the name is required).
        if (!(Open_type == mytNew && nameBlank)) {
            setHeader();
            m.Post();
        }
    } else if (m.Active() && !m.Eof() && (Open_type == mytEdit || (Open_type == mytNew && !nameBlank))) {
        m.Edit();
        setHeader();
        m.Post();
    }
    PostWhereChanging(*qry_IMP_SRC_);
    PostWhereChanging(*qry_IMP_DEST_);
    PostWhereChanging(*qry_xml_List_);
    for (TQueryDataSet *ds : {qry_IMP_MAIN_, qry_IMP_SRC_, qry_IMP_DEST_, qry_xml_List_}) {
        if (Changing(*ds))
            continue;  // the new row without a name stays as typed
        ds->Close();
        ds->SetParam(QStringLiteral("IMAINCODE"), uc_Config_->iMainCode);
        ds->SetParam(QStringLiteral("IVERNUM"), uc_Config_->iVerNum_Current);
        ds->Open();
    }
    return uc_Config_->Validate();
}

bool TConfigSession::SaveTemplate()
{
    if (ValidateDetailsPage && !ValidateDetailsPage()) {
        bCanClose = false;
        return false;
    }
    WorkOutSrcDest();
    window_.SetTemplateType();
    if (PostTemplateHeader()) {
        window_.SetClass();
        for (TQueryDataSet *ds : {qry_Imp_Cfg_, qry_Imp_Src_Fld_, qry_Imp_Dest_Tbl_, qry_Imp_Dest_Fld_})
            PostWhereChanging(*ds);
        // The commit point: the buffer's work reaches the repository in one transaction.
        buffer_->Commit();
        // The caveat is registered with the rights library once the template row is stored.
        window_.SetCaveats(true);
        if (Open_type == mytEdit)
            dm_.InsertTemplateLog(QStringLiteral("Edit "), iMainCode, iVerNum);
        if (qry_IMP_MAIN_->Active() && !qry_IMP_MAIN_->Eof() &&
            qry_IMP_MAIN_->Text(QStringLiteral("sStatus")) == QLatin1String("Ready")) {
            bCompleted = true;
            window_.CloseWindow();
        }
    }
    return true;
}

void TConfigSession::WorkOutSrcDest()
{
    sSrcDest = SetTemplateType(qry_IMP_SRC_->Text(QStringLiteral("sDBType")), qry_IMP_DEST_->Text(QStringLiteral("sDBType")))
                   .sSrcDest;
}

bool TConfigSession::Save()
{
    WorkOutSrcDest();
    if (!SaveTemplate())
        return false;
    bSaved = true;
    return true;
}

bool TConfigSession::HasUnsavedWork()
{
    // bSaved is cleared by every dialog that may change the rows, changed or not: whether
    // anything did is what the buffer holds against what was loaded.
    const TQueryDataSet &m = *qry_IMP_MAIN_;
    // A name typed into the new row is work, though the row was never posted.
    if (m.State() == TDataSetState::Insert && !IsBlank(m.Text(QStringLiteral("sName"))))
        return true;
    // The destination's default formats reach the header (sReviewers) only when it is posted: typed
    // on the Destination page and not posted yet, they are work too. Blanks stand for the
    // defaults the post writes.
    if (m.Active() && !m.Eof() && m.State() != TDataSetState::Insert &&
        !(window_.DestDateFormat().isEmpty() && window_.DestTimeFormat().isEmpty())) {
        const auto formats = [](const QString &date, const QString &time) {
            return (IsBlank(date) ? QStringLiteral("yyyy-mm-dd") : date) + u'|' +
                   (IsBlank(time) ? QStringLiteral("hh:nn:ss") : time);
        };
        const QString stored = m.Text(QStringLiteral("sReviewers"));
        if (formats(window_.DestDateFormat(), window_.DestTimeFormat()) !=
            formats(stored.section(u'|', 0, 0), stored.section(u'|', 1).left(30)))
            return true;
    }
    // A row put into edit by a dialog that only showed it (the notes) holds no work.
    for (const auto &ds : sets_) {
        if (ds->EditChanged())
            return true;
    }
    // Every page change posts the header with who saved last and when: that alone is no change.
    return buffer_->HasChanges(false);
}

// ---- closing ------------------------------------------------------------------------------------

TCloseDecision TConfigSession::CloseQuery(bool bMainWindowClosing)
{
    bFromCloseEvent = true;
    bCanClose = true;
    TCloseDecision decision = TCloseDecision::NoQuestion;
    if (editing() && !bCompleted && HasUnsavedWork()) {
        const int answer = uc_Config_->CloseWithoutSave(bMainWindowClosing);
        if (answer == mrYes) {
            try {
                Save();
            } catch (...) {
                // A save that failed keeps the window and the work.
                bCanClose = false;
                bFromCloseEvent = false;
                throw;
            }
            decision = TCloseDecision::Saved;
        } else if (answer == mrNo) {
            decision = TCloseDecision::Discarded;
        } else {
            bFromCloseEvent = false;
            return TCloseDecision::Refused;
        }
    }
    if (!bCanClose) {
        bFromCloseEvent = false;
        return TCloseDecision::Refused;
    }
    return decision;
}

bool TConfigSession::StoredTemplateRow(QString *name, QString *status)
{
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("select sName, sStatus from Imp_Main where iMainCode = :iMainCode and iVerNum = :iVerNum"));
    q.setValue(u"iMainCode", uc_Config_->iMainCode);
    q.setValue(u"iVerNum", uc_Config_->iVerNum_Current);
    q.exec();
    if (!q.next())
        return false;
    if (name)
        *name = q.value(0).toString();
    if (status)
        *status = q.value(1).toString();
    return true;
}

void TConfigSession::CloseTemplate()
{
    if (closed_)
        return;
    closed_ = true;
    if (editing()) {
        for (const auto &ds : sets_) {
            if (Changing(*ds))
                ds->Cancel();
        }
        buffer_->Discard();
    }
    buffer_->Close();
    if (editing()) {
        uc_Config_->UpdateLockedBy(qint64(iMainCode), qint64(iVerNum));
        // A new version made on opening was locked with its copy.
        if (uc_Config_->bNewVersion)
            uc_Config_->UpdateLockedBy(uc_Config_->iMainCode, uc_Config_->iVerNum_Current);
    }
    // The shortcut names a template that exists: a new template closed without saving has no
    // stored row and gets none.
    if (Open_type == mytNew || uc_Config_->bNewVersion) {
        QString name, status;
        if (StoredTemplateRow(&name, &status) && IsNotBlank(name))
            window_.AddTemplateToBusFolder(TargetNode, double(uc_Config_->iMainCode),
                                           double(uc_Config_->iVerNum_Current), name, status);
    }
}

} // namespace vx::client
