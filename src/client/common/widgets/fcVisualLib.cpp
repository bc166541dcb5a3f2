/*
 * Supplies the client's small window-dependent helpers, which share no state. The
 * connection-string prompt is the largest: it splits a string into pairs, gives each pair an edit
 * line, and joins the lines again once the user confirms. The others read a value from a picker, a
 * key event or a scroll bar.
 */
#include "fcVisualLib.h"
#include "client/common/ucVisualLib.h"
#include "common/vxDbConnection.h"
#include "platform/vxAnsiCodec.h"

#include <QAbstractScrollArea>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The connection-string dialog: one edit line per key, keys in alphabetical order.
class TConnectionStringDialog : public QDialog {
public:
    // Merges the parsed pairs with the usual keys, then builds one row per key. The map sorts by
    // key, which fixes the row order, and edits_ records that order for connectString.
    TConnectionStringDialog(QWidget *parent, const QString &initial) : QDialog(parent)
    {
        setObjectName(QStringLiteral("fc_ConnectionString"));
        setWindowTitle(QStringLiteral("Data Link Properties"));
        auto *column = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        column->addLayout(form);
        QMap<QString, QString> pairs = ParseConnectStringPairs(initial);
        // Only absent keys are added, so a value already in the initial string is not overwritten.
        for (const char *key : {"PROVIDER", "DATA SOURCE", "INITIAL CATALOG", "USER ID", "PASSWORD"})
            if (!pairs.contains(QLatin1String(key)))
                pairs.insert(QLatin1String(key), QString());
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
            auto *edit = new QLineEdit(it.value(), this);
            edit->setObjectName(it.key());
            if (it.key() == u"PASSWORD" || it.key() == u"PWD")
                edit->setEchoMode(QLineEdit::Password);
            edit->setMinimumWidth(260);
            form->addRow(it.key(), edit);
            edits_.append({it.key(), edit});
        }
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        column->addWidget(buttons);
    }

    QString connectString() const
    {
        QList<QPair<QString, QString>> pairs;
        // Lines left empty are passed on too, with an empty value.
        for (const auto &[key, edit] : edits_)
            pairs.append({key, edit->text()});
        return BuildConnectString(pairs);
    }

private:
    QList<QPair<QString, QLineEdit *>> edits_;
};

} // namespace

bool PromptConnectionString(QWidget *parent, const QString &initial, QString &connectString)
{
    TConnectionStringDialog dialog(parent, initial);
    // On cancel the caller's connectString is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    connectString = dialog.connectString();
    return true;
}

QDateTime GetPickerDateTime(const QDateTimeEdit &datePicker, const QDateTimeEdit &timePicker)
{
    const QTime t = timePicker.time();
    // Rebuilding the time from three parts drops the milliseconds: 10:15:30.250 becomes 10:15:30.
    return QDateTime(datePicker.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

QByteArray VirtualKeyToChar(const QKeyEvent &event)
{
    // The cut counts UTF-16 units, so a character outside the basic plane already uses up both.
    return platform::toAnsi(event.text().left(2));
}

bool HasVerticalScrollBar(const QAbstractScrollArea &window)
{
    // A bar counts as visible only while its window is on screen too, so a window not yet shown
    // gives false.
    return window.verticalScrollBar()->isVisible();
}

bool HasHorizontalScrollBar(const QAbstractScrollArea &window)
{
    return window.horizontalScrollBar()->isVisible();
}

} // namespace vx::client
