#pragma once
// The client system routines that need a window: the connection-string dialog, the date and
// time pickers, scroll-bar tests and the text of a key.
#include <QByteArray>
#include <QDateTime>
#include <QString>

class QAbstractScrollArea;
class QDateTimeEdit;
class QKeyEvent;
class QWidget;

namespace vx::client {

// Shows the pairs of the initial connection string (ParseConnectStringPairs) for editing, the
// usual keys added when missing, passwords hidden; false when the user cancels, else true with
// the edited string in `connectString`.
bool PromptConnectionString(QWidget *parent, const QString &initial, QString &connectString);

// The date picker's day with the time picker's hours, minutes and seconds (milliseconds 0), as
// a wall-clock value (UTC spec): every reading of the clock exists, the hour a change to summer
// time skips included, and two such values compare as the clock reads.
QDateTime GetPickerDateTime(const QDateTimeEdit &datePicker, const QDateTimeEdit &timePicker);

// The one or two characters the key gives, as ANSI text; empty for a key without a character.
QByteArray VirtualKeyToChar(const QKeyEvent &event);

// Whether the window shows its vertical or horizontal scroll bar.
bool HasVerticalScrollBar(const QAbstractScrollArea &window);
bool HasHorizontalScrollBar(const QAbstractScrollArea &window);

} // namespace vx::client
