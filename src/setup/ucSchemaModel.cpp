/*
 * Builds the repository schema model once and hands it out read-only. The constructor takes the
 * tables, indexes and messages from the data functions, adds two tables in their upgraded form,
 * and then lays out the SQL Server creation order. The Oracle and latest orders are copies of that
 * order with a few steps moved or inserted, so a change to the SQL Server order reaches them too.
 * Steps hold only names; whoever walks an order looks the definitions up by name, and an unknown
 * name raises.
 */
#include "ucSchemaModel.h"

#include "platform/vxError.h"

#include <algorithm>

namespace vx::setup {

namespace {

// Where the SQL Server script differs from plain table order: three indexes follow their
// tables at once, the other 31 come after the last table in this order.
const char *const kIndexAfterTable[][2] = {
    {"Sys_State", "IDX1_Sys_State"},
    {"Sys_PCode", "IDX1_Sys_PCode"},
    {"Sys_Localities", "IDX1_Sys_Localities"},
};

// A whole script creates an index only if its name stands here or in kIndexAfterTable; adding it
// to the index definitions is not enough. The mixed case matters, because index() compares names
// exactly.
const char *const kTrailingIndexes[] = {
    "Idx1_SYS_PARAMS", "Idx2_SYS_PARAMS", "Idx3_SYS_PARAMS", "IDX1_Sys_DB_Rejected", "IDX1_IMP_MAIN_PRL",
    "IDX1_Jobs_Que_Prl", "IDX2_Jobs_Que_Prl", "IDX3_Jobs_Que_Prl", "IDX4_Jobs_Que_Prl", "idx1_SysResumeJobsSeq",
    "idx2_SysResumeJobsSeq", "IDX1_Sys_Street", "IDX_Suspend_Job", "IDX_LkUps", "IDX_Src_Fld_Pos",
    "IDX_Dest_Fld_Pos", "Idx_Sys_Temp_Grps", "Idx_Sys_Temp_Act_Log", "Idx_Sys_Act_Log", "Idx_Imp_Main_rec_typ",
    "Idx_Imp_Main_Cls_lvl", "Idx_Imp_Main_Cav_id", "idx_SYS_DESTTBL_JNL", "idx_SYS_EVENTS_LOG", "idx_SYS_IMP_LOG",
    "idx_SYS_JOBS_DSTCNT", "idx_SYS_JOBS_JNL", "idx_SYS_JOBS_SRCCNT", "idx_SYS_LOG", "idx_SYS_REJECTED",
    "idx_SYS_RESUME_JOBS",
};

// The Oracle script's own counters; the programs use the Sequences table instead.
const SequenceDef kOracleSequences[] = {
    {"SEQ_ImpMainCode", 1000, 1000}, {"SEQ_ImpCfgCode", 1, 1},    {"SEQ_ImpFldCode", 1, 1},
    {"SEQ_ImpTblCode", 1, 1},        {"SEQ_ImpRulCode", 1, 1},    {"SEQ_ImpSmryCode", 1, 1},
    {"SEQ_ThesFunCode", 1, 1},       {"SEQ_ThesActCode", 1, 1},   {"SEQ_ThesTransCode", 1, 1},
    {"SEQ_GrpHdrCode", 1, 1},        {"SEQ_ErrorSetCode", 1, 1},  {"SEQ_DicCode", 1, 1},
    {"SEQ_ErrorCode", 3000, 3000},   {"SEQ_JobCode", 1, 1},       {"SEQ_MsgCode", 1, 1000},
    {"SEQ_RegionCode", 1, 1},        {"SEQ_TableCode", 1, 1},     {"SEQ_LkUpFldCode", 1, 1},
    {"SEQ_DirCode", 1, 100},         {"SEQ_ServerCode", 1, 1},    {"SEQ_BrokerCode", 1, 1},
    {"SEQ_TempListCode", 1, 1},      {"SEQ_PattrnCode", 1, 100},
};

// Key counters: name and last value handed out.
const std::pair<const char *, int> kCounters[] = {
    {"SEQ_ImpMainCode", 999}, {"SEQ_ImpCfgCode", 0},    {"SEQ_ImpFldCode", 0},    {"SEQ_ImpTblCode", 0},
    {"SEQ_ImpRulCode", 0},    {"SEQ_ImpSmryCode", 0},   {"SEQ_GrpHdrCode", 0},    {"SEQ_ErrorSetCode", 0},
    {"SEQ_DicCode", 0},       {"SEQ_ErrorCode", 3000},  {"SEQ_JobCode", 0},       {"SEQ_MsgCode", 1000},
    {"SEQ_RegionCode", 0},    {"SEQ_ServerCode", 0},    {"SEQ_TableCode", 0},     {"SEQ_LkUpFldCode", 0},
    {"SEQ_DirCode", 1000},    {"SEQ_BrokerCode", 0},    {"SEQ_TempListCode", 0},  {"SEQ_PattrnCode", 0},
    {"SEQ_DBRegistration", 0},
};

// Sets no default and no Oracle type, so Oracle gets the type by the renderer's mapping rule.
ColumnDef plainColumn(const char *name, const char *type, bool notNull = false)
{
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = QString::fromLatin1(type);
    c.notNull = notNull;
    return c;
}

// Moves a step to just before (offset 0) or just after (offset 1) another.
void moveStep(std::vector<ScriptStep> &steps, const QString &name, const QString &anchor, int offset)
{
    auto find = [&](const QString &n) {
        return std::find_if(steps.begin(), steps.end(), [&](const ScriptStep &s) { return s.name == n; });
    };
    // Both names must be in the list, spelled exactly as here, since neither search result is
    // checked against the end. The kind is not compared, so a table and an index may not share a
    // name.
    auto it = find(name);
    const ScriptStep step = *it;
    steps.erase(it);
    // The anchor is searched for only now because the erase shifted the steps and made earlier
    // iterators invalid.
    steps.insert(find(anchor) + offset, step);
}

} // namespace

const RepositorySchema &RepositorySchema::instance()
{
    // Built on the first call. If the constructor raises, nothing is kept and the next call tries
    // again.
    static const RepositorySchema schema;
    return schema;
}

RepositorySchema::RepositorySchema()
    : tables_(RepositoryTableDefs()), indexes_(RepositoryIndexDefs()), messages_(RepositoryMessages())
{
    sequences_.assign(std::begin(kOracleSequences), std::end(kOracleSequences));

    // The daily suspend/resume windows of scheduled jobs; the upgrade creates it without a key.
    jobsQueMgt_.name = "Sys_Jobs_Que_Mgt";
    jobsQueMgt_.columns = {
        plainColumn("iJobCode", "numeric(19,0)", true), plainColumn("dtSuspend", "datetime"),
        plainColumn("dtResume", "datetime"),           plainColumn("incHours", "numeric(5,0)"),
        plainColumn("iSuspend", "numeric(1)"),         plainColumn("iResume", "numeric(1)"),
    };

    // A copy, so the delivered street table in tables_ stays as the SQL Server and Oracle scripts
    // need it.
    street2_ = table("Sys_Street");
    street2_.columns.push_back(plainColumn("sStreet_Type", "nvarchar(255)", true));
    street2_.columns.push_back(plainColumn("sStreet_Suffix", "nvarchar(255)"));
    // With the type in the key, one locality can hold the same street name twice under different
    // types. Being part of the key, the type must be not null.
    street2_.primaryKey = KeyDef{"pk_Sys_Street2", {"sCountryCode", "State", "Locality", "Street", "sStreet_Type"}};

    // The procedure must stay the first step: both other orders drop it by starting at begin() +
    // 1.
    sqlServerOrder_.push_back({StepKind::Procedure, QString()});
    for (const TableDef &t : tables_) {
        sqlServerOrder_.push_back({StepKind::Table, t.name});
        for (const auto &pair : kIndexAfterTable)
            if (t.name == QLatin1String(pair[0]))
                sqlServerOrder_.push_back({StepKind::Index, QString::fromLatin1(pair[1])});
    }
    for (const char *name : kTrailingIndexes)
        sqlServerOrder_.push_back({StepKind::Index, QString::fromLatin1(name)});
    // The rows come last because their tables must exist by then; the Oracle order also relies on
    // this place.
    sqlServerOrder_.push_back({StepKind::SeedRows, QString()});

    // The Oracle script: no procedure, three objects placed differently, and its sequences
    // between the last index and the rows.
    oracleOrder_.assign(sqlServerOrder_.begin() + 1, sqlServerOrder_.end());
    moveStep(oracleOrder_, "Sys_Audit_Trail", "Sys_Log", 0);
    moveStep(oracleOrder_, "Sys_Info", "Sys_Temp_Act_Log", 0);
    moveStep(oracleOrder_, "IDX_Suspend_Job", "IDX_Dest_Fld_Pos", 1);
    // end() - 1 is the seed row step, so the sequences land just before it.
    oracleOrder_.insert(oracleOrder_.end() - 1, {StepKind::Sequences, QString()});

    latestOrder_.assign(sqlServerOrder_.begin() + 1, sqlServerOrder_.end());
    // The first trailing index marks the end of the tables. Idx1_SYS_PARAMS must therefore stay
    // first in kTrailingIndexes, or the window table moves to another place.
    latestOrder_.insert(std::find_if(latestOrder_.begin(), latestOrder_.end(),
                                     [](const ScriptStep &s) { return s.kind == StepKind::Index && s.name == "Idx1_SYS_PARAMS"; }),
                        {StepKind::Table, jobsQueMgt_.name});
}

// Ignores case and gives Sys_Street in its delivered form; the upgraded one comes only from
// upgradedStreet().
const TableDef &RepositorySchema::table(const QString &name) const
{
    for (const TableDef &t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    // Kept out of tables_, so the SQL Server and Oracle orders do not create it, yet an upgrade
    // can still ask for it by name.
    if (name.compare(jobsQueMgt_.name, Qt::CaseInsensitive) == 0)
        return jobsQueMgt_;
    throw EVxError("Unknown repository table " + name);
}

const IndexDef &RepositorySchema::index(const QString &name) const
{
    for (const IndexDef &i : indexes_)
        if (i.name == name)
            return i;
    throw EVxError("Unknown repository index " + name);
}

std::vector<SeedRow> RepositorySchema::seedRows(int repositoryVersion) const
{
    std::vector<SeedRow> rows;
    // The stored value is the last one used: 999 for SEQ_ImpMainCode makes nextval return 1000
    // first.
    for (const auto &[name, value] : kCounters)
        rows.push_back({"Sequences", {"SEQUENCE_NAME", "SEQUENCE_ID"}, {QString::fromLatin1(name), qint64(value)}});
    rows.push_back({"Sys_DBConfig", {"iPollEvery"}, {qint64(5)}});
    for (const auto &[code, text] : messages_)
        rows.push_back({"Sys_msg", {"iMsgCode", "sMsg"}, {qint64(code), text}});
    rows.push_back({"Sys_Info", {"iVerNum", "sUserID"}, {qint64(repositoryVersion), QStringLiteral("Install")}});
    rows.push_back({"SYS_ENG_CFG", {"sParamName", "sParamValue", "sParamDesc"},
                    {QStringLiteral("SEARCH_WORD_COUNT"), QStringLiteral("6"), QStringLiteral("Max word count of the search phrase")}});
    rows.push_back({"SYS_ENG_CFG", {"sParamName", "sParamValue", "sParamDesc"},
                    {QStringLiteral("QV_JOB_LOG"), QStringLiteral("OFF"), QStringLiteral("Log source and destination record IDs")}});
    return rows;
}

// Separate from seedRows because only the latest form writes it. The level is stored as text, so
// it is rendered as '921', in quotes.
SeedRow RepositorySchema::upgradeLevelRow() const
{
    return {"SYS_PARAMS", {"SPARAM_NAME", "ISEQ", "SPARAM_CAT", "SPARAM_VAL"},
            {QStringLiteral("System"), qint64(1), QStringLiteral("Upgrade"), QString::number(kLatestUpgradeLevel)}};
}

} // namespace vx::setup
