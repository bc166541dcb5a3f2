#pragma once
// The pattern tables' window commands beyond the master/detail ones: an expression the library
// cannot compile is refused (the server compiles every pattern of every table when a job
// starts, so one bad pattern would fail every job), the tests of a table's chain and of one
// pattern, renumbering and moving patterns.
#include "ucMasterDetailStore.h"

#include "expr/ucRegExpr.h"

#include <vector>

namespace vx::client {

struct TPatternStep {
    QString sPattrnValue, sReplaceValue;
    int iCaseSensitive = 0;
    bool bBreak = false;
};

// The value run through the chain in order; a Break pattern that changed the value ends it.
QString ApplyPatternChain(TRegExpr &regExpr, const QString &input, const std::vector<TPatternStep> &steps);
// "(Pass)" when result and expected value agree (exactly, or upper-cased both unless case
// sensitive), else "(Fail)".
bool PatternTestPasses(const QString &result, const QString &expected, bool caseSensitive);
// Empty when the expression compiles in that case mode, else the library's message.
QString PatternCompileError(const QString &pattern, int caseSensitive);

class TPatternStore : public TMasterDetailStore {
public:
    explicit TPatternStore(Tdm_main &dm);

    // The table may be deleted: there are tables and the current one has no patterns.
    bool CanDeleteHeader() const { return HasHeader() && !HasItems(); }
    // The table test over the current table's patterns (the row in edit); the output is stored
    // in the header row. True when it passes.
    bool TestTable();
    // The test of the pattern in edit; the output stored in its row.
    bool TestPattern();
    // Numbers the patterns 1, 2, 3 ... in their current order.
    void Resequence();
    void MoveUp();
    void MoveDown();
    bool CanMoveUp() const { return HasItems() && Items().RecNo() > 0; }
    bool CanMoveDown() const { return HasItems() && Items().RecNo() < Items().TotalRecordCount() - 1; }

protected:
    TRefOutcome CheckItem() override;

private:
    TRegExpr regExpr_;
};

} // namespace vx::client
