#pragma once
// A fixed-size, zero-terminated Windows-1252 buffer handed to a plug-in "by reference": the
// plug-in receives the address of a variable that holds the buffer's address. The adapters own
// these buffers for as long as the plug-in is loaded.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace vx {

class TPluginBuffer {
public:
    explicit TPluginBuffer(std::size_t size);
    TPluginBuffer(const TPluginBuffer &) = delete;
    TPluginBuffer &operator=(const TPluginBuffer &) = delete;

    // Copies the text as ANSI; false (buffer emptied) when it needs more than size() - 1 bytes.
    bool assign(const QString &text);
    void clear();
    // The text up to the first zero byte.
    QString text() const;
    // After a call: a plug-in may have written up to the last byte without a terminator, or
    // changed the variable it was handed; both are put right before the buffer is read.
    void seal();
    // The argument a plug-in export receives.
    char **ref() { return &address_; }
    std::size_t size() const { return size_; }
    // The largest text, in bytes, that fits.
    std::size_t capacity() const { return size_ - 1; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> data_;
    char *address_;
};

// Runs one plug-in export call. True when it failed: a -1 result (error = the exception
// buffer's text) or an error raised inside the plug-in (error = its message). The buffers are
// sealed afterwards either way.
bool CallPluginExport(const std::function<int32_t()> &call, std::initializer_list<TPluginBuffer *> buffers,
                      const TPluginBuffer &exception, int32_t &result, QString &error);

} // namespace vx
