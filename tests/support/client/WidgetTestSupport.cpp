#include "WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace vxtest {

void AnswerNextModal(std::function<void(QWidget *)> answer, std::function<bool(QWidget *)> passOver)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, polls, answer = std::move(answer),
                                                       passOver = std::move(passOver)] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w != before && w->isVisible() && !(passOver && passOver(w))) {
            timer->stop();
            timer->deleteLater();
            // Outside the timer's slot: the answer may open a nested modal window of its own.
            QTimer::singleShot(0, w, [w, answer] { answer(w); });
        } else if (++*polls > 3000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
        }
    });
    timer->start(10);
}

QString TestOutputDir()
{
    const QString base = QStringLiteral(VX_TEST_OUTPUT_DIR);
    const QString dir = base + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!QFileInfo::exists(dir)) {
        // Open to everyone whatever the umask of the test that comes first (some install under
        // 077): the tests that run the client as a person who is not root save pictures here too.
        QDir().mkpath(dir);
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(base, open);
        QFile::setPermissions(dir, open);
    }
    return dir;
}

QString SaveGrab(QWidget *widget, const QString &name)
{
    const QString file = TestOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
    return file;
}

} // namespace vxtest
