#pragma once
// The "links to existing template(s)" texts the catalogue windows show before they refuse a delete
// or ask before an edit: a label, one entry per using row, line breaks after groups of entries,
// and an end mark once the list is long enough. Each catalogue has its own layout (TLinkListStyle).

#include <QString>

namespace vx {
class SqlStatement;
}

namespace vx::client {

struct TLinkListStyle {
  QString label;            // written before the first entry (a list without rows stays empty)
  QString entrySuffix;      // written after every entry
  int groupSize = 0;        // after every groupSize-th entry groupBreak follows (0: no groups)
  QString groupBreak;
  int maxEntries = 0;       // after this many entries overflowMark ends the list (0: no limit)
  QString overflowMark;
  QString endText;          // written after the last entry when the list did not overflow

  // "[1:2][3:1]..." on one line per 25 entries, every row listed (validation messages).
  static TLinkListStyle Compact(const QString &label);
  // "[1:2]   [3:1]   ..." in groups of 25, "..." after 50 entries (data folders).
  static TLinkListStyle Grouped(const QString &label);
  // One entry per line, "..." after `limit` entries (user sequences 30, bulk loaders 25).
  static TLinkListStyle Lines(const QString &label, int limit);
};

class TLinkList {
 public:
  explicit TLinkList(TLinkListStyle style);

  // Adds one entry; false once the list has ended (the caller stops reading rows).
  bool Add(const QString &entry);
  bool HasRows() const { return count_ > 0; }
  bool Ended() const { return ended_; }
  // The finished text: empty without rows.
  QString Text() const;

  // "[" + main code + ":" + version + "]"
  static QString TemplateEntry(const QString &mainCode, const QString &verNum);

 private:
  TLinkListStyle style_;
  QString text_;
  int count_ = 0;
  bool ended_ = false;
};

// Adds "[main code:version]" for each row of the executed statement (main code and version its
// first two columns) until the list ends.
void AddTemplateLinks(SqlStatement &rows, TLinkList &list);

}  // namespace vx::client
