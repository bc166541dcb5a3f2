// The C exports of permgate.so. Texts arrive as the address of the caller's pointer to a
// NUL-terminated block (pgTextBlock.h): user ids and passwords (of the security database and of
// its users) in UTF-8, every other text in Windows-1252; integers by value. Every export answers
// a 32-bit integer and lets no exception out (an error answers -1). The current user is the
// calling thread's (pgThreadSession.h).
#include "pgMessages.h"
#include "pgSecurityService.h"
#include "pgTextBlock.h"
#include "pgUiLoader.h"

#include <cstdint>
#include <cstring>

// Flattens SecurityService into plain C functions for log-on, permission checks, list queries and
// the set-up of the security database. A typical export reads its texts into QStrings, calls one
// method of a service built for that call on the thread's session, and writes any result back into
// the caller's blocks, all inside guarded. Since the service object ends with the call, what must
// last between calls is kept in the session. Exports that open a window test WindowsPossible
// first. The macro gives unmangled names, so callers can look the functions up by name even when
// the library hides its other symbols.
#define PG_EXPORT extern "C" __attribute__((visibility("default")))

using namespace vx::permgate;

namespace {

// Runs the body of an export and turns a throw into onError. Texts are read inside the body too,
// so a failure while reading an argument is answered the same way. An exception that crossed the C
// boundary could end the calling process.
template <typename F>
int32_t guarded(F fn, int32_t onError = -1)
{
    try {
        return fn();
    } catch (...) {
        return onError;
    }
}

SecurityService service()
{
    return SecurityService(CurrentSession());
}

// Shows the permission-denied text when the caller asked for errors to be displayed and a
// window can be shown; a process without windows just gets the answer.
void showRefusal(int32_t dispErr)
{
    if (!dispErr || !WindowsPossible())
        return;
    // Has its own catch because it runs inside guarded: a throw while showing the text would
    // otherwise replace the caller's 0 with the error answer.
    try {
        QString text;
        MessageText(3, {}, {}, {}, text);
        UiMessage()(&text);
    } catch (...) {
    }
}

// Copies entries into two parallel arrays, names and levels, and answers how many were written,
// not how many exist. A null array is skipped, but its count still limits the result, so the
// caller must pass a sufficient count for it as well.
int32_t fillLists(const ListEntries &entries, char **list, int32_t listCount, char **levels, int32_t levelCount)
{
    // The smallest of the three numbers wins: 5 entries with room for 10 names and 3 levels give
    // 3.
    const int32_t n = std::min<int32_t>(int32_t(entries.size()), std::min(listCount, levelCount));
    for (int32_t i = 0; i < n; ++i) {
        if (list)
            WriteFixed(list[i], kListBlockSize, entries[size_t(i)].first);
        if (levels)
            WriteFixed(levels[i], kLevelBlockSize, entries[size_t(i)].second);
    }
    // A negative count from the caller makes n negative; the loop then writes nothing and the
    // answer becomes 0.
    return std::max<int32_t>(n, 0);
}

} // namespace

PG_EXPORT int32_t init(char **dbName, char **dbServer, char **dbUser, char **dbPassword, char **systemCallId,
                       int32_t dbType)
{
    return guarded([&] {
        return service().init(ReadTextRef(dbName), ReadTextRef(dbServer), ReadUtf8Ref(dbUser),
                              ReadUtf8Ref(dbPassword), ReadTextRef(systemCallId), dbType);
    });
}

PG_EXPORT int32_t closedb()
{
    return guarded([] {
        EndCurrentSession();
        return 1;
    });
}

PG_EXPORT int32_t init_install(char **dbName, char **dbServer, char **dbUser, char **dbPassword, int32_t dbType)
{
    return guarded([&] {
        return service().initInstall(ReadTextRef(dbName), ReadTextRef(dbServer), ReadUtf8Ref(dbUser),
                                     ReadUtf8Ref(dbPassword), dbType);
    });
}

PG_EXPORT int32_t install_tables(char **userId)
{
    return guarded([&] {
        QString admin;
        const int r = service().installTables(admin);
        // The administrator's id is written for 0 and 1 alone; after another result the caller's
        // block keeps its old content.
        if (r == 0 || r == 1)
            WriteUtf8Ref(userId, admin);
        return r;
    });
}

// Added for the installer: sets the first administrator's password (installation mode only).
// With generate set the library makes a random password of 20 characters, writes it into the
// password block (which must hold at least 20 characters on entry) and makes the user change it
// at the first log-on. 1 done, 0 refused.
PG_EXPORT int32_t set_install_password(char **userId, char **password, int32_t generate)
{
    return guarded([&] {
        // The length of the present text is the only measure of the block's room, so the caller
        // fills it with at least 20 characters first. A block holding 12 answers 0 before the
        // service is called, so no password is set that could not be handed back.
        if (generate && (!password || !*password || std::strlen(*password) < 20))
            return 0;
        // When generating, pwd starts empty and the service fills it in; otherwise it carries the
        // caller's text.
        QString pwd = generate ? QString() : ReadUtf8Ref(password);
        const int r = service().setInstallPassword(ReadUtf8Ref(userId), pwd, generate != 0);
        if (r == 1 && generate)
            WriteUtf8Ref(password, pwd);
        return r;
    });
}

PG_EXPORT int32_t uninstall()
{
    return guarded([] { return service().uninstall(); });
}

PG_EXPORT int32_t show_sec_form()
{
    return guarded([] {
        SecurityService svc = service();
        if (!WindowsPossible())
            return 0;
        // Being logged on is tested first, so isAdmin is asked only about an actual current user.
        if (!svc.loggedOn() || !svc.isAdmin(svc.currentUser())) {
            showRefusal(1);
            return 0;
        }
        // The form gets a pointer to a local object and must not keep it after returning.
        return UiAdmin()(&svc);
    });
}

PG_EXPORT int32_t logon(char **imageFile, int32_t retries)
{
    // Logs off before testing for windows, so a log-on that cannot be shown, or that fails, does
    // not leave the previous user in the session.
    return guarded([&] {
        SecurityService svc = service();
        svc.logOff();
        if (!WindowsPossible())
            return -1;
        const QString image = ReadTextRef(imageFile);
        return UiLogon()(&svc, &image, retries);
    });
}

PG_EXPORT int32_t get_types(char **list, int32_t listCount, char **levels, int32_t levelCount)
{
    // Errors answer 0 here instead of -1 because the caller takes the answer as a number of
    // entries; a failure therefore looks like an empty list.
    return guarded([&] { return fillLists(service().getTypes(), list, listCount, levels, levelCount); }, 0);
}

PG_EXPORT int32_t get_classifications(char **list, int32_t listCount, char **levels, int32_t levelCount,
                                      char *typeCallId, char **permCallId, int32_t secLevel, int32_t dispErr)
{
    // The type id is a direct pointer, read with ReadText, while the permission id is the address
    // of a pointer; callers depend on that difference.
    return guarded(
        [&] {
            const int32_t n = fillLists(service().getClassifications(ReadText(typeCallId), ReadTextRef(permCallId)),
                                        list, listCount, levels, levelCount);
            // Also reached when the caller's counts leave no room, not just when the service finds
            // nothing. A throw skips this step and answers 0 without a message.
            if (n == 0)
                showRefusal(dispErr);
            return n;
        },
        0);
}

PG_EXPORT int32_t has_permission(char **typeCallId, char **classLevel, char **permCallId, int32_t secLevel,
                                 int32_t dispErr)
{
    // Answers 1 for granted, 0 for refused and -1 for an error, so compare with 1 rather than with
    // nonzero. An error shows no message, since the throw passes over showRefusal.
    return guarded([&] {
        const bool ok = service().hasPermission(ReadTextRef(typeCallId), ReadTextRef(classLevel),
                                                ReadTextRef(permCallId));
        if (!ok)
            showRefusal(dispErr);
        return ok ? 1 : 0;
    });
}

PG_EXPORT int32_t has_fun_permission(char **funCallId, int32_t secLevel, int32_t dispErr)
{
    return guarded([&] {
        const bool ok = service().hasFunPermission(ReadTextRef(funCallId));
        if (!ok)
            showRefusal(dispErr);
        return ok ? 1 : 0;
    });
}

PG_EXPORT int32_t get_caveats(char **list, int32_t listCount, char **levels, int32_t levelCount, int32_t dispErr)
{
    return guarded([&] { return fillLists(service().getCaveats(), list, listCount, levels, levelCount); }, 0);
}

PG_EXPORT int32_t register_object(char **objectId, char **caveatId, int32_t dispErr)
{
    return guarded([&] { return service().registerObject(ReadTextRef(objectId), ReadTextRef(caveatId)); });
}

PG_EXPORT int32_t unregister_object(char **objectId, char **caveatId, int32_t dispErr)
{
    return guarded([&] { return service().unregisterObject(ReadTextRef(objectId), ReadTextRef(caveatId)); });
}

PG_EXPORT int32_t unregister_all_caveats(char **objectId, int32_t dispErr)
{
    return guarded([&] { return service().unregisterAllCaveats(ReadTextRef(objectId)); });
}

PG_EXPORT int32_t is_admin(char **userId)
{
    // Asks about the user named in the argument, who need not be the one logged on.
    return guarded([&] { return service().isAdmin(ReadUtf8Ref(userId)); });
}

PG_EXPORT int32_t is_single_sign_on(char **userId)
{
    return guarded([&] { return service().isSingleSignOn(ReadUtf8Ref(userId)); });
}

PG_EXPORT int32_t add_sec_log(char **action, char **note)
{
    return guarded([&] { return service().addSecLog(ReadTextRef(action), ReadTextRef(note)); });
}

PG_EXPORT int32_t get_version(char **version)
{
    return guarded([&] { return WriteTextRef(version, QStringLiteral("1.0.0")) ? 1 : 0; });
}

PG_EXPORT int32_t change_pwd()
{
    return guarded([] {
        SecurityService svc = service();
        // Nobody logged on and no window possible both answer 0, without a message.
        if (!svc.loggedOn() || !WindowsPossible())
            return 0;
        return UiChangePassword()(&svc);
    });
}

PG_EXPORT int32_t add_sec_domain(char **callId, char **description)
{
    return guarded([&] { return service().addSecDomain(ReadTextRef(callId), ReadTextRef(description)); });
}

PG_EXPORT int32_t add_system(char **callId, char **description)
{
    return guarded([&] { return service().addSystem(ReadTextRef(callId), ReadTextRef(description)); });
}

PG_EXPORT int32_t link_system_domain(char **systemCallId, char **domainCallId)
{
    return guarded([&] { return service().linkSystemDomain(ReadTextRef(systemCallId), ReadTextRef(domainCallId)); });
}

PG_EXPORT int32_t add_agent(char **userId, char **password, char **description, int32_t secAdmin)
{
    // The id and password need the UTF-8 reader and the description the Windows-1252 one. An "é"
    // in UTF-8 is the bytes C3 A9; read as Windows-1252 it would become the two characters "Ã©",
    // and the stored id would no longer match later log-ons.
    return guarded([&] {
        return service().addAgent(ReadUtf8Ref(userId), ReadUtf8Ref(password), ReadTextRef(description), secAdmin);
    });
}

PG_EXPORT int32_t link_agent_domain(char **userId, char **domainCallId)
{
    return guarded([&] { return service().linkAgentDomain(ReadUtf8Ref(userId), ReadTextRef(domainCallId)); });
}

PG_EXPORT int32_t link_agent_system(char **userId, char **systemCallId)
{
    return guarded([&] { return service().linkAgentSystem(ReadUtf8Ref(userId), ReadTextRef(systemCallId)); });
}

PG_EXPORT int32_t add_record_type(char **systemCallId, char **callId, char **description)
{
    return guarded([&] {
        return service().addRecordType(ReadTextRef(systemCallId), ReadTextRef(callId), ReadTextRef(description));
    });
}

PG_EXPORT int32_t add_record_class(char **systemCallId, int32_t level, char **description)
{
    return guarded([&] { return service().addRecordClass(ReadTextRef(systemCallId), level, ReadTextRef(description)); });
}

PG_EXPORT int32_t add_record_permission(char **systemCallId, char **callId, char **description, int32_t level)
{
    return guarded([&] {
        return service().addRecordPermission(ReadTextRef(systemCallId), ReadTextRef(callId), ReadTextRef(description),
                                             level);
    });
}

PG_EXPORT int32_t add_record_caveat(char **systemCallId, char **description)
{
    return guarded([&] { return service().addRecordCaveat(ReadTextRef(systemCallId), ReadTextRef(description)); });
}

PG_EXPORT int32_t add_user_record_map(char **systemCallId, char **userId, char **recTypeCallId, int32_t level,
                                      char **permCallId)
{
    // The level is a number here, whereas has_permission takes its class level as text.
    return guarded([&] {
        return service().addUserRecordMap(ReadTextRef(systemCallId), ReadUtf8Ref(userId), ReadTextRef(recTypeCallId),
                                          level, ReadTextRef(permCallId));
    });
}

PG_EXPORT int32_t add_fun_permission(char **systemCallId, char **callId, char **description, int32_t level)
{
    return guarded([&] {
        return service().addFunPermission(ReadTextRef(systemCallId), ReadTextRef(callId), ReadTextRef(description),
                                          level);
    });
}

PG_EXPORT int32_t add_user_fun_map(char **systemCallId, char **userId, char **funCallId)
{
    return guarded([&] {
        return service().addUserFunMap(ReadTextRef(systemCallId), ReadUtf8Ref(userId), ReadTextRef(funCallId));
    });
}

PG_EXPORT int32_t begin_updates()
{
    // The service object is gone when this returns, so begin and the matching apply or cancel
    // belong on the same thread, where they meet the same session.
    return guarded([] { return service().beginUpdates(); });
}

PG_EXPORT int32_t apply_updates()
{
    return guarded([] { return service().applyUpdates(); });
}

PG_EXPORT int32_t cancel_updates()
{
    return guarded([] { return service().cancelUpdates(); });
}

PG_EXPORT int32_t intransaction()
{
    return guarded([] { return service().inTransaction(); });
}

PG_EXPORT int32_t get_userid(char **userId)
{
    return guarded([&] {
        SecurityService svc = service();
        // With nobody logged on the block stays untouched, so 0 tells the caller not to read it.
        if (!svc.loggedOn())
            return 0;
        return WriteUtf8Ref(userId, svc.currentUser()) ? 1 : 0;
    });
}

PG_EXPORT int32_t get_message(char **block, int32_t msgNum, char **param1, char **param2, char **param3)
{
    return guarded([&] {
        QString text;
        // The block is tested before the message is looked up; an absent block or an unknown
        // number answers 0 and writes nothing.
        if (!block || !*block
            || !MessageText(msgNum, ReadTextRef(param1), ReadTextRef(param2), ReadTextRef(param3), text))
            return 0;
        // The block's size is taken as kMessageBlockSize whatever it holds, so the caller must
        // provide that much room.
        WriteFixed(*block, kMessageBlockSize, text);
        return 1;
    });
}

PG_EXPORT int32_t rtlogin(char **userId, char **password, char **domain)
{
    // Needs no window, unlike logon, and leaves the last two parameters of the service's rtlogin
    // at their defaults.
    return guarded([&] { return service().rtlogin(ReadUtf8Ref(userId), ReadUtf8Ref(password), ReadTextRef(domain)); });
}

// The log-on of a network service on behalf of its callers: the account's lock-out is neither
// counted nor applied (the service slows failing callers down by their address instead).
PG_EXPORT int32_t rtlogin_service(char **userId, char **password, char **domain)
{
    // Differs from rtlogin only in the two false arguments. The user still belongs to the calling
    // thread, so permission checks for that user must follow on the same thread.
    return guarded([&] {
        return service().rtlogin(ReadUtf8Ref(userId), ReadUtf8Ref(password), ReadTextRef(domain), false, false);
    });
}
