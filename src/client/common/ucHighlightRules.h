#pragma once
// The code editor's highlighting, as two small text files of our own: a rules file (".edt": the
// words, comments, quotes and parameter marks of a language) and a colour scheme (".scm": one
// colour per kind of token and the editor's own colours). The files are sectioned text:
//
//   [Settings]            CaseSensitive=0, LineComment=--, BlockComment=/* */, Strings='",
//                         Parameters=:@  (a mark followed by a word is a parameter)
//   [Keywords]            words separated by blanks or line breaks
//   [Functions]           likewise
//
//   [Colors]              Default, Keyword, Function, Number, String, Comment, Parameter, Operator
//                         = #rrggbb, optionally followed by "bold";
//                         Background, CaretLine, MarginBack, MarginFore, ModifiedLine, Match = #rrggbb
//
// Lines beginning with ";" or "#" are comments. Both parsers accept what they understand and
// keep their defaults for the rest, so a damaged file never leaves the editor unusable.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace vx::client {

enum class THighlightStyle : int { Default = 0, Keyword, Function, Number, String, Comment, Parameter, Operator };
constexpr int kHighlightStyleCount = 8;

struct THighlightRules {
    bool caseSensitive = false;
    QString lineComment = QStringLiteral("--");
    QString blockCommentStart = QStringLiteral("/*");
    QString blockCommentEnd = QStringLiteral("*/");
    QString stringDelimiters = QStringLiteral("'\"");
    QString parameterMarks = QStringLiteral(":@");
    // Kept upper-cased unless the language is case-sensitive.
    QSet<QString> keywords;
    QSet<QString> functions;
};

struct TStyleColor {
    quint32 rgb = 0x000000;
    bool bold = false;
};

struct TColorScheme {
    TStyleColor styles[kHighlightStyleCount];
    quint32 background = 0xFFFFFF;
    quint32 caretLine = 0xF2F6FF;
    quint32 marginBack = 0xF0F0F0;
    quint32 marginFore = 0x808080;
    quint32 modifiedLine = 0xEAEAEA;
    quint32 match = 0xFFE066;
};

THighlightRules ParseHighlightRules(const QString &text);
TColorScheme ParseColorScheme(const QString &text);

// One run of equally styled characters; positions in UTF-16 units of the text.
struct THighlightRun {
    qsizetype start = 0;
    qsizetype length = 0;
    THighlightStyle style = THighlightStyle::Default;
    friend bool operator==(const THighlightRun &, const THighlightRun &) = default;
};

// Splits a whole text into styled runs (adjacent runs of one style are joined). A comment or
// string left open runs to the end of the text (a string to the end of its line).
QList<THighlightRun> HighlightText(const QString &text, const THighlightRules &rules);

} // namespace vx::client
