#pragma once
// Deletes templates from a local template repository file: one template with all its rows in
// one file transaction, or every template of the file, each tried once. Each deletion is
// recorded as "Local Delete" in the repository's template log (outside the file transaction).
// The map tables are not touched, nor the links of other templates that name a deleted one.
#include "client/repository/ucRepositoryFile.h"

namespace vx::client {

class Tdm_main;

class TRepositoryFileDelete {
public:
    TRepositoryFileDelete(TRepositoryFile &file, Tdm_main &dm) : file_(file), dm_(dm) {}

    // The template's own parallel links (when the file has IMP_MAIN_PRL).
    void DeleteParallelLinks(double iMainCode, double iVerNum);
    // The template's rows, table by table, then the log entry.
    void DeleteTemplate(double iMainCode, double iVerNum);

    // One template in a file transaction of its own: false, with nothing deleted in the file and
    // no message, when a statement failed (a read-only or locked file, a missing table).
    bool DeleteOne(double iMainCode, double iVerNum);
    // Every template the file lists when it starts, in the file's order, each tried once; a
    // template whose deletion failed stays and the next one follows. The number deleted.
    int DeleteAll();

private:
    void execOnTemplate(const QString &sql, double iMainCode, double iVerNum);

    TRepositoryFile &file_;
    Tdm_main &dm_;
};

} // namespace vx::client
