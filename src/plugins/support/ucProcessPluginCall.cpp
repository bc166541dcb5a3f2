/*
 * Carries one plug-in export call across the C boundary: RunProcessExport decodes the caller's
 * text buffers with ReadTextRef, hands the result to the work and, when that raises, sends the
 * message back through WriteTextRef. The functions share no state, so nothing is kept between
 * calls. The return code alone tells success, as the exception buffer is left untouched when the
 * work succeeds.
 */
#include "plugins/support/ucProcessPluginCall.h"

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace vx::plugins {

QString ReadTextRef(vx_text_ref ref)
{
    if (!ref || !*ref)
        return QString();
    return platform::fromAnsi(QByteArrayView(*ref, qsizetype(std::strlen(*ref))));
}

void WriteTextRef(vx_text_ref ref, const QString &text, std::size_t bufferSize)
{
    if (!ref || !*ref || bufferSize == 0)
        return;
    const QByteArray ansi = platform::toAnsi(text);
    // One byte is kept for the terminator: with a bufferSize of 4, the text abcdef copies 3 bytes
    // and the zero goes to index 3. A bufferSize of 0 has already returned, so the subtraction
    // cannot wrap.
    const std::size_t n = std::min(std::size_t(ansi.size()), bufferSize - 1);
    std::memcpy(*ref, ansi.constData(), n);
    (*ref)[n] = '\0';
}

int32_t RunProcessExport(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                         vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                         vx_text_ref destFolder, vx_text_ref exception,
                         const std::function<void(const TProcessCall &)> &work)
{
    QString error;
    try {
        TProcessCall call;
        call.iJobId = jobId;
        call.iSeq_Num = runSeq;
        call.sPluginFolder = ReadTextRef(pluginFolder);
        call.sConfigFile = ReadTextRef(configFile);
        call.sSourceType = ReadTextRef(sourceType);
        call.sDestType = ReadTextRef(destType);
        call.sSourceFolder = ReadTextRef(sourceFolder);
        call.sDestFolder = ReadTextRef(destFolder);
        work(call);
        return VX_PLUGIN_OK;
    } catch (const EVxError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    try {
        WriteTextRef(exception, error.left(VX_PLUGIN_EXCEPTION_SIZE - 1), VX_PLUGIN_EXCEPTION_SIZE);
    } catch (...) {
        // Out of memory while reporting: the -1 result still tells the caller.
    }
    return VX_PLUGIN_FAILED;
}

} // namespace vx::plugins
