/*
 * Verantix plug-in contract, for authors of data plug-ins and process plug-ins.
 *
 * A plug-in is a shared object (built without the "lib" prefix, for example qv0005.so) that
 * exports plain C functions by the names below. Every export returns a 32-bit signed status:
 * -1 means failure, with the reason written into the caller's exception buffer; any other value
 * counts as success (the suite's own plug-ins answer 0).
 *
 * Texts are passed "by reference": the argument is the address of a variable that holds the
 * address of a zero-terminated buffer owned by the caller, in the Windows-1252 code page. A
 * plug-in reads a text through that variable and writes a text into the buffer it points to,
 * never more than the buffer's size including the terminating zero; it leaves the variable
 * itself unchanged and never keeps a buffer's address beyond the call.
 *
 * The caller makes no call concurrently on one loaded plug-in from two threads for the same
 * adapter, but several adapters (several jobs) may load the same file at once: the loader maps
 * it once per process, so whatever a plug-in keeps in its globals is shared by all of them and
 * must be guarded by the plug-in. Calls run to completion (cancel_process, below, is the one call
 * made while another runs); the caller enforces no time-out.
 * A C++ plug-in must not let an exception leave an export.
 */
#ifndef VERANTIX_PLUGIN_H
#define VERANTIX_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
#define VX_PLUGIN_EXTERN_C extern "C"
#else
#define VX_PLUGIN_EXTERN_C
#endif

/* Marks an export: C linkage and visible from the shared object. */
#define VX_PLUGIN_EXPORT VX_PLUGIN_EXTERN_C __attribute__((visibility("default")))

/* A text passed by reference (see above). */
typedef char **vx_text_ref;

/* Buffer sizes in bytes, the terminating zero included. */
#define VX_PLUGIN_PATH_SIZE 256        /* the plug-in's folder, ending with "/" */
#define VX_PLUGIN_VALUE_SIZE 32769     /* source text, field values, field list */
#define VX_PLUGIN_NAME_SIZE 256        /* field name; library name of the outbound open */
#define VX_PLUGIN_EXCEPTION_SIZE 1025  /* error text */
#define VX_PLUGIN_PROCESS_TEXT_SIZE 256 /* the six texts of a process plug-in call */

/* Results of a data plug-in's open and next. */
#define VX_PLUGIN_OK 0
#define VX_PLUGIN_NO_DATA 1
#define VX_PLUGIN_FAILED (-1)

/*
 * Data plug-ins (sources and destinations of a processing sequence).
 *
 * open(path, fromRec, value, exception [, libName])
 *     path: the plug-in's folder; fromRec: the number of records already read (resume point);
 *     value: the source text ("Design-Mode" when a client only asks for the field list).
 *     Inbound: 0 opened with the first record current, 1 opened without data, -1 failure.
 *     Outbound plug-ins receive a fifth argument, libName: the plug-in's file name without
 *     folder and extension, so that one source built under several names can tell which one
 *     was loaded. An outbound plug-in that does not need it may declare four arguments.
 * next(exception)                          inbound: 0 next record current, 1 end of data
 * getfield(name, value, exception)         inbound: the field's text into value (cleared first)
 * getfieldsdef(value, exception)           the field list into value (cleared first)
 * setfield(name, value, exception)         outbound: one field of the record to write
 * insert / update / update_insert / delete_record (exception)
 *                                          outbound: write the record; "delete" is accepted in
 *                                          place of "delete_record"
 * close(exception)
 *
 * Field list: definitions separated by ";", each name:type, name:type:length or
 * name:type:length:scale, type one of STRING (needs a length), INTEGER, DATE_TIME, DATE, TIME,
 * FLOAT (needs a length and a scale). Example: "ID:INTEGER;NAME:STRING:40;AMT:FLOAT:12:2".
 */
typedef int32_t (*vx_fn_open)(vx_text_ref path, int32_t fromRec, vx_text_ref value, vx_text_ref exception);
typedef int32_t (*vx_fn_lib_open)(vx_text_ref path, int32_t fromRec, vx_text_ref value, vx_text_ref exception,
                                  vx_text_ref libName);
typedef int32_t (*vx_fn_exception_only)(vx_text_ref exception); /* next, close, insert, update, ... */
typedef int32_t (*vx_fn_getfield)(vx_text_ref name, vx_text_ref value, vx_text_ref exception);
typedef int32_t (*vx_fn_getfieldsdef)(vx_text_ref value, vx_text_ref exception);
typedef int32_t (*vx_fn_setfield)(vx_text_ref name, vx_text_ref value, vx_text_ref exception);

/*
 * Process plug-ins (run before and after a template's processing sequences).
 *
 * start_process and end_process take the job's code and run sequence by value, then by
 * reference: the plug-in's folder (ending with "/"), the plug-in's configuration file, the
 * template's source and destination types, the source and destination data folders (texts in
 * buffers of VX_PLUGIN_PROCESS_TEXT_SIZE bytes), and the exception buffer
 * (VX_PLUGIN_EXCEPTION_SIZE bytes). The plug-in is loaded for one call and unloaded after it.
 */
typedef int32_t (*vx_fn_process)(int32_t jobId, int32_t runSeq, vx_text_ref pluginFolder, vx_text_ref configFile,
                                 vx_text_ref sourceType, vx_text_ref destType, vx_text_ref sourceFolder,
                                 vx_text_ref destFolder, vx_text_ref exception);

/*
 * cancel_process(jobId, runSeq), optional: called on another thread while start_process or
 * end_process of that job runs, when the job is to be suspended. It returns at once; the running
 * call should then end soon (its result and text are its own; the job is recorded as suspended).
 * A plug-in without it is left to finish its call.
 */
typedef int32_t (*vx_fn_cancel_process)(int32_t jobId, int32_t runSeq);

#endif /* VERANTIX_PLUGIN_H */
