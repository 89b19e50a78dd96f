// objdata.h: the object category database: every documented class with its
// digest, its categories and how palettes show it, read once from
// "obj-qlookup.json" and the packages' files of that name.
#pragma once

#include <vector>

#include "kiv/base.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"

// Flags of an object record.
enum {
    OBJDATA_FLAG_PALETTE = 1,
    OBJDATA_FLAG_QUERY = 2,  // made by a filter for a file-query result
    OBJDATA_FLAG_AUDIO = 8,
    OBJDATA_FLAG_BRELIX = 16,
};

// Flags of a filter: the second phase lists the query kinds' results.
enum { OBJDATA_FILTER_KINDS = 2 };

// One category: its object records (dictionaries) sorted by name. A
// filter's category owns the records it made for query results.
struct t_objcategory {
    t_object ob;
    t_symbol* name;
    t_linklist* objects;  // by reference
    t_linklist* made;     // owned
};

typedef long (*t_objdata_filterfn)(void* data, t_symbol* name, t_symbol* digest, long flags,
                                   t_symbol* kind);

extern "C" {

long objdata_init(void);
// A new table from category name to category (free it after the walk, and
// not before the entries made from it are done with), or null when nothing
// was loaded.
t_hashtab* objdata_performfilter(t_objdata_filterfn filter, void* data, long flags,
                                 long kindcount, t_object** kinds);
// Whether category a goes before b: "Basic" first, then byte-wise.
long objdata_categoryname_sort(t_hashtab_entry* a, t_hashtab_entry* b);
void objdata_getobjectbynameincategory(t_symbol* category, t_symbol* name, t_object** record);
long objdata_ismemberofcategory(t_symbol* name, t_symbol* category);
void objdata_setcategorybadge(t_symbol* category, t_symbol* badge);
t_symbol* objdata_getcategorybadge(t_symbol* category);
t_symbol* objdata_classcategorybadge(t_symbol* name);
void objdata_addobjecttocategory(t_symbol* name, t_symbol* category);
long objdata_getcategories(t_linklist** list);
long objdata_lookupcategory(t_symbol* category, t_objcategory** record);

// Loads from an interfaces folder and the given package interfaces folders
// (path IDs in a data list), as start-up does; tests point it at fixtures.
long objdata_load(short interfaces, t_linklist* packagefolders);
// Forgets everything loaded and every badge (between tests).
void objdata_test_reset(void);

}  // extern "C"

// The categories of a filter's table in walking order.
std::vector<t_objcategory*> objdata_sortedcategories(t_hashtab* table);
