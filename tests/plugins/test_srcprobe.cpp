// The inbound plug-in tester's window, driven off screen with a test plug-in of 500 records.
#include "plugins/srcprobe/fcMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using vx::plugins::TForm1;

// QTest::qExec runs each private slot as a test. Each slot builds its own form, so no open plug-in
// carries over; the message list is the only shared state, and watch empties it.
class TestSrcProbe : public QObject {
    Q_OBJECT

    struct Message {
        QMessageBox::Icon icon;
        QString text;
    };
    QList<Message> messages;

    // Puts a recorder in place of the form's message function, so it has to be called before the
    // first click. The lambda holds a pointer to this object, which outlives the forms because
    // they are local to the slots.
    void watch(TForm1 &form)
    {
        messages.clear();
        form.showMessage = [this](QMessageBox::Icon icon, const QString &text) { messages.append({icon, text}); };
    }
    // Looks at the newest message only: an older one with the wanted icon does not count, so an
    // unexpected later message makes the check fail.
    QString lastMessage(QMessageBox::Icon icon) const
    {
        return messages.isEmpty() || messages.last().icon != icon ? QStringLiteral("<none>") : messages.last().text;
    }

private slots:
    void opensAPlugInAndShowsItsFieldsAndRecords()
    {
        TForm1 form;
        watch(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Inbound Data Plug-in Tester"));
        QVERIFY(!form.btnNext->isEnabled());

        form.edtDllPath->setText(QStringLiteral(VX_INBOUND_PLUGIN));
        form.moSql->setPlainText(QStringLiteral("select *"));
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Information), QStringLiteral("\"open\" returned successfully"));
        // Opening already stands on the first record, so the counter is 1 and fields can be read
        // before "next" is clicked.
        QCOMPARE(form.edResCnt->text(), QStringLiteral("1"));
        QVERIFY(form.btnNext->isEnabled() && form.btnClose->isEnabled() && form.btngetfield->isEnabled());
        QVERIFY(!form.btnOpen->isEnabled() && !form.edtDllPath->isEnabled() && !form.moSql->isEnabled());

        QTest::mouseClick(form.btnGetFlds, Qt::LeftButton);
        QCOMPARE(form.edtFldsDef->toPlainText(), QStringLiteral("ID:INTEGER\nNAME:STRING:40"));
        // The field list can be fetched once per opening.
        QVERIFY(!form.btnGetFlds->isEnabled());

        form.edtFldName->setText(QStringLiteral("ID"));
        QTest::mouseClick(form.btngetfield, Qt::LeftButton);
        QCOMPARE(form.edtFldvalue->toPlainText(), QStringLiteral("1"));
        QTest::mouseClick(form.btnNext, Qt::LeftButton);
        QCOMPARE(form.edResCnt->text(), QStringLiteral("2"));
        form.edtFldName->setText(QStringLiteral("NAME"));
        QTest::mouseClick(form.btngetfield, Qt::LeftButton);
        QCOMPARE(form.edtFldvalue->toPlainText(), QString::fromUtf8("Caf\u00e9 2"));
        form.edtFldName->setText(QStringLiteral("NOPE"));
        QTest::mouseClick(form.btngetfield, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Critical),
                 QStringLiteral(VX_INBOUND_PLUGIN) + QStringLiteral(": GetField : [NOPE] unknown field"));
        // A failed read leaves the value of the previous successful one in place.
        QCOMPARE(form.edtFldvalue->toPlainText(), QString::fromUtf8("Caf\u00e9 2"));

        QTest::mouseClick(form.btnClose, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Information), QStringLiteral("\"close\" returned successfully"));
        QVERIFY(form.btnOpen->isEnabled() && form.edtDllPath->isEnabled());
        QVERIFY(!form.btnNext->isEnabled() && !form.btnGetFlds->isEnabled());
    }

    // The counter typed in before opening is the number of records already done. From 498, opening
    // moves to record 499 and "next" to 500, the last one; a further "next" only warns and the
    // counter stays at 500.
    void resumesAndWarnsAtTheEnd()
    {
        TForm1 form;
        watch(form);
        form.edtDllPath->setText(QStringLiteral(VX_INBOUND_PLUGIN));
        form.edResCnt->setText(QStringLiteral("498"));
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        QCOMPARE(form.edResCnt->text(), QStringLiteral("499"));
        QTest::mouseClick(form.btnNext, Qt::LeftButton);
        QCOMPARE(form.edResCnt->text(), QStringLiteral("500"));
        QTest::mouseClick(form.btnNext, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Warning), QStringLiteral("\"next\" returned end of file"));
        QCOMPARE(form.edResCnt->text(), QStringLiteral("500"));
    }

    // Three openings on one form: the first two fail, on a missing file and on a counter that is
    // no number, and neither may block the next attempt.
    void showsErrorsAndKeepsItsState()
    {
        TForm1 form;
        watch(form);
        form.edtDllPath->setText(QStringLiteral("/nowhere/plugin.so"));
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        QVERIFY(lastMessage(QMessageBox::Critical)
                    .startsWith(QStringLiteral("/nowhere/plugin.so Plug-in can not be loaded or not found.")));
        QVERIFY(form.btnOpen->isEnabled());

        form.edtDllPath->setText(QStringLiteral(VX_INBOUND_PLUGIN));
        form.edResCnt->setText(QStringLiteral("abc"));
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Critical), QStringLiteral("'abc' is not a valid integer value"));

        form.edResCnt->setText(QStringLiteral("0"));
        // For this text the plug-in opens successfully although it has no records; the end of file
        // is reported by the first "next", not by "open".
        form.moSql->setPlainText(QStringLiteral("empty"));
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Information), QStringLiteral("\"open\" returned successfully"));
        QTest::mouseClick(form.btnNext, Qt::LeftButton);
        QCOMPARE(lastMessage(QMessageBox::Warning), QStringLiteral("\"next\" returned end of file"));
    }
};

// Its own main: the window is drawn off screen also when the binary is run by hand.
int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plug-in. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSrcProbe test;
    // qExec returns the number of failed tests, so the exit code is 0 only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "test_srcprobe.moc"
