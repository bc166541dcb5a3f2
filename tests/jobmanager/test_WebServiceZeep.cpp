// The SOAP web service end to end: VerantixMgr configured as an installation configures it,
// its repository on SQLite or on the PostgreSQL test server, its rights library with a user
// registered for both products, and its web service on a free loopback port. A real SOAP client
// (zeep, ws_zeep_client.py) loads the WSDL from the service and calls it; the repository must
// then hold the job it submitted, and stopping the service must stop the HTTP server. A suds
// client walks the same road.
#include "WsInstallation.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vx;
using namespace wstest;

namespace {

class WebServiceZeep : public testing::TestWithParam<Backend> {};

// The client road of ws_zeep_client.py with the SOAP library named ("zeep" or "suds").
void WalkTheRoad(Backend backend, const QString &library)
{
    Installation inst(backend);
    auto &db = inst.db;
    SqlStatement q(*db);
    db->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iclass_level) "
             "values (100, 1, 'Ready one', 'u', 1, 'Ready', 20)");
    db->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iclass_level) "
             "values (200, 1, 'Draft', 'u', 1, 'Edit', 20)");
    db->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (11, 100, 1, 1)");
    db->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (12, 100, 1, 2)");
    ASSERT_TRUE(inst.start()) << "the web service did not listen";
    const quint16 port = inst.port;

    const QString base = "http://127.0.0.1:" + QString::number(port);
    int exitCode = -1;
    QByteArray err;
    const QByteArray out = inst.runClient(
        VX_ZEEP_CLIENT,
        {"--wsdl", base + "/wsdl/IQVInterface", "--user", kUser, "--password", kPassword, "--domain", kDomain,
         "--template", "100", "--version", "1", "--draft-template", "200", "--soap", base + "/soap/IQVInterface",
         "--library", library},
        exitCode, err);
    EXPECT_EQ(exitCode, 0) << err.toStdString();
    const qint64 job = QJsonDocument::fromJson(out).object().value("job").toInteger();
    EXPECT_GT(job, 0) << out.toStdString();

    EXPECT_EQ(inst.stop(), 0);  // SIGTERM

    // The job the client submitted, with one journal row per sequence.
    q.setSql("select sSubmitedBy, sJobType, sStatus from Sys_Jobs_Que where iJobCode = :c");
    q.setValue(u"c", job);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), kUser);
    EXPECT_EQ(q.value(1).toString(), "Web Service");
    EXPECT_EQ(q.value(2).toString(), "Submitted");
    q.close();
    q.setSql("select count(*) from Sys_Cfg_Jnl where iJobCode = :c");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    q.close();

    const QString text = inst.log();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(": Web Service activated, Port Number: " + QString::number(port))) << text.toStdString();
    EXPECT_TRUE(text.contains(": Web Service stopped, Port Number: " + QString::number(port))) << text.toStdString();
    EXPECT_FALSE(text.contains(kPassword));
}

} // namespace

TEST_P(WebServiceZeep, RealSoapClientLogsOnSubmitsAndAsks) { WalkTheRoad(GetParam(), "zeep"); }

// suds writes rpc/encoded calls of its own make: a type on every argument, its own prefixes.
TEST_P(WebServiceZeep, SudsClientWalksTheSameRoad) { WalkTheRoad(GetParam(), "suds"); }

INSTANTIATE_TEST_SUITE_P(Backends, WebServiceZeep, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
