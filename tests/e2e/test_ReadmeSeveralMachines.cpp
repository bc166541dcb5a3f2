// The README's section "Several machines on PostgreSQL", followed word for word: its shell
// blocks run in one bash script, in order, on the PostgreSQL test server, with two machines
// ALPHA and BETA on this host (a VERANTIX_ROOT and VERANTIX_MACHINE_NAME each, switched where
// the README marks a block "<!-- test: machine NAME -->"). Blocks that need a machine booted
// with systemd ("# systemd") cannot run here: their unit names are checked against the units
// the installer wrote. The only lines the test adds load a template as rows before the SOAP
// block, since a fresh repository has none, and start the installed client on an X server of
// its own (xvfb-run, with a window manager) after its installation, up to its log-on window,
// whose picture goes to <build>/test-output/test_ReadmeSeveralMachines. The client checks the
// security database as it starts: the web-service user added and logged on after it shows that
// its domain is intact.
#include "TestServers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct Block {
    QString machine; // the machine the README marks it for; empty: the one before
    QString text;
};

QList<Block> readmeBlocks(const QString &section)
{
    QFile f(QStringLiteral(VX_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    static const QRegularExpression marker("^<!-- test: machine (\\w+) -->$");
    QList<Block> blocks;
    bool inSection = false, inBlock = false;
    QString machine;
    for (const QString &line : lines) {
        if (line.startsWith("## "))
            inSection = line == "## " + section;
        if (!inSection)
            continue;
        if (inBlock) {
            if (line == "```")
                inBlock = false;
            else
                blocks.last().text += line + '\n';
            continue;
        }
        if (const auto m = marker.match(line); m.hasMatch())
            machine = m.captured(1);
        else if (line == "```sh") {
            blocks.append({machine, QString()});
            machine.clear();
            inBlock = true;
        }
    }
    return blocks;
}

QString shellQuoted(const QString &s)
{
    return "'" + QString(s).replace("'", "'\\''") + "'";
}

// The README's names: the role and the two databases it creates.
const char kDropAll[] = "drop database if exists verantix with (force);\n"
                        "drop database if exists verantix_security with (force);\n"
                        "drop role if exists verantix;\n";

// A template as the client would store it: 500 rows of table SRC into table DST of the
// repository's database, committed every 100 rows.
const char kTemplate[] = R"(export VX_TEMPLATE=4711
psql -v ON_ERROR_STOP=1 -d verantix <<SQL
create table SRC (ID bigint, NAME varchar(40));
create table DST (ID bigint primary key, NAME varchar(40));
insert into SRC select g, 'N' || g from generate_series(1, 500) g;
insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (4711, 'README', 1000);
insert into IMP_MAIN (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sWhatIf, sRulesTrgOn, sStatus)
  values (4711, 1, 'README copy', 'TEST', 4711, 'No', '1', 'Ready');
insert into IMP_SRC (iMainCode, iVerNum, sDBType, sDBConnStr) values (4711, 1, 'OLE DB',
  'Provider=QPSQL;Password=$PGPASSWORD;User ID=$PGUSER;Data Source=$PGHOST:$PGPORT;Initial Catalog=verantix');
insert into IMP_DEST (iMainCode, iVerNum, sDBType, sDBConnStr, sStopDBErr, sTransControl, iCommitEvery) values (4711, 1,
  'OLE DB', 'Provider=QPSQL;Password=$PGPASSWORD;User ID=$PGUSER;Data Source=$PGHOST:$PGPORT;Initial Catalog=verantix',
  'Yes', 'Yes', 100);
insert into IMP_CFG (iCfgCode, iMainCode, iVerNum, iCfgSeq, sSrcSqlQry, sSrcKey1)
  values (4711, 4711, 1, 10, 'select ID, NAME from SRC order by ID', 'ID');
insert into IMP_SRC_FLD (iFldCode, iCfgCode, iMainCode, iVerNum, sFldName, sFldType, iFldPosInFile, iVertual)
  values (47111, 4711, 4711, 1, 'ID', 'INTEGER', 1, 0), (47112, 4711, 4711, 1, 'NAME', 'STRING', 2, 0);
insert into IMP_DEST_FLD (iFldCode, iTblCode, iCfgCode, iMainCode, iVerNum, sFldName, sFldType, sFldMap, iFldPosInFile)
  values (47111, 4711, 4711, 4711, 1, 'ID', 'INTEGER', 'ID', 1), (47112, 4711, 4711, 4711, 1, 'NAME', 'STRING', 'NAME', 2);
insert into IMP_DEST_TBL (iTblCode, iCfgCode, iMainCode, iVerNum, iTblSeq, sTblName, sMethod, sLog)
  values (4711, 4711, 4711, 1, 1, 'DST', 'Insert', 'No');
SQL
)";

// The installed client started as a person starts it, on machine ALPHA, until its log-on window
// is on the screen (mapped, not merely created); then its picture is taken and the client ended.
const char kClientLogOnWindow[] = R"(mkdir -p "$VX_PICTURES"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    openbox >/dev/null 2>&1 &  # a window manager, as on a desktop: windows get their title bars
    wm=$!
    "$VERANTIX_ROOT/opt/Quorvale/Verantix/Client/Verantix" >Verantix-ALPHA.out 2>&1 &
    client=$!
    for attempt in $(seq 600); do
        xwininfo -name "Log On" 2>/dev/null | grep -q IsViewable && break
        kill -0 $client 2>/dev/null || { echo "the client ended before its log-on window"; exit 1; }
        sleep 0.1
    done
    xwininfo -name "Log On" 2>/dev/null | grep -q IsViewable || {
        echo "no log-on window"; "$VX_SCREEN_GRAB" "$VX_PICTURES/client_instead_of_logon.png"; kill $client; exit 1; }
    sleep 2  # the window draws itself once mapped; only the picture waits for it
    "$VX_SCREEN_GRAB" "$VX_PICTURES/client_logon.png"
    kill $client
    wait $client || true
    kill $wm 2>/dev/null || true
'
)";

} // namespace

TEST(ReadmeSeveralMachines, FollowedWordForWord)
{
    if (QStandardPaths::findExecutable("psql").isEmpty())
        GTEST_SKIP() << "psql is not installed";
    const QList<Block> blocks = readmeBlocks("Several machines on PostgreSQL");
    ASSERT_GE(blocks.size(), 9) << "the README section or its shell blocks are missing";

    const vxtest::PgServer pg = vxtest::pgServer();
    vxtest::TempDir work;
    const auto psql = [&](const QByteArray &sql, const QString &database = "postgres") {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGHOST", pg.host);
        env.insert("PGPORT", QString::number(pg.port));
        env.insert("PGUSER", pg.user);
        env.insert("PGPASSWORD", pg.password);
        p.setProcessEnvironment(env);
        p.start("psql", {"-v", "ON_ERROR_STOP=1", "-qAt", "-d", database});
        p.write(sql);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    psql(kDropAll);

    const QString root = work.path() + "/machines/";
    QString script = "set -euo pipefail\n"
                     // The daemons started in the background end with the script.
                     "trap 'kill $(jobs -p) 2>/dev/null || true; wait' EXIT\n";
    script += "export BUILD_DIR=" + shellQuoted(VX_BUILD_DIR) + "\n";
    script += "export PGHOST=" + shellQuoted(pg.host) + " PGPORT=" + QString::number(pg.port) + " PGUSER="
        + shellQuoted(pg.user) + " PGPASSWORD=" + shellQuoted(pg.password) + "\n";
    script += "export VX_WS_PORT=" + QString::number(vxtest::freeLoopbackPort()) + "\n";
    script += "export VX_SCREEN_GRAB=" + shellQuoted(VX_SCREEN_GRAB) + " VX_PICTURES="
        + shellQuoted(VX_BUILD_DIR "/test-output/test_ReadmeSeveralMachines") + "\n";
    const auto machine = [&](const QString &name) {
        return "export VERANTIX_ROOT=" + shellQuoted(root + name) + " VERANTIX_MACHINE_NAME=" + name + "\n";
    };
    script += machine("ALPHA");
    QStringList systemdLines;
    bool clientStarted = false;
    for (const Block &b : blocks) {
        if (b.text.startsWith("# systemd\n")) {
            systemdLines += b.text.split('\n', Qt::SkipEmptyParts).mid(1);
            continue;
        }
        if (b.text.contains("SubmitVerantixJob"))
            script += kTemplate;
        if (!b.machine.isEmpty())
            script += machine(b.machine);
        script += "echo '== README block'\n" + b.text;
        if (b.text.contains("--install-client")) {
            script += kClientLogOnWindow;
            clientStarted = true;
        }
    }
    ASSERT_TRUE(clientStarted) << "the README installs no client";
    script += "echo '== README done'\n";

    QFile::remove(VX_BUILD_DIR "/test-output/test_ReadmeSeveralMachines/client_logon.png");
    QProcess bash;
    // The commands run as in an administrator's shell: without the off-screen platform this
    // test's own main chose for itself, and without a display of the session that runs the
    // tests (the client gets the X server started for it).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    bash.setProcessEnvironment(env);
    bash.setWorkingDirectory(work.path());
    bash.setProcessChannelMode(QProcess::MergedChannels);
    bash.start("/bin/bash", {"-c", script});
    ASSERT_TRUE(bash.waitForStarted());
    const bool ended = bash.waitForFinished(1200000);
    if (!ended) {
        bash.kill();
        bash.waitForFinished();
    }
    const QString out = QString::fromUtf8(bash.readAll());
    QString logs;
    for (const QString &name : QDir(work.path()).entryList({"*.out"}))
        logs += "--- " + name + "\n" + QString::fromUtf8(work.read(name)).right(3000) + "\n";
    EXPECT_TRUE(ended);
    EXPECT_EQ(bash.exitCode(), 0) << out.toStdString() << logs.toStdString();
    EXPECT_TRUE(out.contains("== README done")) << out.toStdString();
    EXPECT_TRUE(QRegularExpression("job \\d+ Completed").match(out).hasMatch()) << out.toStdString() << logs.toStdString();
    EXPECT_TRUE(QFileInfo::exists(VX_BUILD_DIR "/test-output/test_ReadmeSeveralMachines/client_logon.png"));
    // The domain the README's callers name is the one the installation made, the client's start
    // notwithstanding.
    EXPECT_EQ(psql("select Call_id from sec_domain where domain_id = 1;\n", "verantix_security"), "DEFAULT_DOMIAN");

    // Both machines registered, the rows copied once.
    EXPECT_EQ(psql("select string_agg(sProcSvr, ',' order by sProcSvr) from Sys_Proc_Svr;\n"
                   "select count(*) from DST;\n",
                   "verantix")
                  .split('\n'),
              (QStringList{"ALPHA,BETA", "500"}));

    // The systemd lines name units the installer wrote.
    ASSERT_FALSE(systemdLines.isEmpty());
    static const QRegularExpression unit("\\S+\\.service");
    for (const QString &line : systemdLines) {
        EXPECT_TRUE(line.startsWith("systemctl ")) << line.toStdString();
        for (auto it = unit.globalMatch(line); it.hasNext();) {
            const QString name = it.next().captured(0);
            EXPECT_TRUE(QFile::exists(root + "ALPHA/etc/systemd/system/" + name)) << name.toStdString();
        }
    }
    psql(kDropAll);
}
