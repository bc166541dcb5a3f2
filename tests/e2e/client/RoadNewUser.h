#pragma once
// A new user's road on a desktop with a window manager: a real delimited file the suite did not
// make (ubuntu.csv of distro-info-data) loaded into a PostgreSQL table through the client alone,
// with the names, presets, scripts and windows the client offers. Each window the road uses must
// be the one the window manager holds in front. Pictures are named "n..".
#include <QString>

namespace vx::client {
class Tfc_main;
}

namespace e2eclient {

class ClientRoadInstallation;

// Where the road's destination lies: an empty database on the PostgreSQL test server.
struct NewUserDestination {
    QString host;
    int port = 0;
    QString database, user, password;
};

// Registers `folder` (holding ubuntu.csv) as a file folder, builds template `name` reading the
// file into table UBUNTU_RELEASES of the destination through the "PostgreSQL" preset, with
// the generated source columns, the client's own CREATE TABLE script, each column mapped by its
// generated rule, one rule written on the hyphenated "eol-server" column and a validation rule
// rejecting releases without a server end of life; finalises and submits it. Answers the job's
// code (empty when it was not submitted) and, in `rejections`, the client's list of the job's
// rejected records ("first key|message").
QString LoadUbuntuReleases(vx::client::Tfc_main *main, ClientRoadInstallation &inst, const QString &folder,
                           const NewUserDestination &destination, const QString &name, QStringList *rejections);

} // namespace e2eclient
