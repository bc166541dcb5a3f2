#pragma once
// Deletes the rows of one template version on one database: the repository (a version deleted
// for good) or a template editor's edit buffer (single rows the person removes). A code argument
// of kAllCodes leaves its filter out. Each delete removes what hangs below the rows it deletes as
// far as its arguments name them; the caller chooses the transaction.
#include "common/vxDbConnection.h"

#include <QtGlobal>
#include <initializer_list>

namespace vx::client {

class TTemplateRows {
public:
    static constexpr qint64 kAllCodes = -1;

    explicit TTemplateRows(DbConnection &db) : db_(db) {}

    void Delete_DBSource(qint64 iMainCode, qint64 iVerNum);
    void Delete_DBDestination(qint64 iMainCode, qint64 iVerNum);
    // All sequence rows (kAllCodes: nothing below them), or one sequence with its source
    // columns, destination tables and columns and its rules.
    void Delete_DBConfiguration(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode);
    // Source columns; with a column code the rules of that column too.
    void Delete_DBSrcFld(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iFldCode);
    // Destination tables; with a table code its columns and their rules too.
    void Delete_DBDestTabl(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iTblCode);
    // Destination columns; with a column code the rules of that column too.
    void Delete_DBDestFld(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iTblCode, qint64 iFldCode);
    // The rules of a column of the template, within one sequence where iCfgCode is given: a
    // cloned sequence repeats its original's column codes, and the twin keeps its rules.
    void Delete_FldRule(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iFldCode);
    // The rules of a processing sequence (sequence codes are never repeated).
    void Delete_CfgRule(qint64 iVerNum, qint64 iCfgCode);
    void Delete_XML_List(qint64 iMainCode, qint64 iVerNum);

private:
    struct Filter {
        const char *line;  // " and <column> = :<column>"
        const char *param;
        qint64 value;
    };
    // Runs `base` with the version's keys and one filter line per code that is not kAllCodes.
    void run(const QString &base, qint64 iMainCode, qint64 iVerNum, std::initializer_list<Filter> filters);

    DbConnection &db_;
};

} // namespace vx::client
