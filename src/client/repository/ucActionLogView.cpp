/*
 * Shows one of two action logs through a query that belongs to the data module, sorts it by a
 * clicked column and purges it. The kind fixed at construction picks the query, the table, the
 * caption, the columns and the right a purge needs. Show must run before SortBy, because it stores
 * in sSQL the unsorted statement that each sort is built from.
 */
#include "ucActionLogView.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucUserRights.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

TActionLogView::TActionLogView(Tdm_main &dm, TMainState &state, TSecurity &security, TLogKind kind)
    : dm_(dm), state_(state), security_(security), kind_(kind)
{
    if (kind == TLogKind::System)
        Columns = {{"dtAction", "Action Date Time", 145},
                   {"sUserID", "Action By", 110},
                   {"sActionType", "Action", 200},
                   {"sAction", "Description", 1500}};
    else
        Columns = {{"iMainCode", "Template ID", 85},
                   {"iVerNum", "Version #", 75},
                   {"dtAction", "Action Date Time", 150},
                   {"sUserID", "Action By", 110},
                   {"sActionType", "Action", 200}};
}

TQueryDataSet &TActionLogView::Query() const
{
    return kind_ == TLogKind::System ? *dm_.qry_Action_Log : *dm_.qry_Temp_Log;
}

QString TActionLogView::Caption() const
{
    return kind_ == TLogKind::System ? QStringLiteral("System Log") : QStringLiteral("Template Log");
}

QString TActionLogView::tableName() const
{
    return kind_ == TLogKind::System ? QStringLiteral("Sys_Act_Log") : QStringLiteral("Sys_Temp_Act_Log");
}

void TActionLogView::Show()
{
    TQueryDataSet &q = Query();
    q.Close();
    // Shown again, the view starts from the plain text it kept.
    if (!sSQL.isEmpty())
        q.SetSQL(sSQL);
    q.Open();
    // Taken before the first sort, so sSQL does not pick up the order clause that SortBy adds.
    sSQL = q.SQL();
    sPreFldName = QStringLiteral("dtAction");
    // The direction alternates from one sort to the next, so starting from ASC makes the sort
    // below descending.
    sPreOrder = QStringLiteral("ASC");
    SortBy(QStringLiteral("dtAction"));
}

void TActionLogView::SortBy(const QString &fieldName)
{
    TQueryDataSet &q = Query();
    q.Close();
    q.SetSQL(QString());
    // Only the grid's own field names reach the order clause.
    QString field = QStringLiteral("dtAction");
    for (const TGridColumnInfo &c : Columns) {
        if (c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            field = c.FieldName;
    }
    // Built from sSQL and not from the query's present text, so a second sort replaces the first
    // order clause instead of adding another.
    q.SetSQL(SortQueryByColumn(sSQL, field, sPreOrder, Columns, iSortColumn));
    q.Open();
    sPreFldName = field;
}

bool TActionLogView::HasEntries() const
{
    // A closed query counts as having no entries, and IsEmpty is asked only of an open one.
    return Query().Active() && !Query().IsEmpty();
}

bool TActionLogView::Purge()
{
    TUserRights rights(state_, security_);
    // The template log asks for the frConfig right on top of its own purge right; the system log
    // needs only the latter.
    if (kind_ == TLogKind::Template && !rights.CanRun(frConfig))
        return false;
    if (!state_.ASecFunctions[kind_ == TLogKind::System ? frPurgeSysLog : frPurgeTempLog]) {
        rights.ShowNoPermission();
        return false;
    }
    // The purge below runs in a transaction of its own, so it is refused while another one is
    // open.
    if (dm_.InTransaction()) {
        DisplayErrorBox(dm_.Get_Message(70));
        return false;
    }
    QString answer;
    AskWarningYesNo(dm_.Get_Message(kind_ == TLogKind::System ? 80 : 78), answer);
    if (answer != QLatin1String("Yes"))
        return false;
    DbConnection &db = *dm_.dbMain;
    // Counted by the database: the list holds only the rows it has fetched so far.
    qint64 count = 0;
    // The count has to come before the delete, after which it would be 0. It is captured by
    // reference for the log entry below.
    db.inOwnTransaction([&] {
        SqlStatement q(db);
        q.setSql("select count(*) from " + tableName());
        q.exec();
        count = q.next() ? qint64(q.numberValue(0)) : 0;
        db.exec("delete from " + tableName());
    });
    security_.add_sec_log(QStringLiteral("Purge"), (kind_ == TLogKind::System
                                                         ? QStringLiteral("Purge System Log, Record Count: ")
                                                         : QStringLiteral("Purge Templates Log, Record Count: ")) +
                                                       QString::number(count));
    Query().Close();
    Query().Open();
    return true;
}

void TActionLogView::Close()
{
    Query().Close();
    // sSQL is still empty when Show never ran, and then the query's text is left alone.
    if (!sSQL.isEmpty())
        Query().SetSQL(sSQL);
}

} // namespace vx::client
