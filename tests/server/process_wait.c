/* A process plug-in whose start_process waits (at most a minute) until cancel_process is called
 * for its job, as a plug-in waiting for a report server would; it leaves a file "waiting" in its
 * folder once it waits, so that a test knows when to cancel. */
#include "plugin_api/verantix_plugin.h"

#include <stdatomic.h>
#include <stdio.h>
#include <time.h>

static atomic_int cancelledJob = -1;

VX_PLUGIN_EXPORT int32_t start_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                                       vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                                       vx_text_ref destFolder, vx_text_ref exception)
{
    (void)runSeq, (void)configFile, (void)sourceType, (void)destType, (void)sourceFolder, (void)destFolder;
    char marker[VX_PLUGIN_PATH_SIZE + 16];
    snprintf(marker, sizeof marker, "%swaiting", *pluginFolder);
    FILE *f = fopen(marker, "w");
    if (f)
        fclose(f);
    const struct timespec tick = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000 && atomic_load(&cancelledJob) != jobId; ++i)
        nanosleep(&tick, NULL);
    snprintf(*exception, VX_PLUGIN_EXCEPTION_SIZE, "%s",
             atomic_load(&cancelledJob) == jobId ? "cancelled" : "never cancelled");
    return VX_PLUGIN_FAILED;
}

VX_PLUGIN_EXPORT int32_t end_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                                     vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                                     vx_text_ref destFolder, vx_text_ref exception)
{
    (void)jobId, (void)runSeq, (void)pluginFolder, (void)configFile, (void)sourceType, (void)destType;
    (void)sourceFolder, (void)destFolder, (void)exception;
    return 0;
}

VX_PLUGIN_EXPORT int32_t cancel_process(int32_t jobId, int32_t runSeq)
{
    (void)runSeq;
    atomic_store(&cancelledJob, jobId);
    return 0;
}
