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

// A function handed over without being exported: its group, name and
// address, null while it is not written. Written with the table; ends with a
// {0, null, null} entry.
typedef struct machoglue_unexported {
    short group;
    const char* name;
    void* address;
} t_machoglue_unexported;
extern const t_machoglue_unexported machoglue_unexported[];

// 1 when an exported function is handed over, 0 for those that never are.
long machoglue_handsover(const char* name);

// One per group, in the order machoglue_init calls them; each offers its
// group's entries to the framework held.
void machoglue_link1_basic(void);
void machoglue_link2_scheduler(void);
void machoglue_link3_binbuf(void);
void machoglue_link4_loading(void);
void machoglue_link5_patcher(void);
void machoglue_link6_windows(void);
void machoglue_link7_path(void);
void machoglue_link8_timeqtimage(void);
void machoglue_link9_systhread(void);
void machoglue_link10_linklist(void);
void machoglue_link11_sysmenu(void);
void machoglue_link12_obex(void);
void machoglue_link13_attribute(void);
void machoglue_link14_systhread(void);
void machoglue_link15_bitwrap(void);
void machoglue_link16_timeline(void);
void machoglue_link17_plugins(void);
void machoglue_link18_menus(void);
void machoglue_link19_obex_utils(void);
void machoglue_link20_xmltree(void);
void machoglue_link21_miscdict(void);
void machoglue_link22_jpatcherlib1(void);
void machoglue_link23_jpatcherlib2(void);
void machoglue_link24_jgraphics(void);
void machoglue_link25_jpatcherlib_misc1(void);
void machoglue_link26_jdataview(void);
void machoglue_link27_itm(void);
void machoglue_link28_parameter(void);
void machoglue_link29_usergesture(void);
void machoglue_link30_obsolete(void);
void machoglue_link31_addmissing(void);
void machoglue_link32_eventcontext(void);

// The framework's bundle while it is held, else null.
t_cfbundle* machoglue_bundle(void);
// Tests put the two folders elsewhere; null restores the private frameworks
// folder or "/Library/Frameworks".
void machoglue_setfolders(const char* private_folder, const char* system_folder);
// The application's function an entry hands over: its address, or null when
// there is no function of that name (or the name is a variable's).
void* machoglue_address(const char* name);

}  // extern "C"
