#pragma once
// TProbeSession: what the inbound plug-in tester does, without its window. It holds at most one
// inbound adapter, drives it one call at a time and tells which controls may be used.
#include "common/DLLInterface.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx::plugins {

class TProbeSession {
public:
    // Which controls are enabled (the tester's UpdateButtons).
    struct TControls {
        bool bOpen = true, bResume = true, bPath = true, bDllPath = true, bSql = true;
        bool bNext = false, bClose = false, bGetFieldsDef = false, bGetField = false;
    };

    // The record position typed by the user; raises EConvertError for a text that is not a
    // whole number.
    static int ResumeNumber(const QString &text);

    // Creates the adapter for the DLL when there is none (an adapter that failed to open on
    // another DLL is replaced) and calls open; the new "Resume From" number is returned.
    int Open(const QString &dllName, const QString &sql, const QString &resumeText);
    // Calls next; true at the end of the data.
    bool Next();
    // Calls getfieldsdef; the definitions, one per entry.
    QStringList GetFieldsDef();
    QString GetField(const QString &name);
    // Calls close. The window then frees the adapter, so that the next open loads the DLL again.
    void Close();
    void FreePlugIn() { plugIn_.reset(); }

    bool HasPlugIn() const { return plugIn_ != nullptr; }
    bool IsOpen() const { return plugIn_ && plugIn_->bOpened(); }
    TControls Controls() const;

    // The adapter's time-out value; stored by the adapter, never enforced.
    static constexpr int kCallTimeout = 5;

private:
    void CreatePlugIn(const QString &dllName);
    TDLLInterface &plugIn();

    std::unique_ptr<TDLLInterface> plugIn_;
};

} // namespace vx::plugins
