#pragma once
// TTemplateDLLInterface: a loaded process plug-in (template plug-in) that runs before and after
// a template's processing sequences. One adapter serves one call: it loads the plug-in, copies
// the call's texts into its buffers, calls start_process or end_process, and unloads the plug-in
// when it goes away. Failures raise EVxError with the DLL name and the plug-in's text.
#include "common/ucPluginBuffer.h"
#include "platform/vxDynamicLibrary.h"
#include "plugin_api/verantix_plugin.h"

#include <QString>
#include <cstdint>

namespace vx {

class TTemplateDLLInterface {
public:
    using fnDLLStart = vx_fn_process;
    using fnDLLEnd = vx_fn_process;

    // Loads the plug-in by its full file name (failure: the name + " Template Plug-in can not be
    // loaded or not found. Error Code:" + the system error number), binds both exports and fills
    // the buffers: the plug-in's folder with a trailing separator and the five texts. A text that
    // does not fit its 255 bytes is refused with an error naming it.
    TTemplateDLLInterface(int32_t pi_iJobId, int32_t pi_iSeq_Num, const QString &pi_sDLLName,
                          const QString &pi_ConfigFile, const QString &pi_SourceType, const QString &pi_DestType,
                          const QString &pi_SourceFolder, const QString &pi_DestFolder, int pi_iCallTimeout);
    ~TTemplateDLLInterface();
    TTemplateDLLInterface(const TTemplateDLLInterface &) = delete;
    TTemplateDLLInterface &operator=(const TTemplateDLLInterface &) = delete;

    // True on success (any result but -1); raises on failure.
    bool start_process();
    bool end_process();
    // Any thread, while start_process or end_process runs: asks the plug-in to end the call
    // (its cancel_process export). False when the plug-in has no such export.
    bool cancel_process();

    const QString &sDLLName() const { return sDLLName_; }
    int32_t iJobId() const { return iJobId_; }
    int32_t iSeq_Num() const { return iSeq_Num_; }
    int iCallTimeout() const { return iCallTimeout_; } // kept, never enforced
    const QString &sErrMsg() const { return sErrMsg_; }

private:
    bool call(fnDLLStart fn, const char *name);
    [[noreturn]] void fail(const QString &text);

    platform::DynamicLibrary DLLHandle_;
    int iCallTimeout_ = 0;
    int32_t iJobId_ = 0;
    int32_t iSeq_Num_ = 0;
    QString sDLLName_;
    TPluginBuffer pDLLPath_{VX_PLUGIN_PROCESS_TEXT_SIZE};
    TPluginBuffer pConfigFile_{VX_PLUGIN_PROCESS_TEXT_SIZE};
    TPluginBuffer pSourceType_{VX_PLUGIN_PROCESS_TEXT_SIZE};
    TPluginBuffer pDestType_{VX_PLUGIN_PROCESS_TEXT_SIZE};
    TPluginBuffer pSourceFolder_{VX_PLUGIN_PROCESS_TEXT_SIZE};
    TPluginBuffer pDestFolder_{VX_PLUGIN_PROCESS_TEXT_SIZE};
    TPluginBuffer pException_{VX_PLUGIN_EXCEPTION_SIZE};
    fnDLLStart DLLSatrtFunc_ = nullptr;
    fnDLLEnd DLLEndFunc_ = nullptr;
    vx_fn_cancel_process DLLCancelFunc_ = nullptr;
    QString sErrMsg_;
};

} // namespace vx
