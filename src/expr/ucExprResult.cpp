#include "expr/ucExprResult.h"

#include <algorithm>

namespace vx {

namespace {

// A new buffer has room for a typical field's text, so that it rarely grows later.
constexpr qsizetype kFirstCapacity = 32;

} // namespace

QChar *BeginResult(const TExprNode &node, qsizetype n)
{
    QString &b = node.built;
    // isDetached is false for a null text and for a buffer still held elsewhere.
    if (n <= kKeptResultChars && b.isDetached() && b.capacity() >= n) {
        if (b.size() != n)  // a rule's results often keep their length from record to record
            b.resize(n);
    } else {
        QString fresh;
        if (n <= kKeptResultChars)
            fresh.reserve(std::max(n, kFirstCapacity));
        fresh.resize(n);
        b = std::move(fresh);
    }
    return b.data();
}

QString EndResult(const TExprNode &node)
{
    if (node.built.size() > kKeptResultChars)
        return std::move(node.built);
    return node.built;
}

QString ResultOf(const TExprNode &node, QStringView text)
{
    std::copy(text.begin(), text.end(), BeginResult(node, text.size()));
    return EndResult(node);
}

QString ResultOfLatin1(const TExprNode &node, const char *text, qsizetype n)
{
    QChar *p = BeginResult(node, n);
    for (qsizetype i = 0; i < n; ++i)
        p[i] = QLatin1Char(text[i]);
    return EndResult(node);
}

QString MidResult(const TExprNode &node, const QString &text, qsizetype from, qsizetype n)
{
    if (from < 0 || n <= 0 || from > text.size() - n || n == text.size())
        return text.mid(from, n);
    return ResultOf(node, QStringView(text).mid(from, n));
}

QString IntegerResult(const TExprNode &node, qint64 value)
{
    char buf[24];
    int len = 0;
    quint64 a = value < 0 ? 0 - quint64(value) : quint64(value);
    char tmp[24];
    int t = 0;
    do {
        tmp[t++] = char('0' + a % 10);
        a /= 10;
    } while (a);
    if (value < 0)
        buf[len++] = '-';
    while (t)
        buf[len++] = tmp[--t];
    return ResultOfLatin1(node, buf, len);
}

} // namespace vx
