/*
 * Matches a value against a wildcard mask from left to right, remembering only the latest star. On
 * a mismatch that star takes one more character and the walk resumes behind it. Sets are parsed
 * when the walk reaches them, so a broken one raises only then.
 */
#include "expr/ucExprMask.h"

#include "expr/ucExprErrors.h"

namespace vx {

namespace {

inline char32_t fold(QChar c) { return c.toCaseFolded().unicode(); }

// Length of the set that starts at mask[i] == '['; raises on a set without its "]".
qsizetype setEnd(QStringView mask, qsizetype i)
{
    // Gives the index of the "]" itself; "[]" is an empty set that matches nothing.
    for (qsizetype k = i + 1; k < mask.size(); ++k)
        if (mask[k] == u']')
            return k;
    throw EExprRuntimeFault(QStringLiteral("'") + mask.toString() +
                            QStringLiteral("' is an invalid mask at (") + QString::number(i + 1) +
                            QStringLiteral(")"));
}

bool inSet(QChar c, QStringView set)
{
    const char32_t f = fold(c);
    for (qsizetype k = 0; k < set.size(); ++k) {
        // A hyphen makes a range only between two characters; in "a-" it stands for itself. A
        // reversed range such as "z-a" matches nothing.
        if (k + 2 < set.size() && set[k + 1] == u'-') {
            const char32_t lo = fold(set[k]);
            const char32_t hi = fold(set[k + 2]);
            if (f >= lo && f <= hi)
                return true;
            k += 2;
        } else if (fold(set[k]) == f) {
            return true;
        }
    }
    return false;
}

} // namespace

bool MatchesFileMask(QStringView value, QStringView mask, bool sqlLike)
{
    auto isStar = [&](QChar c) { return c == u'*' || (sqlLike && c == u'%'); };
    auto isAny = [&](QChar c) { return c == u'?' || (sqlLike && c == u'_'); };
    // Greedy matching with one back-track point, the classic wildcard walk.
    qsizetype v = 0, m = 0;
    qsizetype starM = -1, starV = 0;
    while (v < value.size()) {
        if (m < mask.size()) {
            const QChar mc = mask[m];
            if (isStar(mc)) {
                // The star starts out matching nothing, and starM points just behind it.
                starM = ++m;
                starV = v;
                continue;
            }
            if (mc == u'[') {
                const qsizetype end = setEnd(mask, m);
                if (inSet(value[v], mask.sliced(m + 1, end - m - 1))) {
                    ++v;
                    m = end + 1;
                    continue;
                }
            } else if (isAny(mc) || fold(mc) == fold(value[v])) {
                ++v;
                ++m;
                continue;
            }
        }
        if (starM < 0)
            return false;
        // With "a*bd" on "abcbd", "b" matches but "c" is not "d", so the star grows until the last
        // "bd" fits.
        m = starM;
        v = ++starV;
    }
    // Stars left over match the empty rest.
    while (m < mask.size() && isStar(mask[m]))
        ++m;
    if (m < mask.size() && mask[m] == u'[')
        setEnd(mask, m);  // a broken set is an error even where nothing is left to match
    return m == mask.size();
}

} // namespace vx
