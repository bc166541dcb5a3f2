#pragma once
// The user-rights client: loads permgate from its folder on the first call, resolves each export
// by name on every call (through TDLLLoader) and converts the system's texts into the narrow
// blocks the library expects: user ids and passwords in UTF-8, every other text in Windows-1252.
// One method per export, named after it.
#include "DLLLoader.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace vx::client {

class TSecurity {
public:
    // pi_sDLLPath: the library's folder with a trailing separator (the program folder + "\Lib\").
    explicit TSecurity(const QString &pi_sDLLPath);
    ~TSecurity();
    TSecurity(const TSecurity &) = delete;
    TSecurity &operator=(const TSecurity &) = delete;

    const QString &DLLName() const { return sDLLName; }

    // 1 = connected; any failure to load or call raises "Can't connect to security DB: " + name.
    int init(const QString &pi_sDBName, const QString &pi_sDBServer, const QString &pi_sDBUserName,
             const QString &pi_sDBPassword, const QString &pi_sSystemCallID, int pi_iDBType);
    int closedb();
    int init_install(const QString &pi_sDBName, const QString &pi_sDBServer, const QString &pi_sDBUserName,
                     const QString &pi_sDBPassword, int pi_iDBType);
    // The administrator's user id comes back in pio_UserID when the result is 0 or 1; -1 failure.
    int install_tables(QString &pio_UserID);
    // Sets the first administrator's password in installation mode. With pi_bGenerate the library
    // makes one, returns it in pio_Password and makes the user change it at the first log-on.
    int set_install_password(const QString &pi_UserID, QString &pio_Password, bool pi_bGenerate);
    int uninstall();
    void ShowSecForm();
    // 0 = logged on.
    int logon(const QString &pi_sSystemImageFile, int pi_iReties);
    bool get_types(QStringList &pio_List, QStringList &pio_Levels);
    bool get_classifications(QStringList &pio_List, QStringList &pio_Levels, int pi_iDispErr, int pi_iSecLevel,
                             const QString &pi_Perm_Call_id, const QString &pi_Type_Call_ID);
    bool has_permission(const QString &pi_Type_Call_ID, const QString &pi_Class_level, const QString &pi_Perm_Call_id,
                        int pi_iSecLevel, int pi_iDispErr);
    bool has_fun_permission(const QString &pi_fun_Call_ID, int pi_iSecLevel, int pi_iDispErr);
    int get_caveats(QStringList &pio_List, QStringList &pio_Ids, int pi_iDispErr);
    bool register_object(const QString &pio_ObjectID, const QString &pio_Caveats_ID, int pi_iDispErr);
    bool unregister_object(const QString &pio_ObjectID, const QString &pio_Caveats_ID, int pi_iDispErr);
    bool unregister_all_caveats(const QString &pio_ObjectID, int pi_iDispErr);
    bool is_admin(const QString &pio_UserID);
    bool is_single_sign_on(const QString &pio_UserID);
    bool add_sec_log(const QString &pio_Action, const QString &pio_Note);
    QString get_version();
    bool change_pwd();
    int add_sec_domain(const QString &pio_Call_ID, const QString &pio_Description);
    int add_system(const QString &pio_Call_ID, const QString &pio_Description);
    int link_system_domain(const QString &pio_SystemCall_ID, const QString &pio_DomainCall_ID);
    int add_agent(const QString &pio_User_ID, const QString &pio_Password, const QString &pio_Desc, int pi_iSecAdmin);
    int link_agent_domain(const QString &pio_User_ID, const QString &pio_DomainCall_ID);
    int link_agent_system(const QString &pio_User_ID, const QString &pio_SystemCall_ID);
    int add_record_type(const QString &pio_SystemCall_ID, const QString &pio_Call_ID, const QString &pio_Description);
    int add_record_class(const QString &pio_SystemCall_ID, int pi_Class_Level, const QString &pio_Description);
    int add_record_permission(const QString &pio_SystemCall_ID, const QString &pio_Call_ID,
                              const QString &pio_Description, int pi_sec_Level);
    int add_record_caveat(const QString &pio_SystemCall_ID, const QString &pio_Description);
    int add_user_record_map(const QString &pio_SystemCall_ID, const QString &pio_User_ID,
                            const QString &pio_RecTypeCall_ID, int pi_Class_Level, const QString &pio_PermCall_ID);
    int add_fun_permission(const QString &pio_SystemCall_ID, const QString &pio_Call_ID,
                           const QString &pio_Description, int pi_sec_level);
    int add_user_fun_map(const QString &pio_SystemCall_ID, const QString &pio_User_ID,
                         const QString &pio_funPermCall_ID);
    bool begin_updates();
    bool apply_updates();
    bool cancel_updates();
    bool intransaction();
    void get_userid(QString &pio_UserID);
    // The library's message text, or an empty text when it has none.
    QString get_message(int pi_iMsgNum, const QString &pi_sParam1 = {}, const QString &pi_sParam2 = {},
                        const QString &pi_sParam3 = {});
    // 0 = logged on.
    int rtlogin(const QString &pio_User_ID, const QString &pio_Password, const QString &pio_SecDomain);
    // The same log-on for a network service: the account's lock-out is neither counted nor met.
    int rtlogin_service(const QString &pio_User_ID, const QString &pio_Password, const QString &pio_SecDomain);

private:
    template <typename... A>
    int32_t call(const char *proc, A... args);
    int fillLists(int32_t n, QStringList &list, QStringList *levels);

    QString sDLLPath;
    QString sDLLName;
    TDLLLoader ODLLLoader;
    static constexpr int kResultBlocks = 101;
    std::array<char *, kResultBlocks> TRetClassList{};
    std::array<char *, kResultBlocks> TRetClasslevel{};
};

} // namespace vx::client
