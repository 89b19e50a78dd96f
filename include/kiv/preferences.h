/* preferences.h: preferences (attributes of the application object saved
   between runs), the preferences folder, text preferences files and Object
   Defaults. */
#ifndef KIV_PREFERENCES_H
#define KIV_PREFERENCES_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct kivclass;
struct atom;

/* Flags of the define operations. */
enum { PREFERENCES_FLAGS_INVISIBLE = 1, PREFERENCES_FLAGS_DONTSAVE = 2 };

/* Defines (or updates) a preference on the class of `kiv`; a value stored
   before the definition reaches the setter at once. The attribute. */
KIV_API struct object* preferences_define(const char* name, const char* type, const char* label,
                                          const char* style, const char* category,
                                          long attrflags, method get, method set, long flags);
KIV_API struct object* preferences_defineoption(const char* name, const char* label,
                                                const char* category, char* ptr,
                                                method notify, long flags);
KIV_API struct object* preferences_class_define(struct kivclass* c, const char* name,
                                                const char* type, const char* label,
                                                const char* style, const char* category,
                                                long attrflags, method get, method set,
                                                long flags);
KIV_API struct object* preferences_class_defineoption(struct kivclass* c, const char* name,
                                                      const char* label, const char* category,
                                                      char* ptr, method notify, long flags);

KIV_API t_atom_long preferences_getlong(const char* name);
KIV_API t_kiv_err preferences_setlong(const char* name, t_atom_long value);
KIV_API char preferences_getchar(const char* name);
KIV_API t_kiv_err preferences_setchar(const char* name, char value);
KIV_API t_symbol* preferences_getsym(const char* name);
KIV_API t_kiv_err preferences_setsym(const char* name, t_symbol* value);
/* The atoms are allocated for the caller. */
KIV_API t_kiv_err preferences_getatoms(const char* name, long* argc, struct atom** argv);
KIV_API t_kiv_err preferences_setatoms(const char* name, long argc, struct atom* argv);
/* The value the preferences file held at start-up: 0, the lookup's error, or
   -1 when no file was read. */
KIV_API t_kiv_err preferences_getatomforkey(t_symbol* key, struct atom* value);
/* JSON dictionary files of the preferences folder. */
KIV_API t_kiv_err preferences_readdictionary(const char* filename, struct _dictionary** d);
KIV_API t_kiv_err preferences_writedictionary(struct _dictionary* d, const char* filename);

/* The preferences folder ($XDG_CONFIG_HOME/Kiv, mode 0700): 0 and its path
   ID, or the error. name: empty for the default folder. */
KIV_API short preferences_path(const char* name, short create, short* path);
KIV_API short preferences_subpath(const char* name, short parent, short create, short* path);

/* Text preferences: lines of messages to `kiv`. Format letters: l long,
   f float, s symbol, o object. */
KIV_API void* textpreferences_open(void);
KIV_API void textpreferences_add(void* b, const char* fmt, ...);
KIV_API void textpreferences_addraw(void* b, const char* fmt, ...);
KIV_API void textpreferences_addoption(void* b, const char* fmt, ...);
KIV_API void textpreferences_addrect(void* b, const char* name, long left, long top, long right,
                                     long bottom);
KIV_API short textpreferences_close(void* b, const char* filename, short path);
/* Reads the file of the preferences folder as data: only the lines its
   writers produce are delivered. path: pass 0. */
KIV_API short textpreferences_read(const char* filename, short path, short complain);
KIV_API long textpreferences_default(void);

/* Object Defaults. */
KIV_API struct object* defaults_getinstance(void);
KIV_API t_kiv_err defaults_attr_getvalueof(struct object* x, t_symbol* attrname, long* argc,
                                           struct atom** argv, long* callerfrees);
KIV_API long defaults_comparevalue(struct object* x, t_symbol* attrname);
KIV_API long defaults_comparecolor(struct object* x, t_symbol* attrname, const double* rgba);
KIV_API long defaults_getatom(struct object* defaults, t_symbol* classname, t_symbol* key,
                              struct atom* out);
/* A change record, as "defaultvaluechanged" carries it. */
typedef struct _defaultvaluechange {
    struct object* defaults;
    long oldcount;
    struct atom* oldvalue;
    t_symbol* attrname;
    t_symbol* classname;
    long newcount;
    struct atom* newvalue;
    t_symbol* defaultname;
} t_defaultvaluechange;
KIV_API void defaults_setdefaultvalue(struct object* x, t_defaultvaluechange* change);
/* The per-patcher store; patcher (void*)-1 is the global entry. capacity:
   the atoms argv holds. */
KIV_API long patcher_setdefault(struct object* patcher, t_symbol* attrname, long argc,
                                struct atom* argv);
KIV_API long patcher_getdefault(struct object* patcher, t_symbol* attrname, long capacity,
                                long* argc, struct atom* argv);
KIV_API long patcher_removedefault(struct object* patcher, t_symbol* attrname);

KIV_EXTERN_C_END

#endif
