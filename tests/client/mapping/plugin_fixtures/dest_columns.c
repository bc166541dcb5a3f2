/* An outbound data plug-in that describes three destination columns in design mode. */
#include "plugin_api/verantix_plugin.h"

#include <stdio.h>

VX_PLUGIN_EXPORT int32_t open(vx_text_ref path, int32_t fromRec, vx_text_ref value, vx_text_ref exception)
{
    (void)path;
    (void)fromRec;
    (void)value;
    (void)exception;
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t getfieldsdef(vx_text_ref value, vx_text_ref exception)
{
    (void)exception;
    /* Semicolons separate the columns and colons the parts name, type, length and decimals;
       trailing parts may be missing, as for CODE and WHEN. The size argument keeps the text within
       the value buffer. */
    snprintf(*value, VX_PLUGIN_VALUE_SIZE, "%s", "AMOUNT:FLOAT:12:2;CODE:STRING:10;WHEN:DATE");
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t close(vx_text_ref exception)
{
    (void)exception;
    return VX_PLUGIN_OK;
}
