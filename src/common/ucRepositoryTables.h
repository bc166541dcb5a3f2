#pragma once
// The names of the repository's own tables, for code that creates or drops tables of its own
// in the repository database and must never touch one of these. The schema model (setup) is
// where the tables are defined; a test keeps this list equal to it.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vx {

// Every table of the repository schema, as the schema model spells it.
const QStringList &RepositoryTableNames();

// True for a table of the repository schema or a run-log table of a template version
// ("QV_T<main code>_V<version>"), compared without regard to case; a dotted name is judged by
// its last part.
bool IsRepositoryTable(QStringView name);

} // namespace vx
