/*
 * Gives the client C++ methods over the exported functions of a security DLL. A method turns its
 * texts into narrow, zero-terminated blocks, sends them through the call template, which looks the
 * function up by name in the loader, and turns the returned number into a bool, a list or a plain
 * code. Functions that return lists write into two arrays of blocks the object allocates once and
 * reuses, so a second list call overwrites the first and two must not run at once on one object.
 * fillLists copies the texts out before the method returns. Failures come back as numbers or
 * exceptions, and some methods absorb the exceptions.
 */
#include "ucSecurity.h"

#include "common/ucTextRoutines.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <cstdlib>
#include <cstring>

namespace vx::client {

namespace {

constexpr int kListBlockSize = 101;
// Bytes read at most from one block of TRetClasslevel. The levels use it, and so do the caveat ids
// that get_caveats receives in the same blocks.
constexpr int kLevelBlockSize = 10;
constexpr int kMessageBlockSize = 256;
// Sent to the library as the capacity of both arrays and used by fillLists as its upper bound, so
// the arrays must hold at least this many blocks.
constexpr int kMaxEntries = 100;

// User ids and passwords travel as UTF-8, so that every character of them counts; every other
// text as Windows-1252 (permgate's exports read them so).
enum class TCoding { Ansi, Utf8 };

// One narrow text argument: a block made just before the call and freed afterwards on every
// path. ref() is what the library receives: the address of the pointer variable.
class NarrowArg {
public:
    // The coding is kept because text() must decode with the one used here: "é" is one byte (E9)
    // in Windows-1252 but two (C3 A9) in UTF-8, so mixing them garbles anything beyond ASCII.
    explicit NarrowArg(const QString &text, TCoding coding = TCoding::Ansi) : coding_(coding)
    {
        if (coding == TCoding::Ansi) {
            block_ = vx::AllocAnsiCopy(text);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        block_ = static_cast<char *>(std::malloc(size_t(utf8.size()) + 1));
        if (!block_)
            throw EOutOfMemory(QStringLiteral("Out of memory"));
        // The extra byte copies the terminator QByteArray keeps behind its data: "é" has size 2,
        // so 3 bytes are allocated and copied. text() relies on that zero to find the end.
        std::memcpy(block_, utf8.constData(), size_t(utf8.size()) + 1);
    }
    ~NarrowArg() { vx::FreeAnsiCopy(block_); }
    // Copying is ruled out because two objects holding the same block would free it twice.
    NarrowArg(const NarrowArg &) = delete;
    NarrowArg &operator=(const NarrowArg &) = delete;
    char **ref() { return &block_; }
    char *value() { return block_; }
    // Decodes whatever the block holds now, so after a call it gives what the library wrote there.
    // It stops at the first zero byte and must run while the argument object is still alive.
    QString text() const
    {
        if (!block_)
            return {};
        const QByteArrayView bytes(block_, qsizetype(std::strlen(block_)));
        return coding_ == TCoding::Utf8 ? QString::fromUtf8(bytes) : vx::platform::fromAnsi(bytes);
    }

private:
    char *block_;
    TCoding coding_;
};

// A user id or password.
class Utf8Arg : public NarrowArg {
public:
    // Lets a method declare its user id and password together on one line, apart from the
    // Windows-1252 arguments.
    explicit Utf8Arg(const QString &text) : NarrowArg(text, TCoding::Utf8) {}
};

// The block a user id comes back in: 30 characters, each up to 3 bytes in UTF-8.
QString userIdBlock() { return QString(30 * 3, u' '); }

// Reads a block the library filled, stopping at the first zero or after size bytes, so a block
// filled to its last byte without a terminator is not read past its end. A null block gives an
// empty text.
QString blockText(const char *block, int size)
{
    if (!block)
        return {};
    return vx::platform::fromAnsi(QByteArrayView(block, qsizetype(strnlen(block, size_t(size)))));
}

} // namespace

TSecurity::TSecurity(const QString &pi_sDLLPath) : sDLLPath(pi_sDLLPath), sDLLName(pi_sDLLPath + "permgate.dll")
{
    for (int i = 0; i < kResultBlocks; ++i) {
        TRetClassList[i] = static_cast<char *>(std::calloc(kListBlockSize, 1));
        TRetClasslevel[i] = static_cast<char *>(std::calloc(kLevelBlockSize, 1));
        if (!TRetClassList[i] || !TRetClasslevel[i]) {
            // The destructor does not run for an object whose constructor throws, so the blocks
            // made so far are released here. The range includes i because one block of the current
            // pair may exist; freeing the null one does nothing.
            for (int j = 0; j <= i; ++j) {
                std::free(TRetClassList[j]);
                std::free(TRetClasslevel[j]);
            }
            throw EOutOfMemory("Out of memory");
        }
    }
}

TSecurity::~TSecurity()
{
    for (int i = 0; i < kResultBlocks; ++i) {
        std::free(TRetClassList[i]);
        std::free(TRetClasslevel[i]);
        TRetClassList[i] = TRetClasslevel[i] = nullptr;
    }
    ODLLLoader.FreeAll();
}

// The argument types deduced here become the function's signature: call("is_admin", user.ref())
// calls through int32_t (*)(char **). Nothing checks this against the DLL, so the number, order
// and width of the arguments must match the export exactly; that is why callers cast their numbers
// to int32_t.
template <typename... A>
int32_t TSecurity::call(const char *proc, A... args)
{
    using Fn = int32_t (*)(A...);
    auto fn = reinterpret_cast<Fn>(ODLLLoader.ProcAddress(sDLLName, QString::fromLatin1(proc)));
    return fn(args...);
}

// Appends to the lists without clearing them. A count above kMaxEntries is cut, so 250 reads 100
// blocks, and zero or a negative count reads none.
int TSecurity::fillLists(int32_t n, QStringList &list, QStringList *levels)
{
    n = std::min<int32_t>(n, kMaxEntries);
    for (int32_t i = 0; i < n; ++i) {
        list << blockText(TRetClassList[i], kListBlockSize);
        if (levels)
            *levels << blockText(TRetClasslevel[i], kLevelBlockSize);
    }
    return n;
}

// An exception on the way, from building the arguments to the call itself, is replaced by one
// message naming the database. A failure the library reports by its return value is not raised;
// the caller has to look at the number.
int TSecurity::init(const QString &pi_sDBName, const QString &pi_sDBServer, const QString &pi_sDBUserName,
                    const QString &pi_sDBPassword, const QString &pi_sSystemCallID, int pi_iDBType)
{
    try {
        NarrowArg name(pi_sDBName), server(pi_sDBServer), system(pi_sSystemCallID);
        Utf8Arg user(pi_sDBUserName), password(pi_sDBPassword);
        return call("init", name.ref(), server.ref(), user.ref(), password.ref(), system.ref(), int32_t(pi_iDBType));
    } catch (const std::exception &) {
        throw EVxError("Can't connect to security DB: " + pi_sDBName);
    }
}

int TSecurity::closedb()
{
    return call("closedb");
}

int TSecurity::init_install(const QString &pi_sDBName, const QString &pi_sDBServer, const QString &pi_sDBUserName,
                            const QString &pi_sDBPassword, int pi_iDBType)
{
    NarrowArg name(pi_sDBName), server(pi_sDBServer);
    Utf8Arg user(pi_sDBUserName), password(pi_sDBPassword);
    return call("init_install", name.ref(), server.ref(), user.ref(), password.ref(), int32_t(pi_iDBType));
}

// The library writes the user id into a block of 90 spaces, 91 bytes with the terminator. The id
// is handed on for results 0 and 1; with another result the caller's text stays as it was.
int TSecurity::install_tables(QString &pio_UserID)
{
    Utf8Arg user(userIdBlock());
    const int r = call("install_tables", user.ref());
    if (r == 0 || r == 1)
        pio_UserID = user.text();
    return r;
}

int TSecurity::set_install_password(const QString &pi_UserID, QString &pio_Password, bool pi_bGenerate)
{
    Utf8Arg user(pi_UserID);
    // When generating, the block of 30 spaces is room for the library to write the new password
    // into, and the caller's text is not sent. Otherwise the caller's password goes in and is
    // never changed.
    Utf8Arg password(pi_bGenerate ? QString(30, ' ') : pio_Password);
    const int r = call("set_install_password", user.ref(), password.ref(), int32_t(pi_bGenerate ? 1 : 0));
    if (r == 1 && pi_bGenerate)
        pio_Password = password.text();
    return r;
}

int TSecurity::uninstall()
{
    return call("uninstall");
}

void TSecurity::ShowSecForm()
{
    // Exceptions end here, so the caller gets no sign that the form could not be shown.
    try {
        call("show_sec_form");
    } catch (const std::exception &) {
    }
}

int TSecurity::logon(const QString &pi_sSystemImageFile, int pi_iReties)
{
    NarrowArg image(pi_sSystemImageFile);
    return call("logon", image.ref(), int32_t(pi_iReties));
}

// The number returned is the count of entries. Below 1 the method gives false with pio_List
// emptied.
bool TSecurity::get_types(QStringList &pio_List, QStringList &pio_Levels)
{
    const int32_t n = call("get_types", TRetClassList.data(), int32_t(kMaxEntries), TRetClasslevel.data(),
                           int32_t(kMaxEntries));
    pio_List.clear();
    if (n < 1)
        return false;
    fillLists(n, pio_List, &pio_Levels);
    return true;
}

bool TSecurity::get_classifications(QStringList &pio_List, QStringList &pio_Levels, int pi_iDispErr, int pi_iSecLevel,
                                    const QString &pi_Perm_Call_id, const QString &pi_Type_Call_ID)
{
    NarrowArg type(pi_Type_Call_ID), perm(pi_Perm_Call_id);
    // The library takes type before permission and security level before error display, the
    // reverse of this method's parameters. The type goes as the text pointer itself (value()), the
    // permission as the address of its pointer (ref()); swapping the two forms would change the
    // signature.
    const int32_t n = call("get_classifications", TRetClassList.data(), int32_t(kMaxEntries), TRetClasslevel.data(),
                           int32_t(kMaxEntries), type.value(), perm.ref(), int32_t(pi_iSecLevel), int32_t(pi_iDispErr));
    pio_List.clear();
    if (n < 1)
        return false;
    fillLists(n, pio_List, &pio_Levels);
    return true;
}

// Fails closed: zero, a negative code or an exception all count as no permission, so a caller
// cannot tell a refusal from a library that could not be called.
bool TSecurity::has_permission(const QString &pi_Type_Call_ID, const QString &pi_Class_level,
                               const QString &pi_Perm_Call_id, int pi_iSecLevel, int pi_iDispErr)
{
    try {
        NarrowArg type(pi_Type_Call_ID), level(pi_Class_level), perm(pi_Perm_Call_id);
        return call("has_permission", type.ref(), level.ref(), perm.ref(), int32_t(pi_iSecLevel),
                    int32_t(pi_iDispErr))
            > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// Denies on error in the same way as has_permission.
bool TSecurity::has_fun_permission(const QString &pi_fun_Call_ID, int pi_iSecLevel, int pi_iDispErr)
{
    try {
        NarrowArg fun(pi_fun_Call_ID);
        return call("has_fun_permission", fun.ref(), int32_t(pi_iSecLevel), int32_t(pi_iDispErr)) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// The caveat texts arrive in the list blocks and their ids in the level blocks, paired by index.
// Both lists are emptied first, so a count below 1, returned unchanged, leaves them empty.
int TSecurity::get_caveats(QStringList &pio_List, QStringList &pio_Ids, int pi_iDispErr)
{
    const int32_t n = call("get_caveats", TRetClassList.data(), int32_t(kMaxEntries), TRetClasslevel.data(),
                           int32_t(kMaxEntries), int32_t(pi_iDispErr));
    pio_List.clear();
    pio_Ids.clear();
    if (n < 1)
        return n;
    fillLists(n, pio_List, &pio_Ids);
    return n;
}

// A result above 0 counts as success here and in the two unregister methods, while is_admin and
// others below accept exactly 1.
bool TSecurity::register_object(const QString &pio_ObjectID, const QString &pio_Caveats_ID, int pi_iDispErr)
{
    NarrowArg object(pio_ObjectID), caveat(pio_Caveats_ID);
    return call("register_object", object.ref(), caveat.ref(), int32_t(pi_iDispErr)) > 0;
}

bool TSecurity::unregister_object(const QString &pio_ObjectID, const QString &pio_Caveats_ID, int pi_iDispErr)
{
    NarrowArg object(pio_ObjectID), caveat(pio_Caveats_ID);
    return call("unregister_object", object.ref(), caveat.ref(), int32_t(pi_iDispErr)) > 0;
}

bool TSecurity::unregister_all_caveats(const QString &pio_ObjectID, int pi_iDispErr)
{
    NarrowArg object(pio_ObjectID);
    return call("unregister_all_caveats", object.ref(), int32_t(pi_iDispErr)) > 0;
}

// Unlike is_single_sign_on, this lets exceptions through, so callers must be ready for them.
bool TSecurity::is_admin(const QString &pio_UserID)
{
    Utf8Arg user(pio_UserID);
    return call("is_admin", user.ref()) == 1;
}

bool TSecurity::is_single_sign_on(const QString &pio_UserID)
{
    // An exception is answered with false, the same as a user without single sign-on.
    try {
        Utf8Arg user(pio_UserID);
        return call("is_single_sign_on", user.ref()) == 1;
    } catch (const std::exception &) {
        return false;
    }
}

bool TSecurity::add_sec_log(const QString &pio_Action, const QString &pio_Note)
{
    NarrowArg action(pio_Action), note(pio_Note);
    return call("add_sec_log", action.ref(), note.ref()) == 1;
}

QString TSecurity::get_version()
{
    // The ten zeros size the block the library writes the version into, 11 bytes with the
    // terminator. If it writes nothing, they are what comes back.
    NarrowArg version(QStringLiteral("0000000000"));
    call("get_version", version.ref());
    return version.text();
}

bool TSecurity::change_pwd()
{
    return call("change_pwd") == 1;
}

// This and the setup methods down to add_user_fun_map return the library's number unread, so its
// meaning is left to the caller.
int TSecurity::add_sec_domain(const QString &pio_Call_ID, const QString &pio_Description)
{
    NarrowArg id(pio_Call_ID), description(pio_Description);
    return call("add_sec_domain", id.ref(), description.ref());
}

int TSecurity::add_system(const QString &pio_Call_ID, const QString &pio_Description)
{
    NarrowArg id(pio_Call_ID), description(pio_Description);
    return call("add_system", id.ref(), description.ref());
}

int TSecurity::link_system_domain(const QString &pio_SystemCall_ID, const QString &pio_DomainCall_ID)
{
    NarrowArg system(pio_SystemCall_ID), domain(pio_DomainCall_ID);
    return call("link_system_domain", system.ref(), domain.ref());
}

int TSecurity::add_agent(const QString &pio_User_ID, const QString &pio_Password, const QString &pio_Desc,
                         int pi_iSecAdmin)
{
    // User id and password go as UTF-8, the description as Windows-1252, so the two kinds need
    // separate declarations. The order of the declarations is free; only the order in the call
    // matters.
    Utf8Arg user(pio_User_ID), password(pio_Password);
    NarrowArg description(pio_Desc);
    return call("add_agent", user.ref(), password.ref(), description.ref(), int32_t(pi_iSecAdmin));
}

int TSecurity::link_agent_domain(const QString &pio_User_ID, const QString &pio_DomainCall_ID)
{
    Utf8Arg user(pio_User_ID);
    NarrowArg domain(pio_DomainCall_ID);
    return call("link_agent_domain", user.ref(), domain.ref());
}

int TSecurity::link_agent_system(const QString &pio_User_ID, const QString &pio_SystemCall_ID)
{
    Utf8Arg user(pio_User_ID);
    NarrowArg system(pio_SystemCall_ID);
    return call("link_agent_system", user.ref(), system.ref());
}

int TSecurity::add_record_type(const QString &pio_SystemCall_ID, const QString &pio_Call_ID,
                               const QString &pio_Description)
{
    NarrowArg system(pio_SystemCall_ID), id(pio_Call_ID), description(pio_Description);
    return call("add_record_type", system.ref(), id.ref(), description.ref());
}

int TSecurity::add_record_class(const QString &pio_SystemCall_ID, int pi_Class_Level, const QString &pio_Description)
{
    NarrowArg system(pio_SystemCall_ID), description(pio_Description);
    // The class level travels as a number here and in add_user_record_map, whereas has_permission
    // sends it as text.
    return call("add_record_class", system.ref(), int32_t(pi_Class_Level), description.ref());
}

int TSecurity::add_record_permission(const QString &pio_SystemCall_ID, const QString &pio_Call_ID,
                                     const QString &pio_Description, int pi_sec_Level)
{
    NarrowArg system(pio_SystemCall_ID), id(pio_Call_ID), description(pio_Description);
    return call("add_record_permission", system.ref(), id.ref(), description.ref(), int32_t(pi_sec_Level));
}

int TSecurity::add_record_caveat(const QString &pio_SystemCall_ID, const QString &pio_Description)
{
    NarrowArg system(pio_SystemCall_ID), description(pio_Description);
    return call("add_record_caveat", system.ref(), description.ref());
}

int TSecurity::add_user_record_map(const QString &pio_SystemCall_ID, const QString &pio_User_ID,
                                   const QString &pio_RecTypeCall_ID, int pi_Class_Level,
                                   const QString &pio_PermCall_ID)
{
    NarrowArg system(pio_SystemCall_ID), type(pio_RecTypeCall_ID), perm(pio_PermCall_ID);
    Utf8Arg user(pio_User_ID);
    // The level stands between the record type and the permission, so the argument order follows
    // the method's parameters, not the declarations above.
    return call("add_user_record_map", system.ref(), user.ref(), type.ref(), int32_t(pi_Class_Level), perm.ref());
}

int TSecurity::add_fun_permission(const QString &pio_SystemCall_ID, const QString &pio_Call_ID,
                                  const QString &pio_Description, int pi_sec_level)
{
    NarrowArg system(pio_SystemCall_ID), id(pio_Call_ID), description(pio_Description);
    return call("add_fun_permission", system.ref(), id.ref(), description.ref(), int32_t(pi_sec_level));
}

int TSecurity::add_user_fun_map(const QString &pio_SystemCall_ID, const QString &pio_User_ID,
                                const QString &pio_funPermCall_ID)
{
    NarrowArg system(pio_SystemCall_ID), fun(pio_funPermCall_ID);
    Utf8Arg user(pio_User_ID);
    return call("add_user_fun_map", system.ref(), user.ref(), fun.ref());
}

// For these four only the result 1 is true; any other number, negative codes included, reads as
// false.
bool TSecurity::begin_updates() { return call("begin_updates") == 1; }
bool TSecurity::apply_updates() { return call("apply_updates") == 1; }
bool TSecurity::cancel_updates() { return call("cancel_updates") == 1; }
bool TSecurity::intransaction() { return call("intransaction") == 1; }

// pio_UserID is replaced only when the library answers 1; otherwise the caller's old text remains,
// so it should be emptied beforehand if that matters.
void TSecurity::get_userid(QString &pio_UserID)
{
    Utf8Arg user(userIdBlock());
    if (call("get_userid", user.ref()) == 1)
        pio_UserID = user.text();
}

QString TSecurity::get_message(int pi_iMsgNum, const QString &pi_sParam1, const QString &pi_sParam2,
                               const QString &pi_sParam3)
{
    // Zero-filled, so a block the library leaves untouched reads as an empty text.
    char *block = static_cast<char *>(std::calloc(kMessageBlockSize, 1));
    if (!block)
        throw EOutOfMemory("Out of memory");
    // Frees the block on every way out, including an exception from the arguments or the call. It
    // holds a reference to the pointer, so it frees what block points to at the end of the method,
    // not a copy taken here.
    struct Free {
        char *&b;
        ~Free() { std::free(b); }
    } release{block};
    NarrowArg p1(pi_sParam1), p2(pi_sParam2), p3(pi_sParam3);
    if (call("get_message", &block, int32_t(pi_iMsgNum), p1.ref(), p2.ref(), p3.ref()) != 1)
        return {};
    return blockText(block, kMessageBlockSize);
}

int TSecurity::rtlogin(const QString &pio_User_ID, const QString &pio_Password, const QString &pio_SecDomain)
{
    Utf8Arg user(pio_User_ID), password(pio_Password);
    NarrowArg domain(pio_SecDomain);
    return call("rtlogin", user.ref(), password.ref(), domain.ref());
}

// Same arguments and codings as rtlogin; only the library function called differs.
int TSecurity::rtlogin_service(const QString &pio_User_ID, const QString &pio_Password, const QString &pio_SecDomain)
{
    Utf8Arg user(pio_User_ID), password(pio_Password);
    NarrowArg domain(pio_SecDomain);
    return call("rtlogin_service", user.ref(), password.ref(), domain.ref());
}

} // namespace vx::client
