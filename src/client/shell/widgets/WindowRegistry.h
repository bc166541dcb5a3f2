#pragma once
// Opens the suite's windows by class name, so that a command can open a window another part of
// the client builds without linking it. What a command hands over becomes Qt properties of the
// window under the names the window reads ("sSYSType", "iJobCode", ...); a window reads them
// when it is shown and may write results back into them before it closes.
#include "ShellContext.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace vx::client {

class TWindowRegistry {
public:
    // Builds the window (a top-level window when parent is null).
    using TCreator = std::function<QWidget *(const TShellContext &context, QWidget *parent)>;

    // The registry of the running program; tests may use their own.
    static TWindowRegistry &instance();

    void registerWindow(const QString &className, TCreator creator);
    void unregisterWindow(const QString &className);
    bool isRegistered(const QString &className) const;
    QStringList registeredClasses() const;

    // Builds the window of that class and sets the hand-over values as its properties before
    // anything is shown; null when no window of that class is part of this program. Errors the
    // window raises while it builds itself pass to the caller.
    QWidget *create(const QString &className, const TShellContext &context, const QVariantMap &handOver = {},
                    QWidget *parent = nullptr) const;

private:
    QHash<QString, TCreator> creators_;
};

// Sets every value of the map as a property of the window.
void ApplyHandOver(QObject *window, const QVariantMap &handOver);

// A command whose window class is not registered (not part of this program) tells the person so
// in the error box, naming the window, instead of doing nothing.
QString WindowNotAvailableText(const QString &className);
void ShowWindowNotAvailable(const QString &className);

// Opens a registered window modally through the common routine (hourglass, caption when not
// empty, caller when given) with the hand-over values set; `store` sees the window while it is
// shown. A class that is not part of this program is reported and false returned. Errors the
// window raises pass to the caller.
bool ShowRegisteredWindow(const TWindowRegistry &registry, const TShellContext &context, const QString &className,
                          const QString &caption, const QVariantMap &handOver = {}, QWidget *caller = nullptr,
                          const std::function<void(QWidget *)> &store = {});

} // namespace vx::client
