#pragma once
// TDLLInterface: one loaded data plug-in (an inbound source or an outbound destination) with its
// exports bound by name. Every call returns the plug-in's status or raises EVxError with the
// DLL name, the operation and the plug-in's own text; sErrMsg() keeps the last such text.
//
// The adapter takes the plug-in's full file name; callers that take a name from a repository
// row resolve it inside their folder first (platform::ResolveLibraryInFolder). The plug-in stays
// loaded while the adapter lives. One adapter belongs to one thread.
#include "common/ucPluginBuffer.h"
#include "platform/vxDynamicLibrary.h"
#include "plugin_api/verantix_plugin.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace vx {

class TDLLInterface {
public:
    // Procedure types of the exports.
    using fnDllOpen = vx_fn_open;
    using fnLibDllOpen = vx_fn_lib_open;
    using fnDllClose = vx_fn_exception_only;
    using fnDllNext = vx_fn_exception_only;
    using fnDllInsert = vx_fn_exception_only;
    using fnDllUpdate = vx_fn_exception_only;
    using fnDlldelete = vx_fn_exception_only;
    using fnDllUpdate_Insert = vx_fn_exception_only;
    using fnDllGetFieldByName = vx_fn_getfield;
    using fnDLLGetFieldsDef = vx_fn_getfieldsdef;
    using fnDllSetFieldByName = vx_fn_setfield;

    // Create: loads the plug-in (failure: the DLL name + " Plug-in can not be loaded or not
    // found." + the loader's text) and binds the exports of its direction. A missing export
    // leaves its binding empty; the call that needs it then fails.
    TDLLInterface(const QString &pi_sDLLName, bool pi_bIn, int pi_iCallTimeout);
    // The same, reporting a failed load as " Library can not be loaded or not found.".
    static std::unique_ptr<TDLLInterface> CreateLib(const QString &pi_sDLLName, bool pi_bIn, int pi_iCallTimeout);
    ~TDLLInterface();
    TDLLInterface(const TDLLInterface &) = delete;
    TDLLInterface &operator=(const TDLLInterface &) = delete;

    // Calls open with the plug-in's folder, the record position and the source text; -1 at once
    // (no call) while already open; 1 (no data) sets EOF. An outbound plug-in also receives its
    // own library name (the file name without folder and extension).
    int32_t Open(const QString &pi_sQuery, int32_t pi_iFromRec);
    // Calls open in its library form with the library name given.
    int32_t OpenLib(const QString &pi_sQuery, int32_t pi_iFromRec, const QString &pi_sLibName);
    int32_t Next();
    QString GetFieldByName(const QString &pi_sFldName);
    // The plug-in's field list; also split at ";" into lstFldsDef().
    QString GetFieldsDef();
    // Parses one definition name:type[:length[:scale]].
    void GetFieldDef(const QString &pio_sSource, QString &pio_sFldName, QString &pio_sFldType, int &iLength,
                     int &iScale) const;
    bool SetFieldByName(const QString &pi_sFldName, const QString &pi_sFldvalue);
    int32_t Insert();
    int32_t Update();
    int32_t Update_Insert();
    int32_t Delete();
    int32_t Close();

    const QString &sDLLName() const { return sDLLName_; }
    int iCallTimeout() const { return iCallTimeout_; } // kept, never enforced
    int32_t iFromRec() const { return iFromRec_; }
    bool bOpened() const { return bOpened_; }
    bool IsEOF() const { return bEOF_; }
    bool bIn() const { return bIn_; }
    const QString &sErrMsg() const { return sErrMsg_; }
    const QStringList &lstFldsDef() const { return lstFldsDef_; }
    int iFldCnt() const { return iFldCnt_; }

private:
    TDLLInterface(const QString &pi_sDLLName, bool pi_bIn, int pi_iCallTimeout, bool libraryText);

    [[noreturn]] void fail(const QString &text);
    void requireBound(const void *fn, const char *notFoundText);
    void fill(TPluginBuffer &buffer, const QString &text, const QString &prefix, const char *what);
    // Runs one export call: the exception buffer starts empty, every buffer is sealed afterwards,
    // and a -1 result or an error raised inside the plug-in becomes EVxError(DLL name + prefix +
    // text).
    int32_t invoke(const QString &prefix, const std::function<int32_t()> &call);
    int32_t openWith(const QString &pi_sQuery, int32_t pi_iFromRec, const QString &libName, bool libForm);
    int32_t simpleCall(void *fn, const char *notFoundText, const char *prefix);

    QString sDLLName_;
    platform::DynamicLibrary DLLHandle_;
    int iCallTimeout_ = 0;
    fnDllOpen DLLOpenFunc_ = nullptr;
    fnLibDllOpen LibDllOpenFunc_ = nullptr;
    fnDllClose DLLCloseFunc_ = nullptr;
    fnDllNext DllNextFunc_ = nullptr;
    fnDllInsert DllInsertFunc_ = nullptr;
    fnDllUpdate DllUpdateFunc_ = nullptr;
    fnDlldelete DllDeleteFunc_ = nullptr;
    fnDllUpdate_Insert DllUpdate_InsertFunc_ = nullptr;
    fnDllGetFieldByName DllGetFieldByNameFunc_ = nullptr;
    fnDLLGetFieldsDef DLLGetFieldsDefFunc_ = nullptr;
    fnDllSetFieldByName DllSetFieldByNameFunc_ = nullptr;
    int32_t iFromRec_ = 0;
    TPluginBuffer pFieldName_{VX_PLUGIN_NAME_SIZE};
    TPluginBuffer pFieldValue_{VX_PLUGIN_VALUE_SIZE};
    TPluginBuffer pException_{VX_PLUGIN_EXCEPTION_SIZE};
    TPluginBuffer pDLLPath_{VX_PLUGIN_PATH_SIZE};
    bool bOpened_ = false;
    QString sErrMsg_;
    bool bEOF_ = false;
    bool bIn_ = true;
    QStringList lstFldsDef_;
    int iFldCnt_ = -1;
};

} // namespace vx
