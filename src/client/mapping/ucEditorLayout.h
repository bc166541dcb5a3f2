#pragma once
// Where the rule editor and the SQL and script editor open, and how large their text is drawn:
// both take their place from the template window they edit for, and their font size from the
// main window's editor font choice or from their own zoom entries.
#include <QList>
#include <QRect>
#include <QString>

namespace vx::client {

// A zoom entry: its caption ("125%") and the font size it gives.
struct TZoomEntry {
    QString caption;
    int fontSize = 10;
};

// The rule editor's zoom entries, 75% to 250% in steps of 25: (25 x step + 75) div 10.
QList<TZoomEntry> RuleEditorZoomEntries();
// The script editor's zoom list, 75% to 200%: the percentage div 10, "75%" counted as 80.
QList<TZoomEntry> ScriptEditorZoomEntries();

// The position of the main window's editor font choice (sZoom: "75", "100", "125", "150");
// "100" when the choice is none of them.
int EditorFontChoiceIndex(const QString &sZoom);
// The rule editor's font size for that choice: (20 x index + 80) div 10; the zoom entry at the
// same position is the one ticked.
int RuleEditorFontSize(int choiceIndex);
// The script editor's font size for the choice: its number div 10.
int ScriptEditorFontSize(const QString &sZoom);

// The rule editor over the template window: 40 pixels lower, 20 narrower, 20 below its top,
// centred horizontally on it.
QRect RuleEditorGeometry(const QRect &templateWindow);
// The script editor over the template window: with the catalogue as the rule editor; without,
// 20 pixels lower, three quarters of its width, 10 below its top, centred horizontally.
QRect ScriptEditorGeometry(const QRect &templateWindow, bool catalogueShown);

} // namespace vx::client
