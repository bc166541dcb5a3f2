/* A process plug-in for the adapter tests. start_process writes its arguments, one per line,
 * into <destination folder>/args.txt; the configuration file text steers the result:
 * "fail" answers -1 with a message naming the source type, "five" answers 5. A configuration
 * file that exists and names another file on its first line holds the call until that file
 * exists (at most ten minutes): whole-system tests keep a job running that way until they have
 * seen what must happen while it runs. Built a second time with START_ONLY, without end_process. */
#include "plugin_api/verantix_plugin.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void wait_for_release(const char *configFile)
{
    char gate[600];
    FILE *cfg = fopen(configFile, "r");
    int tenths;
    if (!cfg)
        return;
    if (!fgets(gate, sizeof gate, cfg))
        gate[0] = 0;
    fclose(cfg);
    gate[strcspn(gate, "\r\n")] = 0;
    for (tenths = 0; gate[0] && access(gate, F_OK) != 0 && tenths < 6000; ++tenths) {
        const struct timespec tenth = {0, 100000000L};
        nanosleep(&tenth, NULL);
    }
}

static int32_t run(const char *stage, int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder,
                   vx_text_ref configFile, vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                   vx_text_ref destFolder, vx_text_ref exception)
{
    char file[600];
    FILE *out;
    wait_for_release(*configFile);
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
