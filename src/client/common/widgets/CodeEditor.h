#pragma once
// The suite's editor for SQL, rules and scripts, over QScintilla: line numbers, a margin that
// marks lines modified since the text was set, highlighting from a rules file and a colour
// scheme of our own (ucHighlightRules.h), a read-only mode, the caret's line and column, a font
// size, text dropped at the drop point, selections replaced or converted, files loaded in a
// chosen encoding, and searching with every match marked, find-next without wrap-around and
// replace-all.
#include "client/common/ucTextFileEncoding.h"

#include <Qsci/qsciscintilla.h>

#include <functional>

class QMimeData;

namespace vx::client {

class TCodeHighlighter;

struct TSearchOptions {
    bool caseSensitive = false;
    bool wholeWordsOnly = false;
    bool highlightResults = false;
};

class CodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget *parent = nullptr);

    // Loads the highlighting rules and colour scheme, each a file name looked up in the program's
    // folder; a file missing there is taken from the copy built into the program.
    void LoadHighlighter(const QString &rulesFile, const QString &schemeFile);
    // The main window's keyword-highlighting switch.
    void SetHighlighting(bool on);
    // The full path a highlighter file is read from (program folder, else the built-in copy).
    static QString HighlighterFilePath(const QString &fileName);

    QString Text() const { return text(); }
    // Replaces the whole text; the modified-line marks and the undo history start afresh.
    void SetText(const QString &text);
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool IsReadOnly() const { return isReadOnly(); }

    // 1-based line and column of the caret.
    int CaretLine() const;
    int CaretColumn() const;
    void MoveCaretToStart();
    void SetFontSize(int points);
    int FontSize() const { return fontSize_; }

    // Inserts at the caret, replacing the selection if there is one; the caret ends behind it.
    void InsertAtCaret(const QString &text);
    void UpperCaseSelection();
    void LowerCaseSelection();

    bool LoadFromFile(const QString &fileName, TTextEncoding encoding);
    bool SaveToFile(const QString &fileName) const { return WriteTextFileUtf8(fileName, text()); }

    // 0-based line number; true when the line was typed into since the text was set.
    bool IsLineModified(int line) const;
    // A rule is one line: Enter is swallowed.
    void SetSingleLine(bool singleLine) { singleLine_ = singleLine; }

    // Searching. SetSearchText counts the matches of the whole text and, when asked, marks them
    // all; FindNext selects the next match after the caret (false at the end: no wrap-around);
    // ClearSearchText removes the marks.
    int SetSearchText(const QString &text, const TSearchOptions &options);
    const QString &SearchText() const { return searchText_; }
    int SearchMatchCount() const { return matchCount_; }
    int MarkedMatchCount() const;
    bool FindNext();
    void ClearSearchText();
    // Replaces every match inside the selection, or in the whole text without one, as one undo
    // step, and returns how many were replaced.
    int ReplaceAll(const QString &findText, const QString &replacement, const TSearchOptions &options);
    // The part of an error message behind its first single quote, quotes removed, searched from
    // the start of the text and selected; a message without a single quote changes nothing.
    bool SearchQuotedText(const QString &message);

    // Turns a drop into the text to insert (empty: the editor's own handling).
    using TDropTextProvider = std::function<QString(const QMimeData *, Qt::KeyboardModifiers)>;
    void SetDropTextProvider(TDropTextProvider provider) { dropText_ = std::move(provider); }

signals:
    void caretMoved(int line, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int searchFlags(const TSearchOptions &options) const;
    // The next match in [from, to) as byte positions, or false.
    bool findInRange(const QByteArray &needle, int flags, long from, long to, long &start, long &end);
    void applyScheme();
    void onModified(int position, int modificationType, int linesAdded);

    TCodeHighlighter *highlighter_;
    int fontSize_ = 10;
    bool singleLine_ = false;
    bool settingText_ = false;
    QString searchText_;
    TSearchOptions searchOptions_;
    int matchCount_ = 0;
    TDropTextProvider dropText_;
};

} // namespace vx::client
