#pragma once
// The daemons' side of a whole-system test, set up as the installer sets up a machine: the
// configuration files on a private installation root (VERANTIX_ROOT) and, where a test needs
// its template plug-ins, the processing server copied into a program folder with its
// Template_Plug_Ins folder beside it.
#include "TestSupport.h"
#include "common/ucSysConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vxtest {

// The repository the daemons connect to, as the installer stores it.
struct ServerRepository {
    QString password, database, server, driver;  // driver "QSQLITE" or "QPSQL"
    QString user;
    int type = 6;
};

// Writes the initial configuration file, the server's settings file ("[Main]" with the given
// lines, each ending in CR LF) and the connection files under `root`.
inline void WriteServerConfiguration(const QString &root, const QByteArray &settingsLines,
                                     const ServerRepository &repository)
{
    ScopedEnv underRoot("VERANTIX_ROOT", root);
    const QString cfgRoot = root + "/cfg";
    writeFile(root + "/etc/Verantix/VerantixiniCfg.cfg", "[Main]\r\nPath=" + cfgRoot.toUtf8() + "\r\n");
    writeFile(cfgRoot + "/Verantix/Server/VerantixCfg.cfg", "[Main]\r\n" + settingsLines);
    vx::TSysConfig installer(false, QString());
    ASSERT_TRUE(installer.SaveDBInfo(repository.password, repository.database, repository.server, repository.driver,
                                     repository.user, repository.type));
}

// Copies the program into <root>/opt/Server with the given plug-ins in its Template_Plug_Ins
// folder; returns the copy's full name.
inline QString InstallServerProgram(const QString &root, const QString &program, const QStringList &plugins = {})
{
    const QString bin = root + "/opt/Server";
    const QString pluginDir = bin + "/Template_Plug_Ins";
    QDir().mkpath(pluginDir);
    const QString copy = bin + "/" + QFileInfo(program).fileName();
    EXPECT_TRUE(QFile::copy(program, copy)) << copy.toStdString();
    QFile::setPermissions(copy, QFile::permissions(program));
    for (const QString &plugin : plugins)
        EXPECT_TRUE(QFile::copy(plugin, pluginDir + "/" + QFileInfo(plugin).fileName())) << plugin.toStdString();
    return copy;
}

} // namespace vxtest
