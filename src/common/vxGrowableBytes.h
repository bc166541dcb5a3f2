#pragma once
// Bytes appended at the end of one buffer whose room is kept from use to use: clear() and
// truncate() keep it, so a buffer that has grown allocates nothing more. The caller writes into
// room() and then counts what it wrote with added().
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace vx {

class GrowableBytes {
public:
    // minGrowth: the least a growing buffer adds beyond what it needs at once.
    explicit GrowableBytes(size_t minGrowth) : minGrowth_(minGrowth) {}

    // Room for bytes more at the end.
    char *room(size_t bytes) { return used_ + bytes <= capacity_ ? bytes_.get() + used_ : grow(bytes); }
    void added(size_t bytes) { used_ += bytes; }
    void put(char c)
    {
        *room(1) = c;
        ++used_;
    }
    const char *data() const { return bytes_.get(); }
    size_t size() const { return used_; }
    void truncate(size_t size) { used_ = std::min(used_, size); }
    void clear() { used_ = 0; }

private:
    char *grow(size_t bytes)
    {
        const size_t capacity = std::max(capacity_ * 2, used_ + bytes + minGrowth_);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (used_ > 0)
            memcpy(grown.get(), bytes_.get(), used_);
        bytes_ = std::move(grown);
        capacity_ = capacity;
        return bytes_.get() + used_;
    }
    // Not a vector or a QByteArray: growing a vector fills the new room with zeros first, and a
    // QByteArray's size would be set at every value.
    std::unique_ptr<char[]> bytes_;
    size_t used_ = 0, capacity_ = 0;
    size_t minGrowth_;
};

} // namespace vx
