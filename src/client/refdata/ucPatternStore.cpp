/*
 * Runs pattern replacements over test values and keeps the patterns of a table in order. A test
 * takes the input from the current row, sends it through the whole chain or a single pattern,
 * stores the output in that same row and compares it with the expected value. The chain, the
 * comparison and the compile check are free functions that need no dataset. Each change of order
 * ends with ListsChanged.
 */
#include "ucPatternStore.h"

#include "client/common/ucQueryDataSet.h"
#include "platform/vxError.h"

namespace vx::client {

QString ApplyPatternChain(TRegExpr &regExpr, const QString &input, const std::vector<TPatternStep> &steps)
{
    QString value = input;
    for (const TPatternStep &s : steps) {
        const QString before = value;
        value = regExpr.RegZiv_ReplaceAll(value, s.sReplaceValue, s.sPattrnValue, s.iCaseSensitive);
        // The values are compared, not the matches: a Break pattern that replaces a text with
        // itself lets the chain go on. For "abc", a to b with Break gives "bbc" and stops; without
        // Break a following b to c makes it "ccc".
        if (s.bBreak && value != before)
            break;
    }
    return value;
}

bool PatternTestPasses(const QString &result, const QString &expected, bool caseSensitive)
{
    return caseSensitive ? result == expected : result.toUpper() == expected.toUpper();
}

QString PatternCompileError(const QString &pattern, int caseSensitive)
{
    try {
        // A local object, so the probe leaves a store's own regExpr_ untouched.
        TRegExpr probe;
        probe.Compile(pattern, caseSensitive);
        return QString();
    } catch (const EVxError &e) {
        return e.message();
    }
}

TPatternStore::TPatternStore(Tdm_main &dm) : TMasterDetailStore(dm, PatternTablesSpec()) {}

TRefOutcome TPatternStore::CheckItem()
{
    const QString error = PatternCompileError(Items().Text(QStringLiteral("sPattrnValue")),
                                              int(Items().Number(QStringLiteral("iCaseSensitive"))));
    return error.isEmpty() ? TRefOutcome() : TRefOutcome::Text(error);
}

bool TPatternStore::TestTable()
{
    TQueryDataSet &h = Headers();
    std::vector<TPatternStep> steps;
    // Without a table code or open items the chain stays empty and the output equals the input.
    if (!h.IsNull(spec_.key) && Items().Active()) {
        TQueryDataSet &d = Items();
        // The walk moves the current row; the bookmark puts it back afterwards.
        const TBookmark at = d.GetBookmark();
        for (d.First(); !d.Eof(); d.Next())
            steps.push_back({d.Text("sPattrnValue"), d.Text("sReplaceValue"), int(d.Number("iCaseSensitive")),
                             d.Number("iTerminate") == 1});
        d.GotoBookmark(at);
    }
    const QString out = ApplyPatternChain(regExpr_, h.Text("sInputVal"), steps);
    h.SetFieldValue(h.FieldIndex("sOutputValue"), out);
    return PatternTestPasses(out, h.Text("sZivValue"), h.Number("iCaseSensitive") == 1);
}

bool TPatternStore::TestPattern()
{
    TQueryDataSet &d = Items();
    const int cs = int(d.Number("iCaseSensitive"));
    const QString out = regExpr_.RegZiv_ReplaceAll(d.Text("sInputVal"), d.Text("sReplaceValue"), d.Text("sPattrnValue"), cs);
    d.SetFieldValue(d.FieldIndex("sOutputValue"), out);
    return PatternTestPasses(out, d.Text("sZivValue"), cs == 1);
}

void TPatternStore::Resequence()
{
    TQueryDataSet &d = Items();
    if (!HasItems())
        return;
    d.FetchAll();
    const int seq = d.FieldIndex("iSeqNo");
    int n = 0;
    for (d.First(); !d.Eof(); d.Next()) {
        d.Edit();
        d.SetFieldValue(seq, ++n);
        d.Post();
    }
    d.First();
    ListsChanged();
}

void TPatternStore::MoveUp()
{
    dm_.MoveRecUp(Items(), QStringLiteral("iSeqNo"));
    ListsChanged();
}

void TPatternStore::MoveDown()
{
    dm_.MoveRecDown(Items(), QStringLiteral("iSeqNo"));
    ListsChanged();
}

} // namespace vx::client
