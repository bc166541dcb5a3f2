/*
 * Fills a security database with the suite's rights through one TSecurity client, which is held by
 * reference and must outlive this object. Config_Security runs first, because the web service
 * grant uses the domain, system and record type it creates and does not create them itself. Both
 * paths treat a result other than 1 as failure and raise EVxError. They differ in what a failure
 * leaves behind: Config_Security runs bare calls, while the grant runs inside begin_updates and
 * apply_updates.
 */
#include "ucSecuritySetup.h"

#include "platform/vxError.h"

namespace vx::setup {

namespace {

// These texts are the keys stored in the database and are kept exactly as spelled: with another
// spelling, later grants would name a domain or system that an existing database does not hold.
const QString kDomain = QStringLiteral("DEFAULT_DOMIAN");
const QString kSystem = QStringLiteral("OMNIVELA");
const QString kRecordType = QStringLiteral("DPT");
const QString kSourcesSystem = QStringLiteral("PATHMERE");
const QString kSourcesRecordType = QStringLiteral("DB_REG");

// Every rights call answers 1 when it did what was asked.
void need(int result, const QString &call)
{
    if (result != 1)
        throw EVxError(QStringLiteral("Could not set up the system security: %1 failed").arg(call));
}

// Returns the exception instead of throwing it, so the throw stays visible at the place of
// failure. Both texts go into one arg call, so a "%2" inside a user name is not replaced by the
// call's name.
EVxError WebLogonFailure(const QString &user, const char *call)
{
    return EVxError(QStringLiteral("Could not let %1 log on to the web service: %2 failed").arg(user, QLatin1String(call)));
}

} // namespace

// Config_Security walks this table twice, first to create the rights and then to map them to the
// user. The size is repeated in the header: a 21st row does not compile, while dropping a row
// without lowering both sizes leaves an entry with null texts.
const TFunctionRight kFunctionRights[20] = {
    {"CONFIG", 40, "System Configuration"},
    {"PROCESS", 30, "Process Jobs"},
    {"IMPORT_TEMP", 30, "Import Templates"},
    {"EXPORT_TEMP", 30, "Export Templates"},
    {"V_RULES", 20, "Validation Rules"},
    {"SYS_FOLDERS", 20, "System Folders"},
    {"SERVERS", 40, "Server Configuration"},
    {"TRANS_TBLS", 20, "Translation Tables"},
    {"BUS_GRPS", 20, "Business Groups"},
    {"SYS_MSGS", 40, "System Messages"},
    {"JOB_LOG", 30, "Jobs Log"},
    {"TEMP_LOG", 30, "Templates Log"},
    {"SYS_LOG", 30, "System Log"},
    {"PRG_JOB_LOG", 30, "Purge Jobs Log"},
    {"PRG_TEMP_LOG", 30, "Purge Templates Log"},
    {"PRG_SYS_LOG", 30, "Purge System Log"},
    {"DEL_RCYL_BIN", 30, "Delete from recycle bin"},
    {"DCHEDULE", 30, "Schedule Jobs"},
    {"ADD_BUS_FDR", 30, "Add Business Folder"},
    {"RM_BUS_FDR", 30, "Remove Business Folder"},
};

TSecuritySetup::TSecuritySetup(client::TSecurity &security) : sec_(security) {}

// The order matters: domain and system exist before they are linked, and the record type, classes
// and permissions exist before the user is mapped to them.
void TSecuritySetup::Config_Security(const QString &userId)
{
    need(sec_.add_sec_domain(kDomain, QStringLiteral("Omnivela Domain")), QStringLiteral("add_sec_domain"));
    need(sec_.add_system(kSystem, QStringLiteral("Verantix")), QStringLiteral("add_system"));
    need(sec_.link_system_domain(kSystem, kDomain), QStringLiteral("link_system_domain"));
    need(sec_.link_agent_domain(userId, kDomain), QStringLiteral("link_agent_domain"));
    need(sec_.link_agent_system(userId, kSystem), QStringLiteral("link_agent_system"));
    need(sec_.add_record_type(kSystem, kRecordType, QStringLiteral("Data processing template")),
         QStringLiteral("add_record_type"));

    // The levels here are the scale for the whole function: the user's record mapping below names
    // level 40, so that class has to be among these.
    const std::pair<int, const char *> classes[] = {{10, "Low"}, {20, "Medium"}, {30, "High"}, {40, "Highest"}};
    for (const auto &[level, name] : classes)
        need(sec_.add_record_class(kSystem, level, QString::fromLatin1(name)), QStringLiteral("add_record_class"));

    const std::tuple<const char *, int, const char *> permissions[] = {
        {"VIEW", 10, "View"}, {"EDIT", 20, "Edit"}, {"DELETE", 30, "Delete"}, {"CREATE", 40, "Create"}, {"SUBMIT", 40, "Submit"}};
    // The description goes before the level in this call, the reverse of the table's column order.
    for (const auto &[key, level, description] : permissions)
        need(sec_.add_record_permission(kSystem, QString::fromLatin1(key), QString::fromLatin1(description), level),
             QStringLiteral("add_record_permission"));

    for (const char *caveat : {"Human Resources", "Finance", "Legal"})
        need(sec_.add_record_caveat(kSystem, QString::fromLatin1(caveat)), QStringLiteral("add_record_caveat"));

    // Only these two permissions are mapped for the installation user, both at level 40; VIEW,
    // EDIT and DELETE are defined above but get no mapping here.
    for (const char *permission : {"CREATE", "SUBMIT"})
        need(sec_.add_user_record_map(kSystem, userId, kRecordType, 40, QString::fromLatin1(permission)),
             QStringLiteral("add_user_record_map"));

    for (const TFunctionRight &right : kFunctionRights)
        need(sec_.add_fun_permission(kSystem, QString::fromLatin1(right.key), QString::fromLatin1(right.description),
                                     right.level),
             QStringLiteral("add_fun_permission"));
    // A second pass, so all 20 rights exist before the first one is mapped: 40 calls in total.
    for (const TFunctionRight &right : kFunctionRights)
        need(sec_.add_user_fun_map(kSystem, userId, QString::fromLatin1(right.key)), QStringLiteral("add_user_fun_map"));
}

void TSecuritySetup::SetInstallPassword(const QString &userId, QString &password, bool generate)
{
    if (sec_.set_install_password(userId, password, generate) != 1)
        throw EVxError(QStringLiteral("Could not set the security administrator's password !"));
}

void TSecuritySetup::GrantWebServiceLogon(const QString &user, const QString &password, const QString &description)
{
    const auto fail = [&user](const char *call) { return WebLogonFailure(user, call); };
    // All or nothing: a user added but left unlinked could neither log on nor be added again.
    if (!sec_.begin_updates())
        throw fail("begin_updates");
    // The try begins only after begin_updates succeeded, so updates that were never begun are not
    // cancelled. A failed apply_updates is thrown inside it and is therefore cancelled too.
    try {
        grantWebServiceLogon(user, password, description);
        if (!sec_.apply_updates())
            throw fail("apply_updates");
    } catch (...) {
        // A std::exception from the cancelling is dropped here, so the bare throw below still
        // reports the failure that caused it.
        try {
            sec_.cancel_updates();
        } catch (const std::exception &) {
        }
        throw;
    }
}

// Expects to run between begin_updates and apply_updates, as it throws midway and undoes nothing
// itself.
void TSecuritySetup::grantWebServiceLogon(const QString &user, const QString &password, const QString &description)
{
    const auto fail = [&user](const char *call) { return WebLogonFailure(user, call); };
    // An empty password skips add_agent altogether, and the description is then unused. A user who
    // does not exist is first noticed by the link below, hence the question in its message.
    if (!password.isEmpty() && sec_.add_agent(user, password, description, 0) != 1)
        throw EVxError(QStringLiteral("Could not add the user %1: it exists already, or the rights library refuses "
                                      "its name or password (too short?)")
                           .arg(user));
    if (sec_.link_agent_domain(user, kDomain) != 1)
        throw fail("link_agent_domain (does the user exist?)");
    // The sources' product, as far as its log-on needs it; every call below keeps what exists.
    if (sec_.add_system(kSourcesSystem, QStringLiteral("Pathmere")) != 1)
        throw fail("add_system");
    if (sec_.link_system_domain(kSourcesSystem, kDomain) != 1)
        throw fail("link_system_domain");
    if (sec_.add_record_type(kSourcesSystem, kSourcesRecordType, QStringLiteral("Data sources")) != 1)
        throw fail("add_record_type");
    // The class names are just the numbers as text, level 10 being named "10". Level 40 is needed
    // by the mappings at the end.
    for (int level : {10, 20, 30, 40})
        if (sec_.add_record_class(kSourcesSystem, level, QString::number(level)) != 1)
            throw fail("add_record_class");
    if (sec_.add_record_permission(kSourcesSystem, QStringLiteral("VIEW"), QStringLiteral("View"), 10) != 1
        || sec_.add_record_permission(kSourcesSystem, QStringLiteral("SUBMIT"), QStringLiteral("Submit"), 40) != 1)
        throw fail("add_record_permission");
    // Two products with two permissions each give four mappings: VIEW and SUBMIT for OMNIVELA with
    // DPT, and the same for PATHMERE with DB_REG. The system link precedes the mappings in each
    // round.
    const std::pair<QString, QString> products[] = {{kSystem, kRecordType}, {kSourcesSystem, kSourcesRecordType}};
    for (const auto &[system, recordType] : products) {
        if (sec_.link_agent_system(user, system) != 1)
            throw fail("link_agent_system");
        for (const char *permission : {"VIEW", "SUBMIT"})
            if (sec_.add_user_record_map(system, user, recordType, 40, QLatin1String(permission)) != 1)
                throw fail("add_user_record_map");
    }
}

} // namespace vx::setup
