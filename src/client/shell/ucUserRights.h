#pragma once
// The user's rights, asked of the rights library once after log-on and kept in the shared
// state: 21 function rights by position, the template classifications per permission, the
// caveats, the administrator flag and the engine configuration. The class-level and caveat
// filters go to the data module. SetSecurity takes the commands of denied rights out of use over
// a map of command names the windows bind; CanRun guards one command at the moment it runs.
#include "ucMainState.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace vx::client {

class Tdm_main;
class TSecurity;

// One function right: its position in ASecFunctions, its key in the library and the splash
// progress reached after it is asked (-1: none).
struct TFunctionRightKey {
    int position;
    const char *key;
    int progress;
};
extern const TFunctionRightKey kFunctionRightKeys[21];

// Positions of the function rights.
enum TFunctionRightPosition : int {
    frConfig = 0, frProcess, frImportTemp, frExportTemp, frSchedule, frValidationRules, frSysFolders, frServers,
    frTransTables, frBusGroups, frSysMessages, frJobLog, frTempLog, frSysLog, frPurgeJobLog, frPurgeTempLog,
    frPurgeSysLog, frAddBusFolder, frRemoveBusFolder, frDeleteRecycleBin, frNimbrixTasks
};

// The commands a denied right takes out of use, by position; each name is the command's kind
// and caption ("menu:Queue...", "image:Schedule", "tree:New Folder..."), a strip button whose
// caption two groups share with its group as well ("button:Immediate Jobs/Queue").
const std::vector<std::pair<int, QStringList>> &CommandsOfRights();

// What loading the rights does beside filling the state: the splash's progress and the
// administrator's commands (shown to administrators: "System Security..."; hidden from others:
// the security guide's help button).
struct TUserRightsView {
    std::function<void(int position)> setLoadingProgress;
    std::function<void(bool isAdmin)> showAdministration;
};

// The highest of decimal level texts; 0 for none, texts that are no number count as 0.
int HighestLevel(const QStringList &levels);
// "(0" + "," + each value + ")".
QString ZeroLedList(const QStringList &values);

class TUserRights {
public:
    TUserRights(TMainState &state, TSecurity &security);

    // Asks everything and hands the filters to the data module. False after an error, whose
    // text has been shown in the error box.
    bool LoadSecurity(Tdm_main &dm, const TUserRightsView &view = {});

    // Re-binds the commands of every denied right to ShowNoPermission: `rebind` receives each
    // command name and the handler its click runs from now on.
    using TCommandRebinder = std::function<void(const QString &command, std::function<void()> handler)>;
    void SetSecurity(const TCommandRebinder &rebind);

    // True when the right at the position is granted; otherwise "Access Denied!" and false.
    bool CanRun(int pi_ASecFunctionsID) const;
    // The library's message number 3 in the error box.
    void ShowNoPermission() const;

    // Registers the function right of position 20 with the library. True when done, false
    // when the library raised an error.
    static bool RegisterNimbrixRight(TSecurity *security);

private:
    // A classification query of "DPT" into the pair; a failed query leaves both empty.
    void askClassifications(const QString &permission, QStringList &desc, QStringList &levels);

    TMainState &state_;
    TSecurity &security_;
};

} // namespace vx::client
