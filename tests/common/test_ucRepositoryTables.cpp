// The guard list of the repository's own tables agrees with the schema model and recognises
// their names in any case, with a schema, and the run-log tables of template versions.
#include "common/ucRepositoryTables.h"
#include "setup/ucSchemaModel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(RepositoryTables, AreTheTablesOfTheSchemaModel)
{
    QStringList model;
    for (const setup::TableDef &t : setup::RepositoryTableDefs())
        model << t.name;
    QStringList listed = RepositoryTableNames();
    model.sort(Qt::CaseInsensitive);
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, model);
}

TEST(RepositoryTables, NamesAreRecognised)
{
    const struct {
        const char *name;
        bool repository;
    } cases[] = {
        {"Sys_Log", true},   {"SYS_LOG", true},    {"dbo.sys_log", true}, {"QV_T12_V3", true},
        {"qv_t1_v10", true}, {"Sys_Log_9", false}, {"QV_T12", false},     {"ORD", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsRepositoryTable(QString::fromLatin1(c.name)), c.repository) << c.name;
}
