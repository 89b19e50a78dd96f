// locate.cpp: finding a file by name and a list of acceptable types. The
// order is fixed: a collective being loaded, the current project, path names,
// open collectives, the default list, the fast cache, and only when switched
// on the search list folder by folder. Searches post nothing of their own
// except in the collective-only modes; callers decide what a miss means.

#include "files/locate_internal.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "files/file_platform.h"
#include "files/percent_escapes.h"
#include "files/lookup_hooks.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "files/paths_internal.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"

namespace {

// The older entry points accept these two types: a k_kivb hit sets isbinary to 1, a k_text hit
// from the lists sets it to 0.
const t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

// Set from the main thread, read by any locator call: atomic, not locked.
std::atomic<long> s_collective_exclusive{0};
// At 0, as at the start, the standard search stops after the default list and the cache. The older
// entry points below search g_pathlist_search whatever this says.
std::atomic<long> s_slow_but_complete{0};

bool is_separator(char c) { return c == '/' || c == ':' || c == '\\'; }

// Names that say "relative to here" keep their separators in the search.
bool begins_relative(const char* name)
{
    // strncmp stops at the terminating zero, so a name of one character, or an empty one, is
    // compared without reading past its end. "/a" and "a/b" are not relative in this sense.
    return name[0] == ':' || strncmp(name, "./", 2) == 0 || strncmp(name, ".\\", 2) == 0;
}

// The disk's own spelling of a name found ignoring case.
void use_disk_spelling(char* name, short path)
{
    // Without a folder for the path, or a match in it, the name stays as it was given. The name's
    // buffer must hold PATH_NAME_SIZE bytes.
    t_pathobject* p = path_indexlookup(path);
    const char* folder = p ? fsref_path(&p->p_ref) : nullptr;
    char found[PATH_NAME_SIZE];
    if (folder && file_platform_findname(folder, name, found, sizeof found) == 0)
        strncpy_zero(name, found, PATH_NAME_SIZE);
}

// Suffix attempts through one lookup (a list or the collectives): the name
// followed by each substitutable suffix of each listed type, in order.
template <typename Try>
short suffix_attempts(char* name, const t_fourcc* typelist, short numtypes, Try attempt)
{
    // The suffixes come from the types, so without types there is nothing to try and the answer is
    // a miss.
    if (numtypes <= 0)
        return 1;
    char suffix[PATH_NAME_SIZE];
    // A name that already has a suffix belonging to one of the listed types is not given a second
    // one.
    fileformat_typesuffix(name, suffix, typelist, numtypes);
    if (suffix[0])
        return 1;
    return locate_each_suffix(name, typelist, numtypes, attempt) == 0 ? 0 : 1;
}

// The list, then its suffix attempts: the disk half of the standard search.
short search_list(t_pathlink* list, char* name, short* outpath, t_fourcc* outtype, const t_fourcc* typelist,
                  short numtypes)
{
    // The name as given goes through the whole list before any suffix is tried, so an exact name
    // in the last folder wins over a suffixed one in the first.
    if (path_searchfilelist(list, name, outpath, outtype, typelist, 0, numtypes, 1) == 0)
        return 0;
    return numtypes > 0 ? path_pathlistextendedsearch(list, name, outpath, outtype, typelist, numtypes) : 1;
}

}  // namespace

// ---- switches ----

extern "C" void locate_setcollectiveexclusive(long on) { s_collective_exclusive = on ? 1 : 0; }
extern "C" long locate_getcollectiveexclusive(void) { return s_collective_exclusive; }
extern "C" void locate_setslowbutcomplete(long on) { s_slow_but_complete = on ? 1 : 0; }
extern "C" long locate_getslowbutcomplete(void) { return s_slow_but_complete; }

// ---- names ----

extern "C" KIV_API short path_namehasseparators(const char* name, char* flag)
{
    // Cleared before the null test, so the caller's flag is set to a known value on every return.
    if (flag)
        *flag = 0;
    if (!name)
        return 0;
    const char* first = name;
    while (*first && !is_separator(*first))
        first++;
    if (!*first)
        return 0;
    // The flag marks names that are more than a plain "folder/file". "a/b" returns 1 with the flag
    // at 0; "/a", "./a", "a:b" and "a\b" return 1 with the flag at 1. Only the first separator
    // counts here, so "a/b:c" leaves it at 0.
    if (flag && (begins_relative(name) || is_separator(name[0]) || *first == ':' || *first == '\\'))
        *flag = 1;
    return 1;
}

// Rewrites the name in place, so the buffer must hold PATH_NAME_SIZE bytes however short the name
// is.
extern "C" KIV_API void locatefile_conformname(char* name)
{
    if (!name)
        return;
    // ASCII text is the same composed or not, so most work is saved by testing for it first. The
    // cast below matters where char is signed: a byte such as 0xC3 would otherwise compare as
    // negative and pass for ASCII.
    bool ascii = true;
    for (const char* p = name; *p; p++)
        if ((unsigned char)*p >= 0x80)
            ascii = false;
    if (ascii)
        return;
    char composed[PATH_NAME_SIZE];
    // If composing fails, the name keeps its given bytes and the search goes on with those.
    if (file_platform_composed(name, composed, sizeof composed) == 0)
        strncpy_zero(name, composed, PATH_NAME_SIZE);
}

// ---- building blocks ----

extern "C" short path_findfile(char* name, short path, short* resolvedpath, t_fourcc* outtype,
                               const t_fourcc* typelist, t_fourcc creator, short numtypes, short resolvealiases)
{
    if (!name || !*name)
        return -1;
    // All work is done on this copy. The caller's name, path and type are written only once every
    // test has passed, and the list search relies on that to offer the same name to folder after
    // folder.
    char found[PATH_NAME_SIZE];
    strncpy_zero(found, name, sizeof found);
    t_fileinfo info {};
    if (path_extendedfileinfo(found, path, &info, typelist, numtypes, 1))
        return -1;
    short where = path;
    // An alias is a miss when the caller does not want aliases resolved, even if its target would
    // match.
    if (info.flags & PATH_FILEINFO_ALIAS) {
        if (!resolvealiases)
            return -1;
        if (path_resolvefile(found, path, &where) || !found[0])
            return -1;
        // The info is read again for the target, so the creator and type tests below judge the
        // file the alias leads to and not the alias itself.
        if (path_extendedfileinfo(found, where, &info, typelist, numtypes, 1))
            return -1;
    } else if (where <= 0) {
        // Only ids of zero or below are looked up on the disk for their spelling; with a positive
        // id the name stays as it is.
        use_disk_spelling(found, where);
    }
    // A creator of 0 accepts any creator, just as numtypes of 0 accepts any type in the next test.
    if (creator && info.creator != creator)
        return -1;
    if (numtypes > 0 && !typelist_included(info.type, typelist, numtypes))
        return -1;
    strncpy_zero(name, found, PATH_NAME_SIZE);
    if (resolvedpath)
        *resolvedpath = where;
    if (outtype)
        *outtype = info.type;
    return 0;
}

extern "C" short path_searchpathname(char* name, short* outpath, t_fourcc* outtype, const t_fourcc* typelist,
                                     t_fourcc creator, short numtypes)
{
    // A plain name is refused here, so callers can try this step first with any name and go on
    // when it fails.
    if (!name || !path_namehasseparators(name, nullptr))
        return -1;
    char file[PATH_NAME_SIZE];
    strncpy_zero(file, name, sizeof file);
    short folder = 0;
    // Splits the path name into a folder id and the file name left in the copy. A name that leaves
    // no file part is a miss.
    if (path_resolvefile(file, 0, &folder) || !file[0])
        return -1;
    // The folder goes in by value and comes back through the pointer, so an alias can replace it
    // with the folder of its target. On a miss the caller's name and outpath are unchanged.
    if (path_findfile(file, folder, &folder, outtype, typelist, creator, numtypes, 1))
        return -1;
    strncpy_zero(name, file, PATH_NAME_SIZE);
    if (outpath)
        *outpath = folder;
    return 0;
}

extern "C" short path_searchfilelist(t_pathlink* list, char* name, short* outpath, t_fourcc* outtype,
                                     const t_fourcc* typelist, t_fourcc creator, short numtypes,
                                     short resolvealiases)
{
    // The first folder with a match wins, so the order of the list is the priority. A null list is
    // a plain miss.
    for (t_pathlink* l = list; l; l = l->l_next) {
        // The id handed back can differ from the list entry's own, because an alias in that folder
        // may lead to another one.
        short where = l->l_path;
        if (path_findfile(name, l->l_path, &where, outtype, typelist, creator, numtypes, resolvealiases) == 0) {
            if (outpath)
                *outpath = where;
            return 0;
        }
    }
    return 1;
}

extern "C" short path_pathlistextendedsearch(t_pathlink* list, char* name, short* outpath, t_fourcc* outtype,
                                             const t_fourcc* typelist, short numtypes)
{
    if (!name)
        return 1;
    // The trial's suffix already came from the type list, so the lookup takes a file of any type
    // under that name. outtype still receives the type the file info reports.
    return suffix_attempts(name, typelist, numtypes, [&](char* trial) {
        return path_searchfilelist(list, trial, outpath, outtype, nullptr, 0, 0, 1);
    });
}

extern "C" short path_xpcollextendedsearch(char* name, short* outpath, t_fourcc* outtype, const t_fourcc* typelist,
                                           short numtypes, char* lowpriority)
{
    if (!name)
        return 1;
    // Unlike the list version, this passes the types on with each trial name. lowpriority is
    // handed through so that the caller can decide whether the hit is final.
    return suffix_attempts(name, typelist, numtypes, [&](char* trial) -> short {
        return lookup_hooks::xpcoll_filesearch(trial, 0, outpath, outtype, typelist, numtypes,
                                               lowpriority)
                   ? 1
                   : 0;
    });
}

// ---- the standard search ----

extern "C" short locatefile_extended_flags_internal(char* name, short* outpath, t_fourcc* outtype,
                                                    const t_fourcc* typelist, short numtypes, long flags)
{
    if (!name)
        return 1;
    // Read once, so that a change of the switch from another thread cannot alter the mode halfway
    // through the search. In this mode the default list, the cache and the search list are skipped
    // and g_pathlist_support takes their place.
    bool support = s_collective_exclusive || (flags & LOCATE_SUPPORTMODE);
    bool collectives = !(flags & LOCATE_NOCOLLECTIVES);
    char original[PATH_NAME_SIZE];
    strncpy_zero(original, name, sizeof original);
    // A low-priority collective hit is held back while the disk is searched.
    bool lowhit = false;
    short lowpath = 0;
    t_fourcc lowtype = 0;
    // Returns true when the search may end. A low-priority hit also writes the caller's outputs,
    // but returns false and is remembered, since the steps after it may write them again.
    auto collective_hit = [&](short vol, t_fourcc type, char low) {
        if (outpath)
            *outpath = vol;
        if (outtype)
            *outtype = type;
        if (low)
            lowhit = true, lowpath = vol, lowtype = type;
        return !low;
    };

    // This comes before any test of the mode, so a path name that leads to a file is found even
    // when only collectives are wanted.
    if (path_searchpathname(name, outpath, outtype, typelist, 0, numtypes) == 0)
        return 0;
    bool pathname = false;
    // "drums/kick" that was not found as a path is looked up in the collectives as "kick".
    // "./kick" is not cut and goes through the lists like a plain name.
    if (path_namehasseparators(name, nullptr) && !begins_relative(name)) {
        char last[PATH_NAME_SIZE];
        path_namefrompathname(name, last);
        strncpy_zero(name, last, PATH_NAME_SIZE);
        pathname = true;
    }
    if (collectives) {
        short vol = 0;
        t_fourcc type = 0;
        char low = 0;
        if (lookup_hooks::xpcoll_filesearch(name, 0, &vol, &type, typelist, numtypes, &low) == 0 &&
            collective_hit(vol, type, low))
            return 0;
    }
    // A path name ends here: it gets no suffix attempts and no list or cache search, which could
    // find an unrelated file that shares its last part. The caller gets the full name back.
    if (pathname) {
        strncpy_zero(name, original, PATH_NAME_SIZE);
        return 1;
    }
    if (collectives && numtypes > 0) {
        short vol = 0;
        t_fourcc type = 0;
        char low = 0;
        if (path_xpcollextendedsearch(name, &vol, &type, typelist, numtypes, &low) == 0 &&
            collective_hit(vol, type, low))
            return 0;
    }
    if (!support) {
        if (search_list(g_pathlist_default, name, outpath, outtype, typelist, numtypes) == 0)
            return 0;
        if (t_pathcache_fast* cache = (t_pathcache_fast*)path_getcache()) {
            char cached[PATH_NAME_SIZE];
            // The cache works on a copy, so a miss there cannot change the name the search list is
            // tried with next.
            strncpy_zero(cached, name, sizeof cached);
            if (pathcache_fast_locatefile(cache, cached, outpath, outtype, typelist, numtypes) == 0) {
                strncpy_zero(name, cached, PATH_NAME_SIZE);
                return 0;
            }
        }
        if (s_slow_but_complete &&
            search_list(g_pathlist_search, name, outpath, outtype, typelist, numtypes) == 0)
            return 0;
    }
    // Reached only when the disk search found nothing, so a file on the disk wins over a
    // low-priority hit. In support mode the disk was not searched and the hit is returned at once,
    // before the support list.
    if (lowhit) {
        if (outpath)
            *outpath = lowpath;
        if (outtype)
            *outtype = lowtype;
        return 0;
    }
    if (support) {
        if (g_pathlist_support &&
            search_list(g_pathlist_support, name, outpath, outtype, typelist, numtypes) == 0)
            return 0;
        error("%s: no such file in collective", name);
    }
    // Earlier steps may have rewritten the name, so a miss puts back the one that came in.
    strncpy_zero(name, original, PATH_NAME_SIZE);
    return 1;
}

extern "C" KIV_API short locatefile_extended(char* name, short* outpath, t_fourcc* outtype,
                                             const t_fourcc* typelist, short numtypes)
{
    if (!name)
        return 1;
    // Done before anything is asked, so that the hooks, the lists and the cache all see the same
    // spelling.
    locatefile_conformname(name);
    if (lookup_hooks::event_locatefile_collectiveload(name, outpath, outtype, typelist, numtypes) == 0)
        return 0;
    // With a project open its answer is final: a miss returns -1 and the standard search is not
    // run. Callers should therefore test for nonzero, not for 1.
    if (t_object* project = lookup_hooks::event_getproject())
        return lookup_hooks::project_object_locatefile(project, name, outpath, outtype, typelist,
                                                       numtypes, 0)
                   ? -1
                   : 0;
    return locatefile_extended_flags_internal(name, outpath, outtype, typelist, numtypes, 0);
}

extern "C" short locatefile_extended_flags(char* name, short* outpath, t_fourcc* outtype,
                                           const t_fourcc* typelist, short numtypes, long flags)
{
    if (!name)
        return 1;
    locatefile_conformname(name);
    // The collective-only modes pass the project by. Otherwise the project decides alone, as in
    // locatefile_extended, but is given the flags too.
    if (!s_collective_exclusive && !(flags & LOCATE_SUPPORTMODE)) {
        if (t_object* project = lookup_hooks::event_getproject())
            return lookup_hooks::project_object_locatefile(project, name, outpath, outtype,
                                                           typelist, numtypes, flags)
                       ? -1
                       : 0;
    }
    return locatefile_extended_flags_internal(name, outpath, outtype, typelist, numtypes, flags);
}

// ---- older entry points ----

extern "C" KIV_API short locatefile(const char* name, short* outpath, short* isbinary)
{
    if (!name)
        return 1;
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    short vol = 0;
    t_fourcc type = 0;
    char low = 0;
    // No types are given, so a file of any type will do. The low-priority mark is not looked at:
    // any collective hit ends the search.
    if (lookup_hooks::xpcoll_filesearch(buf, 0, &vol, &type, nullptr, 0, &low) == 0) {
        if (outpath)
            *outpath = vol;
        if (isbinary)
            *isbinary = type == k_kivb;
        return 0;
    }
    if (s_collective_exclusive) {
        error("%s: can't find in collective", name);
        return 1;
    }
    const t_fourcc types[] = {k_kivb, k_text};
    // The search list is tried only after the default list has missed. The last argument is 0, so
    // aliases are passed over here.
    if (path_searchfilelist(g_pathlist_default, buf, outpath, &type, types, 0, 2, 0) == 0 ||
        path_searchfilelist(g_pathlist_search, buf, outpath, &type, types, 0, 2, 0) == 0) {
        if (isbinary)
            *isbinary = type == k_kivb;
        return 0;
    }
    return 1;
}

extern "C" KIV_API short locatefilelist(const char* name, short* outpath, t_fourcc* outtype,
                                        const t_fourcc* typelist, short numtypes)
{
    if (!name)
        return 1;
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    // Only the two disk lists are searched, without collectives, suffixes or aliases. The found
    // spelling stays in the local copy, as the caller's name is const.
    if (path_searchfilelist(g_pathlist_default, buf, outpath, outtype, typelist, 0, numtypes, 0) == 0)
        return 0;
    strncpy_zero(buf, name, sizeof buf);
    return path_searchfilelist(g_pathlist_search, buf, outpath, outtype, typelist, 0, numtypes, 0) ? 1 : 0;
}

extern "C" KIV_API short locatefile_pathlist(t_pathlink* list, char* name, short* outpath, t_fourcc* outtype,
                                             const t_fourcc* typelist, short numtypes)
{
    if (!name)
        return 1;
    if (path_searchpathname(name, outpath, outtype, typelist, 0, numtypes) == 0)
        return 0;
    short vol = 0;
    t_fourcc type = 0;
    char low = 0;
    bool lowhit = false;
    if (lookup_hooks::xpcoll_filesearch(name, 0, &vol, &type, typelist, numtypes, &low) == 0) {
        // An ordinary collective hit ends the search. A low-priority one stays in vol and type,
        // and is given out below only if the list has no match.
        if (!low) {
            if (outpath)
                *outpath = vol;
            if (outtype)
                *outtype = type;
            return 0;
        }
        lowhit = true;
    }
    // The collective-only switch bars the list, but not the path name lookup at the top.
    if (!s_collective_exclusive &&
        path_searchfilelist(list, name, outpath, outtype, typelist, 0, numtypes, 1) == 0)
        return 0;
    if (lowhit) {
        if (outpath)
            *outpath = vol;
        if (outtype)
            *outtype = type;
        return 0;
    }
    if (s_collective_exclusive)
        error("%s: no such file in collective", name);
    return 1;
}

extern "C" KIV_API short locateanyfile(const char* name, char* outname, short* outpath)
{
    if (!name || !outname)
        return 1;
    // outname must hold PATH_NAME_SIZE bytes. It is the working buffer too, so after a miss it
    // holds the last part of the name, not an empty string.
    strncpy_zero(outname, name, PATH_NAME_SIZE);
    if (path_searchpathname(outname, outpath, nullptr, nullptr, 0, 0) == 0)
        return 0;
    // A path name that leads nowhere is tried again by its last part: "old/a.txt" is searched for
    // in both lists as "a.txt".
    path_namefrompathname(name, outname);
    if (path_searchanyfile(g_pathlist_default, outname, outpath) == 0 ||
        path_searchanyfile(g_pathlist_search, outname, outpath) == 0)
        return 0;
    return 1;
}

extern "C" KIV_API short locatefiletype(const char* name, short* outpath, t_fourcc type, t_fourcc creator)
{
    if (!name)
        return 1;
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    // A type of 0 gives a count of 0, which accepts every type.
    short count = type ? 1 : 0;
    short vol = 0;
    t_fourcc found = 0;
    char low = 0;
    bool lowhit = false;
    if (lookup_hooks::xpcoll_filesearch(buf, 0, &vol, &found, &type, count, &low) == 0) {
        // With the collective-only switch on there is no disk search to wait for, so a
        // low-priority hit is final as well.
        if (!low || s_collective_exclusive) {
            if (outpath)
                *outpath = vol;
            return 0;
        }
        lowhit = true;
    }
    if (s_collective_exclusive)
        return 1;
    // The creator is compared only here, for files on the disk; the collective lookup above is not
    // given it.
    if (path_searchfilelist(g_pathlist_default, buf, outpath, nullptr, &type, creator, count, 0) == 0 ||
        path_searchfilelist(g_pathlist_search, buf, outpath, nullptr, &type, creator, count, 0) == 0)
        return 0;
    if (lowhit) {
        if (outpath)
            *outpath = vol;
        return 0;
    }
    return 1;
}

extern "C" KIV_API short path_searchanyfile(t_pathlink* list, char* name, short* outpath)
{
    // Takes any type and resolves aliases. A hit rewrites the caller's name, so it must be a
    // buffer of PATH_NAME_SIZE bytes.
    return path_searchfilelist(list, name, outpath, nullptr, nullptr, 0, 0, 1) ? 1 : 0;
}

extern "C" KIV_API short path_searchkivfile(t_pathlink* list, const char* name, short* outpath, short* isbinary)
{
    if (!name)
        return 1;
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    const t_fourcc types[] = {k_kivb, k_text};
    t_fourcc type = 0;
    if (path_searchfilelist(list, buf, outpath, &type, types, 0, 2, 0))
        return 1;
    if (isbinary)
        *isbinary = type == k_kivb;
    return 0;
}

// ---- absolute path names and URLs ----

extern "C" KIV_API short path_absolutepath(t_symbol** out, t_symbol* name, const t_fourcc* typelist,
                                           short numtypes)
{
    // Three readings of the name are tried in turn: a file the search can find, a folder, and a
    // path name to be split and joined again. *out is written only on success; 1 means that none
    // fitted, -1 that a file was found but has no path name.
    if (!out || !name)
        return 1;
    char buf[PATH_NAME_SIZE];
    char full[PATH_NAME_SIZE];
    strncpy_zero(buf, name->name, sizeof buf);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(buf, &path, &type, typelist, numtypes) == 0) {
        if (path_topathname(path, buf, full))
            return -1;
        *out = gensym(full);
        return 0;
    }
    // For a folder the file part is empty, so the result is the path name of the folder itself.
    if (nameinpath(name->name, &path) == 0 && path_topathname(path, "", full) == 0) {
        *out = gensym(full);
        return 0;
    }
    char file[PATH_NAME_SIZE];
    // buf is free to be reused for the joined path, because each attempt starts again from the
    // symbol's own text.
    if (path_frompathname(name->name, &path, file) == 0 && path_topathname(path, file, buf) == 0 &&
        path_nameconform(buf, full, 0, 1) == 0) {
        *out = gensym(full);
        return 0;
    }
    return 1;
}

extern "C" KIV_API short path_tourl(const char* name, char* url)
{
    if (!name || !url)
        return -1;
    // Emptied first, so that each later failure leaves an empty string and not a half-made URL.
    url[0] = 0;
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    char tail[PATH_NAME_SIZE] = "";
    char* cut = strchr(buf, '#');
    if (!cut)
        cut = strchr(buf, '?');
    // The part from the mark on is kept aside, because it is not part of the file's name:
    // "page.html#top" is searched for as "page.html", with "#top" put back at the end.
    if (cut) {
        strncpy_zero(tail, cut, sizeof tail);
        *cut = 0;
    }
    short path = 0;
    t_fourcc type = 0;
    // A name that is only a tail, such as "#top", leaves nothing to search for and fails.
    if (!buf[0] || locatefile_extended(buf, &path, &type, nullptr, 0))
        return -1;
    char pathname[PATH_NAME_SIZE];
    char native[PATH_NAME_SIZE];
    if (path_topathname(path, buf, pathname) || path_nameconform(pathname, native, 0, 3))
        return -1;
    // Every byte RFC 3986 does not allow in a path is escaped (a space too), so
    // a name with '%', '#' or non-ASCII bytes still makes a URL that reads
    // back to the same file.
    const std::string escaped = percent_escape(native, kPercentPathPlain);
    if (snprintf(url, PATH_NAME_SIZE, "file://%s%s", escaped.c_str(), tail) >= PATH_NAME_SIZE) {
        url[0] = 0;
        return -1;
    }
    return 0;
}
