// prototypes.cpp: the per-class lists of object prototypes, collected at
// start-up from every "object-prototypes" folder (one subfolder per class),
// and reading a prototype's file.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/json.h"
#include "kiv/linklist.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/packages.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"

namespace {

// Builds a list of prototypes for each class name and answers lookups from it. Both init functions
// fill s_folders and hand its entries to scan_folder, which takes every subfolder as a class;
// collect then reads the files in it and add_proto settles duplicate names. The lookups read the
// shared s_classes map, so they find nothing until a scan has run. Path functions used here return
// zero for success, which is why their results are tested with a "!" and the path number is
// checked as well.
constexpr t_fourcc kFolder = KIV_FOURCC('f', 'o', 'l', 'd');

struct Proto {
    t_symbol* file;
    t_symbol* name;
    // The folder this file was found in; it can differ from the class's own path when several
    // prototype folders hold the same class.
    short path;
};

struct ClassRecord {
    std::vector<Proto> protos;
    // The folder that first produced the record. Later folders of the same class add prototypes
    // but leave this value alone.
    short path;
};

// Set by both init functions before they scan, so prototype_init5 does its work once until
// prototype_reset clears the flag.
bool s_done = false;
// Keys compare as pointers, which works because gensym gives the same symbol for the same text.
std::map<t_symbol*, ClassRecord> s_classes;
// Kept in scan order, which decides the winner among equal names. The first entry is also where
// prototype_getpath creates new class folders.
std::vector<short> s_folders;
t_fourcc s_types[256];
short s_ntypes = 0;

bool is_kivproto(t_symbol* file) { return strstr(file->name, ".kivproto") != nullptr; }

// Cuts at the last dot only: "soft.blue.kivproto" gives "soft.blue". A leading dot is not taken as
// a suffix, so ".hidden" stays whole.
t_symbol* strip_suffix(const char* file)
{
    std::string s = file;
    size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot > 0)
        s.resize(dot);
    return gensym(s.c_str());
}

// A ".kivproto" file wins over an old-format one of the same name; among
// ".kivproto" files the first found wins.
void add_proto(ClassRecord& rec, const Proto& p)
{
    for (Proto& q : rec.protos) {
        if (q.name != p.name)
            continue;
        if (is_kivproto(p.file) && !is_kivproto(q.file)) {
            // Replaced in place, so the prototype keeps its position in lists and menus while its
            // file and folder change together.
            q.file = p.file;
            q.path = p.path;
        }
        return;
    }
    rec.protos.push_back(p);
}

void collect(t_symbol* classname, short folder)
{
    auto it = s_classes.find(classname);
    // A class already met in an earlier folder keeps its record, and this folder's files are
    // merged into it.
    if (it == s_classes.end())
        it = s_classes.emplace(classname, ClassRecord{{}, folder}).first;
    t_folderstate* f = path_openfolder(folder);
    if (f) {
        char name[PATH_NAME_SIZE];
        t_fourcc type = 0;
        std::vector<std::string> subfolders;
        while (path_foldernextfile(f, &type, name, PATH_REPORTPACKAGEASFOLDER)) {
            if (type == kFolder) {
                // Held back until the listing is closed, so the recursion below never runs with
                // this folder still open.
                subfolders.push_back(name);
                continue;
            }
            // Suffixes decide the type; a ".kivproto" file is JSON.
            if (!strstr(name, ".kivproto") && !typelist_included(type, s_types, s_ntypes))
                continue;
            add_proto(s_classes[classname], {gensym(name), strip_suffix(name), folder});
        }
        path_closefolder(f);
        for (const std::string& sub : subfolders) {
            short p = 0;
            // A nested folder becomes a class under its own name; its files are not added to the
            // parent class.
            if (!path_getpath(folder, sub.c_str(), &p) && p)
                collect(gensym(sub.c_str()), p);
        }
    }
    // Looked up again because a subfolder named like its parent shares this record and may have
    // erased it, which would leave the old iterator dangling. Classes without prototypes are
    // dropped here.
    it = s_classes.find(classname);
    if (it != s_classes.end() && it->second.protos.empty())
        s_classes.erase(it);
}

void scan_folder(short folder)
{
    t_folderstate* f = path_openfolder(folder);
    if (!f)
        return;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    std::vector<std::string> classes;
    while (path_foldernextfile(f, &type, name, PATH_REPORTPACKAGEASFOLDER))
        if (type == kFolder)
            classes.push_back(name);
    path_closefolder(f);
    // Files lying directly in the top folder are ignored, since only folders were gathered above.
    for (const std::string& cls : classes) {
        short p = 0;
        if (!path_getpath(folder, cls.c_str(), &p) && p)
            collect(gensym(cls.c_str()), p);
    }
}

// With a null classname every class is searched, in the order of the symbols' addresses, and the
// first match wins. The owner is written only on success. The result points into the class's
// vector, so it must not be kept across a rescan or reset.
const Proto* find(t_symbol* classname, t_symbol* name, t_symbol** owner)
{
    if (classname) {
        auto it = s_classes.find(classname);
        if (it == s_classes.end())
            return nullptr;
        for (const Proto& p : it->second.protos)
            if (p.name == name) {
                if (owner)
                    *owner = classname;
                return &p;
            }
        return nullptr;
    }
    for (auto& kv : s_classes)
        for (const Proto& p : kv.second.protos)
            if (p.name == name) {
                if (owner)
                    *owner = kv.first;
                return &p;
            }
    return nullptr;
}

// Old prototype text addresses "#XXX"; while it is read, those messages go
// nowhere.
void protoxxx_anything(t_object*, t_symbol*, long, t_atom*) {}

void bind_sink(void)
{
    // Keeps the class between calls, so the sink is made and bound to "#XXX" a single time.
    static t_class* c = nullptr;
    if (c)
        return;
    c = class_new("protoxxx", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)protoxxx_anything, "anything", A_GIMME, 0);
    if (t_object* sink = (t_object*)object_alloc(c))
        gensym("#XXX")->thing = sink;
}

}  // namespace

// The folders to scan: tests give their own.
extern "C" void prototype_initfrom(const short* folders, long count)
{
    prototype_reset();
    // Marks the work as done, so a later prototype_init5 does not add the standard folders to the
    // given ones.
    s_done = true;
    typelist_make(s_types, TYPELIST_DOCUMENTS, &s_ntypes);
    for (long i = 0; i < count; i++)
        s_folders.push_back(folders[i]);
    for (short folder : s_folders)
        scan_folder(folder);
}

extern "C" void prototype_init5(void)
{
    if (s_done)
        return;
    // Set before the folder list is requested, so a missing list is not asked for again on the
    // next call.
    s_done = true;
    t_linklist* list = packages_createsubpathlist("object-prototypes", 1);
    if (!list)
        return;
    long n = linklist_getsize(list);
    if (n > 0) {
        bind_sink();
        typelist_make(s_types, TYPELIST_DOCUMENTS, &s_ntypes);
        for (long i = 0; i < n; i++)
            s_folders.push_back((short)(intptr_t)linklist_getindex(list, i));
        for (size_t i = 0; i < s_folders.size(); i++) {
            scan_folder(s_folders[i]);
            // The application's own folder was only needed for the scan.
            if (i == 0)
                path_removepath(s_folders[0]);
        }
    }
    object_free(list);
}

extern "C" void prototype_reset(void)
{
    s_done = false;
    s_classes.clear();
    s_folders.clear();
}

extern "C" long prototype_count(t_symbol* classname)
{
    auto it = s_classes.find(classname);
    return it == s_classes.end() ? 0 : (long)it->second.protos.size();
}

extern "C" long prototype_contains(t_symbol* classname, t_symbol* name)
{
    return find(classname, name, nullptr) ? 1 : 0;
}

extern "C" long prototype_getlist(t_symbol* classname, short* path, long* argc, t_atom** argv)
{
    auto it = s_classes.find(classname);
    if (it == s_classes.end())
        return -1;
    const std::vector<Proto>& list = it->second.protos;
    auto* atoms = (t_atom*)sysmem_newptr((long)(list.size() * sizeof(t_atom)));
    if (!atoms)
        return -1;
    // Atoms follow the order of the stored list, the same order prototype_enumerate uses for its
    // menu.
    for (size_t i = 0; i < list.size(); i++)
        atom_setsym(atoms + i, list[i].name);
    if (path)
        *path = it->second.path;
    if (argc)
        *argc = (long)list.size();
    // On success the caller owns the array and must free it; without an argv to receive it, it is
    // freed here.
    if (argv)
        *argv = atoms;
    else
        sysmem_freeptr(atoms);
    return 0;
}

extern "C" long prototype_getdictionary(t_symbol* classname, t_symbol* name, t_dictionary** d)
{
    if (d)
        *d = nullptr;
    // Needed because classname may be null, while the fallback below has to know the class
    // folder's name.
    t_symbol* owner = nullptr;
    const Proto* p = find(classname, name, &owner);
    if (!p || !is_kivproto(p->file))
        return -1;
    if (!dictionary_read(p->file->name, p->path, d) && d && *d)
        return 0;
    // If the recorded folder does not yield the dictionary, the same file name is tried in this
    // class's folder under each scanned folder, in scan order.
    for (short folder : s_folders) {
        short sub = 0;
        if (path_getpath(folder, owner->name, &sub) || !sub)
            continue;
        if (!dictionary_read(p->file->name, sub, d) && d && *d)
            return 0;
    }
    return -1;
}

extern "C" long prototype_getbinbuf(t_symbol* classname, t_symbol* name, void** b)
{
    if (b)
        *b = nullptr;
    const Proto* p = find(classname, name, nullptr);
    if (!p || !b)
        return -1;
    *b = binbuf_new();
    if (!*b)
        return -1;
    // The new binbuf stays in *b whatever the read returns, so the caller has to free it on an
    // error code too.
    return binbuf_read(*b, p->file->name, p->path, 0);
}

// Returns 0 when there is no folder. With create set, an existing folder under the first scanned
// one is preferred to making a new one.
extern "C" short prototype_getpath(t_symbol* classname, long create)
{
    auto it = s_classes.find(classname);
    if (it != s_classes.end())
        return it->second.path;
    if (!create || s_folders.empty() || !classname)
        return 0;
    short made = 0;
    if (path_getpath(s_folders[0], classname->name, &made) || !made)
        if (path_createfolder(s_folders[0], classname->name, &made) || !made)
            return 0;
    // Records the class with an empty list, so the next call finds the path without touching the
    // disk.
    s_classes[classname] = ClassRecord{{}, made};
    return made;
}

extern "C" void prototype_updatelist(t_symbol* classname)
{
    short path = prototype_getpath(classname, 1);
    if (!path)
        return;
    // A copy, because collect erases a record that has no prototypes. Putting it back keeps the
    // path of a class folder that is still empty.
    ClassRecord keep = s_classes[classname];
    collect(classname, path);
    if (s_classes.find(classname) == s_classes.end())
        s_classes[classname] = keep;
}

extern "C" long prototype_enumerate(t_symbol* classname, t_object* cmd, t_object* item)
{
    auto it = s_classes.find(classname);
    if (it == s_classes.end())
        return -1;
    // Reached only for a known class, so an unknown one leaves the menu's present items untouched.
    jmenu_clearenums(item, cmd);
    for (const Proto& p : it->second.protos)
        jmenu_addenum(item, cmd, p.name->name);
    return 0;
}
