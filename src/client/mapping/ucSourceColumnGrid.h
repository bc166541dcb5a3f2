#pragma once
// The rule editor's source-column list: the sequence's columns by name or by position, with
// the keys that let a changed test value be written back to its own row.
#include <QString>

namespace vx::client {

class TQueryDataSet;

// The list's statement (parameters IMAINCODE, IVERNUM, ICFGCODE). The first six columns are
// those the grid shows ("Source Column", "Data Type", "Test Value", "Length", "Decimal",
// "Position"); IVERTUAL and the row's keys follow.
QString SourceColumnGridSql(bool byName);
constexpr int kSourceGridShownColumns = 6;

// Posting a row of the list writes its test value (SFLDDEFVALUE) to its Imp_Src_Fld row.
void AttachTestValueWriter(TQueryDataSet &columns);

// The list's current column is virtual (its value comes from its own rule).
bool CurrentColumnIsVirtual(const TQueryDataSet &columns);

} // namespace vx::client
