/*
 * Drives one plug-in for the tester: Open loads it when needed, and the later calls reach it
 * through plugIn(), which throws when none is loaded.
 */
#include "plugins/srcprobe/ucProbeSession.h"

#include "common/ucNumberBase.h"
#include "platform/vxError.h"

namespace vx::plugins {

int TProbeSession::ResumeNumber(const QString &text)
{
    int32_t value = 0;
    if (!TryParseIntText(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

void TProbeSession::CreatePlugIn(const QString &dllName)
{
    // A loaded plug-in is replaced only when it is not open and the name differs; otherwise it is
    // reused.
    if (plugIn_ && !plugIn_->bOpened() && plugIn_->sDLLName() != dllName)
        plugIn_.reset();
    if (!plugIn_)
        plugIn_ = std::make_unique<TDLLInterface>(dllName, true, kCallTimeout);
}

TDLLInterface &TProbeSession::plugIn()
{
    if (!plugIn_)
        throw EVxError(QStringLiteral("No plug-in is loaded"));
    return *plugIn_;
}

int TProbeSession::Open(const QString &dllName, const QString &sql, const QString &resumeText)
{
    // Parsed first, so a bad number fails before any plug-in object is created.
    const int resume = ResumeNumber(resumeText);
    CreatePlugIn(dllName);
    plugIn().Open(sql, resume);
    return resume + 1;
}

bool TProbeSession::Next()
{
    plugIn().Next();
    return plugIn().IsEOF();
}

QStringList TProbeSession::GetFieldsDef()
{
    plugIn().GetFieldsDef();
    return plugIn().lstFldsDef();
}

QString TProbeSession::GetField(const QString &name)
{
    return plugIn().GetFieldByName(name);
}

void TProbeSession::Close()
{
    plugIn().Close();
}

// Open and closed are exact opposites here: each control is enabled in just one of the two states.
TProbeSession::TControls TProbeSession::Controls() const
{
    TControls c;
    const bool open = IsOpen();
    c.bNext = c.bClose = c.bGetFieldsDef = c.bGetField = open;
    c.bOpen = c.bResume = c.bPath = c.bDllPath = c.bSql = !open;
    return c;
}

} // namespace vx::plugins
