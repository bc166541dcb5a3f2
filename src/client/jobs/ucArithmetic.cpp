/*
 * Computes the value of an arithmetic text while reading it, without building a tree. Run() calls
 * expression(), which calls term(), which calls factor(), and factor() returns to expression() for
 * a bracket; this nesting gives the precedence. They share the position pos_, which only moves
 * forward, and an empty optional carries a failure up to Run().
 */
#include "ucArithmetic.h"

#include <cmath>

namespace vx::client {

namespace {

// Recursive descent: expression = term {("+"|"-") term}; term = factor {("*"|"/") factor};
// factor = "-" factor | "+" factor | number | "(" expression ")".
class TParser {
public:
    explicit TParser(const QString &text) : s_(text) {}

    std::optional<double> Run()
    {
        auto v = expression();
        skipBlanks();
        // Reading stops at the first character that fits no rule: "2 3" yields 2 with pos_ before
        // the 3 and is refused here. An overflow to infinity is refused too.
        if (!v || pos_ != s_.size() || !std::isfinite(*v))
            return std::nullopt;
        return v;
    }

private:
    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    // Consumes the character only on a match, so callers can try one operator after another;
    // blanks are skipped either way.
    bool take(QChar c)
    {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<double> expression()
    {
        // Adding into left at once groups from the left: 8-3-2 becomes 5-2 = 3, not 8-1 = 7.
        auto left = term();
        while (left) {
            if (take(u'+')) {
                auto right = term();
                if (!right)
                    return std::nullopt;
                *left += *right;
            } else if (take(u'-')) {
                auto right = term();
                if (!right)
                    return std::nullopt;
                *left -= *right;
            } else {
                break;
            }
        }
        return left;
    }
    std::optional<double> term()
    {
        auto left = factor();
        while (left) {
            if (take(u'*')) {
                auto right = factor();
                if (!right)
                    return std::nullopt;
                *left *= *right;
            } else if (take(u'/')) {
                auto right = factor();
                if (!right || *right == 0)
                    return std::nullopt;
                *left /= *right;
            } else {
                break;
            }
        }
        return left;
    }
    std::optional<double> factor()
    {
        // Calls itself, so signs may be stacked and may follow an operator: 2*-3 gives -6.
        if (take(u'-')) {
            auto v = factor();
            return v ? std::optional<double>(-*v) : std::nullopt;
        }
        if (take(u'+'))
            return factor();
        if (take(u'(')) {
            auto v = expression();
            if (!v || !take(u')'))
                return std::nullopt;
            return v;
        }
        skipBlanks();
        const qsizetype start = pos_;
        bool point = false;
        // A second point ends the number: "1.2.3" stops after 1.2, and the rest makes Run() fail.
        while (pos_ < s_.size() && (s_[pos_].isDigit() || (s_[pos_] == u'.' && !point))) {
            point = point || s_[pos_] == u'.';
            ++pos_;
        }
        if (pos_ == start)
            return std::nullopt;
        bool ok = false;
        const double v = s_.mid(start, pos_ - start).toDouble(&ok);
        // A lone "." gets through the loop but fails the conversion.
        return ok ? std::optional<double>(v) : std::nullopt;
    }

    QString s_;
    qsizetype pos_ = 0;
};

} // namespace

std::optional<double> EvaluateArithmetic(const QString &text)
{
    return TParser(text).Run();
}

} // namespace vx::client
