// nametab.cpp: the object name table. It records, for object names whose
// class lives in a file of another name ("+" in the file plus, or names an
// objectfile message declares), the file that defines them and the help file
// that documents them. File names are compared without their suffix.

#include "kernel/creation_internal.h"

#include <cstring>

#include "kernel/old_classes_internal.h"
#include "object/object_internal.h"

namespace {

// object name -> entry; the entries are data, owned by the file lists.
t_hashtab* s_objectname_to_objectentry = nullptr;
// file name -> list of that file's entries, oldest first.
t_hashtab* s_filename_to_objectlist = nullptr;

const t_fourcc k_nametab_types[] = {
    KIV_FOURCC('?', '?', '?', '?'), KIV_FOURCC('i', 'L', 'a', 'F'),
    KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
    KIV_FOURCC('i', 'L', 'a', 'X'),
    // Mapping a file back to its object name also knows the other external
    // type.
    KIV_FOURCC('k', 'v', '6', '4'),
};
const short k_nametab_typecount = 5;
const short k_objectname_typecount = 6;

bool nametab_make_tables(void)
{
    if (!s_objectname_to_objectentry) {
        s_objectname_to_objectentry = hashtab_new(0);
        if (s_objectname_to_objectentry)
            hashtab_flags(s_objectname_to_objectentry, OBJ_FLAG_DATA);
    }
    if (!s_filename_to_objectlist)
        s_filename_to_objectlist = hashtab_new(0);
    return s_objectname_to_objectentry && s_filename_to_objectlist;
}

t_nametab_entry* nametab_entry(t_symbol* objectname)
{
    t_object* found = nullptr;
    if (!objectname || !s_objectname_to_objectentry ||
        hashtab_lookup(s_objectname_to_objectentry, objectname, &found))
        return nullptr;
    return (t_nametab_entry*)found;
}

t_symbol* stripped_name(const char* filename, short typecount)
{
    char name[512];
    strncpy_zero(name, filename, sizeof name);
    fileformat_stripsuffix(name, k_nametab_types, typecount);
    return gensym(name);
}

t_linklist* file_list(t_symbol* filename)
{
    t_object* found = nullptr;
    if (!filename || !s_filename_to_objectlist ||
        hashtab_lookup(s_filename_to_objectlist, filename, &found))
        return nullptr;
    return (t_linklist*)found;
}

long list_count(t_linklist* list) { return list ? (long)linklist_getsize(list) : 0; }

void alias_unless_loaded(void* item, void* box)
{
    auto* e = (t_nametab_entry*)item;
    if (!class_getifloaded_casefree((t_symbol*)box, e->objectname))
        alias(e->objectname->name);
}

}  // namespace

extern "C" void nametab_init(void)
{
    // Clearing the file table frees its lists and with them the entries.
    if (s_objectname_to_objectentry)
        hashtab_clear(s_objectname_to_objectentry);
    if (s_filename_to_objectlist)
        hashtab_clear(s_filename_to_objectlist);
    nametab_make_tables();
}

extern "C" void nametab_add(t_symbol* objectname, t_symbol* filename, t_symbol* helpname)
{
    if (!objectname || !filename)
        return;
    if (!nametab_make_tables())
        return;
    t_linklist* list = file_list(filename);
    if (!list) {
        list = linklist_new();
        if (!list)
            return;
        // The lists own the entries: one freed list frees its file's.
        linklist_flags(list, OBJ_FLAG_MEMORY);
        hashtab_store(s_filename_to_objectlist, filename, (t_object*)list);
    }
    auto* e = (t_nametab_entry*)sysmem_newptr(sizeof(t_nametab_entry));
    if (!e)
        return;
    e->objectname = objectname;
    e->filename = filename;
    e->helpname = (!helpname || helpname == gensym("")) ? filename : helpname;
    hashtab_store(s_objectname_to_objectentry, objectname, (t_object*)e);
    linklist_append(list, e);
}

namespace {

// Copies the file name of the object name into out's 512 bytes: the one
// registered for it (*mapped 1) or the name itself. False, after a console
// error, when it did not fit: cut, it would name another file.
bool filename_copy(char* out, t_symbol* name, long* mapped)
{
    t_nametab_entry* e = nametab_entry(name);
    const char* file = e ? e->filename->name : name->name;
    *mapped = e ? 1 : 0;
    strncpy_zero(out, file, 512);
    const size_t length = strlen(file);
    if (length < 512)
        return true;
    error("%.40s...: a file name of %zu bytes is longer than 511", file, length);
    return false;
}

}  // namespace

extern "C" KIV_API long nametab_filename(char* out, t_symbol* name)
{
    if (!out || !name)
        return 0;
    long mapped = 0;
    filename_copy(out, name, &mapped);
    return mapped;
}

extern "C" long nametab_filename_whole(char* out, t_symbol* name)
{
    if (!out || !name)
        return 0;
    long mapped = 0;
    return filename_copy(out, name, &mapped) ? mapped : -1;
}

extern "C" long nametab_helpname(char* out, long size, t_symbol* name)
{
    if (!out || size <= 0 || !name)
        return 0;
    out[0] = 0;
    t_nametab_entry* e = nametab_entry(name);
    // A help name cut to the buffer would name another file: one that does
    // not fit is no help name.
    if (!e || strlen(e->helpname->name) >= (size_t)size)
        return 0;
    strcpy(out, e->helpname->name);
    return 1;
}

extern "C" long nametab_objectname(const char* filename, t_symbol** out)
{
    if (!filename || !out)
        return 0;
    t_symbol* file = stripped_name(filename, k_objectname_typecount);
    t_linklist* list = file_list(file);
    if (list_count(list) > 0) {
        *out = ((t_nametab_entry*)linklist_getindex(list, 0))->objectname;
        return 1;
    }
    *out = file;
    return 0;
}

extern "C" t_linklist* nametab_oblist(const char* filename, t_symbol** out)
{
    if (!filename)
        return nullptr;
    t_symbol* file = stripped_name(filename, k_nametab_typecount);
    if (out)
        *out = file;
    return file_list(file);
}

extern "C" long nametab_objectcount(const char* filename)
{
    if (!filename)
        return 1;
    return list_count(file_list(stripped_name(filename, k_nametab_typecount))) + 1;
}

extern "C" long nametab_objectname_index(const char* filename, long index, t_symbol** out)
{
    if (!filename || !out)
        return 0;
    t_symbol* file = stripped_name(filename, k_nametab_typecount);
    t_linklist* list = file_list(file);
    long count = list_count(list);
    if (index >= 0 && index < count) {
        *out = ((t_nametab_entry*)linklist_getindex(list, index))->objectname;
        return 1;
    }
    *out = file;
    return index == count && count > 0;
}

extern "C" void nametab_makealiases(t_symbol* filename)
{
    if (!filename)
        return;
    t_linklist* list = file_list(stripped_name(filename->name, k_nametab_typecount));
    if (list)
        linklist_funall(list, alias_unless_loaded, gensym("box"));
}
