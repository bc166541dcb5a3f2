/*
 * Edits the links from the open template to the templates that follow it. The serial link is two
 * fields of the template row, changed through Edit and Post, while parallel links are rows changed
 * by SQL on the edit buffer, after which the grid is reopened to show them. The methods share the
 * session's current template row, whose code and version key each parallel statement. Changes that
 * still wait for a save clear bSaved where the method tracks it.
 */
#include "ucTemplateLinks.h"

#include "ucConfigSession.h"
#include "ucEditBuffer.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucRecordFilters.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

void SetField(TQueryDataSet &ds, const QString &name, const QVariant &value)
{
    ds.SetFieldValue(ds.FieldIndex(name), value);
}

// Anything but "No" counts as consent, and the answer starts as "Yes".
bool AskDelete(Tdm_main &dm, const QString &what)
{
    QString answer = QStringLiteral("Yes");
    AskWarningYesNo(dm.Get_Message(14, what), answer);
    return answer != QLatin1String("No");
}

} // namespace

QString TTemplateLinks::ChoiceSql() const
{
    // FillRecordFilters puts the user's level and caveats in place of the #_ marks. The
    // :sRecord_Type parameter stays in the text for the caller to bind.
    return FillRecordFilters("Select A.iMainCode as Template_ID ,A.iVerNum as Version , A.sStatus as "
                             "Status,A.sName as Name\nfrom IMP_MAIN A where A.ideleted =0\n"
                             "and A.sRecord_Type =:sRecord_Type\nand A.iclass_level <= #_iclass_level\n"
                             "and A.icaveat_id in #_icaveat_id\norder by A.IMAINCODE,A.IVERNUM",
                             level_, caveats_);
}

void TTemplateLinks::SetSerialLink(const QString &code, const QString &ver)
{
    // Two empty texts mean a closed choice, so the row is not even put into edit. "0" is not
    // empty, which is how Clear gets through and writes zeros.
    if (code.isEmpty() && ver.isEmpty())
        return;
    TQueryDataSet &main = session_.qry_IMP_MAIN();
    main.Edit();
    // Each part is written only when given; an empty one keeps its stored value.
    if (!code.isEmpty())
        SetField(main, QStringLiteral("INEXTIIMPCODE"), code.toLongLong());
    if (!ver.isEmpty())
        SetField(main, QStringLiteral("INEXTVERNUM"), ver.toLongLong());
    main.Post();
    session_.bSaved = false;
}

bool TTemplateLinks::RemoveSerialLink()
{
    TQueryDataSet &main = session_.qry_IMP_MAIN();
    const qint64 code = main.Integer(QStringLiteral("INEXTIIMPCODE"));
    // Code 0 means no serial link, the same value that Clear and the removal below write.
    if (code == 0)
        return false;
    if (!AskDelete(session_.dm(), QString::number(code) + ":" + main.Text(QStringLiteral("INEXTVERNUM")) +
                                      " Serial template link"))
        return false;
    main.Edit();
    SetField(main, QStringLiteral("INEXTIIMPCODE"), 0);
    SetField(main, QStringLiteral("INEXTVERNUM"), 0);
    main.Post();
    session_.bSaved = false;
    return true;
}

bool TTemplateLinks::AddParallelLink(const QString &code, const QString &ver)
{
    // An empty code is a closed choice and "0" is Clear; neither is an error, so no box is shown.
    if (code.isEmpty() || code == QLatin1String("0"))
        return false;
    TQueryDataSet &main = session_.qry_IMP_MAIN();
    const QString tag = "[" + code + ":" + ver + "] ";
    const QString nextCode = main.Text(QStringLiteral("INEXTIIMPCODE"));
    // Compares texts, and both code and version must match: with 120:2 as the serial link, 120:3
    // may still be added as a parallel one.
    if (!nextCode.isEmpty() && nextCode != QLatin1String("0") && code == nextCode &&
        ver == main.Text(QStringLiteral("INEXTVERNUM"))) {
        DisplayErrorBox(tag + "Template already linked in \"After Completion Invoke Template\".");
        return false;
    }
    DbConnection &buffer = session_.EditBuffer();
    const qint64 mainCode = main.Integer(QStringLiteral("IMAINCODE"));
    const qint64 verNum = main.Integer(QStringLiteral("IVERNUM"));
    // Counts in the edit buffer, so a link added but not yet stored in the repository is found as
    // well.
    SqlStatement count(buffer);
    count.setSql("select count(*) as Rec_Cnt from IMP_MAIN_PRL  where IMAINCODE =:IMAINCODE and IVERNUM=:IVERNUM"
                 " and iMainCode_Prl =:iMainCode_Prl and iVerNum_Prl=:iVerNum_Prl");
    count.setValue(u"IMAINCODE", mainCode);
    count.setValue(u"IVERNUM", verNum);
    count.setValue(u"iMainCode_Prl", code.toLongLong());
    count.setValue(u"iVerNum_Prl", ver.toLongLong());
    count.exec();
    const bool exists = count.next() && count.numberValue(0) != 0;
    count.close();
    if (exists) {
        DisplayErrorBox(tag + "Template link already exists.");
        return false;
    }
    SqlStatement add(buffer);
    add.setSql("insert into IMP_MAIN_PRL (IMAINCODE, IVERNUM, iMainCode_Prl, iVerNum_Prl) "
               "values (:IMAINCODE, :IVERNUM, :iMainCode_Prl, :iVerNum_Prl)");
    add.setValue(u"IMAINCODE", mainCode);
    add.setValue(u"IVERNUM", verNum);
    add.setValue(u"iMainCode_Prl", code.toLongLong());
    add.setValue(u"iVerNum_Prl", ver.toLongLong());
    add.exec();
    // An added parallel link is stored at once, with the rest of the buffer's work; a new
    // template whose own row is not stored yet keeps it for its Save, so that closing it with
    // "No" leaves no link to a template that does not exist.
    if (session_.StoredTemplateRow(nullptr, nullptr))
        session_.Buffer().Commit();
    else
        session_.bSaved = false;
    // Runs after the insert in both cases, as the grid does not show the new row until it is
    // reopened.
    reopenParallel(true);
    return true;
}

bool TTemplateLinks::DeleteParallelLink()
{
    TQueryDataSet &grid = session_.Qry_ParellelTemplates();
    if (!grid.Active() || grid.Eof())
        return false;
    // Code and version are copied out now because the reopening below moves the grid, and the log
    // text still needs them.
    const qint64 code = grid.Integer(QStringLiteral("iMainCode_Prl"));
    const qint64 ver = grid.Integer(QStringLiteral("iVerNum_Prl"));
    const QString link = QString::number(code) + ":" + QString::number(ver);
    if (!AskDelete(session_.dm(), link + " Parallel template link"))
        return false;
    TQueryDataSet &main = session_.qry_IMP_MAIN();
    SqlStatement del(session_.EditBuffer());
    // All four columns are needed: without the last two, links from other templates to the same
    // target would be deleted too.
    del.setSql("delete from IMP_MAIN_PRL\nwhere IMAINCODE_PRL =:IMAINCODE_PRL and IVERNUM_PRL=:IVERNUM_PRL\n"
               "and IMAINCODE =:IMAINCODE and IVERNUM=:IVERNUM");
    del.setValue(u"IMAINCODE_PRL", code);
    del.setValue(u"IVERNUM_PRL", ver);
    del.setValue(u"IMAINCODE", main.Integer(QStringLiteral("IMAINCODE")));
    del.setValue(u"IVERNUM", main.Integer(QStringLiteral("IVERNUM")));
    del.exec();
    reopenParallel(true);
    session_.dm().InsertTemplateLog("Delete Parallel Template " + link, main.Number(QStringLiteral("IMAINCODE")),
                                    main.Number(QStringLiteral("IVERNUM")));
    return true;
}

void TTemplateLinks::reopenParallel(bool last)
{
    TQueryDataSet &grid = session_.Qry_ParellelTemplates();
    TQueryDataSet &main = session_.qry_IMP_MAIN();
    // Closed first so that Open runs the query again with the keys of the current template row.
    grid.Close();
    grid.SetParam(QStringLiteral("IMAINCODE"), main.Integer(QStringLiteral("IMAINCODE")));
    grid.SetParam(QStringLiteral("IVERNUM"), main.Integer(QStringLiteral("IVERNUM")));
    grid.Open();
    if (last)
        grid.Last();
}

} // namespace vx::client
