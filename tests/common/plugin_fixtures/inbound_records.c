/* An inbound data plug-in for the adapter tests: 500 records with the fields ID, NAME and a few
 * that probe the adapter's buffers. Plain C, no C++ runtime. */
#include "plugin_api/verantix_plugin.h"

#include <stdio.h>
#include <string.h>

#define RECORDS 500

static int g_current;         /* 1-based number of the current record */
static char g_path[VX_PLUGIN_PATH_SIZE];
static char g_query[VX_PLUGIN_VALUE_SIZE];

static int32_t fail(vx_text_ref exception, const char *text)
{
    snprintf(*exception, VX_PLUGIN_EXCEPTION_SIZE, "%s", text);
    return VX_PLUGIN_FAILED;
}

VX_PLUGIN_EXPORT int32_t open(vx_text_ref path, int32_t fromRec, vx_text_ref value, vx_text_ref exception)
{
    snprintf(g_path, sizeof g_path, "%s", *path);
    snprintf(g_query, sizeof g_query, "%s", *value);
    if (strcmp(*value, "bad") == 0)
        return fail(exception, "bad query");
    g_current = fromRec + 1;
    if (strcmp(*value, "empty") == 0 || g_current > RECORDS)
        return VX_PLUGIN_NO_DATA;
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t next(vx_text_ref exception)
{
    (void)exception;
    ++g_current;
    return g_current > RECORDS ? VX_PLUGIN_NO_DATA : VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t getfieldsdef(vx_text_ref value, vx_text_ref exception)
{
    (void)exception;
    snprintf(*value, VX_PLUGIN_VALUE_SIZE, "%s", "ID:INTEGER;NAME:STRING:40;");
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t getfield(vx_text_ref name, vx_text_ref value, vx_text_ref exception)
{
    if (strcmp(*name, "ID") == 0)
        snprintf(*value, VX_PLUGIN_VALUE_SIZE, "%d", g_current);
    else if (strcmp(*name, "NAME") == 0)
        snprintf(*value, VX_PLUGIN_VALUE_SIZE, "Caf\xE9 %d", g_current); /* Windows-1252 e-acute */
    else if (strcmp(*name, "PATH") == 0)
        snprintf(*value, VX_PLUGIN_VALUE_SIZE, "%s", g_path);
    else if (strcmp(*name, "QUERY") == 0)
        snprintf(*value, VX_PLUGIN_VALUE_SIZE, "%s", g_query);
    else if (strcmp(*name, "SILENT") == 0)
        ; /* writes nothing */
    else if (strcmp(*name, "OVERRUN") == 0)
        memset(*value, 'x', VX_PLUGIN_VALUE_SIZE); /* fills the buffer, no terminator */
    else
        return fail(exception, "unknown field");
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t close(vx_text_ref exception)
{
    (void)exception;
    g_current = 0;
    return VX_PLUGIN_OK;
}
