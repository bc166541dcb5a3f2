/*
 * Turns the installer's argument list into a TInstallOptions and later adds the passwords, which
 * arrive as separate text. ParseInstallOptions declares the options, parses, returns early for
 * help, and otherwise copies and checks the values, ending with the test that at least one action
 * was asked for. Values that override loaded settings stay optional, so "not given" and "given but
 * empty" remain distinct until TDbOptions::applyTo writes the given ones over a TDatabaseFields.
 * ApplySecrets is the one place here that fills passwords, so it has to run before applyTo if they
 * are to reach the database fields. Bad input in either function raises EVxError.
 */
#include "ucInstallOptions.h"

#include "platform/vxError.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace vx::setup {

namespace {

// Takes the option's name without its dashes, for the message only.
int typeCode(const QString &text, const QString &option)
{
    bool ok = false;
    const int code = text.toInt(&ok);
    // The ok flag matters as much as the range: toInt returns 0 for text such as "abc", which
    // would otherwise pass as type code 0. "7" converts but is out of range; an empty value fails
    // the conversion.
    if (!ok || code < 0 || code > 6)
        throw EVxError(QStringLiteral("--%1 takes a database type code from 0 to 6").arg(option));
    return code;
}

} // namespace

// Tests whether each optional is set, not whether its text is empty: "--db-user=" overwrites the
// loaded user with an empty string, while leaving the option out keeps it.
void TDbOptions::applyTo(TDatabaseFields &f) const
{
    if (type)
        f.iDBType = *type;
    if (name)
        f.sDatabase = *name;
    if (user)
        f.sUserName = *user;
    if (server)
        f.sDBServer = *server;
    if (password)
        f.sPassword = *password;
}

// Checks run in a fixed order, and the first problem raises: syntax, stray words, then (unless
// help was asked for) the single values, and last the missing action. A failed call therefore
// returns no half-filled options.
TInstallOptions ParseInstallOptions(const QStringList &arguments, QString *helpText)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Verantix Installer, unattended.\n"
        "Passwords come from --secrets (a file, or - for standard input) as lines\n"
        "db-password=..., sec-password=..., admin-password=... and user-password=...;\n"
        "never on the command line."));
    // Declared as an ordinary option, so the parser merely records it; the help branch below
    // decides what happens.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption create(QStringLiteral("create-repository"),
                                    QStringLiteral("Create the repository and the security database."));
    const QCommandLineOption instClient(QStringLiteral("install-client"), QStringLiteral("Install the client."));
    const QCommandLineOption updClient(QStringLiteral("upgrade-client"), QStringLiteral("Upgrade the client."));
    const QCommandLineOption instServer(QStringLiteral("install-server"),
                                        QStringLiteral("Install the processing server and the job manager."));
    const QCommandLineOption updServer(QStringLiteral("upgrade-server"), QStringLiteral("Upgrade the server."));
    const QCommandLineOption reg(QStringLiteral("register"),
                                 QStringLiteral("Register this machine as processing server and job manager."));
    // The third argument, a value name, is what makes an option take a value: "--configure server"
    // or "--configure=server". The options above have none, so a word after one of them counts as
    // positional and is rejected below.
    const QCommandLineOption configure(QStringLiteral("configure"),
                                       QStringLiteral("Rewrite the connection settings of an installed component."),
                                       QStringLiteral("client|server"));
    const QCommandLineOption webUser(QStringLiteral("add-web-user"),
                                     QStringLiteral("Let a user log on to the job manager's web service (created "
                                                    "with user-password= from --secrets, else an existing one)."),
                                     QStringLiteral("name"));
    const QCommandLineOption dbType(QStringLiteral("db-type"), QStringLiteral("Repository database type code (0-6)."),
                                    QStringLiteral("code"));
    const QCommandLineOption dbName(QStringLiteral("db-name"), QStringLiteral("Repository database name (SQLite: file)."),
                                    QStringLiteral("name"));
    const QCommandLineOption dbUser(QStringLiteral("db-user"), QStringLiteral("Repository database user."),
                                    QStringLiteral("user"));
    const QCommandLineOption dbServer(QStringLiteral("db-server"), QStringLiteral("Repository server (host[:port])."),
                                      QStringLiteral("server"));
    const QCommandLineOption secType(QStringLiteral("sec-db-type"), QStringLiteral("Security database type code (0-6)."),
                                     QStringLiteral("code"));
    const QCommandLineOption secName(QStringLiteral("sec-db-name"), QStringLiteral("Security database name (SQLite: file)."),
                                     QStringLiteral("name"));
    const QCommandLineOption secUser(QStringLiteral("sec-db-user"), QStringLiteral("Security database user."),
                                     QStringLiteral("user"));
    const QCommandLineOption secServer(QStringLiteral("sec-db-server"), QStringLiteral("Security server (host[:port])."),
                                       QStringLiteral("server"));
    const QCommandLineOption loginPwd(QStringLiteral("login-with-password"),
                                      QStringLiteral("Users log on to the security database with a password."));
    const QCommandLineOption appPath(QStringLiteral("app-path"), QStringLiteral("Application folder."),
                                     QStringLiteral("folder"));
    const QCommandLineOption configPath(QStringLiteral("config-path"), QStringLiteral("Configuration folder."),
                                        QStringLiteral("folder"));
    const QCommandLineOption medium(QStringLiteral("medium"),
                                    QStringLiteral("Setup medium (holds Client/ and Server/); default: this program's folder."),
                                    QStringLiteral("folder"));
    const QCommandLineOption poll(QStringLiteral("poll-every"), QStringLiteral("Poll interval in seconds."),
                                  QStringLiteral("seconds"));
    const QCommandLineOption threads(QStringLiteral("max-threads"), QStringLiteral("Job thread limit."),
                                     QStringLiteral("count"));
    const QCommandLineOption dbLog(QStringLiteral("db-log"), QStringLiteral("Log to the database."));
    const QCommandLineOption noSamples(QStringLiteral("no-sample-folders"),
                                       QStringLiteral("Do not record the sample data folders."));
    const QCommandLineOption network(QStringLiteral("network-path"),
                                     QStringLiteral("Path by which clients reach the application folder's samples."),
                                     QStringLiteral("path"));
    const QCommandLineOption instance(QStringLiteral("instance"),
                                      QStringLiteral("A further processing-server instance (its server name); repeatable."),
                                      QStringLiteral("name"));
    const QCommandLineOption clientGroup(QStringLiteral("client-group"),
                                         QStringLiteral("The group whose members may run the client (may read its "
                                                        "connection files and the key file); made when missing. "
                                                        "Default: verantix-users."),
                                         QStringLiteral("group"));
    const QCommandLineOption secrets(QStringLiteral("secrets"),
                                     QStringLiteral("File with the passwords, - for standard input."),
                                     QStringLiteral("file"));
    const QCommandLineOption generate(QStringLiteral("generate-admin-password"),
                                      QStringLiteral("Let the rights library make the administrator's first password "
                                                     "(shown once, changed at the first log-on)."));
    // An option has to be in this list to be recognised; one declared above but left out here
    // would be refused as unknown.
    p.addOptions({help, version, create, instClient, updClient, instServer, updServer, reg, configure, webUser, dbType, dbName, dbUser,
                  dbServer, secType, secName, secUser, secServer, loginPwd, appPath, configPath, medium, poll, threads,
                  dbLog, noSamples, network, instance, clientGroup, secrets, generate});

    // parse() reports failure by its return value, whereas process() would print the message and
    // end the program itself. The first element of the list is taken as the program name and
    // skipped.
    if (!p.parse(arguments))
        throw EVxError(p.errorText());
    if (!p.positionalArguments().isEmpty())
        throw EVxError(QStringLiteral("Unexpected argument: %1").arg(p.positionalArguments().first()));
    TInstallOptions o;
    // Comes after the syntax checks, so --help beside an unknown option still raises, but before
    // the action check, so --help alone is enough.
    if (p.isSet(help)) {
        if (helpText)
            *helpText = p.helpText();
        return o;
    }
    o.createRepository = p.isSet(create);
    o.installClient = p.isSet(instClient);
    o.upgradeClient = p.isSet(updClient);
    o.installServer = p.isSet(instServer);
    o.upgradeServer = p.isSet(updServer);
    o.registerMachine = p.isSet(reg);
    // An option that was not given yields an empty string, and anyAction() counts only a non-empty
    // name: "--add-web-user=" by itself asks for nothing.
    o.webUser = p.value(webUser);
    if (p.isSet(configure)) {
        // Lower-cased first, so "Server" is accepted as well.
        const QString c = p.value(configure).toLower();
        if (c != QLatin1String("client") && c != QLatin1String("server"))
            throw EVxError(QStringLiteral("--configure takes client or server"));
        // 0 is a real choice (client), which is why the field is optional and anyAction() asks
        // has_value() instead of testing the number.
        o.configureComponent = c == QLatin1String("server") ? 1 : 0;
    }
    // value() returns an empty string both for an option left out and for one given empty; isSet()
    // keeps the two apart. For an option given twice, value() returns the last one.
    auto opt = [&p](const QCommandLineOption &option) -> std::optional<QString> {
        if (!p.isSet(option))
            return std::nullopt;
        return p.value(option);
    };
    // The guard is needed because typeCode raises on the empty text of an option that was not
    // given.
    if (p.isSet(dbType))
        o.system.type = typeCode(p.value(dbType), QStringLiteral("db-type"));
    o.system.name = opt(dbName);
    o.system.user = opt(dbUser);
    o.system.server = opt(dbServer);
    if (p.isSet(secType))
        o.security.type = typeCode(p.value(secType), QStringLiteral("sec-db-type"));
    o.security.name = opt(secName);
    o.security.user = opt(secUser);
    o.security.server = opt(secServer);
    // The flag can only switch this on; without it the optional stays unset rather than becoming
    // false. The same holds for dbLog below.
    if (p.isSet(loginPwd))
        o.loginWithPassword = true;
    o.appPath = opt(appPath);
    o.pollEvery = opt(poll);
    o.maxThreads = opt(threads);
    if (p.isSet(dbLog))
        o.dbLog = true;
    o.noSampleFolders = p.isSet(noSamples);
    o.networkPath = opt(network);
    // values() keeps every occurrence in the order given, where value() would keep just the last.
    // The names are not checked here; ServerNames raises for an invalid one.
    o.instances = p.values(instance);
    if (p.isSet(clientGroup)) {
        // A name groupadd takes on every distribution.
        static const QRegularExpression groupName(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}$"));
        // One leading character plus up to 31 more gives the limit of 32: "verantix-users" passes,
        // "Users" and "1users" do not. An empty value fails too, so it cannot pass for the empty
        // field that stands for the default group.
        if (!groupName.match(p.value(clientGroup)).hasMatch())
            throw EVxError(QStringLiteral("--client-group takes a group name (lower-case letters, digits, \"_\" and "
                                          "\"-\", at most 32): %1")
                               .arg(p.value(clientGroup)));
        o.clientGroup = p.value(clientGroup);
    }
    // Plain strings suffice for these three: an option left out and one given empty mean the same.
    o.configPath = p.value(configPath);
    o.medium = p.value(medium);
    o.secretsFile = p.value(secrets);
    o.generateAdminPassword = p.isSet(generate);
    // Settings alone, such as --db-name, are no action. "--configure client" is one, although its
    // stored value is 0.
    if (!o.anyAction())
        throw EVxError(QStringLiteral("Nothing to do: give --create-repository, --install-client, --install-server, "
                                      "--upgrade-client, --upgrade-server, --register, --add-web-user or --configure"));
    return o;
}

// Runs the real parser with --help, so the usage text cannot drift from the declared options. The
// returned options are dropped.
QString InstallUsage()
{
    QString help;
    ParseInstallOptions({QStringLiteral("Install"), QStringLiteral("--help")}, &help);
    // The parser names the program by its full path; the usage names it as it is called.
    const qsizetype options = help.indexOf(QLatin1String(" [options]"));
    // With "Usage: /opt/Install [options]" the search finds position 19, and the first 19
    // characters become "Usage: Install"; the rest stays. A text of any other shape is returned
    // unchanged.
    if (help.startsWith(QLatin1String("Usage: ")) && options > 0)
        help.replace(0, options, QStringLiteral("Usage: Install"));
    return help;
}

// Works line by line on the caller's options: a repeated key overwrites the earlier value, and
// when a line raises, the passwords of the lines before it are already set.
void ApplySecrets(TInstallOptions &options, const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        // Has to happen before the value is cut out, or a file with CRLF line ends would give
        // passwords ending in a CR.
        if (line.endsWith('\r'))
            line.chop(1);
        // Trimming serves this test only, so an indented "#" also starts a comment. The empty
        // piece that split() yields after a final newline is skipped here as well.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
            continue;
        // The first "=" separates, so a password may contain more of them: "db-password=a=b" gives
        // "a=b".
        const qsizetype eq = line.indexOf('=');
        // The message leaves the line out, since it may hold a password.
        if (eq < 0)
            throw EVxError(QStringLiteral("A secrets line without \"=\""));
        const QByteArray key = line.left(eq).trimmed();
        // The key is trimmed but the value is not: spaces after "=" or at the line's end belong to
        // the password.
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        // "db-password=" sets an empty password rather than none, so applyTo then clears the
        // loaded one.
        if (key == "db-password")
            options.system.password = value;
        else if (key == "sec-password")
            options.security.password = value;
        else if (key == "admin-password")
            options.adminPassword = value;
        else if (key == "user-password")
            options.webUserPassword = value;
        else // the key only: a mistyped line must not echo a password
            throw EVxError(QStringLiteral("Unknown secrets key: %1").arg(QString::fromUtf8(key)));
    }
}

} // namespace vx::setup
