/*
 * Turns a fixed message number into its English text, replacing the placeholders with the caller's
 * strings in a single left-to-right pass.
 */
#include "pgMessages.h"

namespace vx::permgate {

bool MessageText(int number, const QString &p1, const QString &p2, const QString &p3, QString &text)
{
    static const char *const texts[] = {
        nullptr,
        "Invalid user id or password.",
        "The user is not allowed to use this system.",
        "You do not have the permission to perform this action.",
        "Too many failed log-on attempts; try again later.",
        "The password must be changed.",
        "The security system is not initialised.",
        "%1",
    };
    // Slot 0 is a null filler so that numbers equal indices; 1 to 7 are valid, and for other
    // numbers text is left untouched.
    if (number < 1 || number >= int(std::size(texts)))
        return false;
    // One pass, so that a parameter holding "%2" is not filled in again.
    const QString pattern = QString::fromLatin1(texts[number]);
    const QString *params[] = {&p1, &p2, &p3};
    text.clear();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A percent sign that ends the pattern or is not followed by 1, 2 or 3 is copied as it
        // stands.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '3') {
            text += *params[pattern[i + 1].unicode() - '1'];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return true;
}

} // namespace vx::permgate
