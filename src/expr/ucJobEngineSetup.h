#pragma once
// The rule engine of a job, set up the one way the engine thread and the rule editor's test
// runs share, so that a rule evaluates the same in both: the engine settings of SYS_ENG_CFG,
// the engine's options, its key-counter connection and the folders its rules may open files
// in, and the reference lists (business groups, translation tables, pattern tables, address
// lists) copied into it before the rules run.
//
// A job's engine is made by CreateJobEngine, then filled by LoadReferenceLists; the rule editor
// loads each family of lists on its own when a rule first needs it. Everything is read through
// the given repository connection, on the caller's thread.
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx {

class TExpression;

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

// One family of lists at a time, each list dropped and added anew so that a reload replaces
// it. maxItems > 0 reads at most that many items of each group and translation table (and of
// the localities and streets); pattern tables, countries and states are read whole unless the
// family's own limit says otherwise. The names of the lists loaded are returned.
QStringList LoadBusinessGroups(TExpression &engine, DbConnection &repository, int maxItems = 0);
QStringList LoadTranslationTables(TExpression &engine, DbConnection &repository, int maxItems = 0);
QStringList LoadPatternTables(TExpression &engine, DbConnection &repository, int maxItems = 0);
// Countries and states whole, localities (and streets when asked) at most maxItems.
void LoadAddressLists(TExpression &engine, DbConnection &repository, int maxItems, bool withStreets);

// The rule editor's item limit: the count is checked after each item is added, so a list
// receives one item more than the limit ("Max Buffered Items" 100 loads 101 items).
inline int ItemsLoadedAtLimit(int iMaxItemsToLoad)
{
    return iMaxItemsToLoad > 0 ? iMaxItemsToLoad + 1 : 0;
}

} // namespace vx
