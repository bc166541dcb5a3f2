/*
 * Builds one text out of entries that arrive one at a time, with a style deciding the label, the
 * separators, the group breaks and the limit. AddTemplateLinks feeds it from a query until the
 * rows run out or Add returns false; Text then gives the result.
 */
#include "ucLinkList.h"

#include "common/vxSqlStatement.h"

#include <utility>

namespace vx::client {

namespace {
const QString kContinuation = QStringLiteral("\n") + QString(21, QLatin1Char(' '));
}

TLinkListStyle TLinkListStyle::Compact(const QString &label) {
  TLinkListStyle s;
  s.label = label;
  s.groupSize = 25;
  s.groupBreak = kContinuation;
  s.endText = QStringLiteral("\n");
  return s;
}

TLinkListStyle TLinkListStyle::Grouped(const QString &label) {
  TLinkListStyle s;
  s.label = label;
  s.entrySuffix = QStringLiteral("   ");
  s.groupSize = 25;
  s.groupBreak = kContinuation;
  s.maxEntries = 50;
  s.overflowMark = QStringLiteral("...");
  s.endText = QStringLiteral("\n");
  return s;
}

TLinkListStyle TLinkListStyle::Lines(const QString &label, int limit) {
  TLinkListStyle s;
  s.label = label;
  s.entrySuffix = QStringLiteral("\n");
  s.maxEntries = limit;
  s.overflowMark = QStringLiteral("...");
  return s;
}

TLinkList::TLinkList(TLinkListStyle style) : style_(std::move(style)) {}

bool TLinkList::Add(const QString &entry) {
  if (ended_) return false;
  if (count_ == 0) text_ = style_.label;
  text_ += entry + style_.entrySuffix;
  ++count_;
  if (style_.groupSize > 0 && count_ % style_.groupSize == 0) text_ += style_.groupBreak;
  // With Grouped, entry 50 first gets its group break and then the "...", so the mark stands on a
  // line of its own.
  if (style_.maxEntries > 0 && count_ >= style_.maxEntries) {
    text_ += style_.overflowMark;
    ended_ = true;
  }
  return !ended_;
}

QString TLinkList::Text() const {
  if (count_ == 0) return {};
  // The end text is added to a copy, so Text can be called repeatedly. An ended list already
  // carries its mark instead.
  return ended_ ? text_ : text_ + style_.endText;
}

QString TLinkList::TemplateEntry(const QString &mainCode, const QString &verNum) {
  return QStringLiteral("[") + mainCode + QLatin1Char(':') + verNum + QLatin1Char(']');
}

void AddTemplateLinks(SqlStatement &rows, TLinkList &list) {
  while (rows.next()) {
    // Codes are read as numbers and written as whole ones: 12 and 3 give "[12:3]".
    if (!list.Add(TLinkList::TemplateEntry(QString::number(qint64(rows.numberValue(0))),
                                           QString::number(qint64(rows.numberValue(1))))))
      break;
  }
}

}  // namespace vx::client
