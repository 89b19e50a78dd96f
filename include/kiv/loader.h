/* loader.h: turning class names and files into objects: the abstraction
   argument vector, the one-shot folder override of the next object made by
   name, and the old entry points of external loading; the file-usage
   declarations objects make for dependency lists, the bundle lookups and
   the standalone builder's entry points. */
#ifndef KIV_LOADER_H
#define KIV_LOADER_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* ---- creating objects by class name ---- */

/* The size of the argument vector every abstraction receives. */
enum { LOADER_ARGPAD_COUNT = 10 };

/* Fills out (LOADER_ARGPAD_COUNT atoms) with a fresh serial number in atom 0,
   the first nine arguments, then long 0s; *outac becomes 10. */
KIV_API void argpad(short ac, const t_atom* av, short* outac, t_atom* out);
/* The next object made by class name takes its file from this folder with
   this type, without searching. */
KIV_API void loader_setpath(t_fourcc type, short path);
/* The registered name of the "box" class matching the name ignoring case,
   loading its external when needed; null when there is none. */
KIV_API t_symbol* auxtable_checksym(t_symbol* name);

/* ---- external bundle loading ---- */

/* Old entry point: posts that it is no longer supported; 0. */
KIV_API long force_install(void);
/* Hands the interface's functions to the outside API framework
   "KivAPI.framework" when one is installed; start-up calls it once. */
KIV_API void machoglue_init(void);

/* ---- patcher file loading ---- */

struct _dictionary;

/* A patcher file in the "box" name space with these arguments; null on failure. */
KIV_API t_object* jpatcher_load(const char* filename, short path, short ac, t_atom* av);
KIV_API t_object* jpatcher_load_namespace(const char* filename, short path, short ac, t_atom* av,
                                          t_symbol* name_space);
/* From JSON text; with no text or length 0, a new empty patcher. */
KIV_API t_object* jpatcher_load_frombuffer(const char* filename, short path, const char* text,
                                           long length, short ac, t_atom* av);
KIV_API t_object* jpatcher_load_frombuffer_namespace(const char* filename, short path,
                                                     const char* text, long length, short ac,
                                                     t_atom* av, t_symbol* name_space);
/* From a patcher file dictionary, which the caller keeps. */
KIV_API t_object* jpatcher_load_fromdictionary(const char* filename, short path,
                                               struct _dictionary* d, short ac, t_atom* av);
KIV_API t_object* jpatcher_load_fromdictionary_namespace(const char* filename, short path,
                                                         struct _dictionary* d, short ac,
                                                         t_atom* av, t_symbol* name_space);
/* As an outermost load: load bangs are sent when no other load runs. */
KIV_API t_object* lowload_jpatcher_frombuffer(const char* text, long length);
KIV_API t_object* lowload_jpatcher_frombuffer_withobexprototype(const char* text, long length,
                                                                t_object* prototype);
/* Holds back load bangs; the new hold count. */
KIV_API long loadbang_suspend(void);
KIV_API void loadbang_resume(void);
/* A patcher file as a top-level document with placeholder arguments. */
KIV_API void* fileload(const char* filename, short path);
KIV_API void* fileload_type(const char* filename, short path, t_fourcc type);
KIV_API void* fileload_extended(const char* filename, short path, t_fourcc type, short ac,
                                t_atom* av, long* out);
/* A patcher file loaded the way an abstraction is. */
KIV_API void* intload(const char* filename, short path, long ignored, short ac, t_atom* av,
                      short editor);
/* Fills the ten atoms with the placeholders #0 to #9. */
KIV_API void crosshatch(t_atom* av);

/* ---- opening documents ---- */

KIV_API void* stringload(const char* name);
KIV_API void* nameload(const char* name, short ac, t_atom* av, short visible);
KIV_API void* nameload_unique(const char* name, short ac, t_atom* av, short visible, short reuse);
KIV_API void* nameload_unique_internal(const char* filename, short path, t_fourcc type, short ac,
                                       t_atom* av, short visible, short reuse);

/* ---- file usage declarations ---- */

/* Each appends one "#CX" message to the binbuf list, which the dependency
   scanner evaluates. flags pass through unchanged (this system passes 0).
   With path 0 the name is located on the search path and the folder found
   is appended; otherwise only the name's last component is kept. */
KIV_API void fileusage_addfile(void* list, long flags, const char* name, short path);
KIV_API void fileusage_addfilename(void* list, long flags, const char* name);
KIV_API void fileusage_addpathname(void* list, long flags, const char* pathname);
KIV_API void fileusage_copyfolder(void* list, const char* name, long recursive);
KIV_API void fileusage_makefolder(void* list, const char* name);

/* ---- the standalone builder ---- */

/* Do nothing in this edition. */
KIV_API void appbuilder_register(const char* name, method fn);
KIV_API void appbuilder_keyword(t_symbol* a, t_symbol* b);
/* Writes "init/database.txt" of the folder, which turns the file database
   on at start-up; posts an error when the init folder or the file fails. */
KIV_API void appbuilder_enabledatabase(short folder);
/* Copies the maker folder's "extensions" folder, subfolders included, into
   the folder. */
KIV_API void appbuilder_copyextensions(short folder);
/* 0; does nothing. */
KIV_API long vstplug_load(void);

/* ---- bundle lookups ---- */

struct cfbundle;

/* Loads the named framework of the system frameworks folder: 0 with the
   loaded bundle in *out, else -4960 with *out null. */
KIV_API long LoadFrameworkBundle(const char* name, struct cfbundle** out);
/* The bundle whose folder holds the code at the address (the innermost
   NAME/Contents/ around its image); null for an image in no bundle. The
   caller owns the bundle. */
KIV_API struct cfbundle* GetCurrentlyExecutingBundleOfFunction(const void* address);
/* The bundle holding the application's own code. */
KIV_API struct cfbundle* GetCurrentlyExecutingBundle(void);
/* The plug-in support folder named by the administrator's location file
   into buffer (at least 512 bytes): 1 when it was read, else 0 with the
   buffer empty. */
KIV_API long pluginlib_getlocation(char* buffer);
/* The named plug-in support bundle, in that folder or else in the default
   one; null when neither has it. The caller owns the bundle. */
KIV_API struct cfbundle* pluginlib_find(const char* name);

KIV_EXTERN_C_END

#endif
