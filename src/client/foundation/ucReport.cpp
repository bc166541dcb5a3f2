/*
 * Fills the print engine's fonts, margins and page options from one INI section and sends the
 * report to the output that Destination names. The constructor loads the section once, and Output
 * loads it again for paper and RTF before handing over to the engine's output method. Each font
 * entry goes through ApplyFontValue, which edits the font in place. OpenMSWord stands apart and
 * works only on DestFileName.
 */
#include "ucReport.h"

#include "client/common/ucPrompter.h"
#include "common/ucIniFile.h"
#include "platform/vxDesktop.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx::client {

TReport::TReport(const QString &pi_IniFileName, const QString &pi_IniSection) : TPrintEngine(pi_IniFileName, pi_IniSection)
{
    LoadSettings();
}

void ApplyFontValue(const QString &value, TPrintFont &font)
{
    if (value.isEmpty())
        return;
    const int firstComma = value.indexOf(u',');
    const QString name = firstComma < 0 ? QString() : value.left(firstComma);
    const int secondComma = firstComma < 0 ? -1 : value.indexOf(u',', firstComma + 1);
    QString sizeText;
    QString styles;
    // "Arial,9,BI" has commas at 5 and 7, giving size "9" and styles "BI". A value without a comma
    // is a size alone: "12" keeps the font's name but still clears its styles.
    if (firstComma < 0) {
        sizeText = value;
    } else if (secondComma < 0) {
        sizeText = value.mid(firstComma + 1);
    } else {
        sizeText = value.mid(firstComma + 1, secondComma - firstComma - 1);
        styles = value.mid(secondComma + 1);
    }
    bool ok = false;
    const int size = sizeText.toInt(&ok);
    if (!name.isEmpty())
        font.Name = name;
    // A size that is no integer becomes 10, not the font's former size. The style flags are
    // assigned outright, so a letter left out switches its style off; only capitals count.
    font.Size = ok ? size : 10;
    font.Bold = styles.contains(u'B');
    font.Italic = styles.contains(u'I');
    font.Underline = styles.contains(u'U');
}

void TReport::ReadFont(Tuc_IniFile &ini, const QString &key, TPrintFont &font)
{
    ApplyFontValue(ini.ReadString(FIniSection, key, QString()), font);
}

void TReport::LoadSettings()
{
    if (FIniFileName.isEmpty() || FIniSection.isEmpty())
        return;
    Tuc_IniFile ini(FIniFileName);
    const std::pair<const char *, TPrintFont *> fonts[] = {
        {"Header1", &HeaderFont},           {"Header2", &Header2Font},         {"Header3", &Header3Font},
        {"Heading1", &Heading1Font},        {"Heading2", &Heading2Font},       {"Heading3", &Heading3Font},
        {"Normal", &TextFont},              {"WrappedText", &WrappedTextFont}, {"Memo", &StringsFont},
        {"DataGridCaption", &DBGridCaptionFont}, {"DataGridHeader", &DBGridHeaderFont}, {"DataGrid", &DBGridFont}};
    for (const auto &[key, font] : fonts)
        ReadFont(ini, QLatin1String(key), *font);

    // The current value is passed along as the fallback for an absent key.
    MaxDBGridRec = ini.ReadInteger(FIniSection, QStringLiteral("MaxDataGridRecords"), MaxDBGridRec);
    LeftMargin = ini.ReadInteger(FIniSection, QStringLiteral("Left_Margin"), LeftMargin);
    RightMargin = ini.ReadInteger(FIniSection, QStringLiteral("Right_Margin"), RightMargin);
    TopMargin = ini.ReadInteger(FIniSection, QStringLiteral("Top_Margin"), TopMargin);
    LinePitch = ini.ReadInteger(FIniSection, QStringLiteral("Pitch"), LinePitch);
    // An absent orientation means landscape on both outputs.
    FRTFPageOrientation = ini.ReadString(FIniSection, QStringLiteral("Orientation"), QString()).toUpper();
    // Only "P" or "p" selects portrait; other text, "Portrait" included, gives landscape.
    Orientation = FRTFPageOrientation == QLatin1String("P") ? TPrinterOrientation::poPortrait
                                                             : TPrinterOrientation::poLandscape;
    PagedBlocks = ini.ReadBool(FIniSection, QStringLiteral("PAGED_SECTIONS"), PagedBlocks);
    Tiled = ini.ReadBool(FIniSection, QStringLiteral("TILING"), Tiled);
    SubBlockLines = ini.ReadInteger(FIniSection, QStringLiteral("SUB_BLOCK"), SubBlockLines);
}

void TReport::Output()
{
    switch (Destination) {
    case pcPaper:
        // Fonts and options that a caller changed since construction give way here to the values
        // the section holds; the CSV, text and HTML cases keep such changes.
        LoadSettings();
        OutputToPrinter();
        break;
    case pcCSV: OutputToCsv(); break;
    case pcTXT: OutputToText(); break;
    case pcHTML: OutputToHtml(); break;
    case pcRTF:
        LoadSettings();
        OutputToRtf(false);
        break;
    case pcNone:
    case pcInternet: break;
    }
}

void TReport::OpenMSWord()
{
    try {
        // The desktop opener returns before the program has the file, so a missing document is
        // caught here rather than left to fail unseen.
        if (DestFileName.isEmpty() || !QFileInfo::exists(DestFileName))
            throw EVxError(QStringLiteral("No document \"%1\"").arg(DestFileName));
        platform::OpenWithDesktop(DestFileName);
    } catch (...) {
        // Whatever the block throws ends here, so the caller gets no sign of failure beyond this
        // box.
        Prompter().ShowMessage(QStringLiteral("MS Word not installed or invalid report template !"), QString());
    }
}

} // namespace vx::client
