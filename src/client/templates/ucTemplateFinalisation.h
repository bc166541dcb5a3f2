#pragma once
// Finalising a template open in its window: after the save, the finalise question (message 68)
// and the page validators, the template becomes "Ready", its source gets the cursor settings
// of its database kind and, on the person's word, the serial and parallel links that named the
// version it was made from move to it. The status, the cursor settings, the link moves and the
// edit buffer's commit reach the repository in one short transaction, so that a failure leaves
// the template as it was saved before.
#include <functional>

namespace vx::client {

class TConfigSession;

struct TFinaliseSteps {
    // SaveTemplate of the window (its Details check, posts and commit); false stops.
    std::function<bool()> saveTemplate;
    // The four page validators in their order; each shows its own message; false stops.
    std::function<bool()> validatePages;
};

class TTemplateFinalisation {
public:
    explicit TTemplateFinalisation(TConfigSession &session) : session_(session) {}

    // True when the template was finalised (the window then saves and closes). Questions go
    // through the prompter; a database error is raised after the buffer's rows were put back.
    bool Finalise(const TFinaliseSteps &steps);

private:
    TConfigSession &session_;
};

} // namespace vx::client
