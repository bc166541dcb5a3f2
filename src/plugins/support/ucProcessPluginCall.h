#pragma once
// The C side of a process plug-in export written in C++: the texts the caller passed by
// reference become QStrings, and any error the work raises ends the call with -1 and its message
// in the caller's exception buffer, cut to 1024 characters. No exception leaves the export.
#include "plugin_api/verantix_plugin.h"

#include <QString>
#include <cstddef>
#include <functional>

namespace vx::plugins {

// The arguments of one start_process / end_process call, as texts. Folder and file texts are
// passed through platform::toLocalPath by the plug-ins where they are used.
struct TProcessCall {
    int32_t iJobId = 0;
    int32_t iSeq_Num = 0;
    QString sPluginFolder;
    QString sConfigFile;
    QString sSourceType;
    QString sDestType;
    QString sSourceFolder;
    QString sDestFolder;
};

// The text behind a by-reference argument (Windows-1252); empty for a null reference.
QString ReadTextRef(vx_text_ref ref);
// Writes the text, cut to the buffer's size less the terminator; a null reference is ignored.
void WriteTextRef(vx_text_ref ref, const QString &text, std::size_t bufferSize);

// Builds the call's texts, runs the work and returns 0, or -1 with the error in `exception`.
int32_t RunProcessExport(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                         vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                         vx_text_ref destFolder, vx_text_ref exception,
                         const std::function<void(const TProcessCall &)> &work);

} // namespace vx::plugins

// Defines a process plug-in's two exports; each runs its work (a callable taking the
// TProcessCall) through RunProcessExport.
#define VX_PROCESS_PLUGIN_EXPORTS(startWork, endWork)                                                              \
    VX_PLUGIN_EXPORT int32_t start_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder,                 \
                                           vx_text_ref configFile, vx_text_ref sourceType, vx_text_ref destType,    \
                                           vx_text_ref sourceFolder, vx_text_ref destFolder, vx_text_ref exception) \
    {                                                                                                               \
        return vx::plugins::RunProcessExport(jobId, runSeq, pluginFolder, configFile, sourceType, destType,        \
                                             sourceFolder, destFolder, exception, startWork);                       \
    }                                                                                                               \
    VX_PLUGIN_EXPORT int32_t end_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder,                   \
                                         vx_text_ref configFile, vx_text_ref sourceType, vx_text_ref destType,      \
                                         vx_text_ref sourceFolder, vx_text_ref destFolder, vx_text_ref exception)   \
    {                                                                                                               \
        return vx::plugins::RunProcessExport(jobId, runSeq, pluginFolder, configFile, sourceType, destType,        \
                                             sourceFolder, destFolder, exception, endWork);                         \
    }
