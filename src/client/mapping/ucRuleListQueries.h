#pragma once
// The statements of the validation rule lists ("Rules" of the source columns window and of the
// destination tables window). A rule belongs to one column of one sequence of one template
// version: clones and version copies keep the column codes, so the rules are joined to their
// columns on the column code and on sequence, version and template, never on the code alone.
#include <QString>

namespace vx::client {

class TQueryDataSet;

// The rules of a sequence's source columns, with the column's SFLDNAME, ordered by it.
// Parameters ICFGCODE, IVERNUM, IMAINCODE.
QString SourceRuleListSql();
// The rules of a destination table's columns, with the column's SFLDNAME, ordered by it.
// Parameters ICFGCODE, IVERNUM, IMAINCODE, ITBLCODE.
QString DestinationRuleListSql();

// Sets the data set's statement and parameters and opens it.
void OpenSourceRuleList(TQueryDataSet &ds, double iCfgCode, double iVerNum, double iMainCode);
void OpenDestinationRuleList(TQueryDataSet &ds, double iCfgCode, double iVerNum, double iMainCode, double iTblCode);

} // namespace vx::client
