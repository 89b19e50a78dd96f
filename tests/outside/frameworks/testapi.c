/* testapi.c: a stand-in API framework that writes down every call the
   application makes into it, one line each: "abi_set 1" or
   "fset_NAME 0xADDRESS". The wide variant also offers entries that are
   handed over twice, never, in a later group and without being exported;
   the named variant offers an entry for every function the group table
   names and for the package functions. */

#include <stdio.h>
#include <string.h>

#define TESTAPI_EXPORT __attribute__((visibility("default")))

static char s_log[65536];

static void note(const char* line)
{
    size_t used = strlen(s_log);
    if (used + strlen(line) + 2 < sizeof s_log) {
        strcat(s_log, line);
        strcat(s_log, "\n");
    }
}

static void note_address(const char* entry, void* fn)
{
    char line[128];
    snprintf(line, sizeof line, "%s %p", entry, fn);
    note(line);
}

TESTAPI_EXPORT void abi_set(long version)
{
    char line[64];
    snprintf(line, sizeof line, "abi_set %ld", version);
    note(line);
}

#ifndef TESTAPI_NAMED
TESTAPI_EXPORT void fset_post(void* fn) { note_address("fset_post", fn); }
#endif

#ifdef TESTAPI_WIDE
TESTAPI_EXPORT void fset_outlet_int(void* fn) { note_address("fset_outlet_int", fn); }
TESTAPI_EXPORT void fset_getbytes16(void* fn) { note_address("fset_getbytes16", fn); }
TESTAPI_EXPORT void fset_clock_new(void* fn) { note_address("fset_clock_new", fn); }
TESTAPI_EXPORT void fset_db_open(void* fn) { note_address("fset_db_open", fn); }
TESTAPI_EXPORT void fset_machoglue_init(void* fn) { note_address("fset_machoglue_init", fn); }
TESTAPI_EXPORT void fset_nullfn(void* fn) { note_address("fset_nullfn", fn); }
#endif

#ifdef TESTAPI_NAMED
#define NAMED_ENTRY(group, name) \
    TESTAPI_EXPORT void fset_##name(void* fn) { note_address("fset_" #name, fn); }
#define NEVER_ENTRY(name) NAMED_ENTRY(0, name)
#include "named_entries.h"
#endif

TESTAPI_EXPORT const char* testapi_log(void) { return s_log; }
TESTAPI_EXPORT void testapi_clear(void) { s_log[0] = 0; }
TESTAPI_EXPORT const char* testapi_marker(void) { return TESTAPI_MARKER; }
