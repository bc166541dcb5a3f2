/*
 * Runs the mapping rules of a destination table's columns in three stages that have to follow each
 * other: FromWindow copies what is needed out of the datasets, RunTestAll evaluates from that copy
 * without touching the window, and StoreTestResults writes the texts back. Results carry no column
 * name and are matched by row position alone, so the column rows must keep their number and order
 * between the first stage and the last.
 */
#include "ucDestTestAll.h"

#include "ucDestColumnRules.h"
#include "ucDestTables.h"

#include "client/foundation/ucTemplateStore.h"
#include "client/foundation/ucWaitWork.h"
#include "client/templates/ucConfigSession.h"
#include "expr/ucUniCodeExpression.h"

namespace vx::client {

TDestTestSetup TDestTestSetup::FromWindow(const TDestTables &window, const QString &userName)
{
    TConfigSession &session = window.Session();
    TDestTestSetup s;
    s.userName = userName.toUpper();
    const TQueryDataSet &src = session.qry_IMP_SRC();
    s.sSrcDateFmt = src.Text(QStringLiteral("sSrcDateFmt"));
    s.sSrcTimeFmt = src.Text(QStringLiteral("sSrcTimeFmt"));
    const TQueryDataSet &table = window.Tables();
    s.sDestDateFmt = table.Text(QStringLiteral("sDestDateFmt"));
    s.sDestTimeFmt = table.Text(QStringLiteral("sDestTimeFmt"));
    s.globalVariables = session.qry_IMP_MAIN().Text(QStringLiteral("sCustFld2"));
    s.bFileOutput = window.DestKind() == QLatin1String("File");
    const TQueryDataSet &cfg = session.qry_Imp_Cfg();
    s.afterLoadScripts = cfg.Text(QStringLiteral("sAftLdRecScpts"));
    const Tuc_Config &store = session.uc_Config();
    s.sourceColumns = ReadSourceColumns(session.EditBuffer(), double(store.iMainCode), double(store.iVerNum_Current),
                                        cfg.Number(QStringLiteral("iCfgCode")));
    // Rows are read by index up to RecordCount, hence the fetch beforehand; this loop does not
    // move the current row.
    TQueryDataSet &fields = window.Columns();
    fields.FetchAll();
    const auto at = [&](int row, const char *name) {
        return TRowSet::VariantText(fields.RowValue(row, fields.FieldIndex(QString::fromLatin1(name))));
    };
    for (int row = 0; row < fields.RecordCount(); ++row)
        s.columns.push_back({at(row, "sFldName"), at(row, "sFldType"), at(row, "sFldMap"), at(row, "sFldDefValue")});
    return s;
}

// The rule's lists are loaded before it is evaluated. Both steps and the type check sit inside the
// try, so a failure in one becomes this column's text and the remaining columns are still tested.
QString TestColumnRule(TMappingEngine &engine, const TDestTestColumn &column)
{
    try {
        engine.LoadLists(column.sFldMap);
        const QString result = engine.Evaluate(column.sFldMap).sResult;
        const QString typeError = CheckResultType(column.sFldType, result, column.sFldDefValue);
        return typeError.isEmpty() ? result : typeError;
    } catch (...) {
        return QStringLiteral("< Error > ") + ExceptionText(std::current_exception());
    }
}

QStringList RunTestAll(DbConnection &repository, const TDestTestSetup &setup)
{
    TMappingEngine engine(repository, setup.userName);
    engine.RefreshExpressionObjects(setup.sSrcDateFmt, setup.sSrcTimeFmt, setup.globalVariables);
    TExpression &expression = engine.Expression();
    // One filled format is enough to pass both on, the other possibly blank; with both blank the
    // expression keeps the formats it already has.
    if (!setup.sDestDateFmt.trimmed().isEmpty() || !setup.sDestTimeFmt.trimmed().isEmpty())
        expression.SetDestDateTimeFormat(setup.sDestDateFmt, setup.sDestTimeFmt);
    expression.bFileOutput = setup.bFileOutput;
    engine.ReloadAll(setup.sourceColumns, setup.afterLoadScripts);
    QStringList results;
    for (const TDestTestColumn &column : setup.columns)
        results << StoredTestResult(TestColumnRule(engine, column));
    return results;
}

void StoreTestResults(TDestTables &window, const QStringList &results)
{
    TQueryDataSet &fields = window.Columns();
    fields.FetchAll();
    // Stops at the shorter side: with 5 columns and 3 results, rows 0 to 2 are written and the
    // last two keep their old text.
    for (int row = 0; row < fields.RecordCount() && row < results.size(); ++row) {
        fields.MoveTo(row);
        PutRowValue(fields, QStringLiteral("sMapResult"), results[row]);
        fields.Post();
    }
    fields.First();
}

} // namespace vx::client
