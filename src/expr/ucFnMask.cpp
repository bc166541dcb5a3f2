#include "expr/ucFnMask.h"

#include <algorithm>

namespace vx {

namespace {

// Signed 32-bit arithmetic with two's-complement wrap-around for products and sums.
inline int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Truncating division; nullopt for a zero divisor.
inline std::optional<int32_t> div(int32_t a, int32_t b)
{
    if (b == 0)
        return std::nullopt;
    if (a == INT32_MIN && b == -1)
        return INT32_MIN;  // wraps, as the hardware's quotient would
    return a / b;
}

} // namespace

QString Shuffle(const QString &value, int32_t key)
{
    QString r;
    r.reserve(value.size());
    const int64_t w = QString::number(key).size();
    int32_t k = key;
    for (qsizetype i = 0; i < value.size(); ++i) {
        int64_t p = 0;
        switch (i % 4) {
        case 0: p = (k % 2) + 1; break;
        case 1: p = r.size() - w + 1; break;
        case 2: p = (k % 3) + 1; break;
        default: p = r.size() + 2; break;
        }
        const qsizetype at = qsizetype(std::clamp<int64_t>(p, 1, r.size() + 1)) - 1;
        r.insert(at, value[i]);
        k = add(k, 1);
    }
    return r;
}

std::optional<int32_t> GetMaskedGroupItemIndex(const QString &value, int32_t key, int32_t itemCount)
{
    const int32_t c = itemCount;
    if (c <= 0)
        return 0;
    if (value.size() <= 1)
        return c - 1;
    const int32_t f = value.front().unicode();
    const int32_t l = value.back().unicode();
    const int32_t d = f - l;
    const int32_t e = l - f;
    const int32_t m = c - 1;
    const int32_t k = key;
    std::optional<int32_t> cand[6];
    if (k < c) {
        cand[0] = mul(d, k);
        cand[1] = mul(d, k / 2);
        cand[2] = mul(e, k);
        cand[3] = mul(e, k / 2);
        cand[4] = div(e, k);
        cand[5] = div(e, k / 2);
    } else {
        cand[0] = div(d, k);
        cand[1] = mul(k / 6, d);
        cand[2] = div(e, k);
        cand[3] = div(e, k / 6);
        cand[4] = div(e, k / 4);
        cand[5] = div(e, k / 8);
    }
    // All six are computed first: a zero divisor anywhere leaves the number without an index.
    for (const auto &x : cand)
        if (!x)
            return std::nullopt;
    int64_t r = 0;
    bool found = false;
    for (const auto &x : cand) {
        if (*x != 0 && *x <= m) {
            r = *x;
            found = true;
            break;
        }
    }
    if (!found)
        r = k < c / 2 ? add(k, f) / c : add(k, l) / c;
    // In 64 bits: the magnitude of the least 32-bit number is not a 32-bit number.
    if (r < 0)
        r = -r;
    if (r > m)
        r /= 2;
    if (r > m)
        r /= 4;
    if (r > m)
        r /= 6;
    if (r > m)
        r = m;
    return int32_t(r);
}

} // namespace vx
