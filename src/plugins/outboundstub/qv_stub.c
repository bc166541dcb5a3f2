/*
 * The outbound data plug-in stub: accepts every call and writes nothing, so that a template can
 * name a plug-in destination and run end to end. One source is built under several names
 * (VX_STUB_NAME); each build accepts only being opened under its own name and answers that
 * name as its field list.
 */
#include "plugin_api/verantix_plugin.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#ifndef VX_STUB_NAME
#error "VX_STUB_NAME must name the build"
#endif

/* What the last open received. Several adapters may hold this library at once, so the copies
 * are guarded. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static char g_path[VX_PLUGIN_PATH_SIZE];
static int32_t g_fromRec;
static char g_libName[VX_PLUGIN_NAME_SIZE];

/* Copies text into a caller's buffer of the given size, cut to fit, always terminated. */
static void put_text(vx_text_ref target, const char *text, size_t size)
{
    if (!target || !*target || size == 0)
        return;
    snprintf(*target, size, "%s", text);
}

static void keep_text(char *target, size_t size, vx_text_ref source)
{
    snprintf(target, size, "%s", (source && *source) ? *source : "");
}

VX_PLUGIN_EXPORT int32_t open(vx_text_ref path, int32_t fromRec, vx_text_ref value, vx_text_ref exception,
                              vx_text_ref libName)
{
    char name[VX_PLUGIN_NAME_SIZE];
    (void)value;
    pthread_mutex_lock(&g_lock);
    keep_text(g_path, sizeof g_path, path);
    g_fromRec = fromRec;
    keep_text(g_libName, sizeof g_libName, libName);
    memcpy(name, g_libName, sizeof name);
    pthread_mutex_unlock(&g_lock);

    if (strcasecmp(name, VX_STUB_NAME) != 0) {
        char message[VX_PLUGIN_EXCEPTION_SIZE];
        snprintf(message, sizeof message, "Invalid library: %s", name);
        put_text(exception, message, VX_PLUGIN_EXCEPTION_SIZE);
        return VX_PLUGIN_FAILED;
    }
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t getfieldsdef(vx_text_ref value, vx_text_ref exception)
{
    (void)exception;
    pthread_mutex_lock(&g_lock);
    put_text(value, g_libName, VX_PLUGIN_VALUE_SIZE);
    pthread_mutex_unlock(&g_lock);
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t setfield(vx_text_ref name, vx_text_ref value, vx_text_ref exception)
{
    (void)name;
    (void)value;
    (void)exception;
    return VX_PLUGIN_OK;
}

/* The writes and close accept everything. */
static int32_t accept_call(vx_text_ref exception)
{
    (void)exception;
    return VX_PLUGIN_OK;
}

VX_PLUGIN_EXPORT int32_t close(vx_text_ref exception) { return accept_call(exception); }
VX_PLUGIN_EXPORT int32_t insert(vx_text_ref exception) { return accept_call(exception); }
VX_PLUGIN_EXPORT int32_t update(vx_text_ref exception) { return accept_call(exception); }
VX_PLUGIN_EXPORT int32_t update_insert(vx_text_ref exception) { return accept_call(exception); }
/* Answered under both names: "delete" as the stub always exported it, "delete_record" as the
 * adapter binds it. */
VX_PLUGIN_EXPORT int32_t delete_record(vx_text_ref exception) { return accept_call(exception); }
VX_PLUGIN_EXPORT int32_t delete(vx_text_ref exception) __attribute__((alias("delete_record")));
