// The link lists of the catalogue windows at the lengths where their layouts change.
#include <gtest/gtest.h>

#include "client/refdata/ucLinkList.h"

using vx::client::TLinkList;
using vx::client::TLinkListStyle;

namespace {

// Feeds rows numbered from 1, all with version 1, until Add returns false. The row that gets the
// false is counted too, so added gives the number of rows read.
QString Build(const TLinkListStyle &style, int rows, int *added = nullptr) {
  TLinkList list(style);
  int n = 0;
  for (int i = 1; i <= rows; ++i) {
    ++n;
    if (!list.Add(TLinkList::TemplateEntry(QString::number(i), QStringLiteral("1")))) break;
  }
  if (added) *added = n;
  return list.Text();
}

// The suffix follows every entry, the last one included; from 1 to 2 without a suffix gives
// "[1:1][2:1]".
QString Entries(int from, int to, const QString &suffix = {}) {
  QString s;
  for (int i = from; i <= to; ++i) s += QStringLiteral("[%1:1]").arg(i) + suffix;
  return s;
}

const QString kBreak = QStringLiteral("\n") + QString(21, QLatin1Char(' '));

}  // namespace

TEST(LinkList, CompactListsEveryRowTwentyFivePerLine) {
  const auto style = TLinkListStyle::Compact(QStringLiteral("Source :        "));
  // With no rows even the heading is left out.
  EXPECT_EQ(Build(style, 0), QString());
  EXPECT_EQ(Build(style, 2), QStringLiteral("Source :        [1:1][2:1]\n"));
  // Row 26 opens the second line, so the break stands between entries and the text still closes
  // with a plain newline.
  EXPECT_EQ(Build(style, 30),
            QStringLiteral("Source :        ") + Entries(1, 25) + kBreak + Entries(26, 30) + "\n");
}

TEST(LinkList, GroupedStopsAfterFiftyEntries) {
  const auto style = TLinkListStyle::Grouped(QStringLiteral("Source:\n"));
  const QString three = QStringLiteral("   ");
  EXPECT_EQ(Build(style, 1), QStringLiteral("Source:\n[1:1]   \n"));
  int read = 0;
  // The 50th entry completes the second group of 25, so a break precedes the dots and no newline
  // follows them.
  EXPECT_EQ(Build(style, 60, &read), QStringLiteral("Source:\n") + Entries(1, 25, three) + kBreak +
                                         Entries(26, 50, three) + kBreak + "...");
  EXPECT_EQ(read, 50);  // the 51st row is never read
}

TEST(LinkList, LinesEndWithDotsAtTheLimitEvenWhenNothingFollows) {
  const auto style = TLinkListStyle::Lines(QStringLiteral("Source :\n"), 30);
  EXPECT_EQ(Build(style, 29), QStringLiteral("Source :\n") + Entries(1, 29, "\n"));
  EXPECT_EQ(Build(style, 30), QStringLiteral("Source :\n") + Entries(1, 30, "\n") + "...");
  // Add refuses further rows at the 30th, so a 31st cannot alter the text.
  EXPECT_EQ(Build(style, 31), Build(style, 30));
}
