// The job notification mail reaches the SMTP fixture with the subjects and bodies the users'
// mail rules look for.
#include "ServerTestRepo.h"
#include "server/ZREngineThd.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Sends job notification mails through an SMTP fixture and checks which mail went out, with what
// subject and body. The first test calls the two send methods directly on an opened template. The
// second runs a whole engine thread for each case, then compares the mails with the job's final
// status and the lock of the job waiting behind it. Both find mails by the job code in the
// subject, so each run draws a random code and keeps apart from other mail in the shared
// directory. Settings and queue rows have to be in the repository before the send or the thread
// starts.
TEST(JobMail, SuccessAndFailureMails)
{
    qputenv("VERANTIX_MACHINE_NAME", "node7");
    const SmtpServer srv = smtpServer();
    ServerRepo repo(Backend::Sqlite);
    repo.addTemplate("OLE DB", repo.backend.connectString());
    // Renumbers the added template from 1 to 12, version 3, so that "12:3" in the mail body proves
    // that code and version come from the opened template. It must run before Open_tables looks
    // for that pair.
    repo.exec("update IMP_MAIN set iMainCode=12, iVerNum=3 where iMainCode=1");
    repo.dm->Open_tables(12, 3);
    repo.insert("SYS_PROC_SVR", {{"iServerCode", 4}, {"sProcSvr", "NODE7"}});
    // Tied to the server row by iServerCode 4. The two recipients differ, and iActive=1 is what
    // lets a mail go out at all.
    repo.insert("SYS_PROC_SVR_EMAIL", {{"iServerCode", 4}, {"sSMTP", srv.host}, {"iIPPort", srv.plainPort},
                                       {"iAnonymousAuth", 1}, {"sTLS", ""}, {"iSSL", 0}, {"iActive", 1},
                                       {"sSucEmail", "ops@example.org"}, {"sFailEmail", "oncall@example.org"}});
    JobRun job(*repo.dm);
    job.app.sMachineName = "NODE7";
    // bounded(800000) gives 0 to 799999, so the code lies between 100000 and 899999. It keeps six
    // digits, also with 1 or 2 added below, and passes through a double unchanged.
    const qint64 jobCode = 100000 + QRandomGenerator::global()->bounded(800000);
    const QString jobText = QString::number(jobCode);

    job.app.SendSuccessEmail(double(jobCode));
    const QJsonObject ok = receivedMail(srv, "Job-ID:" + jobText + " Completed");
    EXPECT_EQ(ok.value("subject").toString(),
              QString::fromUtf8("√ ZRB Server: NODE7 Job-ID:") + jobText + " Completed Successfully");
    EXPECT_TRUE(ok.value("body").toString().contains(
        "Verantix Server: NODE7\r\n\r\nTemplate Name: Daily load\r\n\r\nTemplate ID: 12:3"))
        << ok.value("body").toString().toStdString();
    // The test set the machine name alone, so the 4 shows that sending looked up the server row
    // for NODE7 and kept its code.
    EXPECT_EQ(job.app.iServerCodeID, 4);

    job.app.SendFaildEmail(double(jobCode));
    const QJsonObject failed = receivedMail(srv, "Job-ID:" + jobText + " Failed");
    EXPECT_EQ(failed.value("subject").toString(),
              QString::fromUtf8("χ ZRB Server: NODE7 Job-ID:") + jobText + " Failed with Errors");
    // The layout differs from the success mail: single line breaks instead of blank lines, and
    // blanks around the colon of "12 : 3". Users' mail rules may depend on either form, so keep
    // them apart.
    EXPECT_TRUE(failed.value("body").toString().contains("Template Name: Daily load\r\nTemplate ID: 12 : 3"));

    // Inactive settings send nothing, even with recipients; a refused connection ends silently.
    repo.exec("update SYS_PROC_SVR_EMAIL set iActive=0");
    // A new code, because the success mail sent above would still match the old one.
    job.app.SendSuccessEmail(double(jobCode + 1));
    EXPECT_TRUE(receivedMail(srv, "Job-ID:" + QString::number(jobCode + 1)).isEmpty());
    // Active again, so that the send gets as far as connecting instead of ending at the iActive
    // check.
    repo.exec("update SYS_PROC_SVR_EMAIL set iActive=1, iIPPort=1");
    EXPECT_NO_THROW(job.app.SendFaildEmail(double(jobCode + 2)));
}

// The mails whose subject holds the token.
int mailsWith(const SmtpServer &srv, const QString &token)
{
    int n = 0;
    const QDir dir(srv.mailDir);
    // A file that cannot be parsed yields an empty object and so an empty subject, which matches
    // no token. The directory is read once, without waiting, so call this after sending has ended.
    for (const QString &name : dir.entryList({"*.json"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)
            && QJsonDocument::fromJson(f.readAll()).object().value("subject").toString().contains(token))
            ++n;
    }
    return n;
}

// Every job that ends in "Error" sends the failure mail once, whether a stage failed (the last
// one too, on resuming a suspended job) or its databases could not be reached; a completed job
// sends the success mail alone, also when the run log refuses its "Completed" line (on
// PostgreSQL a refused statement would spoil the completion's transaction). A refusal that takes
// the whole transaction back undoes the completion, and the job that follows stays locked.
TEST(JobMail, EveryJobEndingInErrorSendsOneFailureMail)
{
    qputenv("VERANTIX_MACHINE_NAME", "node7");
    const SmtpServer srv = smtpServer();
    // A null status means that the status query must come back empty, as for a completed job. The
    // same field decides the next job's lock: a status expects 1, null expects 0.
    struct Case {
        const char *what;
        QStringList changes;
        const char *status;
        int failureMails, successMails;
    };
    // Without a where clause this changes both queue rows, the waiting job's too. Only that row's
    // iLocked is checked later, so its status does not matter.
    const QString resumedAtStage = "update Sys_Jobs_Que set iStage=%1, sStatus='Suspended'";
    // This text and the next are markers, not SQL. The loop below swaps them for a trigger that
    // suits the backend.
    const QString refuseCompletedLine = "refuse the Completed line";
    const QString takeCompletionBack = "take the completion back";  // SQLite's RAISE(ROLLBACK)
    const Case cases[] = {
        {"a stage fails", {"update IMP_SRC set sBeforeProc='vx_nope'"}, "Error", 1, 0},
        {"the destination cannot be reached", {"update IMP_DEST set sDBType='Microsoft Access'"}, "Error", 1, 0},
        {"the job completes", {resumedAtStage.arg(4)}, nullptr, 0, 1},
        {"the end plug-in stage of a resumed job fails",
         {resumedAtStage.arg(5), "update IMP_MAIN set sBeforeExe='missing.DLL'"}, "Error", 1, 0},
        {"the run log refuses the completion after the job was completed",
         {resumedAtStage.arg(4), refuseCompletedLine}, nullptr, 0, 1},
        {"the run log's refusal takes the whole completion back", {resumedAtStage.arg(4), takeCompletionBack},
         "Error", 1, 0},
        {"the mail settings cannot be read once the job has completed",
         {resumedAtStage.arg(4), "alter table SYS_PROC_SVR_EMAIL rename to MAIL_AWAY"}, nullptr, 0, 0},
    };
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        for (const Case &c : cases) {
            if (backend == Backend::Postgres && c.changes.contains(takeCompletionBack))
                continue;  // a PostgreSQL trigger cannot end the transaction
            SCOPED_TRACE(std::string(c.what) + (backend == Backend::Sqlite ? " (SQLite)" : " (PostgreSQL)"));
            // A new repository for each case, since a trigger or a renamed table left behind would
            // spoil the next one.
            ServerRepo repo(backend);
            repo.addTemplate("OLE DB", repo.backend.connectString());
            repo.insert("SYS_PROC_SVR", {{"iServerCode", 4}, {"sProcSvr", "NODE7"}});
            repo.insert("SYS_PROC_SVR_EMAIL", {{"iServerCode", 4}, {"sSMTP", srv.host}, {"iIPPort", srv.plainPort},
                                               {"iAnonymousAuth", 1}, {"sTLS", ""}, {"iSSL", 0}, {"iActive", 1},
                                               {"sSucEmail", "ops@example.org"}, {"sFailEmail", "oncall@example.org"}});
            const qint64 jobCode = 100000 + QRandomGenerator::global()->bounded(800000);
            repo.insert("Sys_Jobs_Que", {{"iJobCode", jobCode}, {"iMainCode", 1}, {"iVerNum", 1},
                                         {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "In Progress"},
                                         {"iLocked", 1}, {"iJobType", 0}, {"iCallerJobCode", 0}, {"iJobRunSeq", 1},
                                         {"iStage", 1}});
            // The template's next job waits, locked, for this one to complete.
            repo.exec("update IMP_MAIN set iNextiImpCode = 2");
            // Tied to the first job twice: iCallerJobCode holds that job's code, and iMainCode 2
            // is the template's iNextiImpCode.
            repo.insert("Sys_Jobs_Que", {{"iJobCode", jobCode + 1}, {"iMainCode", 2}, {"iVerNum", 1},
                                         {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                                         {"iLocked", 1}, {"iJobType", 0}, {"iCallerJobCode", jobCode},
                                         {"iJobRunSeq", 0}, {"iStage", 1}});
            // Applied after the inserts, because several changes update the queue and settings
            // rows made above.
            for (const QString &change : c.changes) {
                // In SQLite raise(rollback) ends the whole transaction, completion included, while
                // raise(abort) further down undoes just the refused insert and leaves the
                // transaction open. That difference separates the "Error" case from the completed
                // one.
                if (change == takeCompletionBack)
                    repo.exec("create trigger refuse_completed before insert on Sys_Imp_Log "
                              "when new.sActivity = 'Completed' begin select raise(rollback, 'refused'); end");
                else if (change != refuseCompletedLine)
                    repo.exec(change);
                else if (backend == Backend::Sqlite)
                    repo.exec("create trigger refuse_completed before insert on Sys_Imp_Log "
                              "when new.sActivity = 'Completed' begin select raise(abort, 'refused'); end");
                else {
                    // The function has to exist before the trigger that names it. Returning new
                    // lets the other log lines through; a null would drop them silently.
                    repo.exec("create function refuse_completed() returns trigger language plpgsql as $$ begin "
                              "if new.sActivity = 'Completed' then raise exception 'refused'; end if; return new; end $$");
                    repo.exec("create trigger refuse_completed before insert on Sys_Imp_Log for each row "
                              "execute function refuse_completed()");
                }
            }

            TEngineJob job;
            job.wsPath = repo.backend.tempFile("app") + "/";
            job.iJobCode = double(jobCode);
            job.iMainCode = 1;
            job.iVerNum = 1;
            job.iJobRunSeq = 1;
            const QString schema = repo.schema;
            ZREngineThd t(job, std::make_unique<Tdm_Main>(repo.backend.dbType(), repo.backend.connectString(), false,
                                                          [schema](DbConnection &conn) {
                                                              // The thread opens its own connection, which must be
                                                              // pointed at this case's schema or it would not find
                                                              // the tables set up above. An empty schema name
                                                              // sends nothing.
                                                              if (!schema.isEmpty())
                                                                  conn.exec("set search_path to " + schema);
                                                          }));
            t.SetMachineName("NODE7");
            t.Start();
            // Status, lock and mails are final only when the thread has ended.
            t.WaitFor();

            const QString status = repo.scalar(QString("select sStatus from Sys_Jobs_Que where iJobCode=%1").arg(jobCode)).toString();
            EXPECT_EQ(status, c.status ? QString(c.status) : QString());
            // The blank after the code ends the number, so a longer code with the same first
            // digits cannot match.
            const QString token = "Job-ID:" + QString::number(jobCode) + " ";
            EXPECT_EQ(mailsWith(srv, token + "Failed with Errors"), c.failureMails);
            EXPECT_EQ(mailsWith(srv, token + "Completed Successfully"), c.successMails);
            EXPECT_EQ(repo.scalar(QString("select iLocked from Sys_Jobs_Que where iJobCode=%1").arg(jobCode + 1)).toInt(),
                      c.status ? 1 : 0);
            // The completion stands, and the refusal leaves exactly one Sys_Log row instead. Two
            // quotes in the SQL make the one in "job's", and the percent signs around "refused"
            // are LIKE wildcards.
            if (c.changes.contains(refuseCompletedLine)) {
                EXPECT_EQ(repo.scalar(QString("select count(*) from Sys_Log where iJobCode=%1 and sMsg like "
                                              "'The run log did not take the job''s \"Completed\" line: %refused%'")
                                          .arg(jobCode))
                              .toInt(),
                          1);
            }
        }
    }
}

} // namespace
