// The rights library's windows, driven off screen: the log-on window with its attempt count,
// the password change forced after a generated password, the change-password window, the
// administration window and the refusal message.
#include "PermGateTestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

using namespace pgtest;

namespace {

// Runs each step once the modal window with the step's title is active, in order.
class ModalDriver {
public:
    using Step = std::function<void(QWidget *)>;
    void then(const QString &title, Step step) { steps_.push_back({title, std::move(step)}); }
    void start()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (steps_.empty()) {
                timer_.stop();
                return;
            }
            if (!queued_ && w && w->windowTitle() == steps_.front().first) {
                // Run outside the timer's slot: a step that opens the next modal window starts a
                // nested event loop, and Qt does not fire a timer again from inside its own slot.
                queued_ = true;
                QTimer::singleShot(0, [this, w, step = std::move(steps_.front().second)] {
                    queued_ = false;
                    step(w);
                });
                steps_.pop_front();
            }
        });
        timer_.start(10);
    }
    bool done() const { return steps_.empty(); }

private:
    std::deque<std::pair<QString, Step>> steps_;
    QTimer timer_;
    bool queued_ = false;  // a step waits to run: the next one must not overtake it
};

void fill(QWidget *w, const char *name, const QString &text)
{
    auto *edit = w->findChild<QLineEdit *>(name);
    ASSERT_TRUE(edit) << name;
    edit->setText(text);
}

void press(QWidget *w, QDialogButtonBox::StandardButton which)
{
    auto *box = w->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(box);
    box->button(which)->click();
}

// Log-on window steps: one attempt with the given password.
ModalDriver::Step attempt(const QString &user, const QString &password)
{
    return [=](QWidget *w) {
        fill(w, "edUser", user);
        fill(w, "edPassword", password);
        EXPECT_EQ(w->findChild<QComboBox *>("cbDomain")->currentText(), "DEFAULT_DOMIAN");
        press(w, QDialogButtonBox::Ok);
    };
}

class PermGateWindows : public testing::Test {
protected:
    void SetUp() override { InstallSecurity(db); }
    void TearDown() override { TSecurity(libFolder()).closedb(); }
    std::unique_ptr<TSecurity> client()
    {
        auto s = std::make_unique<TSecurity>(libFolder());
        EXPECT_EQ(s->init(db.name, db.server, db.user, db.password, "OMNIVELA", db.type), 1);
        return s;
    }
    SecurityDb db{Backend::Sqlite};
};

} // namespace

TEST_F(PermGateWindows, LogOnAllowsTheGivenAttemptsThenGivesUp)
{
    auto s = client();
    {
        ModalDriver driver;
        driver.then("Log On", attempt("ADMIN", "wrong-one"));
        driver.then("Log On", [](QWidget *w) {
            EXPECT_FALSE(w->findChild<QLabel *>("lblStatus")->text().isEmpty());
            attempt("ADMIN", kAdminPassword)(w);
        });
        driver.start();
        EXPECT_EQ(s->logon("Verantix.bmp", 3), 0);
        EXPECT_TRUE(driver.done());
        QString user;
        s->get_userid(user);
        EXPECT_EQ(user, "ADMIN");
    }
    ModalDriver driver;
    driver.then("Log On", attempt("ADMIN", "wrong-one"));
    driver.then("Log On", attempt("ADMIN", "wrong-two"));
    driver.start();
    EXPECT_NE(s->logon("Verantix.bmp", 2), 0);
    EXPECT_TRUE(driver.done());
    QString user = "none";
    s->get_userid(user);
    EXPECT_EQ(user, "none");
}

TEST_F(PermGateWindows, GeneratedPasswordIsChangedBeforeTheFirstLogOnCompletes)
{
    QString generated;
    {
        TSecurity installer(libFolder());
        ASSERT_EQ(installer.init_install(db.name, db.server, db.user, db.password, db.type), 1);
        ASSERT_EQ(installer.add_agent("TEMP", "", "", 0), 1);
        ASSERT_EQ(installer.link_agent_domain("TEMP", "DEFAULT_DOMIAN"), 1);
        ASSERT_EQ(installer.link_agent_system("TEMP", "OMNIVELA"), 1);
        ASSERT_EQ(installer.set_install_password("TEMP", generated, true), 1);
    }
    auto s = client();
    ModalDriver driver;
    driver.then("Log On", attempt("TEMP", generated));
    driver.then("Change Password", [&](QWidget *w) {
        fill(w, "edOld", generated);
        fill(w, "edNew", "chosen-pass-1");
        fill(w, "edConfirm", "chosen-pass-1");
        press(w, QDialogButtonBox::Ok);
    });
    driver.start();
    EXPECT_EQ(s->logon("Verantix.bmp", 3), 0);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(s->rtlogin("TEMP", generated, "DEFAULT_DOMIAN"), 1);
    EXPECT_EQ(s->rtlogin("TEMP", "chosen-pass-1", "DEFAULT_DOMIAN"), 0);

    // The user's own change later on, through change_pwd.
    ModalDriver again;
    again.then("Change Password", [](QWidget *w) {
        fill(w, "edOld", "chosen-pass-1");
        fill(w, "edNew", "chosen-pass-2");
        fill(w, "edConfirm", "chosen-pass-2");
        press(w, QDialogButtonBox::Ok);
    });
    again.start();
    EXPECT_TRUE(s->change_pwd());
    EXPECT_EQ(s->rtlogin("TEMP", "chosen-pass-2", "DEFAULT_DOMIAN"), 0);
}

TEST_F(PermGateWindows, AdministrationWindowGrantsFunctionRightsAndRefusalsAreShown)
{
    auto s = client();
    ASSERT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    ASSERT_EQ(s->add_agent("CLERK", "clerk-pass", "", 0), 1);
    ModalDriver driver;
    driver.then("System Security", [](QWidget *w) {
        auto *users = w->findChild<QListWidget *>("lstUsers");
        ASSERT_TRUE(users);
        const auto found = users->findItems("CLERK", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        users->setCurrentItem(found[0]);
        // The third list holds the function rights of the current system.
        const auto lists = w->findChildren<QListWidget *>();
        for (QListWidget *list : lists) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toString() == "JOB_LOG")
                    list->item(i)->setCheckState(Qt::Checked);
            }
        }
        static_cast<QDialog *>(w)->reject();
    });
    driver.start();
    s->ShowSecForm();
    EXPECT_TRUE(driver.done());

    ASSERT_EQ(s->rtlogin("CLERK", "clerk-pass", "DEFAULT_DOMIAN"), 2);  // no domain or system link yet
    ASSERT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    ASSERT_EQ(s->link_agent_domain("CLERK", "DEFAULT_DOMIAN"), 1);
    ASSERT_EQ(s->link_agent_system("CLERK", "OMNIVELA"), 1);
    ASSERT_EQ(s->rtlogin("CLERK", "clerk-pass", "DEFAULT_DOMIAN"), 0);
    EXPECT_TRUE(s->has_fun_permission("JOB_LOG", 0, 0));

    ModalDriver refusal;
    refusal.then("Security", [](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    refusal.start();
    EXPECT_FALSE(s->has_fun_permission("CONFIG", 0, 1));
    EXPECT_TRUE(refusal.done());
}

int main(int argc, char **argv)
{
    // Windows need a widget application, so this binary has its own main instead of the shared
    // one (which makes a QCoreApplication).
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
