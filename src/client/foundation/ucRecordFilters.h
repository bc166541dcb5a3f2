#pragma once
// The record-level filters of the shared template and job statements: the placeholders
// "#_iclass_level" and "#_icaveat_id" are replaced by the user's classification level and caveat
// list. Both become part of the statement text, so only an integer level and a parenthesised
// list of integers are accepted.
#include <QString>

namespace vx::client {

// The user's highest classification levels, one per kind of access.
struct TTemplateSecurityLevels {
    QString view;    // the template lists and folders
    QString submit;  // the job queue and journal
    QString remove;  // the recycle bin
};

// Raises EVxError when the level is no integer or the caveat list is not "(n,n,...)".
void CheckRecordFilterValues(const QString &level, const QString &caveats);
// The statement with every placeholder (in any case) replaced; the values are checked first.
QString FillRecordFilters(const QString &sql, const QString &level, const QString &caveats);

} // namespace vx::client
