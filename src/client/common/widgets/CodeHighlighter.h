#pragma once
// The code editor's lexer: styles the whole text by the rules of a highlighting file and
// colours it by a colour scheme (both described in ucHighlightRules.h).
#include "client/common/ucHighlightRules.h"

#include <Qsci/qscilexercustom.h>

namespace vx::client {

class TCodeHighlighter : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TCodeHighlighter(QObject *parent = nullptr);

    void SetRules(const THighlightRules &rules);
    void SetScheme(const TColorScheme &scheme, const QFont &font);
    // Off, every token is drawn in the default style (the main window's highlighting switch).
    void SetEnabled(bool enabled);
    const TColorScheme &Scheme() const { return scheme_; }

    const char *language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;

private:
    THighlightRules rules_;
    TColorScheme scheme_;
    bool enabled_ = true;
};

} // namespace vx::client
