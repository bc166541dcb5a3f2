/*
 * Lends text buffers to plug-in exports and turns the outcome of a call into a flag and a message.
 * A caller fills a buffer with assign, passes its ref() to the export inside CallPluginExport, and
 * reads it with text once that has sealed it.
 */
#include "common/ucPluginBuffer.h"

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <cstring>
#include <exception>

namespace vx {

// The size must be at least 1, because clear writes byte 0 and seal writes byte size - 1.
TPluginBuffer::TPluginBuffer(std::size_t size)
    : size_(size), data_(new char[size]()), address_(data_.get())
{
}

bool TPluginBuffer::assign(const QString &text)
{
    const QByteArray ansi = platform::toAnsi(text);
    if (std::size_t(ansi.size()) > capacity()) {
        clear();
        return false;
    }
    std::memcpy(data_.get(), ansi.constData(), std::size_t(ansi.size()));
    data_[ansi.size()] = '\0';
    return true;
}

void TPluginBuffer::clear()
{
    data_[0] = '\0';
    address_ = data_.get();
}

QString TPluginBuffer::text() const
{
    return platform::fromAnsi(QByteArrayView(data_.get(), qsizetype(strnlen(data_.get(), size_))));
}

void TPluginBuffer::seal()
{
    address_ = data_.get();
    data_[size_ - 1] = '\0';
}

bool CallPluginExport(const std::function<int32_t()> &call, std::initializer_list<TPluginBuffer *> buffers,
                      const TPluginBuffer &exception, int32_t &result, QString &error)
{
    bool failed = false;
    // Zeroed first, so a call that throws leaves 0 here and not a stale value.
    result = 0;
    try {
        result = call();
    } catch (const EVxError &e) {
        failed = true;
        error = e.message();
    } catch (const std::exception &e) {
        failed = true;
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failed = true;
        error = QStringLiteral("unknown error");
    }
    // Sealing comes before the exception text is read. Only the buffers listed are sealed, so the
    // exception buffer belongs in the list too.
    for (TPluginBuffer *b : buffers)
        b->seal();
    if (!failed && result == -1) {
        failed = true;
        error = exception.text();
    }
    return failed;
}

} // namespace vx
