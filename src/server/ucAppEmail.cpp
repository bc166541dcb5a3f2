// TucApplication: the success and failure notification mail of a finished job, sent with this
// processing server's mail settings (SYS_PROC_SVR_EMAIL).
#include "ucApplication.h"

#include "common/ucEmail.h"
#include "common/ucStoredValues.h"
#include "server/dmMain.h"

#include <cmath>

namespace vx::server {

// Finds the server's row by machine name, then its mail settings by the code in that row. The code
// is returned whether or not a mail goes out, and is 0 for a name without a row. Both queries run
// before the try block, so a database error in them reaches the caller, unlike an error while
// sending.
double SendJobMail(DbConnection &repository, const QString &machineName, qint64 jobCode, const TJobMailTemplate &tpl,
                   bool success)
{
    SqlStatement q(repository);
    q.setSql("select * from SYS_PROC_SVR where SPROCSVR=:SPROCSVR ");
    q.setValue(u"SPROCSVR", machineName);
    TRowSet server;
    server.Open(q);
    const double serverCode = server.IsEmpty() ? 0 : server.Number("ISERVERCODE");
    q.setSql("select * from SYS_PROC_SVR_EMAIL where ISERVERCODE=:ISERVERCODE ");
    q.setValue(u"ISERVERCODE", qint64(std::llround(serverCode)));
    TRowSet mail;
    mail.Open(q);
    const QString computer = GetComputerNameUpper().trimmed();
    const QString job = QString::number(jobCode);
    try {
        if (mail.IsEmpty())
            return serverCode;
        // Success and failure have separate recipient lists, so one kind can be switched off by
        // leaving its list blank, while IACTIVE other than 1 stops both.
        const QString recipients = mail.Text(success ? "sSucEmail" : "sFailEmail");
        if (recipients.trimmed().isEmpty() || mail.Integer("IACTIVE") != 1)
            return serverCode;
        QString subject, body;
        if (success) {
            // The leading square root sign resembles a check mark, and the Greek chi in the
            // failure subject resembles a cross.
            subject = QString(QChar(0x221A)) + " ZRB Server: " + computer + " Job-ID:" + job + " Completed Successfully";
            body = "Verantix Server: " + computer + "\r\n\r\nTemplate Name: " + tpl.name + "\r\n\r\nTemplate ID: "
                + tpl.mainCode + ":" + tpl.version;
        } else {
            subject = QString(QChar(0x03C7)) + " ZRB Server: " + computer + " Job-ID:" + job + " Failed with Errors";
            body = "Template Name: " + tpl.name + "\r\nTemplate ID: " + tpl.mainCode + " : " + tpl.version;
        }
        SendEmail(recipients, subject, body, nullptr, mail.Text("sSMTP"), int(mail.Integer("iIPPort")),
                  mail.Text("sUserName"), ReadSmtpPassword(mail.Text("sPassword")), "Verantix Server", mail.Text("sTLS"),
                  int(mail.Integer("iAnonymousAuth")), int(mail.Integer("iSSL")));
    } catch (const std::exception &) {
        // The job's status is written already; a mail that cannot go changes nothing.
    }
    return serverCode;
}

static void sendJobMail(TucApplication &app, double jobCode, bool success)
{
    const TRowSet &tpl = app.ldm_Main->qry_IMP_MAIN;
    TJobMailTemplate t;
    // Without an open template row the three texts stay empty and the mail is still sent.
    if (tpl.Active())
        t = {tpl.Text("sName"), tpl.Text("iMainCode"), tpl.Text("iVerNum")};
    // Also refreshes the application's server code, even when no mail was due.
    app.iServerCodeID =
        SendJobMail(app.ldm_Main->Main(), app.sMachineName, qint64(std::llround(jobCode)), t, success);
}

void TucApplication::SendSuccessEmail(double pi_iJobCode) { sendJobMail(*this, pi_iJobCode, true); }

void TucApplication::SendFaildEmail(double pi_iJobCode) { sendJobMail(*this, pi_iJobCode, false); }

// Remembers job codes in failureMailed_, so repeated calls for a job send one mail. SendFaildEmail
// called directly neither checks nor fills that list.
void TucApplication::SendFailureEmailOnce(double pi_iJobCode)
{
    const qint64 job = qint64(std::llround(pi_iJobCode));
    if (failureMailed_.contains(job))
        return;
    // Recorded before sending, so an attempt that fails is not repeated by a later call.
    failureMailed_.append(job);
    SendFaildEmail(pi_iJobCode);
}

} // namespace vx::server
