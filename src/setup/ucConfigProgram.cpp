/*
 * Reads the client and server installed flags from the configuration and reports failure with a
 * message when neither is set.
 */
#include "ucConfigProgram.h"

#include "common/ucSysConfig.h"
#include "ucSetConfigRules.h"

namespace vx::setup {

TConfigProgram::TConfigProgram(QString programFolder) : programFolder_(std::move(programFolder)) {}

bool TConfigProgram::Start(TSetupReporter &reporter)
{
    const QString initial = InitialConfigFileIn(programFolder_);
    // Both flags are read before the test, so finding a client does not hide a server.
    bClientInstalled_ = TSysConfig(true, initial).bClientInstalled;
    bServerInstalled_ = TSysConfig(false, initial).bServerInstalled;
    if (bClientInstalled_ || bServerInstalled_)
        return true;
    reporter.message(QStringLiteral("System Not Installed !"), ApplicationTitle());
    return false;
}

} // namespace vx::setup
