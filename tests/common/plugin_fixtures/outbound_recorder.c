/* An outbound data plug-in for the adapter tests: it records every call in a journal that
 * getfieldsdef answers. It declares the four-argument open and has no "update" export. */
#include "plugin_api/verantix_plugin.h"

#include <stdio.h>
#include <string.h>

/* Holds the entries since the last open, joined by ";". It is as large as a plug-in value, so
   getfieldsdef can hand it over whole. */
static char g_journal[VX_PLUGIN_VALUE_SIZE];

/* Appends one entry, with a ";" before it unless the journal is still empty. */
static void note(const char *text)
{
    size_t used = strlen(g_journal);
    /* The size given is the room left after used, so an entry that does not fit is cut and the
       journal stays terminated. */
    snprintf(g_journal + used, sizeof g_journal - used, "%s%s", used ? ";" : "", text);
}

VX_PLUGIN_EXPORT int32_t open(vx_text_ref path, int32_t fromRec, vx_text_ref value, vx_text_ref exception)
{
    char line[128];
    (void)path;
    (void)exception;
    /* A new open forgets the entries of the previous one. */
    g_journal[0] = '\0';
    snprintf(line, sizeof line, "open %d %.64s", fromRec, *value);
    note(line);
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t setfield(vx_text_ref name, vx_text_ref value, vx_text_ref exception)
{
    char line[600];
    /* Returns before note, so a refused value leaves no entry in the journal. */
    if (strcmp(*name, "REJECT") == 0) {
        snprintf(*exception, VX_PLUGIN_EXCEPTION_SIZE, "value %s refused", *value);
        return VX_PLUGIN_FAILED;
    }
    snprintf(line, sizeof line, "%s=%.255s", *name, *value);
    note(line);
    return VX_PLUGIN_OK;
}

/* Answers 7, neither success nor failure, to show whether the adapter passes such a result on. */
VX_PLUGIN_EXPORT int32_t insert(vx_text_ref exception) { (void)exception; note("insert"); return 7; }
VX_PLUGIN_EXPORT int32_t update_insert(vx_text_ref exception) { (void)exception; note("update_insert"); return 0; }
VX_PLUGIN_EXPORT int32_t delete_record(vx_text_ref exception) { (void)exception; note("delete_record"); return 0; }

VX_PLUGIN_EXPORT int32_t getfieldsdef(vx_text_ref value, vx_text_ref exception)
{
    (void)exception;
    snprintf(*value, VX_PLUGIN_VALUE_SIZE, "%s", g_journal);
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t close(vx_text_ref exception)
{
    snprintf(*exception, VX_PLUGIN_EXCEPTION_SIZE, "%s", "still busy");
    return VX_PLUGIN_FAILED;
}
