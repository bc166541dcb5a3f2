/*
 * Moves the open template to "Ready" by changing the session's buffered rows first and then
 * writing them to the repository together with the link moves. Finalise first runs the steps that
 * can still stop it, then counts the links and asks about them, and only then changes anything
 * itself. The rows belong to the session and outlive a failed transaction, so the catch block puts
 * their old values back before it passes the error on.
 */
#include "ucTemplateFinalisation.h"

#include "ucConfigSession.h"
#include "ucEditBuffer.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/ucDateRoutines.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

// Reads the single count(*) value from column 0; a result without a row counts as 0. The parameter
// names are passed in because the two link tables name their columns differently.
qint64 CountLinks(DbConnection &db, const QString &sql, const char16_t *codeParam, const char16_t *verParam,
                  qint64 code, qint64 ver)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(codeParam, code);
    q.setValue(verParam, ver);
    q.exec();
    return q.next() ? qint64(q.numberValue(0)) : 0;
}

// The link question; true on "Yes".
bool AskReplace(const QString &kind, qint64 count, qint64 code, qint64 origVer, const QString &tail)
{
    // Starts as "No", and only an exact "Yes" moves links, so an answer left unset changes
    // nothing.
    QString answer = QStringLiteral("No");
    AskConfirmYesNo("Replace ( " + QString::number(count) + " ) " + kind + " links of the original template [ " +
                        QString::number(code) + ":" + QString::number(origVer) + " ]" + tail,
                    answer);
    return answer == QLatin1String("Yes");
}

void SetField(TQueryDataSet &ds, const QString &name, const QVariant &value)
{
    ds.SetFieldValue(ds.FieldIndex(name), value);
}

} // namespace

bool TTemplateFinalisation::Finalise(const TFinaliseSteps &steps)
{
    TQueryDataSet &main = session_.qry_IMP_MAIN();
    if (!main.Active() || main.Eof())
        return false;
    // These three numbers drive the counts, the questions and the updates. For template 120 with
    // version 3 made from version 2, links naming 120:2 are counted and, on "Yes", changed to name
    // 120:3.
    const qint64 code = main.Integer(QStringLiteral("iMainCode"));
    const qint64 ver = main.Integer(QStringLiteral("iVerNum"));
    const qint64 origVer = main.Integer(QStringLiteral("iOrigVerNum"));
    // A step that was not supplied is skipped as if it had succeeded.
    if (steps.saveTemplate && !steps.saveTemplate())
        return false;

    Tdm_main &dm = session_.dm();
    QString answer = QStringLiteral("No");
    AskWarningYesNo(dm.Get_Message(68), answer);
    if (answer == QLatin1String("No"))
        return false;
    if (steps.validatePages && !steps.validatePages())
        return false;

    // The questions come before any write: no transaction waits for the person.
    DbConnection &repo = *dm.dbMain;
    const qint64 serial = CountLinks(repo,
                                     "select  count(*) as Rec_count from imp_Main\n"
                                     "where iNextiImpCode =:iNextiImpCode and iNextVerNum=:iNextVerNum",
                                     u"iNextiImpCode", u"iNextVerNum", code, origVer);
    const qint64 parallel = CountLinks(repo,
                                       "Select count(*) as Rec_count from IMP_MAIN_PRL\n"
                                       "where IMAINCODE_PRL =:IMAINCODE_PRL and IVERNUM_PRL=:IVERNUM_PRL",
                                       u"IMAINCODE_PRL", u"IVERNUM_PRL", code, origVer);
    // With a count of 0 the question is not asked and the flag stays false, so the matching update
    // is skipped too.
    const bool moveSerial = serial > 0 && AskReplace(QStringLiteral("serial"), serial, code, origVer, QString());
    const bool moveParallel =
        parallel > 0 && AskReplace(QStringLiteral("parallel"), parallel, code, origVer, QStringLiteral("     "));

    // The status and cursor settings go into the buffer's rows; its commit carries them.
    TQueryDataSet &src = session_.qry_IMP_SRC();
    // Taken before Edit; the catch block reads them back by index, so the order here must match
    // the order there.
    const QVariantList mainBefore{main.Value(QStringLiteral("sStatus")), main.Value(QStringLiteral("DTSTATUSDATE")),
                                  main.Value(QStringLiteral("sStatusChgBy"))};
    main.Edit();
    SetField(main, QStringLiteral("sStatus"), QStringLiteral("Ready"));
    SetField(main, QStringLiteral("DTSTATUSDATE"), DateTimeToQDateTime(NowDateTime()));
    SetField(main, QStringLiteral("sStatusChgBy"), session_.sUserId());
    main.Post();
    // Without a source row the type stays empty, neither database kind matches, and src is not
    // edited here or in the catch block.
    const bool hasSource = src.Active() && !src.Eof();
    const QString srcType = hasSource ? src.Text(QStringLiteral("SDBTYPE")) : QString();
    const QStringList cursorColumns{"sCursorLocation", "sCursorType", "ICLIENTMAXREC"};
    QVariantList srcBefore;
    for (const QString &c : cursorColumns)
        srcBefore << (hasSource ? src.Value(c) : QVariant());
    const bool oracle = srcType == QLatin1String("Oracle");
    const bool sqlServer = srcType == QLatin1String("SQL Server") || srcType == QLatin1String("SQL Server Native");
    // Both kinds get a server cursor. Oracle also gets "Keyset", while the SQL Server types get
    // ICLIENTMAXREC 0 instead; other types keep all three settings.
    if (oracle || sqlServer) {
        src.Edit();
        SetField(src, QStringLiteral("sCursorLocation"), QStringLiteral("Server"));
        if (oracle)
            SetField(src, QStringLiteral("sCursorType"), QStringLiteral("Keyset"));
        else
            SetField(src, QStringLiteral("ICLIENTMAXREC"), 0);
        src.Post();
    }

    try {
        repo.inOwnTransaction([&] {
            const auto move = [&](const QString &sql) {
                SqlStatement q(repo);
                q.setSql(sql);
                // One lambda serves both updates, so hasParam picks the names the given statement
                // uses. The parameter ending in 1 takes the new version, the one ending in 2 the
                // version to be replaced.
                q.setValue(q.hasParam(u"iNextVerNum1") ? u"iNextVerNum1" : u"IVERNUM_PRL1", ver);
                q.setValue(q.hasParam(u"iNextVerNum2") ? u"iNextVerNum2" : u"IVERNUM_PRL2", origVer);
                q.setValue(q.hasParam(u"iNextiImpCode") ? u"iNextiImpCode" : u"IMAINCODE_PRL", code);
                q.exec();
            };
            if (moveSerial)
                move("update imp_Main set iNextVerNum =:iNextVerNum1 \n"
                     "where iNextiImpCode =:iNextiImpCode and iNextVerNum=:iNextVerNum2");
            if (moveParallel)
                move("update IMP_MAIN_PRL set IVERNUM_PRL =:IVERNUM_PRL1  \n"
                     "where IMAINCODE_PRL =:IMAINCODE_PRL and IVERNUM_PRL=:IVERNUM_PRL2");
            // Comes last, so an error in either update is raised before the buffer commits, and a
            // failing commit still takes the link moves back with it.
            session_.Buffer().Commit();
        });
    } catch (...) {
        // The buffer keeps the template as it was saved; the finalisation can be run again.
        main.Edit();
        SetField(main, QStringLiteral("sStatus"), mainBefore[0]);
        SetField(main, QStringLiteral("DTSTATUSDATE"), mainBefore[1]);
        SetField(main, QStringLiteral("sStatusChgBy"), mainBefore[2]);
        main.Post();
        if (oracle || sqlServer) {
            src.Edit();
            // Restores all three columns, though at most two were changed; the other simply gets
            // its own value again.
            for (int i = 0; i < cursorColumns.size(); ++i)
                SetField(src, cursorColumns[i], srcBefore[i]);
            src.Post();
        }
        throw;
    }
    return true;
}

} // namespace vx::client
