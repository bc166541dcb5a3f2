/*
 * Plays the user of the client from inside the client's own process. RunClientSession starts the
 * program, whose event loop then holds the calling code, so the user's part is prepared beforehand
 * in timers that fire inside that loop and inside the loops of modal windows. Steps that open a
 * modal window go through WithModal, which counts it in expectedModals; the watch reads that
 * counter and ends modal windows that no step expects. The helpers report trouble as test
 * failures, and several then close the window concerned, so that a missing button or window does
 * not leave the run hanging.
 */
#include "ClientDriver.h"

#include "WidgetTestSupport.h"
#include "WindowStacking.h"
#include "client/common/widgets/fcBoxFrame.h"
#include "client/program/VerantixProgram.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/fcMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QAbstractButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolButton>
#include "client/common/widgets/ClientControls.h"
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace e2eclient {

namespace {

// Visible is not enough: the window counts only once bLoaded is set. Until then the result is null
// and the poll in RunClientSession asks again.
vx::client::Tfc_main *ShownMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<vx::client::Tfc_main *>(w); main && main->isVisible() && main->bLoaded)
            return main;
    return nullptr;
}

// Modal windows that a step expects: the watch leaves them alone.
int expectedModals = 0;
// Doubles as the on/off state of the watch: null means off, so switching it on twice keeps the one
// timer.
QTimer *strayWatch = nullptr;
// After the road: the windows left open are closed without saving, which their questions ask.
bool closingUp = false;

} // namespace

// The timer also fires inside the event loop of a modal window, which is what lets it end a window
// that blocks the test. It looks every 500 ms, and 20 looks at the same window make the 10 seconds
// of patience.
void WatchForStrayModals(bool on)
{
    if (!on) {
        delete strayWatch;
        strayWatch = nullptr;
        return;
    }
    if (strayWatch)
        return;
    strayWatch = new QTimer;
    // Both values are shared pointers because they have to outlive this call and keep their state
    // from tick to tick. The QPointer turns null when its window is destroyed, so a new window at
    // the same address is not mistaken for the old one.
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto polls = std::make_shared<int>(0);
    QObject::connect(strayWatch, &QTimer::timeout, [seen, polls] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || expectedModals > 0) {
            *polls = 0;
            return;
        }
        // While the session closes, a question with a visible "No" button is answered at once,
        // without the 10 seconds. The ampersand that marks the shortcut key is removed first, so
        // "&No" matches. A window without such a button goes through the count below.
        if (closingUp) {
            for (QAbstractButton *button : w->findChildren<QAbstractButton *>())
                if (button->isVisible() && button->text().remove(u'&').trimmed() == QLatin1String("No")) {
                    button->click();
                    return;
                }
        }
        // A window seen for the first time starts the count afresh, so several short-lived windows
        // in a row do not add up to one that is stuck.
        if (*seen != w) {
            *seen = w;
            *polls = 0;
            return;
        }
        // The same unexpected modal window for 10 seconds: nobody is going to answer it.
        if (++*polls < 20)
            return;
        ADD_FAILURE() << "unexpected window \"" << w->windowTitle().toStdString() << "\": "
                      << WindowText(w).toStdString();
        vxtest::SaveGrab(w, "unexpected_" + w->windowTitle().replace(' ', '_'));
        // Rejecting a dialog ends its own event loop, and the code that opened it goes on as after
        // Cancel. Other modal windows can only be closed.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    });
    strayWatch->start(500);
}

// Has to be called before the log-on window opens, since it only prepares the answer. The window
// counts as expected from this call on, until the answer begins.
void AnswerLogOn(const QString &user, const QString &password)
{
    ++expectedModals;
    vxtest::AnswerNextModal([user, password](QWidget *w) {
        auto *edUser = w->findChild<QLineEdit *>("edUser");
        auto *edPassword = w->findChild<QLineEdit *>("edPassword");
        auto *buttons = w->findChild<QDialogButtonBox *>();
        // Lowered before the checks, so the counter is balanced on the failing path as well as on
        // the normal one.
        --expectedModals;
        if (!edUser || !edPassword || !buttons) {
            ADD_FAILURE() << "the log-on window has no user, password or buttons";
            static_cast<QDialog *>(w)->reject();
            return;
        }
        edUser->setText(user);
        edPassword->setText(password);
        // One picture a session: the first session's log-on is "logon", later ones "logon_2" ...
        static int sessions = 0;
        ++sessions;
        Picture(w, sessions == 1 ? QStringLiteral("logon") : QStringLiteral("logon_%1").arg(sessions));
        buttons->button(QDialogButtonBox::Ok)->click();
    });
}

// Blocks until the program has ended and returns its exit code. When beforeLogon is given it
// replaces the normal log-on answer completely, and user and password are not used; it then has to
// arrange for the log-on window itself.
int RunClientSession(const QStringList &arguments, const QString &user, const QString &password,
                     const std::function<void(vx::client::Tfc_main *)> &road, const std::function<void()> &beforeLogon)
{
    if (beforeLogon)
        beforeLogon();
    else
        AnswerLogOn(user, password);

    QPointer<QTimer> poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, road] {
        vx::client::Tfc_main *main = ShownMainWindow();
        if (!main)
            return;
        // Stopped before anything else, so that the road is started only once. The timer is inside
        // its own slot here, so it is removed with deleteLater and not deleted directly.
        poll->stop();
        poll->deleteLater();
        // Outside the timer's slot: the road opens modal windows with event loops of their own.
        QTimer::singleShot(0, main, [main, road] {
            (void)QTest::qWaitFor([main] { return main->isActiveWindow(); }, 5000);
            road(main);
            closingUp = true;
            if (QPointer<vx::client::Tfc_main> alive = main) {
                // Closing may destroy the window, so the QPointer is asked again before the window
                // is touched. If it is still visible, the application is told to quit, as
                // otherwise RunVerantix would not return.
                alive->close();
                if (alive && alive->isVisible()) {
                    ADD_FAILURE() << "the main window did not close";
                    qApp->quit();
                }
            }
        });
    });
    poll->start(50);
    // An earlier session in the same process leaves this flag set. It is cleared before the
    // program runs, or the watch would answer "No" to questions in the middle of the new road.
    closingUp = false;
    WatchForStrayModals(true);
    const int exitCode = vx::client::RunVerantix(arguments);
    WatchForStrayModals(false);
    delete poll.data();  // still there when the start-up ended before the main window
    return exitCode;
}

// Needs the exact title and waits up to 30 seconds while events go on being handled. On a timeout
// it records a failure and returns null, so the caller has to test the result before using it.
QWidget *WaitForWindow(const QString &title)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == title) {
                    found = w;
                    return true;
                }
            return false;
        },
        30000);
    if (!found)
        ADD_FAILURE() << "no window \"" << title.toStdString() << "\"";
    return found;
}

QString Caption(QWidget *window)
{
    // The suite's boxes move their caption into their title panel and clear the window's own.
    if (auto *box = qobject_cast<vx::client::TBoxFrame *>(window); box && box->pnlTop && box->windowTitle().isEmpty())
        return box->pnlTop->text().trimmed();
    return window->windowTitle();
}

// The answer is armed first and open is called second, because open usually does not return until
// the modal window is closed. The timer finds the window from inside that window's loop and runs
// the answer there. Calls can be nested: the outer one raises the counter to 1, its answer lowers
// it to 0 before it starts, and an inner call raises it to 1 again.
void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &answer, const QString &title)
{
    auto answered = std::make_shared<bool>(false);
    ++expectedModals;
    // The modal window that comes after this call (with the title, when one is given; a wait form
    // in front of it is passed over).
    QPointer<QWidget> before = QApplication::activeModalWidget();
    QPointer<QTimer> timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == before || !w->isVisible() || (!title.isEmpty() && Caption(w) != title))
            return;
        // Stopped at the first match, so the answer is given once, even if the window stays open
        // for several more ticks.
        timer->stop();
        timer->deleteLater();
        // Outside the timer's slot: the answer may open a nested modal window of its own.
        QTimer::singleShot(0, w, [w, answer, answered] {
            // From here on a further window is the answer's own to expect.
            --expectedModals;
            answer(w);
            *answered = true;
        });
    });
    timer->start(10);
    open();
    // If open returned at once, the window may still be on its way, so up to 30 seconds are
    // allowed for it. If the answer was already given inside open, this ends immediately.
    if (!QTest::qWaitFor([answered] { return *answered; }, 30000)) {
        ADD_FAILURE() << "no modal window" << (title.isEmpty() ? std::string() : " \"" + title.toStdString() + "\"")
                      << " was answered";
        // Without this the timer would go on looking and could give this answer to a later window.
        // The pointer is null when the timer has already removed itself, and deleting null does
        // nothing.
        delete timer.data();
        --expectedModals;
    }
}

// Joins the labels and then the read-only text fields. Fields that can be edited are left out, so
// what a user typed does not appear in the text.
QString WindowText(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    for (QPlainTextEdit *edit : window->findChildren<QPlainTextEdit *>())
        if (edit->isReadOnly() && !edit->toPlainText().isEmpty())
            texts << edit->toPlainText();
    return texts.join(QStringLiteral(" | "));
}

// The caption has to match in full after the shortcut ampersand and outer blanks are removed:
// "&Yes" is found as "Yes". Without a match the dialog is rejected after the failure is recorded,
// so that its event loop ends and the test goes on.
void ClickButton(QWidget *window, const QString &caption)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().remove(u'&').trimmed() == caption) {
            button->click();
            // Returns right after the click, because the click may have closed or destroyed the
            // window and its buttons.
            return;
        }
    ADD_FAILURE() << "no button \"" << caption.toStdString() << "\" on \"" << window->windowTitle().toStdString()
                  << "\": " << WindowText(window).toStdString();
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
}

void AnswerBox(const std::function<void()> &open, const QString &title, const QString &caption, QString *text,
               const QString &picture)
{
    // Text and picture are taken before the click, which normally closes the box. The variable
    // behind text is filled from inside this call, so it must live until AnswerBox returns.
    WithModal(
        open,
        [=](QWidget *w) {
            if (text)
                *text = WindowText(w);
            if (!picture.isEmpty()) {
                ExpectInFront(w, picture + QStringLiteral("_in_front"));
                Picture(w, picture);
            }
            ClickButton(w, caption);
        },
        title);
}

void Choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index < 0) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        ADD_FAILURE() << box->objectName().toStdString() << " has no \"" << text.toStdString() << "\": "
                      << items.join(", ").toStdString();
        return;
    }
    box->setFocus();
    box->setCurrentIndex(index);
    // Setting the index in code does not emit activated or textActivated, which Qt reserves for a
    // choice made by the user. They are sent by hand, so that slots connected to them run as well.
    emit box->activated(index);
    emit box->textActivated(text);
    QTest::qWait(0);
}

// The match is tried on visible top-level windows only, again and again for up to 30 seconds, so
// it should be quick and change nothing. As with WaitForWindow, a timeout gives a failure and
// null.
QWidget *FindTopLevel(const std::function<bool(QWidget *)> &match)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && match(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        30000);
    if (!found)
        ADD_FAILURE() << "the window did not open";
    return found;
}

namespace {
// Stays in force until it is set again, and goes in front of the name of every picture taken
// through Picture.
QString picturePrefix;
}

void SetPicturePrefix(const QString &prefix) { picturePrefix = prefix; }

void Picture(QWidget *window, const QString &name)
{
    QTest::qWait(50);  // let the window paint its last change
    vxtest::SaveGrab(window, picturePrefix + name);
}

// A failed ASSERT leaves only this function; the caller goes on and does not learn of it from a
// return value.
void ClickCommand(vx::client::Tfc_main *main, const QString &command)
{
    vx::client::TCommandStrip *strip = main->commandStrip();
    QToolButton *button = strip->button(command);
    ASSERT_TRUE(button) << "no command " << command.toStdString();
    ASSERT_TRUE(button->isEnabled()) << command.toStdString() << " is disabled";
    // A button on a page that is not current is hidden, so the page holding it is brought up first
    // by a click on the tab with the same index. That is why visibility is checked only after this
    // loop.
    for (int page = 0; page < strip->pages->count(); ++page)
        if (strip->pages->widget(page)->isAncestorOf(button) && strip->pages->currentIndex() != page)
            QTest::mouseClick(strip->tabs, Qt::LeftButton, {}, strip->tabs->tabRect(page).center());
    ASSERT_TRUE(button->isVisible()) << command.toStdString() << " is not shown";
    QTest::mouseClick(button, Qt::LeftButton);
}

// Meant as the answer to a modal file dialog. It relies on Qt's own dialog, whose name box is
// called fileNameEdit; a dialog drawn by the platform would not have that child.
void TypeFileName(QWidget *w, const QString &fileName, const QString &picture)
{
    auto *dialog = qobject_cast<QFileDialog *>(w);
    ASSERT_TRUE(dialog) << "expected a file dialog, got " << w->metaObject()->className();
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name) << "the file dialog has no name box";
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons) << "the file dialog has no buttons";
    QPushButton *accept = nullptr;
    // The button is found by its role and not by its caption, so the same code serves dialogs for
    // saving and for opening.
    for (QAbstractButton *b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            accept = qobject_cast<QPushButton *>(b);
    ASSERT_TRUE(accept) << "the file dialog has no Save or Open button";
    // Set whole: typed key by key, the name box's completion pop-up can take the next click.
    name->setFocus();
    name->setText(fileName);
    // The button follows the name once the dialog has looked the file up.
    EXPECT_TRUE(QTest::qWaitFor([accept] { return accept->isEnabled(); }, 10000))
        << accept->text().toStdString() << " stays disabled for " << fileName.toStdString();
    Picture(dialog, picture);
    accept->click();
    // A dialog that refuses the name stays open. It is then rejected after 10 seconds, because the
    // code that opened it would otherwise keep waiting.
    if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000)) {
        ADD_FAILURE() << "the file dialog did not take " << fileName.toStdString() << " (its name box reads \""
                      << name->text().toStdString() << "\")";
        dialog->reject();
    }
}

void ClickTab(QTabBar *tabs, int index)
{
    ASSERT_TRUE(tabs && index >= 0 && index < tabs->count()) << "no tab " << index;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    EXPECT_EQ(tabs->currentIndex(), index) << "the tab \"" << tabs->tabText(index).toStdString() << "\" did not open";
}

void ClickCheckBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const bool before = box->isChecked();
    // Clicks the middle of the indicator square. The middle of the whole widget can lie beyond the
    // caption when the box is stretched by its layout, and a click there would change nothing.
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
    EXPECT_NE(box->isChecked(), before) << "the check box \"" << box->text().toStdString() << "\" did not change";
}

} // namespace e2eclient
