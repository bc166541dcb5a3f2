#pragma once
// What the reference-list windows share: an outcome shown in the error box, and the modal
// pickers of a folder and of a CSV file, starting in the user's documents.
#include "client/refdata/ucRefOutcome.h"

#include <QString>

class QWidget;

namespace vx::client {

class Tdm_main;

// Nothing for a done outcome; else the text and the catalogue message in the error box.
// True when the outcome was done.
bool ShowRefOutcome(Tdm_main &dm, const TRefOutcome &outcome);
// The chosen folder, or empty when cancelled.
QString PickFolder(QWidget *parent);
// The chosen file to save ("Comma Delimited files|*.csv", default extension "csv"), proposed
// under `name`; empty when cancelled.
QString PickSaveCsv(QWidget *parent, const QString &name);
// True when the file does not exist yet, or the person answered "Yes" to replacing it (13).
bool ReplaceConfirmed(Tdm_main &dm, const QString &fileName);
// The CSV file to read, or empty when cancelled.
QString PickOpenCsv(QWidget *parent);

} // namespace vx::client
