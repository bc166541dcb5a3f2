/*
 * Moves accepted rule texts and choices into the rows being edited, and supports the rule dialog
 * and list around them. The two Write functions open the row if needed, set its fields and post
 * it, while ApplyChosenRule only fills the row and leaves it open. The other functions check the
 * dialog's fields, supply the choice list's statement and its explanation when empty, and export a
 * list.
 */
#include "ucRuleRows.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucExportToFile.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

void Set(TQueryDataSet &ds, const char *field, const QVariant &value)
{
    ds.SetFieldValue(ds.FieldIndex(QString::fromLatin1(field)), value);
}

void EnsureEditing(TQueryDataSet &ds)
{
    // Edit is called from browse only, so a newly inserted row remains an insert and is posted as
    // a new record.
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
}

} // namespace

void WriteColumnRule(TQueryDataSet &columns, const QString &text)
{
    // Leaving before the row is opened keeps both its present mapping and its state as they were.
    if (text.trimmed().isEmpty())
        return;
    EnsureEditing(columns);
    Set(columns, "SFLDMAP", text);
    columns.Post();
}

// Unlike WriteColumnRule, this writes a blank text too, so a caller that wants none has to check
// first, as CheckRuleFields does for the expression.
void WriteRuleExpression(TQueryDataSet &rules, const QString &text, double iMainCode, double iVerNum, int iRuleType)
{
    EnsureEditing(rules);
    Set(rules, "sRulZiv", text);
    Set(rules, "iMainCode", iMainCode);
    Set(rules, "IVERNUM", iVerNum);
    Set(rules, "IRULETYPE", iRuleType);
    rules.Post();
}

// The checks stop at the first blank field, so at most one message appears per call. Text made up
// only of spaces counts as blank.
int CheckRuleFields(Tdm_main &dm, const QString &ruleId, const QString &message, const QString &expression)
{
    if (ruleId.trimmed().isEmpty()) {
        DisplayErrorBox(dm.Get_Message(6, QStringLiteral("Rule ID")));
        return 0;
    }
    if (message.trimmed().isEmpty()) {
        DisplayErrorBox(dm.Get_Message(11, QStringLiteral("Rule Message")));
        return 1;
    }
    if (expression.trimmed().isEmpty()) {
        DisplayErrorBox(dm.Get_Message(11, QStringLiteral("Validation Rule")));
        return 2;
    }
    return -1;
}

void ApplyChosenRule(TQueryDataSet &rules, const QString &ruleId, const QString &ruleName)
{
    if (rules.State() == TDataSetState::Browse) {
        // Eof is tested first, so an empty list leads to an insert without its id being read. A
        // row already in edit or insert skips this choice and is filled as it stands.
        const bool blank = rules.Eof() || rules.Text(QStringLiteral("IERRORNUM")).trimmed().isEmpty();
        blank ? rules.Insert() : rules.Edit();
    }
    if (!ruleId.trimmed().isEmpty())
        Set(rules, "IERRORNUM", ruleId.trimmed().toDouble());
    // A name of 120 characters loses its last 20. A blank name or id leaves the field's present
    // value alone.
    if (!ruleName.trimmed().isEmpty())
        Set(rules, "SRULENAME", ruleName.left(100));
}

QString BusinessRuleChoiceSql()
{
    return QStringLiteral("select iErrorNum as Rule_ID,sErrorMsg as Rule_Name "
                          "from Sys_Errors where iErrorSetCode = :iErrorSetCode order by iErrorNum");
}

QString EmptyRuleSetText(DbConnection &repository, double iErrorSetCode)
{
    SqlStatement q(repository);
    q.setSql(QStringLiteral("select sErrorSet from Sys_ErrorsSet where iErrorSetCode = :iErrorSetCode"));
    q.setValue(u"iErrorSetCode", iErrorSetCode);
    q.exec();
    // A set code that is not found gives an empty name, and the message is still built, with
    // nothing between its quotes.
    const QString set = q.next() ? q.value(0).toString() : QString();
    return QStringLiteral("There is no Rule ID to choose: the validation rule set \"%1\" of this template holds no "
                          "rule messages.\nRule messages are made under Validation Rules (the main window's "
                          "\"Validation Rules\" button): select the set, then \"Rules\" and \"New\".")
        .arg(set);
}

int ExportRuleList(TQueryDataSet &list, const QString &fileName)
{
    TExportToFile exporter(fileName);
    // A failed write raises an error, so a returned count means that the exporter reported
    // success.
    if (!exporter.DataSetWriteToFileDirect(list, QStringLiteral(","), QStringLiteral("\"")))
        throw EVxError(QStringLiteral("The file could not be written: ") + fileName);
    return list.TotalRecordCount();
}

QString ExportCompletedText(int records)
{
    return QStringLiteral("Export completed successfully\r(%1) Records").arg(records);
}

} // namespace vx::client
