// machoglue_internal.h: handing the interface's function tables to the
// outside API framework.
#pragma once

#include "kiv/loader.h"
#include "platform/cfbundle.h"

extern "C" {

// machoglue_init (kiv/loader.h) finds and loads "KivAPI.framework" and
// offers it every entry.

// Unloads and releases the framework.
void machoglue_close(void);
// A framework bundle by folder name: the application's private frameworks
// first, then the system-wide folder; null when neither has it.
t_cfbundle* machoglue_get(const char* name);

// One entry of the hand-over table: the group it is offered in (1 to 32)
// and the interface function's name. Written at build time from the export
// list; ends with a {0, null} entry.
typedef struct machoglue_entry {
    short group;
    const char* name;
} t_machoglue_entry;
extern const t_machoglue_entry machoglue_table[];
extern const long machoglue_table_count;

// The framework's bundle while it is held, else null.
t_cfbundle* machoglue_bundle(void);
// Tests put the two folders elsewhere; null restores the private frameworks
// folder or "/Library/Frameworks".
void machoglue_setfolders(const char* private_folder, const char* system_folder);
// The application's function an entry hands over: its address, or null when
// there is no function of that name (or the name is a variable's).
void* machoglue_address(const char* name);

}  // extern "C"
