#pragma once
// Results a node builds into the buffer it keeps from the previous record (TExprNode::built).
// A rule gives a new text for every record, and most are short and dropped before the next
// record: the node's buffer is then held by nothing else and is filled again in place, so a
// short result costs no allocation. A buffer still held elsewhere (a variable, a pending
// argument) is left to its holder and the node takes a new one, so no result ever changes
// under a holder. Long results are handed over instead of kept.
#include "expr/ucExprTree.h"

#include <QString>
#include <QStringView>

namespace vx {

// The longest result a node keeps.
inline constexpr qsizetype kKeptResultChars = 256;

// n (> 0) characters to fill, then EndResult.
QChar *BeginResult(const TExprNode &node, qsizetype n);
QString EndResult(const TExprNode &node);

// A text copied into the node's buffer (non-empty).
QString ResultOf(const TExprNode &node, QStringView text);
QString ResultOfLatin1(const TExprNode &node, const char *text, qsizetype n);
// text.mid(from, n) as QString gives it, built in the node's buffer when it is a proper part.
QString MidResult(const TExprNode &node, const QString &text, qsizetype from, qsizetype n);
// A whole number in decimal, as QString::number gives it.
QString IntegerResult(const TExprNode &node, qint64 value);

} // namespace vx
