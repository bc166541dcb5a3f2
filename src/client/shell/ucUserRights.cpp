/*
 * Asks the rights library what the logged-on user may do and copies the answers into the shared
 * main state. LoadSecurity fills the function rights, class levels and caveats, passes the
 * template filters to the data module and reads the engine parameters. SetSecurity and CanRun work
 * from ASecFunctions alone, so loading has to come first: one re-binds the commands of denied
 * rights, the other answers for a single position when a command runs.
 */
#include "ucUserRights.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "common/vxSqlStatement.h"

#include <exception>

namespace vx::client {

namespace {

const QString kRecordType = QStringLiteral("DPT");

} // namespace

// Each row carries its own position, so row order decides only the order of the questions and of
// the splash progress, which climbs from 2 to 65 before LoadSecurity goes on at 67. A position
// left out would stay false, that is, denied.
const TFunctionRightKey kFunctionRightKeys[21] = {
    {frConfig, "CONFIG", 2},          {frProcess, "PROCESS", 6},           {frImportTemp, "IMPORT_TEMP", 9},
    {frExportTemp, "EXPORT_TEMP", 12}, {frSchedule, "DCHEDULE", 15},        {frValidationRules, "V_RULES", 18},
    {frSysFolders, "SYS_FOLDERS", 21}, {frServers, "SERVERS", 25},          {frTransTables, "TRANS_TBLS", 28},
    {frBusGroups, "BUS_GRPS", 31},     {frSysMessages, "SYS_MSGS", 35},     {frJobLog, "JOB_LOG", 38},
    {frTempLog, "TEMP_LOG", 41},       {frSysLog, "SYS_LOG", 44},           {frPurgeJobLog, "PRG_JOB_LOG", 47},
    {frPurgeTempLog, "PRG_TEMP_LOG", 51}, {frPurgeSysLog, "PRG_SYS_LOG", 55}, {frAddBusFolder, "ADD_BUS_FDR", 59},
    {frRemoveBusFolder, "RM_BUS_FDR", 63}, {frDeleteRecycleBin, "DEL_RCYL_BIN", 65},
    {frNimbrixTasks, "NIMBRIX_TASKS", -1},
};

// Positions without an entry, such as frConfig, frExportTemp and the purge rights, get no command
// re-bound by SetSecurity, even when the right is denied.
const std::vector<std::pair<int, QStringList>> &CommandsOfRights()
{
    static const std::vector<std::pair<int, QStringList>> commands = {
        {frProcess, {"button:Immediate Jobs/Queue", "button:Immediate Jobs/History", "menu:Queue...", "menu:History..."}},
        {frImportTemp, {"menu:&Import..."}},
        {frSchedule,
         {"image:Schedule", "button:Scheduled Jobs/History", "menu:Schedule History...", "menu:Schedule..."}},
        {frValidationRules, {"button:Validation Rules", "menu:Validation Rules..."}},
        {frSysFolders, {"button:File Folders", "menu:Data Folders..."}},
        {frServers, {"menu:Processing Servers...", "button:Servers", "menu:User Sequence...",
                     "menu:Bulk Loader Registration..."}},
        {frTransTables, {"button:Translation Tables", "menu:Translation Tables..."}},
        {frBusGroups, {"button:Business Groups", "button:Regular Expressions", "button:User Sequences",
                       "button:Countries", "button:Localities", "button:Streets", "menu:Business Groups...",
                       "menu:Regular Expressions...", "menu:Address Parsing"}},
        {frSysMessages, {"menu:System Messages..."}},
        {frJobLog, {"menu:Processing Log..."}},
        {frTempLog, {"menu:Template Log..."}},
        {frSysLog, {"button:System Log", "button:Job Log"}},
        {frAddBusFolder, {"tree:New Folder...", "menu:Add ..."}},
        {frRemoveBusFolder, {"tree:Delete Folder", "menu:Remove"}},
    };
    return commands;
}

// Starts at 0, so negative levels and texts that fail to convert never win: "3", " 12 " and "x"
// give 12.
int HighestLevel(const QStringList &levels)
{
    int highest = 0;
    for (const QString &level : levels) {
        bool ok = false;
        const int value = level.trimmed().toInt(&ok);
        if (ok && value > highest)
            highest = value;
    }
    return highest;
}

// The leading 0 keeps the parentheses filled: "2" and "5" give "(0,2,5)", while no values give
// "(0)" and not "()".
QString ZeroLedList(const QStringList &values)
{
    QString list = QStringLiteral("(0");
    for (const QString &value : values)
        list += u',' + value;
    return list + u')';
}

TUserRights::TUserRights(TMainState &state, TSecurity &security) : state_(state), security_(security) {}

void TUserRights::askClassifications(const QString &permission, QStringList &desc, QStringList &levels)
{
    // The rights client appends the levels to what the list holds; the working pair is asked
    // three times, and each highest level must come from its own permission's answer alone.
    desc.clear();
    levels.clear();
    // A failed query may leave part of an answer behind; clearing both lists makes it count as no
    // levels, so HighestLevel gives 0 and ZeroLedList "(0)".
    if (!security_.get_classifications(desc, levels, 0, 1, permission, kRecordType)) {
        desc.clear();
        levels.clear();
    }
}

bool TUserRights::LoadSecurity(Tdm_main &dm, const TUserRightsView &view)
{
    const auto progress = [&view](int position) {
        if (view.setLoadingProgress)
            view.setLoadingProgress(position);
    };
    TMainState &s = state_;
    try {
        // Everything starts denied, so an error halfway through the loop leaves the rights not yet
        // asked at false, even on a second load.
        s.ASecFunctions.fill(false);
        for (const TFunctionRightKey &right : kFunctionRightKeys) {
            const int level = right.position == frNimbrixTasks ? 1 : 0;
            s.ASecFunctions[right.position] = security_.has_fun_permission(QLatin1String(right.key), level, 0);
            if (right.progress >= 0)
                progress(right.progress);
        }
        s.bNimbrixAdmin = s.ASecFunctions[frNimbrixTasks];

        // The SUBMIT and DELETE queries below reuse this pair, so the VIEW list and its highest
        // level have to be taken before them; afterwards the pair holds the DELETE answer.
        askClassifications(QStringLiteral("VIEW"), s.lstClassDesc, s.lstClassLvl);
        s.sClassLevel = ZeroLedList(s.lstClassLvl);
        progress(67);
        s.sMaxClassViewLevel = QString::number(HighestLevel(s.lstClassLvl));
        progress(72);
        askClassifications(QStringLiteral("SUBMIT"), s.lstClassDesc, s.lstClassLvl);
        s.sMaxClassSubmitLevel = QString::number(HighestLevel(s.lstClassLvl));
        progress(75);
        askClassifications(QStringLiteral("DELETE"), s.lstClassDesc, s.lstClassLvl);
        progress(78);
        s.sMaxClassDeleteLevel = QString::number(HighestLevel(s.lstClassLvl));
        progress(82);

        // A result of 0 or less is treated as no caveats, which makes sCaveats "(0)".
        if (security_.get_caveats(s.lstCaveatDesc, s.lstCaveatId, 0) <= 0) {
            s.lstCaveatDesc.clear();
            s.lstCaveatId.clear();
        }
        progress(85);
        s.sCaveats = ZeroLedList(s.lstCaveatId);

        dm.SetTemplateSecurity(s.sClassLevel, s.sCaveats,
                               {s.sMaxClassViewLevel, s.sMaxClassSubmitLevel, s.sMaxClassDeleteLevel});
        progress(88);

        askClassifications(QStringLiteral("VIEW"), s.lstViewClassDesc, s.lstViewClassLvl);
        progress(91);
        askClassifications(QStringLiteral("EDIT"), s.lstEditClassDesc, s.lstEditClassLvl);
        progress(92);
        askClassifications(QStringLiteral("CREATE"), s.lstNewClassDesc, s.lstNewClassLvl);
        progress(94);

        // Collected locally and stored in the state as the last step: rows a=1 and b=2 become
        // "a=1|b=2", and an earlier error leaves sEngineConfig as it was.
        QStringList engineConfig;
        {
            SqlStatement q(*dm.dbMain);
            q.setSql(QStringLiteral("select * from SYS_ENG_CFG"));
            q.exec();
            while (q.next())
                engineConfig << q.value(QStringLiteral("sParamName")).toString() + u'='
                        + q.value(QStringLiteral("sParamValue")).toString();
        }

        const bool admin = security_.is_admin(s.sUserID);
        if (view.showAdministration)
            view.showAdministration(admin);

        s.sEngineConfig = engineConfig.join(u'|');
        return true;
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
}

// Commands of granted rights are skipped and keep the handlers they have. The new handlers capture
// this object, which therefore has to outlive the commands bound to them.
void TUserRights::SetSecurity(const TCommandRebinder &rebind)
{
    for (const auto &[position, commands] : CommandsOfRights()) {
        if (state_.ASecFunctions[position])
            continue;
        for (const QString &command : commands)
            rebind(command, [this] { ShowNoPermission(); });
    }
}

bool TUserRights::CanRun(int pi_ASecFunctionsID) const
{
    // The range test comes first because the position indexes the array; a position outside it is
    // refused like a denied right.
    if (pi_ASecFunctionsID >= 0 && pi_ASecFunctionsID < int(state_.ASecFunctions.size())
        && state_.ASecFunctions[pi_ASecFunctionsID])
        return true;
    DisplayErrorBox(QStringLiteral("Access Denied!"));
    return false;
}

void TUserRights::ShowNoPermission() const
{
    DisplayErrorBox(security_.get_message(3));
}

// A null library counts as done, as there is nothing to register with. A std::exception from the
// library becomes false, with no error box.
bool TUserRights::RegisterNimbrixRight(TSecurity *security)
{
    if (!security)
        return true;
    try {
        security->add_fun_permission(QStringLiteral("OMNIVELA"), QStringLiteral("NIMBRIX_TASKS"),
                                     QStringLiteral("Nimbrix Administrative Tasks"), 30);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace vx::client
