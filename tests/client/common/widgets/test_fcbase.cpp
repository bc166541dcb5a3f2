// The base form and CreateAndShowForm: modal and modeless windows, the caller link, failures.
#include "WidgetTestSupport.h"
#include "client/common/widgets/fcbase.h"
#include "platform/vxError.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Drives the base form and CreateAndShowForm through real widgets. Two small form classes supply
// the conditions: one marks its data as changed on construction, the other throws before it
// exists. The forms are held in a QPointer because closing schedules their deletion; a test must
// flush the DeferredDelete events before it can expect the pointer to be null. The modal case
// needs its answer registered before the call that waits.
class TFormWithData : public Tfc_base {
public:
    TFormWithData() { bDataChanged = true; }
};

class TFailingForm : public Tfc_base {
public:
    TFailingForm() { throw vx::EVxError(QStringLiteral("cannot open the query")); }
};

TEST(Tfc_base, LooksAsDesignedAndClosesFree)
{
    QPointer<Tfc_base> form = new Tfc_base;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    vxtest::SaveGrab(form, "Tfc_base");
    EXPECT_EQ(form->windowTitle(), "Base Form");
    EXPECT_EQ(form->size(), QSize(479, 238));
    EXPECT_EQ(form->BottomPanelBase->height(), 32);
    EXPECT_EQ(form->pbtnCloseBase->geometry(), QRect(389, 4, 85, 25));
    EXPECT_EQ(form->pbtnCloseBase->text(), "Close");
    EXPECT_TRUE(form->StatusBarBase->isVisible());
    // The close button keeps to the right edge.
    form->resize(679, 238);
    // The form grew from 479 to 679, so the button moves by the same 200: 389 + 200 = 589.
    EXPECT_EQ(form->pbtnCloseBase->x(), 589);

    form->HideBaseControls();
    EXPECT_FALSE(form->BottomPanelBase->isVisible());
    EXPECT_FALSE(form->StatusBarBase->isVisible());

    form->pbtnCloseBase->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(CreateAndShowForm, ModelessWindowStaysOpenWithItsCallerUntilClosed)
{
    QWidget caller;
    QPointer<TFormWithData> form;
    CreateAndShowForm(form, false, QStringLiteral("Templates"), &caller);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Templates");
    EXPECT_EQ(form->OCaller, &caller);
    // The constructor set this flag to true, so false here shows that opening with a caller resets
    // it.
    EXPECT_FALSE(form->bDataChanged);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(CreateAndShowForm, ModalWindowIsWaitedForAndFreed)
{
    QPointer<TFormWithData> form;
    bool sawModal = false;
    // Registered before the form is shown, because CreateAndShowForm does not return until the
    // modal window is closed; the click at the end of the handler is what lets it return.
    vxtest::AnswerNextModal([&sawModal](QWidget *w) {
        sawModal = dynamic_cast<TFormWithData *>(w) && w->isModal();
        // Without a caller the window keeps its design caption and its data flag.
        EXPECT_EQ(w->windowTitle(), "Base Form");
        EXPECT_TRUE(static_cast<TFormWithData *>(w)->bDataChanged);
        static_cast<Tfc_base *>(w)->pbtnCloseBase->click();
    });
    CreateAndShowForm(form, true);
    EXPECT_TRUE(sawModal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(CreateAndShowForm, FailureClearsTheReferenceRestoresTheCursorAndPassesTheError)
{
    QPointer<TFailingForm> failing;
    // The constructor throws before there is a window, so this covers the path where nothing was
    // shown or needs closing.
    EXPECT_THROW(CreateAndShowForm(failing, true, QStringLiteral("x")), vx::EVxError);
    EXPECT_TRUE(failing.isNull());
    // A null override cursor means that each cursor set during the call was also taken off again,
    // although the call left by an exception.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A caller is only for windows derived from the base form.
    QWidget caller;
    QPointer<QDialog> plain;
    EXPECT_THROW(CreateAndShowForm(plain, false, QString(), &caller), vx::EVxError);
    EXPECT_TRUE(plain.isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
