// TucApplication: the success and failure notification mail of a finished job, sent with this
// processing server's mail settings (SYS_PROC_SVR_EMAIL).
#include "ucApplication.h"

#include "common/ucEmail.h"
#include "common/ucStoredValues.h"
#include "server/dmMain.h"

#include <cmath>

namespace vx::server {

static void sendJobMail(TucApplication &app, double jobCode, bool success)
{
    Tdm_Main &dm = *app.ldm_Main;
    SqlStatement &q = dm.qry_General();
    q.setSql("select * from SYS_PROC_SVR where SPROCSVR=:SPROCSVR ");
    q.setValue(u"SPROCSVR", app.sMachineName);
    TRowSet server;
    server.Open(q);
    app.iServerCodeID = server.IsEmpty() ? 0 : server.Number("ISERVERCODE");
    q.setSql("select * from SYS_PROC_SVR_EMAIL where ISERVERCODE=:ISERVERCODE ");
    q.setValue(u"ISERVERCODE", qint64(std::llround(app.iServerCodeID)));
    TRowSet mail;
    mail.Open(q);
    const TRowSet &tpl = dm.qry_IMP_MAIN;
    const QString computer = GetComputerNameUpper().trimmed();
    const QString job = QString::number(qint64(std::llround(jobCode)));
    const QString name = tpl.Active() ? tpl.Text("sName") : QString();
    const QString mainCode = tpl.Active() ? tpl.Text("iMainCode") : QString();
    const QString version = tpl.Active() ? tpl.Text("iVerNum") : QString();
    try {
        if (mail.IsEmpty())
            return;
        const QString recipients = mail.Text(success ? "sSucEmail" : "sFailEmail");
        if (recipients.trimmed().isEmpty() || mail.Integer("IACTIVE") != 1)
            return;
        QString subject, body;
        if (success) {
            subject = QString(QChar(0x221A)) + " ZRB Server: " + computer + " Job-ID:" + job + " Completed Successfully";
            body = "Verantix Server: " + computer + "\r\n\r\nTemplate Name: " + name + "\r\n\r\nTemplate ID: " + mainCode
                + ":" + version;
        } else {
            subject = QString(QChar(0x03C7)) + " ZRB Server: " + computer + " Job-ID:" + job + " Failed with Errors";
            body = "Template Name: " + name + "\r\nTemplate ID: " + mainCode + " : " + version;
        }
        SendEmail(recipients, subject, body, nullptr, mail.Text("sSMTP"), int(mail.Integer("iIPPort")),
                  mail.Text("sUserName"), ReadSmtpPassword(mail.Text("sPassword")), "Verantix Server", mail.Text("sTLS"),
                  int(mail.Integer("iAnonymousAuth")), int(mail.Integer("iSSL")));
    } catch (const std::exception &) {
        // The job's status is written already; a mail that cannot go changes nothing.
    }
}

void TucApplication::SendSuccessEmail(double pi_iJobCode) { sendJobMail(*this, pi_iJobCode, true); }

void TucApplication::SendFaildEmail(double pi_iJobCode) { sendJobMail(*this, pi_iJobCode, false); }

void TucApplication::SendFailureEmailOnce(double pi_iJobCode)
{
    const qint64 job = qint64(std::llround(pi_iJobCode));
    if (failureMailed_.contains(job))
        return;
    failureMailed_.append(job);
    SendFaildEmail(pi_iJobCode);
}

} // namespace vx::server
