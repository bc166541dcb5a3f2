/*
 * Colours the text of a QScintilla editor with styles worked out by HighlightText from a rule set.
 * SetScheme copies a colour scheme into the lexer's per-style fonts and colours, and styleText
 * gives each stretch of text its style number. The two meet in that number, so a scheme can change
 * without new rules.
 */
#include "CodeHighlighter.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace vx::client {

TCodeHighlighter::TCodeHighlighter(QObject *parent) : QsciLexerCustom(parent) {}

void TCodeHighlighter::SetRules(const THighlightRules &rules) { rules_ = rules; }

void TCodeHighlighter::SetScheme(const TColorScheme &scheme, const QFont &font)
{
    scheme_ = scheme;
    setDefaultPaper(QColor(QRgb(scheme.background)));
    for (int style = 0; style < kHighlightStyleCount; ++style) {
        QFont styleFont(font);
        // Both bold and colour depend on enabled_ as it is now, so a later SetEnabled shows after
        // the next SetScheme.
        styleFont.setBold(enabled_ && scheme.styles[style].bold);
        setFont(styleFont, style);
        setPaper(QColor(QRgb(scheme.background)), style);
        const int colorStyle = enabled_ ? style : int(THighlightStyle::Default);
        setColor(QColor(QRgb(scheme.styles[colorStyle].rgb)), style);
    }
}

void TCodeHighlighter::SetEnabled(bool enabled) { enabled_ = enabled; }

const char *TCodeHighlighter::language() const { return "Verantix"; }

QString TCodeHighlighter::description(int style) const
{
    static const char *const kNames[kHighlightStyleCount] = {"Default", "Keyword", "Function", "Number",
                                                             "String",  "Comment", "Parameter", "Operator"};
    return style >= 0 && style < kHighlightStyleCount ? QString::fromLatin1(kNames[style]) : QString();
}

void TCodeHighlighter::styleText(int, int)
{
    // Texts in these editors are short: restyling all of it keeps comments that open or close
    // far from the edit right without tracking state between lines.
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    const QString text = ed->text();
    startStyling(0);
    // Scintilla counts bytes of UTF-8, while runs count UTF-16 units: "é" is one unit but two
    // bytes. Each setStyling continues where the last ended, so runs must come in order and
    // without gaps.
    for (const THighlightRun &run : HighlightText(text, rules_))
        setStyling(int(QStringView(text).mid(run.start, run.length).toUtf8().size()), int(run.style));
}

} // namespace vx::client
