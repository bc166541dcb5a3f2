/*
 * Pure arithmetic for editor windows and font sizes, all in integers, so fractions are cut off.
 * Both geometry functions go through CentredBelowTop, and both font size functions start from a
 * position in FontSizeRadioItems.
 */
#include "ucEditorLayout.h"

#include "client/shell/ucMainCommands.h"

namespace vx::client {

namespace {

QRect CentredBelowTop(const QRect &window, int width, int height, int belowTop)
{
    return QRect(window.left() + (window.width() - width) / 2, window.top() + belowTop, width, height);
}

} // namespace

QList<TZoomEntry> RuleEditorZoomEntries()
{
    QList<TZoomEntry> entries;
    // Step 0 gives "75%" with size 7, step 2 "125%" with 12, step 7 "250%" with 25.
    for (int step = 0; step < 8; ++step)
        entries.append({QStringLiteral("%1%").arg(75 + 25 * step), (25 * step + 75) / 10});
    return entries;
}

QList<TZoomEntry> ScriptEditorZoomEntries()
{
    QList<TZoomEntry> entries;
    for (int percent = 75; percent <= 200; percent += 25)
        entries.append({QStringLiteral("%1%").arg(percent), (percent == 75 ? 80 : percent) / 10});
    return entries;
}

int EditorFontChoiceIndex(const QString &sZoom)
{
    // ScriptEditorFontSize indexes the list with this result, so "100" must stay among the items.
    const int index = int(FontSizeRadioItems().indexOf(sZoom.trimmed()));
    return index < 0 ? int(FontSizeRadioItems().indexOf(QStringLiteral("100"))) : index;
}

// Two points per position: 0 gives 8, 1 gives 10, 3 gives 14.
int RuleEditorFontSize(int choiceIndex) { return (20 * choiceIndex + 80) / 10; }

int ScriptEditorFontSize(const QString &sZoom)
{
    return FontSizeRadioItems().at(EditorFontChoiceIndex(sZoom)).toInt() / 10;
}

QRect RuleEditorGeometry(const QRect &templateWindow)
{
    return CentredBelowTop(templateWindow, templateWindow.width() - 20, templateWindow.height() - 40, 20);
}

QRect ScriptEditorGeometry(const QRect &templateWindow, bool catalogueShown)
{
    if (catalogueShown)
        return RuleEditorGeometry(templateWindow);
    // Each part is rounded down separately: 1003 gives 501 + 250 = 751.
    const int width = templateWindow.width() / 2 + templateWindow.width() / 4;
    return CentredBelowTop(templateWindow, width, templateWindow.height() - 20, 10);
}

} // namespace vx::client
