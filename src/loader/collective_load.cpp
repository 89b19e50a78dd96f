// collective_load.cpp: taking things out of an open collective: running its
// start-up texts and opening its patchers, copying its assets out, and
// rebuilding a stored external as a bundle in the shared temporary folder so
// that it loads like any external. Entry names come from the file, so every
// name that becomes a file or folder on disk must be one plain name.

#include <cstring>
#include <string>
#include <vector>

#include "app/standalone.h"
#include "files/fileformats_internal.h"
#include "files/fileref_internal.h"
#include "files/locate_internal.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "kiv/paths.h"
#include "kiv/special_folders.h"
#include "loader/collective_internal.h"
#include "loader/loader_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/class_properties.h"
#include "platform/fsref.h"
#include "platform/plist.h"
#include "shell/menu_options.h"

namespace {

const t_fourcc k_type_json = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc k_type_text = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc k_type_binary = KIV_FOURCC('k', 'i', 'v', 'b');

const char* coll_name(const t_xpcoll* x)
{
    return x && x->c_name ? x->c_name->name : "unknown";
}

const char* entry_name(const t_xpcentry* e)
{
    return e && e->e_name ? e->e_name->name : "";
}


std::string fourcc_text(t_fourcc type)
{
    char text[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
    return text;
}

std::string lowercase(const char* text)
{
    std::string out(text ? text : "");
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

std::string path_name_of(short path)
{
    char name[PATH_NAME_SIZE];
    if (path_topathname(path, "", name))
        return "";
    return name;
}

// Refuses a name that would reach outside the folder it is written to.
bool name_is_plain(const t_xpcoll* x, const char* name)
{
    if (xpcoll_nameissafe(name))
        return true;
    error("%s: entry name '%s' is not a plain file name: not written", coll_name(x),
          name ? name : "");
    return false;
}

// Puts the whole of an open source in place of the file of that name in the
// folder, through the one writer of users' files: a file left there earlier
// is replaced whole, and stays as it was when the write fails.
short write_file(t_filehandle src, const char* name, short folder)
{
    t_filehandle out = nullptr;
    if (short err = path_openreplacement(&out))
        return err;
    short err = (short)sysfile_setpos(src, SYSFILE_FROMSTART, 0);
    if (!err)
        err = (short)sysfile_spoolcopy(src, out, 0);
    return path_closereplacement(out, err, name, folder, 0);
}

// An entry opened when it exists; a missing one is not an error.
struct piece {
    t_xpcentry* entry = nullptr;
    t_filehandle fh = nullptr;
    bool missing() const { return entry == nullptr; }
    bool open() const { return fh != nullptr; }
};

piece open_piece(t_xpcoll* x, const std::string& name)
{
    piece p;
    p.entry = xpcoll_getnamedentry(x, gensym(name.c_str()));
    if (p.entry && xpcoll_openentry(x, p.entry, &p.fh))
        p.fh = nullptr;
    return p;
}

void close_piece(piece* p)
{
    if (p->fh)
        sysfile_close(p->fh);
    p->fh = nullptr;
}

// Every entry handle closed sends the collective "fclose": a collective that
// nothing references would be freed by the first one, in the middle of the
// work. A plain count change, as for a load: the hold itself frees nothing.
struct hold {
    t_xpcoll* x;
    explicit hold(t_xpcoll* coll) : x(coll) { x->c_refcount++; }
    ~hold() { x->c_refcount--; }
    hold(const hold&) = delete;
    hold& operator=(const hold&) = delete;
};

}  // namespace

// ---- loading ----

extern "C" KIV_API void xpcoll_load(t_xpcoll* x, short argc, t_atom* argv)
{
    if (!x)
        return;
    xpcoll_copyassets(x);
    xpcoll_loadpatchers(x, argc, argv);
}

extern "C" void xpcoll_loadpatchers(t_xpcoll* x, short argc, t_atom* argv)
{
    if (!x)
        return;
    // A plain count change: the collective must survive its own load, and
    // the load must not be what frees it.
    x->c_refcount++;
    x->c_argc = argc;
    x->c_argv = argv;
    x->c_loading = 1;
    std::vector<t_xpcentry*> entries = xpcoll_entries(x);
    for (t_xpcentry* e : entries)
        xpcoll_initload(e, x);
    for (t_xpcentry* e : entries)
        xpcoll_findload(e, x);
    x->c_loading = 0;
    x->c_refcount--;
}

extern "C" long xpcoll_initload(t_xpcentry* e, t_xpcoll* x)
{
    if (e && e->e_type == k_type_text && e->e_lookupname &&
        !strncmp(e->e_lookupname->name, "init*", 5))
        xpcoll_loadentry(x, e);
    return 0;
}

extern "C" long xpcoll_findload(t_xpcentry* e, t_xpcoll* x)
{
    if (e && (e->e_flags & XPCENTRY_FLAG_LOADONOPEN) &&
        (e->e_type == k_type_json || e->e_type == k_type_text || e->e_type == k_type_binary))
        xpcoll_loadentry(x, e);
    return 0;
}

extern "C" void* xpcoll_loadentry(t_xpcoll* x, t_xpcentry* e)
{
    if (!x || !e)
        return nullptr;
    hold held(x);
    // An entry without a name cannot be opened by name; the client still
    // hears of it, as of any entry that failed to load.
    void* loaded = e->e_name ? fileload_type(e->e_name->name, x->c_volume, e->e_type) : nullptr;
    if (x->c_client && x->c_clientcallback)
        return x->c_clientcallback(x->c_client, x, loaded);
    if (loaded && x->c_loading) {
        t_symbol* s = gensym("frontcoll");
        if (object_getmethod(loaded, s)) {
            long flag = kiv_getstandalone() && kiv_getcantclosetoplevelpatchers() ? 1 : 0;
            object_method(loaded, s, x, (void*)(t_atom_long)flag);
        }
    }
    return loaded;
}

extern "C" KIV_API void xpcoll_setclientcallback(t_xpcoll* x, t_object* client, method callback)
{
    if (!x)
        return;
    x->c_client = client;
    x->c_clientcallback = callback;
}

// ---- copying assets ----

extern "C" void xpcoll_copyassets(t_xpcoll* x)
{
    if (!x)
        return;
    x->c_refcount++;
    xpcoll_copyresources(x);
    xpcoll_copyjavastuff(x);
    x->c_refcount--;
}

extern "C" void xpcoll_copyresources(t_xpcoll* x)
{
    for (t_xpcentry* e : xpcoll_entries(x))
        xpcoll_findrsrc(e, x);
}

extern "C" void xpcoll_copyjavastuff(t_xpcoll* x)
{
    for (t_xpcentry* e : xpcoll_entries(x))
        xpcoll_findjava(e, x);
}

extern "C" long xpcoll_findrsrc(t_xpcentry* e, t_xpcoll* x)
{
    if (e && e->e_type == XPC_TYPE_RESOURCE)
        xpcoll_copyrsrcentry(x, e);
    return 0;
}

// There are no resource files here (the application's temporary resource
// file is never opened), so the resource is read, to report a damaged
// entry, and then dropped.
extern "C" void xpcoll_copyrsrcentry(t_xpcoll* x, t_xpcentry* e)
{
    if (!x || !e)
        return;
    hold held(x);
    std::string type = fourcc_text(e->e_restype);
    t_filehandle fh = nullptr;
    if (xpcoll_openentry(x, e, &fh)) {
        error("%s: can't copy resource %s %ld", coll_name(x), type.c_str(), e->e_resid);
        return;
    }
    char** h = nullptr;
    if (sysfile_readtohandle(fh, &h) || !h)
        error("%s: can't read resource %s %ld", coll_name(x), type.c_str(), e->e_resid);
    if (h)
        sysmem_freehandle(h);
    sysfile_close(fh);
}

extern "C" long xpcoll_findjava(t_xpcentry* e, t_xpcoll* x)
{
    if (!e || !x || !e->e_name)
        return 0;
    t_symbol* kind = nullptr;
    filekind_getname_fromfilename(e->e_name->name, e->e_type, &kind);
    if (kind != gensym("java"))
        return 0;
    hold held(x);
    t_filehandle fh = nullptr;
    if (xpcoll_openentry(x, e, &fh))
        return 0;
    short folder = x->c_temppath;
    if (!folder) {
        cpost("error getting temporary path for '%s'\n", coll_name(x));
    } else if (name_is_plain(x, e->e_name->name)) {
        if (write_file(fh, e->e_name->name, folder))
            cpost("error creating file '%s' in temporary folder '%s'\n", e->e_name->name,
                  path_name_of(folder).c_str());
    }
    sysfile_close(fh);
    return 0;
}

// ---- externals ----

extern "C" short xpcoll_extload(const char* name, t_symbol* classname, short path)
{
    // Volume 0 is a collective being written, never a place to load from.
    if (!name || path <= 0)
        return -1;
    std::string lower = lowercase(name);
    t_xpcoll* x = xpcoll_fromvolid(path);
    if (!x)
        return -1;
    t_xpcentry* e = xpcoll_gettypenamedentry(x, gensym(lower.c_str()), XPC_TYPE_EXTERNAL);
    if (!e)
        return -1;
    return xpcoll_machoload(x, e, lower.c_str(), name, classname);
}

extern "C" short xpcoll_machoload(t_xpcoll* x, t_xpcentry* e, const char* lowername,
                                  const char* name, t_symbol* classname)
{
    (void)lowername;  // the entry was found by it already
    short shared = xpcoll_sharedtemppath();
    if (!x || !e || !name || !shared || !name_is_plain(x, name))
        return -1;
    hold held(x);
    const char* stored = e->e_name ? e->e_name->name : name;
    if (xpcoll_writemachoextern(x, e, stored, name, shared, 0))
        return -1;
    return xpcoll_external_load(name, shared, classname);
}

extern "C" short xpcoll_external_load(const char* filename, short path, t_symbol* classname)
{
    const char* cname = classname ? classname->name : "";
    if (classfilename_verify_version(filename, path, cname, 0) == -1) {
        // A factory external stored older than the application gives way to
        // a copy on disk that is not older.
        t_fourcc types[16];  // the external types are two
        short count = 0;
        typelist_make(types, TYPELIST_EXTERNALS, &count);
        char found[PATH_NAME_SIZE];
        strncpy_zero(found, filename, sizeof found);
        short foundpath = 0;
        t_fourcc foundtype = 0;
        if (locatefile_extended_flags(found, &foundpath, &foundtype, types, count,
                                      LOCATE_NOCOLLECTIVES) == 0 &&
            classfilename_verify_version(found, foundpath, cname, 0) != -1)
            return external_bundleload(nullptr, found, cname, foundpath);
    }
    return external_bundleload(nullptr, filename, cname, path);
}

extern "C" short xpcoll_writemachoextern(t_xpcoll* x, t_xpcentry* e, const char* entryname,
                                         const char* filename, short folder, short setdate)
{
    if (!x || !e || !entryname || !filename || !name_is_plain(x, filename))
        return -1;
    hold held(x);
    {
        // The entry's own bytes are a placeholder; opening it still tells
        // whether the collective can give out its data.
        t_filehandle fh = nullptr;
        if (short err = xpcoll_openentry(x, e, &fh))
            return err;
        char** h = nullptr;
        sysfile_readtohandle(fh, &h);
        if (h)
            sysmem_freehandle(h);
        sysfile_close(fh);
    }
    if (xpcoll_unzipmachoextern(x, filename, folder)) {
        // A merge compares dates next time: an unpacked bundle dated now
        // would count as newer on disk than the entry it came from.
        if (setdate && path_setfilemoddate(filename, folder, (int64_t)e->e_moddate)) {
            cpost("error setting the date of '%s' in temporary folder '%s'\n", filename,
                  path_name_of(folder).c_str());
            path_deletefolder(folder, filename);
            return -1;
        }
        return 0;
    }

    std::string base = xpcoll_external_base(entryname);
    std::string exe = xpcoll_external_base(filename);
    if (!name_is_plain(x, exe.c_str()))
        return -1;
    piece plist = open_piece(x, base + "/plist");
    if (!plist.missing() && !plist.open())
        error("%s: error opening Info.plist in collective", filename);
    piece executable = open_piece(x, base + "/executable");
    if (!executable.open()) {
        close_piece(&plist);
        return -1;
    }
    piece resource = open_piece(x, base + "/resource");
    if (!resource.missing() && !resource.open())
        error("%s: error opening Resource file in collective", filename);

    std::string marker = lowercase(base.c_str()) + "/resfile/";
    t_xpcentry** matches = nullptr;
    long nmatches = 0;
    xpcoll_getmatchingentries(x, gensym(marker.c_str()), &matches, &nmatches);

    // Every file of the bundle must be written: a bundle missing one is no
    // bundle, and is taken away again rather than left to be loaded.
    bool ok = true;
    auto written = [&](short err, const char* name, short where) {
        if (err) {
            cpost("error creating file '%s' in temporary folder '%s'\n", name,
                  path_name_of(where).c_str());
            ok = false;
        }
    };
    short bundle = 0, contents = 0, linuxfolder = 0;
    if (path_createnewfolder(folder, filename, &bundle) ||
        path_createfolder(bundle, "Contents", &contents) ||
        path_createfolder(contents, "Linux", &linuxfolder)) {
        cpost("error creating folder '%s' in temporary folder '%s'\n", filename,
              path_name_of(folder).c_str());
        ok = false;
    } else {
        std::string exefile = exe;
        if (plist.open()) {
            written(write_file(plist.fh, "Info.plist", contents), "Info.plist", contents);
            written(path_replacefilecontent("PkgInfo", contents, "iLaX????", 8, 0), "PkgInfo",
                    contents);
            // The loader looks for the executable the property list names.
            std::string where, named;
            if (xpcoll_folder_path(contents, &where))
                named = plist_string(where + "/Info.plist", "CFBundleExecutable");
            if (!named.empty() && xpcoll_nameissafe(named.c_str()))
                exefile = named;
        }
        if (exefile.size() < 3 || exefile.compare(exefile.size() - 3, 3, ".so"))
            exefile += ".so";
        written(write_file(executable.fh, exefile.c_str(), linuxfolder), exefile.c_str(),
                linuxfolder);

        short resources = 0;
        if (resource.open() || nmatches > 0) {
            if (path_createfolder(contents, "Resources", &resources)) {
                cpost("error creating folder '%s' in temporary folder '%s'\n", "Resources",
                      path_name_of(contents).c_str());
                ok = false;
            } else {
                if (resource.open()) {
                    std::string rsrc = exe + ".rsrc";
                    written(write_file(resource.fh, rsrc.c_str(), resources), rsrc.c_str(),
                            resources);
                }
                for (long i = 0; i < nmatches; i++) {
                    const char* lookup = matches[i]->e_lookupname->name;
                    const char* rest = strstr(lookup, marker.c_str()) + marker.size();
                    if (!name_is_plain(x, rest))
                        continue;
                    t_filehandle fh = nullptr;
                    if (xpcoll_openentry(x, matches[i], &fh)) {
                        error("%s: error opening %s in collective", filename,
                              entry_name(matches[i]));
                        continue;
                    }
                    written(write_file(fh, rest, resources), entry_name(e), resources);
                    sysfile_close(fh);
                }
            }
        }
        if (ok && setdate && path_setfilemoddate(filename, folder, (int64_t)e->e_moddate)) {
            cpost("error setting the date of '%s' in temporary folder '%s'\n", filename,
                  path_name_of(folder).c_str());
            ok = false;
        }
    }
    if (!ok)
        path_deletefolder(folder, filename);
    if (matches)
        sysmem_freeptr(matches);
    close_piece(&plist);
    close_piece(&executable);
    close_piece(&resource);
    return ok ? 0 : -1;
}

extern "C" short xpcoll_unzipmachoextern(t_xpcoll* x, const char* filename, short folder)
{
    if (!x || !filename)
        return 0;
    hold held(x);
    piece zipped = open_piece(x, xpcoll_external_base(filename) + "/zipfile");
    if (!zipped.open())
        return 0;
    short result = 0;
    t_object* zip = kivzlib_load() ? nullptr
                                   : (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    short temp = path_tempfolder();
    std::string archive = std::string(filename) + ".zip";
    if (zip && temp) {
        if (write_file(zipped.fh, archive.c_str(), temp)) {
            cpost("error creating file '%s' in temporary folder '%s'\n", archive.c_str(),
                  path_name_of(temp).c_str());
        } else {
            std::string from, to;
            if (xpcoll_folder_path(temp, &from) && xpcoll_folder_path(folder, &to)) {
                // "unzip" never writes over anything, so an earlier copy goes
                // first, as it does for a rebuild from the pieces.
                path_deletefolder(folder, filename);
                // Only the bundle itself counts: an archive that held some
                // other folder unpacked nothing of use.
                short unpacked = 0;
                if (!object_method(zip, gensym("unzip"), (from + "/" + archive).c_str(),
                                   to.c_str()) &&
                    !path_getpath(folder, filename, &unpacked))
                    result = 1;
            }
        }
        path_deletefile(archive.c_str(), temp);
    }
    if (zip)
        object_free(zip);
    close_piece(&zipped);
    return result;
}

// ---- entries by part of their name ----

extern "C" long xpcoll_countmatchingentries(t_xpcoll* x, t_symbol* text)
{
    long count = 0;
    if (!text)
        return 0;
    for (t_xpcentry* e : xpcoll_entries(x))
        if (e->e_lookupname && strstr(e->e_lookupname->name, text->name))
            count++;
    return count;
}

extern "C" long xpcoll_copymatchingentries(t_xpcoll* x, t_symbol* text, t_xpcentry** out, long room)
{
    long count = 0;
    if (!text || !out)
        return 0;
    for (t_xpcentry* e : xpcoll_entries(x))
        if (count < room && e->e_lookupname && strstr(e->e_lookupname->name, text->name))
            out[count++] = e;
    return count;
}

extern "C" void xpcoll_getmatchingentries(t_xpcoll* x, t_symbol* text, t_xpcentry*** out, long* count)
{
    if (out)
        *out = nullptr;
    if (count)
        *count = 0;
    if (!x || !text || !out || !count)
        return;
    long n = xpcoll_countmatchingentries(x, text);
    if (n <= 0)
        return;
    auto* array = (t_xpcentry**)sysmem_newptr((unsigned long)n * sizeof(t_xpcentry*));
    if (!array)
        return;
    *out = array;
    *count = xpcoll_copymatchingentries(x, text, array, n);
}

// Old code-fragment externals and the files the name table registers for
// them cannot be loaded here: there are no code fragments and no resource
// forks, so neither way can succeed.
extern "C" short xpcoll_resextload(t_xpcoll*, long, t_symbol*)
{
    return 0;
}
