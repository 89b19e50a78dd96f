// patcher_services.h: how the patcher's own code reaches its services (tabs,
// file watching, errors, find, reports) without knowing their records.
#pragma once

#include "kiv/base.h"
#include "kiv/dictionary.h"

extern "C" {

// Adds the services' messages ("find", "error", "errorwithlink",
// "filechanged", "getneighbors") and the tab attribute "showontab" to the
// patcher class.
void jpatcher_addservicemethods(t_class* c);
// The patcher went into a box: its own tab joins the box's patcher's bar.
void jpatcher_tab_embedded(t_object* p);
// Frees the patcher's own tab record (at teardown).
void jpatcher_tab_free(t_object* p);
// The patcher announced "title": its tab's name may have changed.
void jpatcher_tab_titlechanged(t_object* p);
// The dependency cache's steps: 1 when no object of the list has the
// object's class; the object joins the list when its class came from a file
// that is neither shipped with the application nor kept out of collectives.
long jpatcher_checkunique(t_object* list, t_object* obj);
void jpatcher_unique3rdpartyexternslist(t_object* list, t_object* obj);
// The watcher step of setting the patcher's file name and path.
void jpatcher_watchfile(t_object* p, const char* name, short path);

}  // extern "C"

extern "C" {
// For tests: the manager a watcher client shares, the number of managers,
// and a manager's operating-system watcher.
t_object* filewatcherclient_getmanager(t_object* client);
long filewatchermanager_count(void);
void* filewatchermanager_getwatcher(t_object* manager);
}  // extern "C"

// The services themselves, for the patcher code, the kernel and tests.
extern "C" {

// ---- in-patcher error messages ----
// Shown in the window that shows the patcher (or the nearest enclosing one);
// without one the text is an ordinary console error of the object.
void jpatcher_error_obtrusive(t_object* p, t_object* obj, const char* text,
                              const char* linktext, const char* hyperlink,
                              t_symbol* dontshowid);
// The same, telling the owner "errordismissed" (param) when it is dismissed.
void jpatcher_error_obtrusive_owner(t_object* p, t_object* obj, const char* text,
                                    t_object* owner, long param, const char* linktext,
                                    const char* hyperlink, t_symbol* dontshowid);
void jpatcher_error(t_object* p, t_symbol* s, long argc, t_atom* argv);
void jpatcher_error_with_link(t_object* p, t_symbol* s, long argc, t_atom* argv);
long jpatcher_obtrusiveerror_count(t_object* p);
void jpatcher_get_obtrusiveerror(t_object* p, long index, t_object** obj,
                                 const char** text, t_object** owner, long* param,
                                 const char** linktext, const char** hyperlink,
                                 t_symbol** dontshowid);
void jpatcher_clear_obtrusiveerror(t_object* p, long index);
void jpatcher_clearall_obtrusiveerrors(t_object* p);
long jpatcher_match_obstrusive_cb(void* entry, void* text);
void jpatcher_obtrusiveerror_linkclicked(t_object* p, void* unused, t_symbol* link);
// The object the message debugger holds that refuses the close, or null.
t_object* jpatcher_forbidclose(t_object* p);
long jpatcher_forbid_cb(void* data, t_object* box);

// ---- find ----
enum {
    JPATCHER_FIND_CLASSNAME = 0x1,
    JPATCHER_FIND_TEXT = 0x2,
    JPATCHER_FIND_VARNAME = 0x4,
    JPATCHER_FIND_CASESENSITIVE = 0x10000,
    JPATCHER_FIND_WHOLE = 0x20000
};
// Box ids of matches in the patcher itself; (patcher id, count) pairs for
// every patcher inside it that holds matches. The caller frees both arrays
// (sysmem_freeptr). 0, or -1 when an argument is missing.
long jpatcher_find(t_object* p, const char* text, long flags, long* boxcount,
                   t_atom** boxids, long* patchercount, t_atom** patchers);
// The step for one box of the walk; data is the search in progress.
long jpatcher_find_cb(void* data, t_object* box);

// ---- subpatcher tabs ----
void patchertabimpl_initclass(void);
t_object* patchertabimpl_new(t_object* tabpatcher, long show);
void patchertabimpl_free(t_object* tab);
t_kiv_err patchertabimpl_notify(t_object* tab, t_symbol* s, t_symbol* msg, void* sender,
                                void* data);
void patchertabimpl_addtab(t_object* tab, t_object* host);
void patchertabimpl_removetab(t_object* tab);
void patchertabimpl_setshowontab(t_object* tab, long flag);
long patchertabimpl_getshowontab(t_object* tab);
void patchertabimpl_updatename(t_object* tab);
t_kiv_err patchertabimpl_attrget_tabname(t_object* tab, void* attr, long* argc,
                                         t_atom** argv);
void jpatcher_addtab(t_object* host, t_object* tab);
void jpatcher_removetab(t_object* host, t_object* tab);
void jpatcher_resorttabs(t_object* host);
long jpatcher_addtab_cmpfun(void* a, void* b);
void jpatcher_set_showrootpatcherontab(t_object* p, long flag);
t_kiv_err jpatcher_attrset_showontab(t_object* p, void* attr, long argc, t_atom* argv);
t_kiv_err jpatcher_attrget_showontab(t_object* p, void* attr, long* argc,
                                     t_atom** argv);
t_kiv_err jpatcher_attrset_showrootpatcherontab(t_object* p, void* attr, long argc,
                                                t_atom* argv);
t_kiv_err jpatcher_attrget_showrootpatcherontab(t_object* p, void* attr, long* argc,
                                                t_atom** argv);

// ---- file watching ----
void filewatchermanager_initclass(void);
void filewatcherclient_initclass(void);
t_object* filewatcherclient_new(t_object* owner, short path, const char* name);
void filewatcherclient_free(t_object* client);
void filewatcherclient_start(t_object* client);
void filewatcherclient_stop(t_object* client);
void filewatcherclient_notifyotherclients(t_object* client);
void filewatcherclient_filechanged(t_object* client);
void filewatchermanager_filechanged(t_object* manager);
t_symbol* filewatchermanager_key(short path, const char* name);
void jpatcher_filechanged(t_object* p);
void jpatcher_pupdate(t_object* p, t_object* owner, t_object* patcher);

// ---- navigation, neighbours and reports ----
t_object* jpatcher_findnextbox(t_object* p, t_object* view, t_object* box,
                               long direction, long count, t_atom* boxes,
                               t_object** result);
void jpatcher_getneighbors(t_object* p, t_object* box, long flags, long maximum,
                           t_symbol** exclude, long* count, t_object** boxes);
long jpatcher_dictionary_query(t_dictionary* d, void* unused, t_symbol** required,
                               t_symbol** optional, long* count, t_atom** dictionaries);
void jpatcher_getdescription(t_object* p, char* text, long size);
void jpatcher_listfiles(t_object* p);

}  // extern "C"
