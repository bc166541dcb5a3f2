/*
 * Binds a plug-in's exports once and sends each start or end request through one shared call path.
 * The constructor loads the library, looks up the exports and fills the text buffers, so an object
 * that exists is ready to call. Both process methods then pass the same job numbers and buffers to
 * call(), which raises through fail() when the export is absent or the call failed. Cancelling
 * bypasses that path and the buffers.
 */
#include "common/ucTemplateDLLInterface.h"

#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QFileInfo>
#include <cerrno>

namespace vx {

namespace {

// dlopen reports no error number: the nearest system number for why the file did not load.
int loadErrorCode(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Existence is tested first because isReadable() is also false for a missing file, which would
    // then be reported as EACCES. ENOEXEC covers every other cause.
    if (!info.exists())
        return ENOENT;
    if (!info.isReadable())
        return EACCES;
    return ENOEXEC;
}

} // namespace

TTemplateDLLInterface::TTemplateDLLInterface(int32_t pi_iJobId, int32_t pi_iSeq_Num, const QString &pi_sDLLName,
                                             const QString &pi_ConfigFile, const QString &pi_SourceType,
                                             const QString &pi_DestType, const QString &pi_SourceFolder,
                                             const QString &pi_DestFolder, int pi_iCallTimeout)
    : iCallTimeout_(pi_iCallTimeout), iJobId_(pi_iJobId), iSeq_Num_(pi_iSeq_Num), sDLLName_(pi_sDLLName)
{
    if (!DLLHandle_.open(sDLLName_)) {
        const int code = loadErrorCode(sDLLName_);
        throw EVxError(sDLLName_ + QStringLiteral(" Template Plug-in can not be loaded or not found. Error Code:")
                       + QString::number(code));
    }
    // A missing export raises nothing here; call() or cancel_process() checks the pointer when it
    // is needed.
    DLLSatrtFunc_ = DLLHandle_.function<fnDLLStart>("start_process");
    DLLEndFunc_ = DLLHandle_.function<fnDLLEnd>("end_process");
    DLLCancelFunc_ = DLLHandle_.function<vx_fn_cancel_process>("cancel_process");

    const struct {
        TPluginBuffer *buffer;
        QString text;
        const char *what;
    } texts[] = {
        {&pDLLPath_, AddTrailingBackslash(QFileInfo(sDLLName_).absolutePath()), "plug-in folder"},
        {&pConfigFile_, pi_ConfigFile, "configuration file"},
        {&pSourceType_, pi_SourceType, "source type"},
        {&pDestType_, pi_DestType, "destination type"},
        {&pSourceFolder_, pi_SourceFolder, "source folder"},
        {&pDestFolder_, pi_DestFolder, "destination folder"},
    };
    // The first text that does not fit ends construction, so no export ever runs with only some
    // buffers filled.
    for (const auto &t : texts) {
        if (!t.buffer->assign(t.text))
            fail(QStringLiteral(": the %1 does not fit its buffer of %2 bytes")
                     .arg(QString::fromLatin1(t.what))
                     .arg(t.buffer->capacity()));
    }
    pException_.clear();
}

TTemplateDLLInterface::~TTemplateDLLInterface() = default;

void TTemplateDLLInterface::fail(const QString &text)
{
    // The text is kept for sErrMsg(), but after a constructor failure only the exception carries
    // it.
    sErrMsg_ = sDLLName_ + text;
    throw EVxError(sErrMsg_);
}

bool TTemplateDLLInterface::start_process()
{
    return call(DLLSatrtFunc_, "start_process");
}

bool TTemplateDLLInterface::end_process()
{
    return call(DLLEndFunc_, "end_process");
}

bool TTemplateDLLInterface::cancel_process()
{
    if (!DLLCancelFunc_)
        return false;
    // Uses only members fixed since construction, because another thread may be inside call() with
    // the buffers.
    DLLCancelFunc_(iJobId_, iSeq_Num_);
    return true;
}

bool TTemplateDLLInterface::call(fnDLLStart fn, const char *name)
{
    const QString op = QString::fromLatin1(name);
    if (!fn)
        fail(QStringLiteral(": ") + op + QStringLiteral(" function not found."));
    // Drops any text left by an earlier call; the other six buffers are not refilled between
    // calls.
    pException_.clear();
    int32_t result = 0;
    QString error;
    const bool failed = CallPluginExport(
        [&] {
            return fn(iJobId_, iSeq_Num_, pDLLPath_.ref(), pConfigFile_.ref(), pSourceType_.ref(), pDestType_.ref(),
                      pSourceFolder_.ref(), pDestFolder_.ref(), pException_.ref());
        },
        {&pDLLPath_, &pConfigFile_, &pSourceType_, &pDestType_, &pSourceFolder_, &pDestFolder_, &pException_},
        pException_, result, error);
    // Only the returned flag decides, not result. With "/p/a.so" and the error "disk full" the
    // message is "/p/a.so: start_process : disk full".
    if (failed)
        fail(QStringLiteral(": ") + op + QStringLiteral(" : ") + error);
    return true;
}

} // namespace vx
