/*
 * Keeps a table from class name to a function that builds the window, and opens windows through
 * it. ShowRegisteredWindow is the full path: it checks the name, then hands the common form
 * routine a callback that calls create, which builds the window and copies the hand-over values
 * onto it before it is returned for showing. An unknown name ends in an error box and false.
 */
#include "WindowRegistry.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/fcbase.h"
#include "platform/vxError.h"

#include <QObject>

namespace vx::client {

TWindowRegistry &TWindowRegistry::instance()
{
    // Built on the first call, so code that registers windows during static initialization finds
    // it ready.
    static TWindowRegistry registry;
    return registry;
}

void TWindowRegistry::registerWindow(const QString &className, TCreator creator)
{
    // A second registration under the same name replaces the first.
    creators_.insert(className, std::move(creator));
}

void TWindowRegistry::unregisterWindow(const QString &className) { creators_.remove(className); }

bool TWindowRegistry::isRegistered(const QString &className) const { return creators_.contains(className); }

QStringList TWindowRegistry::registeredClasses() const
{
    QStringList names = creators_.keys();
    names.sort();
    return names;
}

QWidget *TWindowRegistry::create(const QString &className, const TShellContext &context, const QVariantMap &handOver,
                                 QWidget *parent) const
{
    const auto it = creators_.constFind(className);
    // An empty creator passes isRegistered but yields null here, since calling it would throw
    // std::bad_function_call.
    if (it == creators_.cend() || !*it)
        return nullptr;
    QWidget *window = (*it)(context, parent);
    if (window)
        ApplyHandOver(window, handOver);
    return window;
}

void ApplyHandOver(QObject *window, const QVariantMap &handOver)
{
    // Names the window does not declare become dynamic properties, which property() reads back
    // just the same.
    for (auto it = handOver.cbegin(); it != handOver.cend(); ++it)
        window->setProperty(it.key().toUtf8().constData(), it.value());
}

QString WindowNotAvailableText(const QString &className)
{
    return QStringLiteral("The window %1 is not available in this version of the program.").arg(className);
}

void ShowWindowNotAvailable(const QString &className) { DisplayErrorBox(WindowNotAvailableText(className)); }

bool ShowRegisteredWindow(const TWindowRegistry &registry, const TShellContext &context, const QString &className,
                          const QString &caption, const QVariantMap &handOver, QWidget *caller,
                          const std::function<void(QWidget *)> &store)
{
    if (!registry.isRegistered(className)) {
        ShowWindowNotAvailable(className);
        return false;
    }
    detail::CreateAndShowForm(
        [&]() -> QWidget * {
            QWidget *window = registry.create(className, context, handOver);
            if (!window)
                throw EVxError(QStringLiteral("The window \"%1\" could not be built.").arg(className));
            return window;
        },
        [&store](QWidget *window) {
            if (store)
                store(window);
        },
        true, caption, caller);
    return true;
}

} // namespace vx::client
