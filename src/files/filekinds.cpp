// filekinds.cpp: file kinds. A kind owns suffix-and-type pairs (the first
// kind to claim a pair keeps it) and may have child kinds chosen by the name
// of a folder the file lies in. Kinds are never freed.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/filedb_internal.h"
#include "files/fileformats_internal.h"
#include "files/ui_hooks.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileinfo.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"

namespace {

// Folders tried for a child kind: the file's own and three above it.
constexpr int k_folder_levels = 4;

// Stays null until filekind_register_class has finished. If class_new fails there it stays null
// for good, because s_class_once does not run a completed registration again, and filekind_new
// then answers null.
t_class* s_filekind_class = nullptr;
std::once_flag s_class_once;
// The file database's indexing threads ask for kinds too, so the tables and
// the kinds' fields are read and changed under one lock. Nothing that could
// ask for a kind (typing files, posting, loading icons) runs while it is held.
std::recursive_mutex s_kinds_lock;
// Kinds live as long as the process, so the tables that hold them are never
// destroyed either: torn down at exit, they would leave every kind
// unreachable while the last exit handlers (and a leak checker) still run.
auto& s_filekind_symbolmap = *new std::unordered_map<t_symbol*, t_filekind*>;
// Maps a pair_key symbol to the kind that claimed the pair. Keys are compared as pointers, which
// works because gensym gives the same symbol for the same text.
auto& s_filekind_typemap = *new std::unordered_map<t_symbol*, t_filekind*>;
auto& s_filekind_typeorder = *new std::vector<t_symbol*>;  // pair keys in the order they were entered
// 0 means not found yet; icon_folder stores only a nonzero ID here.
short s_filekind_iconpath = 0;

t_symbol* empty_symbol() { return gensym(""); }

// Joins suffix and type into one symbol, so that a single map lookup tests both: suffix ".txt"
// with type "TEXT" gives "suff_.txt/type_TEXT". Case is kept, so ".TXT" would make a different
// key.
t_symbol* pair_key(t_symbol* suffix, t_symbol* type)
{
    std::string key = std::string("suff_") + suffix->name + "/type_" + type->name;
    return gensym(key.c_str());
}

std::string lower(const std::string& text)
{
    std::string s(text);
    // The cast matters for bytes above 127: plain char may be signed, and tolower is undefined for
    // negative values other than EOF.
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// A null name finds nothing. The pointer stays usable after the lock is released because kinds are
// never freed, but reading its changeable fields still needs the lock.
t_filekind* kind_named(t_symbol* name)
{
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    auto it = name ? s_filekind_symbolmap.find(name) : s_filekind_symbolmap.end();
    return it == s_filekind_symbolmap.end() ? nullptr : it->second;
}

// Search and creation happen under one hold of the lock, so two threads asking for the same new
// name cannot each make a kind. kind_named and filekind_new lock again on the same thread, which
// is why the mutex has to be recursive.
t_filekind* kind_named_or_new(t_symbol* name)
{
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    if (t_filekind* k = kind_named(name))
        return k;
    return filekind_new(name);
}

// ---- attributes ----

t_kiv_err set_one(long* ac, t_atom** av, t_atom value)
{
    char allocated = 0;
    if (atom_alloc(ac, av, &allocated))
        return -4;
    **av = value;
    *ac = 1;
    return 0;
}

// Answers with the parent's name, since the field itself holds a pointer to a kind; a kind without
// a parent gives the empty symbol.
t_kiv_err filekind_parent_get(t_filekind* x, t_object*, long* ac, t_atom** av)
{
    t_atom a;
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    atom_setsym(&a, x->k_parent ? x->k_parent->k_name : empty_symbol());
    return set_one(ac, av, a);
}

// The folder name is copied under the lock and looked up after its release, so no path search runs
// with the tables locked. 0 stands both for "no folder name" and for a name that is not found.
t_kiv_err filekind_definedpath_get(t_filekind* x, t_object*, long* ac, t_atom** av)
{
    t_symbol* folder;
    {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        folder = x->k_definedfoldername;
    }
    short path = 0;
    if (folder && folder->name[0] && path_sysnameinpath(folder->name, &path))
        path = 0;
    t_atom a;
    atom_setlong(&a, path);
    return set_one(ac, av, a);
}

// Read-only attributes refuse even the system's own setting: the parent is
// a kind, not the symbol an offset setter would store there.
t_kiv_err filekind_readonly_set(t_filekind*, t_object*, long, t_atom*) { return -1; }

t_kiv_err filekind_iconfile_set(t_filekind* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    filekind_seticonfile(x, atom_getsym(av)->name);
    return 0;
}

void* filekind_new_method(t_symbol* name) { return filekind_new(name); }

// The type named for an offset attribute has to agree with the field at that offset: "char" for
// k_showextension, "symbol" for the t_symbol pointers. "parent" is the exception, and therefore
// has its own getter.
void filekind_register_class()
{
    t_class* c = class_new("filekind", (method)filekind_new_method, nullptr, (long)sizeof(t_filekind),
                           nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_filekind, k_name)));
    class_addattr(c, attr_offset_new("parent", gensym("symbol"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)filekind_parent_get, (method)filekind_readonly_set,
                                     (long)offsetof(t_filekind, k_parent)));
    class_addattr(c, attr_offset_new("showextension", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_filekind, k_showextension)));
    class_addattr(c, attr_offset_new("definedfoldername", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_filekind, k_definedfoldername)));
    // 771: neither readable nor settable through the attribute interface.
    class_addattr(c, attr_offset_new("iconfile", gensym("symbol"),
                                     ATTR_FLAG_NOGET | ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOGET |
                                         ATTR_FLAG_USER_NOSET,
                                     nullptr, (method)filekind_iconfile_set,
                                     (long)offsetof(t_filekind, k_iconfile)));
    // No field lies behind this attribute, so it has no offset; the getter works the ID out from
    // k_definedfoldername each time.
    class_addattr(c, attribute_new("definedpath", gensym("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   (method)filekind_definedpath_get, (method)filekind_readonly_set));
    class_register(gensym("nobox"), c);
    s_filekind_class = c;
}

// The icon folder, looked for again on every request until it is found.
short icon_folder()
{
    {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        if (s_filekind_iconpath)
            return s_filekind_iconpath;
    }
    // The search runs unlocked, so two threads may both make it and each store its result.
    // "interfaces" has to be found first because "fileicons" is looked for inside it.
    short interfaces = 0, icons = 0;
    if (path_sysnameinpath("interfaces", &interfaces) || !interfaces)
        return 0;
    if (path_nameinpath("fileicons", interfaces, &icons) || !icons)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    s_filekind_iconpath = icons;
    return icons;
}

}  // namespace

extern "C" void filekind_initclass(void)
{
    std::call_once(s_class_once, filekind_register_class);
}

// Fills the object while no other thread can reach it and takes the lock just to enter it in the
// name table. Entering a name again would replace the earlier kind there, so filekind_add and
// filekind_define come through kind_named_or_new.
extern "C" t_filekind* filekind_new(t_symbol* name)
{
    if (!name)
        return nullptr;
    filekind_initclass();
    if (!s_filekind_class)
        return nullptr;
    auto* x = (t_filekind*)object_alloc(s_filekind_class);
    if (!x)
        return nullptr;
    x->k_name = name;
    x->k_parent = nullptr;
    x->k_showextension = 0;
    x->k_definedfoldername = empty_symbol();
    x->k_children = linklist_new();
    x->k_pairs = linklist_new();
    // A kind named "audio" starts with "audio_icon.png". Nothing is loaded here;
    // filekind_nametoicon does that on request.
    std::string icon = std::string(name->name) + "_icon.png";
    x->k_iconfile = gensym(icon.c_str());
    x->k_icon = nullptr;
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    s_filekind_symbolmap[name] = x;
    return x;
}

// The first claim wins. After ("audio", ".wav", "WAVE"), a call with ("sample", ".wav", "WAVE")
// leaves the pair with "audio" and does not create "sample" either. Only the description may be
// null.
extern "C" void filekind_add(t_symbol* kind, t_symbol* suffix, t_symbol* type, t_symbol* description)
{
    if (!kind || !suffix || !type)
        return;
    // Runs before the duplicate test, so it is called even for a pair that is already claimed, and
    // before the lock is taken, so the file database is not entered with the kinds locked.
    pathcache_gettypekey(type->name, suffix->name, description ? description->name : "");
    filekind_initclass();
    t_symbol* key = pair_key(suffix, type);
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    if (s_filekind_typemap.count(key))
        return;
    t_filekind* k = kind_named_or_new(kind);
    if (!k)
        return;
    // Allocated before the tables are touched: a failure here leaves the pair unclaimed, and a
    // later call can still enter it.
    auto* pair = (t_filekind_pair*)sysmem_newptrclear(sizeof(t_filekind_pair));
    if (!pair)
        return;
    pair->p_suffix = suffix;
    pair->p_type = type;
    // These three belong together: the map answers lookups, the vector orders the dump, and
    // k_pairs serves filekind_getfiletypes.
    s_filekind_typemap[key] = k;
    s_filekind_typeorder.push_back(key);
    linklist_append(k->k_pairs, pair);
}

// May be sent again for the same kind: only the attributes present in the message change, the
// others keep their values. The answer is 0 even when nothing could be defined.
extern "C" t_kiv_err filekind_define(void*, t_symbol*, long ac, t_atom* av)
{
    filekind_initclass();
    if (ac < 1 || !av)
        return 0;
    t_symbol* name = atom_getsym(av);
    if (!name || !name->name[0])
        return 0;
    t_dictionary* d = dictionary_new();
    if (!d)
        return 0;
    // The count is passed as a short, so it is capped at 32767; a larger one would otherwise be
    // cut to a wrong, perhaps negative, number.
    attr_args_dictionary(d, (short)(ac > 32767 ? 32767 : ac), av);
    t_symbol* parentname = nullptr;
    t_atom showextension;
    bool has_showextension = dictionary_getatom(d, gensym("showextension"), &showextension) == 0;
    t_symbol* folder = nullptr;
    bool has_parent = dictionary_getsym(d, gensym("parent"), &parentname) == 0;
    bool has_folder = dictionary_getsym(d, gensym("folder"), &folder) == 0;
    object_free(d);

    char flag;
    {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        t_filekind* k = kind_named_or_new(name);
        if (!k)
            return 0;
        // The parent is looked up but not created. It has to exist before its children are
        // defined, or the message leaves the kind's present parent as it is.
        t_filekind* parent = has_parent ? kind_named(parentname) : nullptr;
        if (parent) {
            // A kind that changes parents leaves the old list first, otherwise filekind_getobj
            // would go on offering it there. The index test below keeps a repeated message from
            // listing the child twice.
            if (k->k_parent && k->k_parent != parent)
                linklist_chuckobject(k->k_parent->k_children, k);
            if (linklist_objptr2index(parent->k_children, k) < 0)
                linklist_append(parent->k_children, k);
            k->k_parent = parent;
        }
        if (has_showextension)
            k->k_showextension = atom_getlong(&showextension) != 0;
        if (has_folder && folder)
            k->k_definedfoldername = folder;
        // Copied so that pathcache_role_define can be called after the lock is released. It is the
        // value now in force, which may come from an earlier message.
        flag = k->k_showextension;
    }
    pathcache_role_define(name, flag);
    return 0;
}

extern "C" void filekind_dump(void)
{
    std::vector<std::pair<t_symbol*, t_symbol*>> lines;
    {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        // The vector gives the lines in order of entry, which the unordered map could not. They
        // are collected first because posting must not happen under the lock.
        for (t_symbol* key : s_filekind_typeorder)
            lines.emplace_back(key, s_filekind_typemap[key]->k_name);
    }
    post("current kind mappings:");
    for (const auto& l : lines)
        post(" %s -> %s", l.first->name, l.second->name);
}

// Works in two steps: suffix and type pick a kind from the pair table, then the names of the
// folders holding the file may replace it with one of that kind's children.
extern "C" t_filekind* filekind_getobj(const char* name, short path)
{
    if (!name)
        return nullptr;
    t_fourcc type = 0;
    t_symbol* typesym = empty_symbol();
    // If no type is found the symbol stays empty, and the key can then match only a pair entered
    // with an empty type.
    if (fileformat_filetype(name, path, &type, nullptr, 0, 1))
        typesym = fileformat_filetypetosym(type, nullptr);
    // A suffix is part of the name, so a buffer for the whole name and its final zero is enough.
    // It starts zeroed, so buf[0] is 0 if the first call writes nothing, and the plain suffix is
    // tried next.
    std::vector<char> buf(strlen(name) + 1);
    fileformat_typesuffix(name, buf.data(), &type, 1);
    if (!buf[0])
        fileformat_suffix(name, buf.data());
    // Lower case here lets "Song.WAV" and "song.wav" reach the same pair.
    t_symbol* key = pair_key(gensym(lower(buf.data()).c_str()), typesym);

    // Children are copied together with their folder names, so the path lookup and the matching
    // below need no lock.
    std::vector<std::pair<t_filekind*, t_symbol*>> children;
    t_filekind* found;
    {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        auto it = s_filekind_typemap.find(key);
        if (it == s_filekind_typemap.end())
            return nullptr;
        found = it->second;
        long n = (long)linklist_getsize(found->k_children);
        for (long i = 0; i < n; i++) {
            auto* child = (t_filekind*)linklist_getindex(found->k_children, i);
            if (child)
                children.emplace_back(child, child->k_definedfoldername);
        }
    }
    if (children.empty() || path == -1)
        return found;
    char pathname[PATH_NAME_SIZE];
    if (path_topathname(path, "", pathname))
        return found;
    std::string folders(pathname);
    // For the folder "/a/b/c/d/e" the names tried are "e", "d", "c" and "b"; "a" is not reached.
    // The nearest folder wins, and within one level the child listed first. Names must match whole
    // and in case.
    for (int level = 0; level < k_folder_levels; level++) {
        size_t slash = folders.rfind('/');
        if (slash == std::string::npos)
            break;
        std::string own = folders.substr(slash + 1);
        for (const auto& c : children)
            if (c.second && c.second->name[0] && own == c.second->name)
                return c.first;
        folders.erase(slash);
    }
    return found;
}

// Gives a name even without a kind; -1 then tells the caller that it is just the general "folder"
// or "file". A package counts as a file here, because path_namesfolder is asked with 1.
extern "C" KIV_API long filekind_getname(const char* name, short path, t_symbol** kind)
{
    t_filekind* k = filekind_getobj(name, path);
    t_symbol* answer;
    long result = 0;
    if (k) {
        answer = k->k_name;
    } else {
        result = -1;
        answer = gensym(name && path_namesfolder(path, name, 1) ? "folder" : "file");
    }
    if (kind)
        *kind = answer;
    return result;
}

extern "C" long filekind_getname_fromfilename(const char* name, t_fourcc type, t_symbol** kind)
{
    if (!kind)
        return -1;
    *kind = gensym("file");
    std::vector<char> buf(strlen(name ? name : "") + 1);
    fileformat_suffix(name ? name : "", buf.data());
    t_symbol* suffix = gensym(buf.data());
    t_fourcc t = buf[0] ? fileformat_suffixtotype(suffix) : 0;
    // The caller's type counts only when the suffix gives none. The suffix is then replaced by
    // that type's first one, because the pair lookup needs two values that belong together: "take"
    // with a type whose first suffix is ".wav" is looked up as ".wav".
    if (!t && type) {
        t_symbol* first = nullptr;
        fileformat_typetofirstsuffix(type, &first);
        if (first && first->name[0]) {
            suffix = first;
            t = type;
        }
    }
    if (!t)
        return -1;
    return filekind_suffixtokindname(suffix, fileformat_filetypetosym(t, nullptr), kind);
}

// On a miss the empty symbol is written over whatever *kind held, and the result is -1.
extern "C" long filekind_suffixtokindname(t_symbol* suffix, t_symbol* type, t_symbol** kind)
{
    t_symbol* answer = empty_symbol();
    long result = -1;
    if (suffix && type) {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        auto it = s_filekind_typemap.find(pair_key(suffix, type));
        if (it != s_filekind_typemap.end()) {
            answer = it->second->k_name;
            result = 0;
        }
    }
    if (kind)
        *kind = answer;
    return result;
}

// Lists one type per pair, so a kind with ".aif" and ".aiff" both for "AIFF" gives that type
// twice. An unknown kind gives -1; a known one without pairs gives 0 with a null array. When
// allocated comes back as 1, the array is the caller's to free.
extern "C" KIV_API long filekind_getfiletypes(t_symbol* kind, long* count, t_fourcc** types, char* allocated)
{
    if (count)
        *count = 0;
    if (allocated)
        *allocated = 0;
    if (types)
        *types = nullptr;
    std::vector<t_fourcc> found;
    {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        t_filekind* k = kind_named(kind);
        if (!k)
            return -1;
        long n = (long)linklist_getsize(k->k_pairs);
        for (long i = 0; i < n; i++)
            if (auto* p = (t_filekind_pair*)linklist_getindex(k->k_pairs, i))
                found.push_back(fileformat_symtofiletype(p->p_type, nullptr));
    }
    if (found.empty() || !types)
        return 0;
    auto* array = (t_fourcc*)sysmem_newptr((unsigned long)(found.size() * sizeof(t_fourcc)));
    if (!array)
        return 0;
    memcpy(array, found.data(), found.size() * sizeof(t_fourcc));
    *types = array;
    if (count)
        *count = (long)found.size();
    if (allocated)
        *allocated = 1;
    return 0;
}

extern "C" KIV_API struct _jsurface* filekind_nametoicon(t_symbol* kind)
{
    t_filekind* k = kind_named(kind);
    t_symbol* iconfile = nullptr;
    if (k) {
        std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
        // Ends with the stored icon, or with null for a kind whose icon file name is empty.
        if (k->k_icon || !k->k_iconfile || !k->k_iconfile->name[0])
            return k->k_icon;
        iconfile = k->k_iconfile;
    }
    short folder = icon_folder();
    if (!folder)
        return nullptr;
    if (!k) {
        // For a name that is no kind the surface is not kept, so each call asks for it again.
        std::string file = kind ? std::string(kind->name) + "_icon.png" : std::string("bogus_icon.png");
        return ui_hooks::jgraphics_image_surface_create_referenced(file.c_str(), folder);
    }
    struct _jsurface* icon = ui_hooks::jgraphics_image_surface_create_referenced(iconfile->name, folder);
    // The lock was free during loading, so another thread may have stored an icon meanwhile. The
    // first one stays, and both callers get the same surface. A null result leaves k_icon null, so
    // a later call tries again.
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    if (!k->k_icon)
        k->k_icon = icon;
    return k->k_icon;
}

extern "C" void filekind_iconfileforname(t_symbol* kind, const char* filename)
{
    if (t_filekind* k = kind_named(kind))
        filekind_seticonfile(k, filename);
}

extern "C" long filekind_getproperty(t_symbol* kind, t_symbol* attrname, long* ac, t_atom** av)
{
    t_filekind* k = kind_named(kind);
    if (!k)
        return -1;
    return object_attr_getvalueof(k, attrname, ac, av);
}

extern "C" t_kiv_err filekind_namelookup(t_symbol* kind, t_filekind** out)
{
    t_filekind* k = kind_named(kind);
    if (out)
        *out = k;
    return k ? 0 : -1;
}

extern "C" void filekind_seticonfile(t_filekind* x, const char* filename)
{
    if (!x)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_kinds_lock);
    // A null file name becomes the empty symbol, with which filekind_nametoicon loads nothing. An
    // icon that is already loaded stays in k_icon and is still the one returned.
    x->k_iconfile = gensym(filename ? filename : "");
}
