#pragma once
// Writing accepted rule texts into the rows their callers edit, the validation rule dialog's
// checks and choice, and the export of a rule list.
#include <QString>

namespace vx {
class DbConnection;
}

namespace vx::client {

class TQueryDataSet;
class Tdm_main;

// A column row (Imp_Src_Fld or Imp_Dest_Fld) gets the mapping rule in SFLDMAP and is posted;
// a blank text writes nothing.
void WriteColumnRule(TQueryDataSet &columns, const QString &text);
// A rule row gets the expression, the template's code and version and the rule type, and is
// posted.
void WriteRuleExpression(TQueryDataSet &rules, const QString &text, double iMainCode, double iVerNum, int iRuleType);

// The fields of the rule dialog that a rule needs; the first blank one is reported (messages
// 6 and 11) and its number returned: 0 rule id, 1 message, 2 expression; -1 when all hold text.
int CheckRuleFields(Tdm_main &dm, const QString &ruleId, const QString &message, const QString &expression);
// The choice of the "Select Business Rule" list: the row goes into insert (blank rule id) or
// edit; a non-blank id becomes IERRORNUM, a non-blank name SRULENAME cut to 100 characters.
void ApplyChosenRule(TQueryDataSet &rules, const QString &ruleId, const QString &ruleName);
// The statement of the "Select Business Rule" list (parameter iErrorSetCode).
QString BusinessRuleChoiceSql();
// Why the list has nothing to choose: the template's set (named from the repository) holds no
// rule messages; and where they are made.
QString EmptyRuleSetText(DbConnection &repository, double iErrorSetCode);

// Writes the list to the file, "," between values, '"' around them; the record count.
// Raises on a failed write.
int ExportRuleList(TQueryDataSet &list, const QString &fileName);
// The information text after an export.
QString ExportCompletedText(int records);

} // namespace vx::client
