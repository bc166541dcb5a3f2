#pragma once
// The rule engine of a job, set up the one way the engine thread and the rule editor's test
// runs share, so that a rule evaluates the same in both: the engine settings of SYS_ENG_CFG,
// the engine's options, its key-counter connection and the folders its rules may open files
// in, and the reference lists (business groups, translation tables, pattern tables, address
// lists) copied into it before the rules run.
//
// A job's engine is made by CreateJobEngine, then filled by LoadReferenceLists. Everything is
// read through the given repository connection, on the caller's thread.
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx {
class TExpression;
}

namespace vx::server {

struct TEngineSettings {
    int iRefreshFileEvery = 50000;
    int iFlushFileEvery = 50;
    // Every setting as NAME=value, "|"-separated (the engine's parameters).
    QString sEngineConfig;
    // QV_JOB_LOG is "ON": the job writes its run log table.
    bool bQVJobLog = false;
};

// Reads SYS_ENG_CFG. A numbered setting that is missing is inserted with its default; one that
// is no whole number raises EConvertError. A QV_JOB_LOG that cannot be read counts as off.
TEngineSettings ReadEngineSettings(DbConnection &repository);

struct TJobEngineSetup {
    double jobId = 0;
    QString userName;
    QString engineConfig;
    // Folders the rules may open files in besides the data folders of Sys_Dir.
    QStringList extraFileRoots;
};

// The engine with a job's options; its key counters reserve their blocks in the repository,
// and its rules open files only inside the Sys_Dir folders and the extra roots that exist on
// this machine.
std::unique_ptr<TExpression> CreateJobEngine(DbConnection &repository, const TJobEngineSetup &setup);

// Copies the reference lists into the engine. itemLimit > 0 reads at most that many items of
// each list (each group, translation table, pattern table and address list; every list name
// is still known), so that a test run need not load lists of any size; 0 reads them whole.
void LoadReferenceLists(TExpression &engine, DbConnection &repository, int itemLimit = 0);

} // namespace vx::server
