/* A process plug-in for the adapter tests. start_process writes its arguments, one per line,
 * into <destination folder>/args.txt; the configuration file text steers the result:
 * "fail" answers -1 with a message naming the source type, "five" answers 5. Built a second
 * time with START_ONLY, without end_process. */
#include "plugin_api/verantix_plugin.h"

#include <stdio.h>
#include <string.h>

static int32_t run(const char *stage, int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder,
                   vx_text_ref configFile, vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                   vx_text_ref destFolder, vx_text_ref exception)
{
    char file[600];
    FILE *out;
    if (strcmp(*configFile, "fail") == 0) {
        snprintf(*exception, VX_PLUGIN_EXCEPTION_SIZE, "%s refused %s", stage, *sourceType);
        return VX_PLUGIN_FAILED;
    }
    snprintf(file, sizeof file, "%s/args.txt", *destFolder);
    out = fopen(file, "w");
    if (out) {
        fprintf(out, "%s\n%d\n%d\n%s\n%s\n%s\n%s\n%s\n%s\n", stage, jobId, runSeq, *pluginFolder, *configFile,
                *sourceType, *destType, *sourceFolder, *destFolder);
        fclose(out);
    }
    return strcmp(*configFile, "five") == 0 ? 5 : 0;
}

VX_PLUGIN_EXPORT int32_t start_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder,
                                       vx_text_ref configFile, vx_text_ref sourceType, vx_text_ref destType,
                                       vx_text_ref sourceFolder, vx_text_ref destFolder, vx_text_ref exception)
{
    return run("start", jobId, runSeq, pluginFolder, configFile, sourceType, destType, sourceFolder, destFolder,
               exception);
}

#ifndef START_ONLY
VX_PLUGIN_EXPORT int32_t end_process(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                                     vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                                     vx_text_ref destFolder, vx_text_ref exception)
{
    return run("end", jobId, runSeq, pluginFolder, configFile, sourceType, destType, sourceFolder, destFolder,
               exception);
}
#endif
