#pragma once
// TReport: the print engine configured from one section of a report definition file (an INI
// file kept beside the reports), with an output destination and a way to open the written
// document in the desktop's word processor.
#include "ucPrintEngine.h"

namespace vx {
class Tuc_IniFile;
}

namespace vx::client {

enum TPrintDestination { pcNone = 0, pcPaper = 1, pcCSV = 2, pcTXT = 3, pcHTML = 4, pcRTF = 5, pcInternet = 6 };

class TReport : public TPrintEngine {
public:
    TReport(const QString &pi_IniFileName, const QString &pi_IniSection);

    // Renders to Destination; the printer and RTF outputs read the section again first.
    virtual void Output();
    void Execute() { Output(); }
    // Opens DestFileName with the desktop's default program; a failure is shown in a message box.
    void OpenMSWord();

    TPrintDestination Destination = pcNone;

private:
    void LoadSettings();
    void ReadFont(Tuc_IniFile &ini, const QString &key, TPrintFont &font);
};

// A font value of a report definition: name, size and optional style letters ("Calibri,10,BU").
// An empty value leaves the font as it is.
void ApplyFontValue(const QString &value, TPrintFont &font);

} // namespace vx::client
