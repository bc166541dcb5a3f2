/* A process plug-in that always refuses: both exports answer -1 with a text naming the stage, so
 * that the engine's plug-in stages can be seen to fail with the plug-in's own words. */
#include "plugin_api/verantix_plugin.h"

#include <stdio.h>

static int32_t refuse(const char *stage, vx_text_ref exception)
{
    snprintf(*exception, VX_PLUGIN_EXCEPTION_SIZE, "%s refused by the plug-in", stage);
    return VX_PLUGIN_FAILED;
}

VX_PLUGIN_EXPORT int32_t start_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                                       vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                                       vx_text_ref destFolder, vx_text_ref exception)
{
    (void)jobId, (void)runSeq, (void)pluginFolder, (void)configFile, (void)sourceType, (void)destType;
    (void)sourceFolder, (void)destFolder;
    return refuse("start", exception);
}

VX_PLUGIN_EXPORT int32_t end_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                                     vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                                     vx_text_ref destFolder, vx_text_ref exception)
{
    (void)jobId, (void)runSeq, (void)pluginFolder, (void)configFile, (void)sourceType, (void)destType;
    (void)sourceFolder, (void)destFolder;
    return refuse("end", exception);
}
