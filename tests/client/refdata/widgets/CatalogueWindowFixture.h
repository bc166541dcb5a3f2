#pragma once
// The catalogue windows drawn off screen over a client installation on SQLite: windows opened by
// class name through the registry, the next dialog answered by a step that fills it, saves its
// picture and presses a button. Pictures go to <build>/test-output/catalogues_windows.
#include "RefDataFixture.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/refdata/widgets/RefdataWindows.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace cattest {

class CatalogueWindowFixture : public reftest::RefDataFixture {
protected:
    void SetUp() override
    {
        RefDataFixture::SetUp();
        context.dm = dm.get();
        vx::client::RegisterRefdataWindows(vx::client::TWindowRegistry::instance());
    }
    template <class W>
    std::unique_ptr<W> open(const QString &className)
    {
        std::unique_ptr<W> w(qobject_cast<W *>(vx::client::TWindowRegistry::instance().create(className, context)));
        EXPECT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Types the texts into the next dialog's boxes (by object name), saves its picture and
    // presses the button; a dialog still open afterwards is left without saving.
    void answerDialog(const QVariantMap &texts, const QString &picture, const QString &button = "btnSave",
                      std::function<void(QWidget *)> more = {})
    {
        vxtest::AnswerNextModal([=, this](QWidget *dialog) {
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                auto *edit = dialog->findChild<QLineEdit *>(it.key());
                ASSERT_TRUE(edit) << it.key().toStdString();
                edit->clear();
                QTest::keyClicks(edit, it.value().toString());
            }
            if (more)
                more(dialog);
            vxtest::SaveGrab(dialog, picture);
            dialog->findChild<QPushButton *>(button)->click();
            if (dialog->isVisible()) {
                prompter.answerNextQuestion(vx::client::mrNo);
                dialog->close();
            }
        });
    }

    vxtest::ScriptedPrompter prompter;
    vx::client::TShellContext context;
};

} // namespace cattest
