#pragma once
// A list box of the template window that other windows show and change (the security level and
// caveat boxes): the texts, the integer (as text) that belongs to each, and the choice.
#include <QString>
#include <QStringList>

namespace vx::client {

struct TChoiceList {
    QStringList texts;
    QStringList values;
    int index = -1;

    // The chosen entry's text and integer; empty without a choice.
    QString text() const { return index >= 0 && index < texts.size() ? texts[index] : QString(); }
    QString value() const { return index >= 0 && index < values.size() ? values[index] : QString(); }
};

} // namespace vx::client
