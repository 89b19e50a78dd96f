// dictobj_internal.h: the record shared by the dict and dictwrap classes,
// and the YAML bridge handed to the outside framework.
#pragma once

#include "kiv/dictobj.h"
#include "kiv/kernel.h"

struct t_dictobj {
    t_object ob;
    void* outlets[4];   // outlet 0 leftmost; all null for dictwrap
    void* proxy;        // the right inlet; null for dictwrap
    t_symbol* name;
    struct _dictionary* dictionary;  // one reference held
    t_object* editor;
    char embed;
    long inletnum;      // where the proxy writes the inlet a message came in at
};

extern "C" {

// Registers "dict" in "box" and "dictwrap" in "nobox", and the YAML suffixes.
void dictobj_initclass(void);

// Handed over to the outside framework, not exported. Both make the outside
// "yaml" object on first use and call its methods; 0 is success.
long dictionary_read_yaml(const char* filename, short path, struct _dictionary** d);
long dictionary_write_yaml(struct _dictionary* d, const char* filename, short path);

}  // extern "C"

// While set, a key path naming a missing dictionary fails without a word.
extern thread_local bool g_dictobj_silent;

// Sends values as `get` does, the prefix (when neither null nor empty) as
// the selector.
void dictobj_outlet_values(void* out, t_symbol* prefix, long ac, t_atom* av);

// dictobj_key_parse telling the index's outcomes apart: hasindex when the key
// ended in [...], bad when what was inside is no index a list can have.
t_kiv_err dictobj_key_parse_checked(t_object* x, struct _dictionary* d, t_atom* akey, long create,
                                    struct _dictionary** targetdict, t_symbol** targetkey,
                                    int* index, bool* hasindex, bool* bad);
