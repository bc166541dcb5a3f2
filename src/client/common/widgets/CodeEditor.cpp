/*
 * Wraps Scintilla for editing, change marking, colouring and searching. Scintilla counts positions
 * in bytes of UTF-8, so search and replacement texts are converted first and measured in bytes.
 * Edits come back as SCN_MODIFIED and mark lines through onModified, except while SetText replaces
 * the text. Searches go through findInRange; FindNext uses the text and options that SetSearchText
 * stored, so that call comes first. Changes of rules, scheme, font size or highlighting end in
 * applyScheme, which brings margins, markers and styles into line.
 */
#include "CodeEditor.h"

#include "CodeHighlighter.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>

namespace vx::client {

namespace {

constexpr int kNumberMargin = 0;
constexpr int kModifiedMargin = 1;
// A marker number, not a mask: margin masks and IsLineModified test the bit 1 << 0, which is 1.
constexpr int kModifiedMarker = 0;
// Scintilla leaves indicators below 8 to lexers, so styling does not disturb the match marks.
constexpr int kMatchIndicator = 8;

QString ReadWholeFile(const QString &path)
{
    QString text;
    ReadTextFile(path, TTextEncoding::Utf8, text);
    return text;
}

} // namespace

CodeEditor::CodeEditor(QWidget *parent) : QsciScintilla(parent), highlighter_(new TCodeHighlighter(this))
{
    setUtf8(true);
    setEolMode(QsciScintilla::EolUnix);
    setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
    setMarginWidth(kNumberMargin, QStringLiteral("00000"));
    setMarginType(kModifiedMargin, QsciScintilla::SymbolMargin);
    setMarginWidth(kModifiedMargin, 5);
    setMarginMarkerMask(kModifiedMargin, 1 << kModifiedMarker);
    setMarginSensitivity(kModifiedMargin, false);
    markerDefine(QsciScintilla::FullRectangle, kModifiedMarker);
    // Keeps the change marker out of the number margin; the narrow margin beside it shows it.
    setMarginMarkerMask(kNumberMargin, 0);
    indicatorDefine(QsciScintilla::FullBoxIndicator, kMatchIndicator);
    setCaretLineVisible(true);
    // The horizontal scroll bar follows the longest line instead of a fixed width.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    setLexer(highlighter_);
    // Built-in rules until a caller loads its own files.
    highlighter_->SetRules(ParseHighlightRules(ReadWholeFile(HighlighterFilePath(QStringLiteral("SQLKeywords.edt")))));
    applyScheme();

    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { emit caretMoved(CaretLine(), CaretColumn()); });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char *, int, int linesAdded, int, int, int, int, int) {
                onModified(position, modificationType, linesAdded);
            });
}

QString CodeEditor::HighlighterFilePath(const QString &fileName)
{
    const QString local = QCoreApplication::applicationDirPath() + u'/' + fileName;
    if (QFileInfo::exists(local))
        return local;
    return QStringLiteral(":/highlighters/") + fileName;
}

void CodeEditor::LoadHighlighter(const QString &rulesFile, const QString &schemeFile)
{
    highlighter_->SetRules(ParseHighlightRules(ReadWholeFile(HighlighterFilePath(rulesFile))));
    const TColorScheme scheme = ParseColorScheme(ReadWholeFile(HighlighterFilePath(schemeFile)));
    highlighter_->SetScheme(scheme, font());
    applyScheme();
}

void CodeEditor::SetHighlighting(bool on)
{
    highlighter_->SetEnabled(on);
    applyScheme();
}

// Takes the scheme the highlighter holds now and applies it again with a fixed-width font of
// fontSize_ points, so it serves a new scheme and a new size alike.
void CodeEditor::applyScheme()
{
    QFont editorFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    editorFont.setPointSize(fontSize_);
    const TColorScheme &scheme = highlighter_->Scheme();
    highlighter_->SetScheme(scheme, editorFont);
    setMarginsFont(editorFont);
    setMarginsBackgroundColor(QColor(QRgb(scheme.marginBack)));
    setMarginsForegroundColor(QColor(QRgb(scheme.marginFore)));
    setMarkerBackgroundColor(QColor(QRgb(scheme.modifiedLine)), kModifiedMarker);
    setMarkerForegroundColor(QColor(QRgb(scheme.modifiedLine)), kModifiedMarker);
    setCaretLineBackgroundColor(QColor(QRgb(scheme.caretLine)));
    setIndicatorForegroundColor(QColor(QRgb(scheme.match)), kMatchIndicator);
    setMarginWidth(kNumberMargin, QStringLiteral("00000"));
    // The lexer restyles on the next paint; recolour what is already there now.
    recolor();
}

void CodeEditor::SetText(const QString &text)
{
    // setText reports its insertions like typing does; the flag makes onModified ignore them, or
    // the whole new text would be marked as modified.
    settingText_ = true;
    setText(text);
    settingText_ = false;
    markerDeleteAll(kModifiedMarker);
    // Undo cannot go back to the text that was replaced.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    if (!searchText_.isEmpty())
        SetSearchText(searchText_, searchOptions_);
}

int CodeEditor::CaretLine() const
{
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

int CodeEditor::CaretColumn() const
{
    // SCI_GETCOLUMN expands tabs: with tab stops every 8 columns, a caret behind one leading tab
    // is in column 9, not 2.
    const long pos = const_cast<CodeEditor *>(this)->SendScintilla(SCI_GETCURRENTPOS);
    return int(const_cast<CodeEditor *>(this)->SendScintilla(SCI_GETCOLUMN, pos)) + 1;
}

void CodeEditor::MoveCaretToStart()
{
    SendScintilla(SCI_GOTOPOS, 0L);
}

void CodeEditor::SetFontSize(int points)
{
    // A size of zero or less is ignored and the current one kept.
    if (points <= 0)
        return;
    fontSize_ = points;
    applyScheme();
}

void CodeEditor::InsertAtCaret(const QString &text)
{
    if (hasSelectedText())
        removeSelectedText();
    const QByteArray bytes = text.toUtf8();
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    SendScintilla(SCI_INSERTTEXT, pos, bytes.constData());
    // The caret moves by bytes, not characters: an inserted "é" moves it by 2.
    SendScintilla(SCI_GOTOPOS, pos + long(bytes.size()));
}

void CodeEditor::UpperCaseSelection()
{
    if (hasSelectedText() && !isReadOnly())
        SendScintilla(SCI_UPPERCASE);
}

void CodeEditor::LowerCaseSelection()
{
    if (hasSelectedText() && !isReadOnly())
        SendScintilla(SCI_LOWERCASE);
}

bool CodeEditor::LoadFromFile(const QString &fileName, TTextEncoding encoding)
{
    QString text;
    // A failed read leaves the present text, marks and undo history untouched.
    if (!ReadTextFile(fileName, encoding, text))
        return false;
    SetText(text);
    return true;
}

bool CodeEditor::IsLineModified(int line) const
{
    return (const_cast<CodeEditor *>(this)->markersAtLine(line) & (1 << kModifiedMarker)) != 0;
}

void CodeEditor::onModified(int position, int modificationType, int linesAdded)
{
    // Scintilla also reports style and marker changes here. Letting only insertions and deletions
    // through keeps the markerAdd below from setting off further marking.
    if (settingText_ || !(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    const int first = int(SendScintilla(SCI_LINEFROMPOSITION, long(position)));
    for (int line = first; line <= first + qMax(linesAdded, 0); ++line) {
        // Scintilla would add a second marker to a line that has one.
        if (!IsLineModified(line))
            markerAdd(line, kModifiedMarker);
    }
}

int CodeEditor::searchFlags(const TSearchOptions &options) const
{
    return (options.caseSensitive ? SCFIND_MATCHCASE : 0) | (options.wholeWordsOnly ? SCFIND_WHOLEWORD : 0);
}

bool CodeEditor::findInRange(const QByteArray &needle, int flags, long from, long to, long &start, long &end)
{
    // An empty needle never matches, which ends the callers' loops at once. A start beyond the end
    // is refused because Scintilla would then search backwards.
    if (needle.isEmpty() || from > to)
        return false;
    SendScintilla(SCI_SETSEARCHFLAGS, flags);
    SendScintilla(SCI_SETTARGETSTART, from);
    SendScintilla(SCI_SETTARGETEND, to);
    // A match also becomes the target, which ReplaceAll relies on when it replaces the target.
    start = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
    if (start < 0)
        return false;
    end = SendScintilla(SCI_GETTARGETEND);
    return true;
}

int CodeEditor::SetSearchText(const QString &text, const TSearchOptions &options)
{
    ClearSearchText();
    searchText_ = text;
    searchOptions_ = options;
    const QByteArray needle = text.toUtf8();
    const long length = SendScintilla(SCI_GETLENGTH);
    const int flags = searchFlags(options);
    SendScintilla(SCI_SETINDICATORCURRENT, kMatchIndicator);
    long pos = 0, start = 0, end = 0;
    while (findInRange(needle, flags, pos, length, start, end)) {
        ++matchCount_;
        if (options.highlightResults)
            SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
        // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2 and counts twice.
        pos = end > start ? end : start + 1;
    }
    return matchCount_;
}

// Walks the text run by run, marked and unmarked in turn, and counts the marked runs. Matches that
// touch form one run and count once.
int CodeEditor::MarkedMatchCount() const
{
    auto *self = const_cast<CodeEditor *>(this);
    const long length = self->SendScintilla(SCI_GETLENGTH);
    int count = 0;
    long pos = 0;
    while (pos < length) {
        const long end = self->SendScintilla(SCI_INDICATOREND, kMatchIndicator, pos);
        if (self->SendScintilla(SCI_INDICATORVALUEAT, kMatchIndicator, pos) != 0)
            ++count;
        // A run end that does not advance, as when no mark was ever set, would otherwise loop
        // forever.
        if (end <= pos)
            break;
        pos = end;
    }
    return count;
}

bool CodeEditor::FindNext()
{
    long start = 0, end = 0;
    // Starting behind the selection keeps the match selected by the previous call from being found
    // again.
    const long from = SendScintilla(SCI_GETSELECTIONEND);
    if (!findInRange(searchText_.toUtf8(), searchFlags(searchOptions_), from, SendScintilla(SCI_GETLENGTH), start,
                     end))
        return false;
    SendScintilla(SCI_SETSEL, start, end);
    return true;
}

void CodeEditor::ClearSearchText()
{
    searchText_.clear();
    matchCount_ = 0;
    // SCI_INDICATORCLEARRANGE works on the current indicator, so it is chosen first.
    SendScintilla(SCI_SETINDICATORCURRENT, kMatchIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
}

int CodeEditor::ReplaceAll(const QString &findText, const QString &replacement, const TSearchOptions &options)
{
    const QByteArray needle = findText.toUtf8();
    const QByteArray with = replacement.toUtf8();
    long from = 0, to = SendScintilla(SCI_GETLENGTH);
    if (hasSelectedText()) {
        from = SendScintilla(SCI_GETSELECTIONSTART);
        to = SendScintilla(SCI_GETSELECTIONEND);
    }
    const int flags = searchFlags(options);
    int count = 0;
    long start = 0, end = 0;
    SendScintilla(SCI_BEGINUNDOACTION);
    while (findInRange(needle, flags, from, to, start, end)) {
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.constData());
        ++count;
        // The end of the range moves with the text: replacing a 1-byte match at 0 by 3 bytes in a
        // range of 0 to 5 gives an end of 7. The search goes on at 3, behind the new text, so
        // replacing "a" by "aa" ends too.
        to += long(with.size()) - (end - start);
        from = start + long(with.size());
        if (end == start)
            ++from;
    }
    SendScintilla(SCI_ENDUNDOACTION);
    if (!searchText_.isEmpty())
        SetSearchText(searchText_, searchOptions_);
    return count;
}

bool CodeEditor::SearchQuotedText(const QString &message)
{
    const qsizetype quote = message.indexOf(u'\'');
    if (quote < 0)
        return false;
    QString part = message.mid(quote + 1);
    part.remove(u'\'');
    part.remove(u'"');
    // FindNext starts from the selection's end, so the caret goes to the start first. For "no
    // column 'abc'" the text searched is abc; with nothing behind the quote the search is empty
    // and the result false.
    MoveCaretToStart();
    TSearchOptions options;
    options.highlightResults = true;
    SetSearchText(part, options);
    return FindNext();
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    if (singleLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepting the event keeps it from travelling on to the parent widget.
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void CodeEditor::dropEvent(QDropEvent *event)
{
    const QString text = dropText_ ? dropText_(event->mimeData(), event->modifiers()) : QString();
    if (text.isEmpty() || isReadOnly()) {
        QsciScintilla::dropEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // With a selection the dropped text replaces it, wherever the drop lands; otherwise the caret
    // first moves to the drop point, since InsertAtCaret inserts there.
    if (!hasSelectedText()) {
        const long pos = SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y());
        SendScintilla(SCI_GOTOPOS, pos);
    }
    InsertAtCaret(text);
    event->acceptProposedAction();
}

} // namespace vx::client
