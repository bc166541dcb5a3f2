/*
 * Stores each report in a list of its own kind, so order is kept within a kind but not between
 * kinds.
 */
#pragma once
// Keeps what the set-up steps told the person running them.
#include "setup/ucSetupReporter.h"

#include <QStringList>

namespace vxtest {

class RecordingReporter : public vx::setup::TSetupReporter {
public:
    void error(const QString &text) override { errors << text; }
    void information(const QString &text) override { infos << text; }
    // Caption goes first: text "Done" with caption "Setup" is kept as "Setup: Done".
    void message(const QString &text, const QString &caption) override { messages << caption + ": " + text; }
    void caption(const QString &text) override { captions << text; }
    void barMax(int max) override { this->max = max; }
    // Adds up without stopping at max; barMax does not reset it.
    void advance(int by) override { position += by; }
    QStringList errors, infos, messages, captions;
    int max = 0, position = 0;
};

} // namespace vxtest
