// The job notification mail reaches the SMTP fixture with the subjects and bodies the users'
// mail rules look for.
#include "ServerTestRepo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vxtest;

namespace {

TEST(JobMail, SuccessAndFailureMails)
{
    qputenv("VERANTIX_MACHINE_NAME", "node7");
    const SmtpServer srv = smtpServer();
    ServerRepo repo(Backend::Sqlite);
    repo.addTemplate("OLE DB", repo.backend.connectString());
    repo.exec("update IMP_MAIN set iMainCode=12, iVerNum=3 where iMainCode=1");
    repo.dm->Open_tables(12, 3);
    repo.insert("SYS_PROC_SVR", {{"iServerCode", 4}, {"sProcSvr", "NODE7"}});
    repo.insert("SYS_PROC_SVR_EMAIL", {{"iServerCode", 4}, {"sSMTP", srv.host}, {"iIPPort", srv.plainPort},
                                       {"iAnonymousAuth", 1}, {"sTLS", ""}, {"iSSL", 0}, {"iActive", 1},
                                       {"sSucEmail", "ops@example.org"}, {"sFailEmail", "oncall@example.org"}});
    JobRun job(*repo.dm);
    job.app.sMachineName = "NODE7";
    const qint64 jobCode = 100000 + QRandomGenerator::global()->bounded(800000);
    const QString jobText = QString::number(jobCode);

    job.app.SendSuccessEmail(double(jobCode));
    const QJsonObject ok = receivedMail(srv, "Job-ID:" + jobText + " Completed");
    EXPECT_EQ(ok.value("subject").toString(),
              QString::fromUtf8("√ ZRB Server: NODE7 Job-ID:") + jobText + " Completed Successfully");
    EXPECT_TRUE(ok.value("body").toString().contains(
        "Verantix Server: NODE7\r\n\r\nTemplate Name: Daily load\r\n\r\nTemplate ID: 12:3"))
        << ok.value("body").toString().toStdString();
    EXPECT_EQ(job.app.iServerCodeID, 4);

    job.app.SendFaildEmail(double(jobCode));
    const QJsonObject failed = receivedMail(srv, "Job-ID:" + jobText + " Failed");
    EXPECT_EQ(failed.value("subject").toString(),
              QString::fromUtf8("χ ZRB Server: NODE7 Job-ID:") + jobText + " Failed with Errors");
    EXPECT_TRUE(failed.value("body").toString().contains("Template Name: Daily load\r\nTemplate ID: 12 : 3"));

    // Inactive settings send nothing, even with recipients; a refused connection ends silently.
    repo.exec("update SYS_PROC_SVR_EMAIL set iActive=0");
    job.app.SendSuccessEmail(double(jobCode + 1));
    EXPECT_TRUE(receivedMail(srv, "Job-ID:" + QString::number(jobCode + 1)).isEmpty());
    repo.exec("update SYS_PROC_SVR_EMAIL set iActive=1, iIPPort=1");
    EXPECT_NO_THROW(job.app.SendFaildEmail(double(jobCode + 2)));
}

} // namespace
