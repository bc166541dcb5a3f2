/*
 * Connects the SQL and script editor to the sequence editor that opened it.
 * ApplySequenceEditorHandOver copies the caller's properties into the editor, points it at the
 * session's sequence row and fills a set of hooks. Some hook values, such as the destination
 * table's name and the date formats, are read once here; the lambdas read or change the session's
 * data sets each time they run. The lambdas hold plain pointers to the caller, the session and the
 * main state, so those must outlive the editor's use of them.
 */
#include "MemoEditHandOver.h"

#include "fcMemoEdit.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "client/templates/widgets/SequenceEditorCaller.h"

namespace vx::client {

namespace {

// The template window's source columns in their current order, each with its position.
QList<TScriptColumn> SourceColumns(TQueryDataSet &columns)
{
    QList<TScriptColumn> result;
    if (!columns.Active())
        return result;
    // The walk moves the data set's own cursor. The bookmark brings the user's row back, and
    // disabled controls keep bound grids from following each step.
    const TBookmark mark = columns.GetBookmark();
    columns.DisableControls();
    for (columns.First(); !columns.Eof(); columns.Next()) {
        TScriptColumn c;
        c.sFldName = columns.Text(QStringLiteral("SFLDNAME"));
        c.sFldType = columns.Text(QStringLiteral("SFLDTYPE"));
        c.sFldDefValue = columns.Text(QStringLiteral("SFLDDEFVALUE"));
        c.sFldMap = columns.Text(QStringLiteral("SFLDMAP"));
        c.bVirtual = columns.Value(QStringLiteral("IVERTUAL")).toInt() != 0;
        c.iFldPosInFile = columns.Value(QStringLiteral("IFLDPOSINFILE")).toInt();
        result.append(c);
    }
    columns.GotoBookmark(mark);
    columns.EnableControls();
    return result;
}

// Every destination table of the sequence gets the processing trigger "_FALSE"; their count.
int DestinationTriggersOff(TQueryDataSet &tables)
{
    if (!tables.Active())
        return 0;
    // Each row is posted on its own, and the cursor is left at the end of the table, not on the
    // row it started from.
    int count = 0;
    for (tables.First(); !tables.Eof(); tables.Next()) {
        tables.Edit();
        tables.SetFieldValue(tables.FieldIndex(QStringLiteral("sActionTrg")), QStringLiteral("_FALSE"));
        tables.Post();
        ++count;
    }
    return count;
}

// Gives an empty text for a closed data set or one with no current row, so callers need no check
// of their own.
QString CurrentText(TQueryDataSet &ds, const QString &field)
{
    return ds.Active() && !ds.Eof() ? ds.Text(field) : QString();
}

} // namespace

void ApplySequenceEditorHandOver(Tfc_MemoEdit &editor, QObject *caller, const TShellContext &context)
{
    if (!caller)
        return;
    QObject *templateWindow = caller->property("Ofc_Config").value<QObject *>();
    // The interface is found by a cross-cast from the QObject; a null or foreign object gives null
    // and the editor stays untouched.
    auto *owner = dynamic_cast<TSequenceEditorCaller *>(templateWindow);
    if (!owner)
        return;
    TConfigSession &session = owner->Session();
    const int openType = caller->property("Open_type").toInt();
    editor.sDBFldName = caller->property("sDBFldName").toString();
    editor.sPrefix = caller->property("sPrefix").toString();
    editor.bAddIncClause = caller->property("bAddIncClause").toBool();
    editor.sIncFieldName = caller->property("IncFieldText").toString();
    editor.bViewMode = openType == mytView;
    editor.bTemplateEditable = openType != mytView;
    const TMyTemplateType type = owner->TemplateType();
    editor.bPlugInSource = type == myTtPI_DB || type == myTtPI_File || type == myTtPI_PI;
    // A return value needs a direct call: the caller's method has finished and sSourceQry is
    // filled when this line ends.
    QMetaObject::invokeMethod(caller, "GetSourceQry", Qt::DirectConnection, Q_RETURN_ARG(QString, editor.sSourceQry));
    // TMemoEditByCaller takes a set pointer as a sign that the hand-over is done and does not
    // repeat it.
    editor.ds_Imp_Cfg = &session.qry_Imp_Cfg();
    editor.Ofc_Config = templateWindow;

    TMemoEditHooks hooks;
    // The sequence editor's test buttons run the text in the source SQL window, which leaves a
    // failure's message in the program's error text.
    TMainState *state = context.state;
    TConfigSession *s = &session;
    const QString column = editor.sDBFldName;
    hooks.testSql = [caller, state, s, column](const QString &prefix, const QString &text) {
        // Any prefix other than the source and header ones runs the footer button.
        const char *button = prefix == kSourceSqlPrefix   ? "btnTestSqlClick"
                             : prefix == kHeaderSqlPrefix ? "btnExecHdrClick"
                                                          : "btnExecFtrClick";
        // Cleared first, so that a message from an earlier failure is not returned as this test's
        // result.
        if (state)
            state->sError.clear();
        // The buttons test what the sequence row holds: it holds the text being tested while
        // they run, and what it held before afterwards, so that a failed test stores nothing.
        TQueryDataSet &row = s->qry_Imp_Cfg();
        // Decides how the row is restored. A row already being edited gets only this field put
        // back, since Cancel would also drop the user's other unsaved changes; a row opened here
        // for the test is simply cancelled.
        const bool editing = row.State() == TDataSetState::Edit || row.State() == TDataSetState::Insert;
        const int field = row.FieldIndex(column);
        const QVariant before = row.Value(column);
        if (!editing)
            row.Edit();
        row.SetFieldValue(field, text);
        QMetaObject::invokeMethod(caller, button, Qt::DirectConnection);
        if (editing)
            row.SetFieldValue(field, before);
        else
            row.Cancel();
        return state ? state->sError : QString();
    };
    hooks.sourceColumns = [s] { return SourceColumns(s->qry_Imp_Src_Fld()); };
    hooks.destinationTriggersOff = [s] { return DestinationTriggersOff(s->qry_Imp_Dest_Tbl()); };
    hooks.destinationTable = CurrentText(session.qry_Imp_Dest_Tbl(), QStringLiteral("sTblName"));
    TQueryDataSet &src = session.qry_IMP_SRC();
    const QString date = CurrentText(src, QStringLiteral("sSrcDateFmt"));
    const QString time = CurrentText(src, QStringLiteral("sSrcTimeFmt"));
    // A blank format leaves the engine's default in place.
    if (!date.trimmed().isEmpty())
        hooks.engineOptions.dateFormat = date;
    if (!time.trimmed().isEmpty())
        hooks.engineOptions.timeFormat = time;
    hooks.engineOptions.globalVar = CurrentText(session.qry_IMP_MAIN(), QStringLiteral("sCustFld2"));
    hooks.engineOptions.userName = state ? state->sUserID : QString();
    hooks.repository = context.dm ? context.dm->dbMain.get() : nullptr;
    editor.Hooks = hooks;
}

} // namespace vx::client
