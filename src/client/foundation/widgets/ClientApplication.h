#pragma once
// The client's application object: an error that escapes an event handler (a button's command,
// a timer, an error the wait form gives back that nobody caught) is shown in the suite's error
// box, and the program goes on with its next event. Each window shown gets the window it was
// opened from as its owner (see TWindowOwnership).
#include <QApplication>

namespace vx::client {

class TClientApplication : public QApplication {
    Q_OBJECT
public:
    TClientApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vx::client
