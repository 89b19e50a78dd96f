// patcher_load.cpp: turning a patcher file into a running patcher. JSON files
// go through a dictionary to the patcher constructor, old text and binary
// files through a binbuf; every outermost load holds back load bangs until the
// whole tree of patchers exists, refuses files that would contain themselves
// and parses each JSON file it meets once.

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/prefs_internal.h"
#include "builtins/error_dispatch.h"
#include "builtins/loadbang_internal.h"
#include "files/file_platform.h"
#include "kernel/atomfile_internal.h"
#include "kernel/binbuf_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/message_text_internal.h"
#include "kernel/systhread_internal.h"
#include "kiv/atomfile.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/eventcontext.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "kiv/translation.h"
#include "loader/loader_internal.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_internal.h"
#include "tools/jed.h"

unsigned long g_jpatcher_loaddepth = 0;

namespace {

constexpr t_fourcc kTypeJSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kTypeTEXT = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kTypeVogX = KIV_FOURCC('V', 'o', 'g', 'X');
constexpr t_fourcc kTypeKivb = KIV_FOURCC('k', 'i', 'v', 'b');

// Documents that could not be read, counted so that an open the user asked
// for can tell a failure from a file that went elsewhere (a text file to the
// editor). Main thread only, as every load.
long s_loader_failures = 0;

// After the error the format gives, the cause in words on a line of its
// own: "error -1 opening binary.kivpat" alone tells a user nothing.
void load_failed(const char* filename, const char* cause)
{
    if (filename && cause)
        error("%s: %s", filename, cause);
    s_loader_failures++;
}

// Main thread only, like every load; the binary reader of the kernel shares
// the two flags through their accessors.
char g_loader_inlowload = 0;
char g_kiv_no_unlock = 0;
long s_loader_suspendcount = 0;
t_linklist* s_loader_recurselist = nullptr;
long s_loader_disablesetoldreadatom = 0;
// The files read during the outermost load, by name and path, so that every
// use of one file in a load sees the same text. A file met once keeps only
// its text: sixteen thousand distinct abstractions held every parse until the
// load ended, some 13 KB each. A file met again keeps its parse as well, for
// the uses after (the cache's own). A table that grows: a patcher of
// thousands of distinct abstractions looked each one up in 59 slots.
struct LoaderJsonFile {
    std::string text;
    t_dictionary* parsed = nullptr;
};
struct LoaderJsonCache {
    std::unordered_map<t_symbol*, LoaderJsonFile> files;
};
LoaderJsonCache* s_loader_jsoncache = nullptr;
t_atom s_loader_placeholders[LOADER_ARGPAD_COUNT];
unsigned long s_loader_parsecount = 0;
bool s_loader_placeholders_made = false;
std::atomic<long> s_loader_hide{0};

t_atom* loader_placeholders()
{
    if (!s_loader_placeholders_made) {
        crosshatch(s_loader_placeholders);
        s_loader_placeholders_made = true;
    }
    return s_loader_placeholders;
}

t_symbol* loader_cachekey(const char* filename, short path)
{
    std::string key = filename;
    key += '+';
    key += std::to_string((int)path);
    return gensym(key.c_str());
}

// Remembers a file parsed during an outermost load: its text the first time,
// its parse d the second. True when the cache now owns d.
bool loader_keepparse(const char* filename, short path, const char* text, long length,
                      t_dictionary* d)
{
    if (!s_loader_jsoncache || !filename)
        return false;
    LoaderJsonFile* file = nullptr;
    try {
        auto [it, fresh] = s_loader_jsoncache->files.try_emplace(loader_cachekey(filename, path));
        file = &it->second;
        if (fresh) {
            file->text.assign(text, (size_t)length);
            return false;
        }
    } catch (const std::bad_alloc&) {
        // Unremembered, a later use reads the file again.
        if (file)
            s_loader_jsoncache->files.erase(loader_cachekey(filename, path));
        return false;
    }
    if (file->parsed && file->parsed != d)
        object_free(file->parsed);
    file->parsed = d;
    file->text.clear();
    file->text.shrink_to_fit();
    return true;
}

// Accepts the file and pushes its name, or refuses one whose load is already
// in progress further up.
bool loader_recursecheck(const char* filename)
{
    t_symbol* name = gensym(filename);
    if (s_loader_recurselist && linklist_objptr2index(s_loader_recurselist, name) >= 0)
        return false;
    if (!s_loader_recurselist) {
        s_loader_recurselist = linklist_new();
        linklist_flags(s_loader_recurselist, 2);   // symbols are never freed
    }
    linklist_append(s_loader_recurselist, name);
    return true;
}

// Every file loaded inside another takes the loader's frames again, some
// twelve kilobytes of stack a level and more with subpatchers of its own: a
// chain of 700 abstractions ran the 8 MB main stack out. Files nest at most
// this deep, as JSON text nests at most 1,024 deep, and never closer to the
// stack's end than the reserve, for a stack smaller than the usual one.
constexpr long kLoaderMaxNesting = 256;
constexpr size_t kLoaderStackReserve = 1024 * 1024;

// Accepts a file nested in the loads under way, or says why not.
bool loader_nestingcheck(const char* filename)
{
    long depth = s_loader_recurselist ? (long)linklist_getsize(s_loader_recurselist) : 0;
    if (depth == 0)
        return true;
    char* here = nullptr;
    char* limit = nullptr;
    systhread_getstackinfo(&here, &limit);
    bool room = !here || !limit || (here > limit && (size_t)(here - limit) >= kLoaderStackReserve);
    if (depth < kLoaderMaxNesting && room)
        return true;
    error("abstractions nested too deeply: %s not loaded inside %ld others", filename, depth);
    return false;
}

void loader_recursedone()
{
    t_atom_long size = linklist_getsize(s_loader_recurselist);
    if (size > 0)
        linklist_chuckindex(s_loader_recurselist, (long)(size - 1));
}

// True when this load is nested inside another.
bool loader_preload(short path)
{
    bool nested = g_loader_inlowload != 0;
    if (!nested) {
        if (!s_loader_suspendcount)
            loadbang_clearqueue();
        g_loader_inlowload = 1;
    }
    g_kiv_no_unlock = path > 0;
    return nested;
}

// Once the program is idle after an outermost load, the read's emptied
// chunks go back to the allocator, and the allocator's free pages to the
// system, so that opening a large patcher does not hold its read's size for
// as long as the program runs. Loads in a row keep the chunks between them.
void release_read_chunks_when_idle()
{
    static void* s_release = qelem_new(nullptr, [](void*) {
        if (sysmem_arena_spares_release() > 0)
            malloc_trim(0);
    });
    if (s_release)
        qelem_set(s_release);
    // And again once its window has painted and the program is quiet.
    sysmem_release_when_quiet();
}

void loader_postload(void* result, bool nested)
{
    g_kiv_no_unlock = 0;
    if (nested)
        return;
    g_loader_inlowload = 0;
    if (s_loader_suspendcount)
        return;
    eventcontext_begin(8, 0x401, result, nullptr);
    loadbang_patcher(static_cast<t_object*>(result));
    eventcontext_end();
    loadbang_clearqueue();
    release_read_chunks_when_idle();
}

void loader_callfilename(void* result, const char* filename, short path, long kind)
{
    if (result && zgetfn(static_cast<t_object*>(result), gensym("filename")))
        object_method(result, gensym("filename"), filename, (void*)(t_atom_long)path,
                      (void*)(t_atom_long)kind);
}

void loader_showdoc(const char* filename, short path)
{
    t_object* app = gensym("kiv")->thing;
    if (!app)
        return;
    char full[PATH_NAME_SIZE];
    if (path_topathname(path, filename, full))
        return;
    t_atom a;
    atom_setsym(&a, gensym(full));
    typedmess(app, gensym("showdoc"), 1, &a);
}

// The message-text route: old text and binary patchers evaluated from a binbuf.
void* loader_loadmessagetext(const char* filename, short path, t_fourcc type, short ac, t_atom* av,
                             short editor, bool xml, long* kind)
{
    bool binary = type == kTypeKivb;
    *kind = binary ? 1 : 0;
    if (binary) {
        short newer = 0;
        if (bf_newformat(filename, path, &newer)) {
            load_failed(filename, nullptr);
            return nullptr;
        }
        if (newer) {
            *kind = 2;
            return bf_fastload(filename, path, 1, ac, av);
        }
    }
    auto* b = static_cast<t_binbuf*>(binbuf_new());
    if (!b)
        return nullptr;
    long oldmode = 0;
    if (!s_loader_disablesetoldreadatom)
        oldmode = cmdlex_setoldreadatom(1);
    short err = binbuf_read(b, filename, path, binary ? 1 : 0);
    if (!s_loader_disablesetoldreadatom)
        cmdlex_setoldreadatom(oldmode);
    void* result = nullptr;
    if (err)
        load_failed(filename, file_platform_errtext(err));
    if (!err) {
        if (!binbuf_chkload(b)) {
            if (editor && binary)
                jed_binbuf(b);
            else if (editor && !xml)
                jed_openfile(filename, path);
        } else {
            g_kiv_memislow = false;
            t_object* outer = gensym("#P")->thing;
            CreatorProductsWatch products;
            result = binbuf_loadeval(b, ac, av, nullptr);
            // A text cut short leaves its patcher bound and unfinished.
            if (t_object* unfinished = jpatcher_finishimport(outer))
                result = unfinished;
            jpatcher_freeunclaimed(static_cast<t_object*>(result), products.list.made);
        }
    }
    freeobject(reinterpret_cast<t_object*>(b));
    return result;
}

}  // namespace

extern "C" long loader_failurecount(void) { return s_loader_failures; }

extern "C" void loader_setnounlock(short flag) { g_kiv_no_unlock = flag ? 1 : 0; }

extern "C" short loader_getnounlock(void) { return g_kiv_no_unlock; }

extern "C" long loader_loadunderway(void) { return g_loader_inlowload; }

extern "C" void loader_setloadunderway(long underway) { g_loader_inlowload = underway ? 1 : 0; }

extern "C" void loader_sethide(long hide) { s_loader_hide = hide; }

extern "C" long loader_gethide(void) { return s_loader_hide; }

extern "C" void* lowload_type(const char* filename, short path, t_fourcc type, short ac, t_atom* av,
                              short editor)
{
    if (!filename)
        return nullptr;
    std::vector<char> suffix(strlen(filename) + 1, '\0');
    fileformat_suffix(filename, suffix.data());
    bool json = false;
    bool xml = false;
    if (type == kTypeJSON) {
        json = true;
    } else if (type == kTypeTEXT) {
        if (suffix[0] && fileformat_suffixtotype(gensym(suffix.data())) == kTypeJSON)
            json = true;
        else if (!strncmp(suffix.data(), ".xml", 4))
            xml = true;
    } else if (type != kTypeVogX && type != kTypeKivb) {
        return nullptr;
    }
    if (!loader_nestingcheck(filename))
        return nullptr;
    if (!loader_recursecheck(filename)) {
        error("patcher attempting to load itself: %s", filename);
        error("perhaps you have mistakenly named a patcher file the same name as an object it "
              "contains. this is not permitted.");
        return nullptr;
    }
    bool nested = loader_preload(path);
    void* result = nullptr;
    long kind = 0;
    if (json) {
        result = jpatcher_load_namespace(filename, path, ac, av, gensym("box"));
    } else {
        if (xml)
            loader_showdoc(filename, path);
        result = loader_loadmessagetext(filename, path, type, ac, av, xml ? 0 : editor, xml, &kind);
    }
    if (g_kiv_memislow && result) {
        error("%s: can't load, out of memory", filename);
        load_failed(filename, nullptr);
        freeobject(static_cast<t_object*>(result));
        result = nullptr;
    } else {
        loader_callfilename(result, filename, path, kind);
    }
    loader_recursedone();
    loader_postload(result, nested);
    return result;
}

extern "C" KIV_API t_object* jpatcher_load(const char* filename, short path, short ac, t_atom* av)
{
    return jpatcher_load_namespace(filename, path, ac, av, gensym("box"));
}

extern "C" KIV_API t_object* jpatcher_load_namespace(const char* filename, short path, short ac,
                                                     t_atom* av, t_symbol* name_space)
{
    if (!filename)
        return nullptr;
    g_jpatcher_loaddepth++;
    t_object* result = nullptr;
    bool owncache = false;
    LoaderJsonFile* cached = nullptr;
    if (s_loader_jsoncache) {
        auto it = s_loader_jsoncache->files.find(loader_cachekey(filename, path));
        if (it != s_loader_jsoncache->files.end())
            cached = &it->second;
    } else {
        s_loader_jsoncache = new (std::nothrow) LoaderJsonCache;
        owncache = s_loader_jsoncache != nullptr;
    }
    if (cached && cached->parsed) {
        result = jpatcher_load_fromdictionary_namespace(filename, path, cached->parsed, ac, av,
                                                        name_space);
    } else if (cached) {
        // The second use: parsed from the text the first one read, and kept.
        result = jpatcher_load_frombuffer_namespace(filename, path, cached->text.data(),
                                                    (long)cached->text.size(), ac, av, name_space);
    } else {
        t_filehandle fh = nullptr;
        if (short err = path_opensysfile(filename, path, &fh, READ_PERM)) {
            error(tr_format("can't load patcher: error %d opening %s"), (int)err, filename);
            load_failed(filename, file_platform_errtext(err));
        } else {
            t_handle text = sysmem_newhandle(0);
            t_kiv_err rerr = text ? sysfile_readtextfile(fh, text, 0, 0) : -1;
            sysfile_close(fh);
            if (text && !rerr) {
                long size = sysmem_handlesize(text);
                sysmem_nullterminatehandle(text);
                if (size < 0) {
                    error("jpatcher_load_namespace: patcher [%s] is too big!", filename);
                    load_failed(filename, nullptr);
                } else {
                    result = jpatcher_load_frombuffer_namespace(filename, path, *text, size, ac,
                                                                av, name_space);
                }
            } else {
                // A read that fails leaves no text to parse: say so rather
                // than parse whatever half arrived. The text reader fails
                // with -1 on bytes that are no text in any encoding it knows.
                error(tr_format("can't load patcher: error %d opening %s"), (int)(rerr ? rerr : -1),
                      filename);
                const char* cause = !text ? "out of memory"
                                    : rerr == -1 ? "not a patcher: the file is not text"
                                                 : file_platform_errtext((short)rerr);
                load_failed(filename, cause);
            }
            if (text)
                sysmem_freehandle(text);
        }
    }
    if (owncache) {
        for (auto& file : s_loader_jsoncache->files)
            if (file.second.parsed)
                object_free(file.second.parsed);
        delete s_loader_jsoncache;
        s_loader_jsoncache = nullptr;
    }
    g_jpatcher_loaddepth--;
    return result;
}

extern "C" KIV_API t_object* jpatcher_load_frombuffer(const char* filename, short path,
                                                      const char* text, long length, short ac,
                                                      t_atom* av)
{
    return jpatcher_load_frombuffer_namespace(filename, path, text, length, ac, av, gensym("box"));
}

extern "C" KIV_API t_object* jpatcher_load_frombuffer_namespace(const char* filename, short path,
                                                                const char* text, long length,
                                                                short ac, t_atom* av,
                                                                t_symbol* name_space)
{
    if (!text || length <= 0)
        return static_cast<t_object*>(
            object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    auto* reader =
        static_cast<t_jsonreader*>(object_new(gensym("nobox"), gensym("jsonreader")));
    if (!reader)
        return nullptr;
    t_atom parsed;
    atom_setobj(&parsed, nullptr);
    t_object* result = nullptr;
    s_loader_parsecount++;
    if (jsonreader_parse_len(reader, text, length, &parsed)) {
        char why[1024] = "";
        jsonreader_errorstring(reader, text, why);
        error(tr_format("error parsing patcher file %s"), filename ? filename : "");
        error("%s", why);
        char cause[128] = "the text is not well-formed JSON";
        if (int64_t end = jsonreader_endedearly(reader))
            snprintf_zero(cause, sizeof cause, "the JSON text ends early, at byte %lld",
                          (long long)end);
        load_failed(filename, cause);
    } else {
        auto* d = static_cast<t_dictionary*>(atom_getobj(&parsed));
        if (d && object_classname(d) == gensym("dictionary")) {
            dictionary_readdefaults_begin();
            result = jpatcher_load_fromdictionary_namespace(filename, path, d, ac, av, name_space);
            dictionary_readdefaults_end();
            if (!loader_keepparse(filename, path, text, length, d))
                object_free(d);
        } else {
            // A top-level array holds no patcher; it is reported as one
            // without a "patcher" entry instead of being taken for a dictionary.
            if (d)
                object_free(d);
            error("patcher file %s missing patcher!", filename ? filename : "");
            load_failed(filename, nullptr);
        }
    }
    object_free(reader);
    return result;
}

extern "C" KIV_API t_object* jpatcher_load_fromdictionary(const char* filename, short path,
                                                          struct _dictionary* d, short ac,
                                                          t_atom* av)
{
    return jpatcher_load_fromdictionary_namespace(filename, path, d, ac, av, gensym("box"));
}

extern "C" KIV_API t_object* jpatcher_load_fromdictionary_namespace(const char* filename,
                                                                    short path,
                                                                    struct _dictionary* d,
                                                                    short ac, t_atom* av,
                                                                    t_symbol* name_space)
{
    if (!d)
        return nullptr;
    t_object* found = nullptr;
    if (dictionary_getdictionary(d, gensym("patcher"), &found) || !found) {
        error("patcher file %s missing patcher!", filename ? filename : "");
        load_failed(filename, nullptr);
        return nullptr;
    }
    auto* patcher = reinterpret_cast<t_dictionary*>(found);
    dictionary_deleteentry(patcher, gensym("arguments"));
    if (ac > 0 && av)
        dictionary_appendatoms(patcher, gensym("arguments"), ac, av);
    if (filename && path) {
        dictionary_deleteentry(patcher, gensym("filename"));
        dictionary_deleteentry(patcher, gensym("vol"));
        dictionary_appendsym(patcher, gensym("filename"), gensym(filename));
        dictionary_appendlong(patcher, gensym("vol"), path);
    }
    if (!name_space || name_space == gensym(""))
        name_space = gensym("box");
    dictionary_deleteentry(patcher, gensym("classnamespace"));
    dictionary_appendsym(patcher, gensym("classnamespace"), name_space);
    t_atom a;
    atom_setobj(&a, patcher);
    return static_cast<t_object*>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
}

extern "C" KIV_API t_object* lowload_jpatcher_frombuffer(const char* text, long length)
{
    bool nested = loader_preload(1);
    t_object* result = jpatcher_load_frombuffer(nullptr, 0, text, length, 0, nullptr);
    loader_postload(result, nested);
    return result;
}

extern "C" KIV_API t_object* lowload_jpatcher_frombuffer_withobexprototype(const char* text,
                                                                           long length,
                                                                           t_object* prototype)
{
    jpatcher_setobexprototype(prototype);
    return lowload_jpatcher_frombuffer(text, length);
}

extern "C" KIV_API long loadbang_suspend(void)
{
    if (!s_loader_suspendcount)
        loadbang_clearqueue();
    return ++s_loader_suspendcount;
}

extern "C" KIV_API void loadbang_resume(void)
{
    long before = s_loader_suspendcount--;
    if (before == 1 && !g_loader_inlowload)
        loadbang_dequeue();
}

extern "C" unsigned long loader_parsecount(void)
{
    return s_loader_parsecount;
}

extern "C" unsigned long loader_keptparses(void)
{
    unsigned long n = 0;
    if (s_loader_jsoncache)
        for (const auto& file : s_loader_jsoncache->files)
            n += file.second.parsed != nullptr;
    return n;
}

extern "C" long loader_setdisablesetoldreadatom(long value)
{
    long previous = s_loader_disablesetoldreadatom;
    s_loader_disablesetoldreadatom = value;
    return previous;
}

extern "C" void loader_startrecursecheck(void)
{
    if (s_loader_recurselist) {
        linklist_chuck(s_loader_recurselist);
        s_loader_recurselist = nullptr;
    } else {
        s_loader_recurselist = linklist_new();
        linklist_flags(s_loader_recurselist, 2);
    }
}

extern "C" void* memload_type(t_handle text, long size, const char* name, t_fourcc type, short ac,
                              t_atom* av)
{
    if (!text || size <= 0)
        return nullptr;
    void* result = nullptr;
    if (type == kTypeTEXT) {
        auto* b = static_cast<t_binbuf*>(binbuf_new());
        if (!b)
            return nullptr;
        binbuf_text(b, text, size);
        result = binbuf_binload(b, name, ac, av);
    } else if (type == kTypeKivb) {
        result = bf_singlefast(text, size, ac, av);
    } else {
        return nullptr;
    }
    loader_callfilename(result, name, 0, 1);
    return result;
}

extern "C" void* memload(t_handle image, long size, short ac, t_atom* av)
{
    if (!image || size <= 0)
        return nullptr;
    if (g_loader_inlowload)
        return bf_singlefast(image, size, ac, av);
    loadbang_clearqueue();
    g_loader_inlowload = 1;
    void* result = bf_singlefast(image, size, ac, av);
    g_loader_inlowload = 0;
    loadbang_dequeue();
    return result;
}

extern "C" void newobject_reset(void) {}

extern "C" KIV_API void* fileload(const char* filename, short path)
{
    return fileload_unique(filename, path, 0, 0);
}

extern "C" KIV_API void* fileload_type(const char* filename, short path, t_fourcc type)
{
    return fileload_unique(filename, path, type, 0);
}

extern "C" void* fileload_unique(const char* filename, short path, t_fourcc type, short reuse)
{
    if (reuse) {
        if (t_object* open = loader_findtoplevelwindow(filename, path))
            return open;
    }
    long out = 0;
    return fileload_extended(filename, path, type, LOADER_ARGPAD_COUNT, loader_placeholders(), &out);
}

extern "C" KIV_API void* fileload_extended(const char* filename, short path, t_fourcc type,
                                           short ac, t_atom* av, long* out)
{
    if (out)
        *out = 0;
    if (!filename)
        return nullptr;
    char name[512];
    strncpy_zero(name, filename, sizeof name);
    path_setdefault(path, 0);
    g_kiv_no_unlock = path > 0;
    if (!type && path_getkivfiletype(name, path, &type))
        type = 0;   // no type: the loader takes nothing and says nothing
    loader_startrecursecheck();
    void* result = lowload_type(name, path, type, ac, av, 1);
    g_kiv_no_unlock = 0;
    return result;
}

extern "C" void* stringload_path_unique(const char* filename, short path, short reuse)
{
    void* result = fileload_unique(filename, path, 0, reuse);
    if (result)
        object_method(result, gensym("vis"));
    return result;
}

extern "C" void* primload(const char* filename, short path)
{
    t_fourcc type = 0;
    if (path_getkivfiletype(filename, path, &type))
        return nullptr;
    return primload_type(filename, path, type);
}

extern "C" void* primload_type(const char* filename, short path, t_fourcc type)
{
    path_setdefault(path, 0);
    g_kiv_no_unlock = path > 0;
    void* result = lowload_type(filename, path, type, LOADER_ARGPAD_COUNT, loader_placeholders(), 0);
    g_kiv_no_unlock = 0;
    return result;
}

extern "C" void* lowload(const char* filename, short path, short ac, t_atom* av, short editor)
{
    t_fourcc type = 0;
    if (getfiletype(filename, path, &type))
        return nullptr;
    return lowload_type(filename, path, type, ac, av, editor);
}

extern "C" KIV_API void* intload(const char* filename, short path, long, short ac, t_atom* av,
                                 short editor)
{
    if (g_kiv_memislow)
        return nullptr;
    t_atom padded[LOADER_ARGPAD_COUNT];
    short count = 0;
    argpad(ac, av, &count, padded);
    static const t_fourcc documents[] = {
        KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'),
        KIV_FOURCC('T', 'E', 'X', 'T'), KIV_FOURCC('V', 'o', 'g', 'X'),
        KIV_FOURCC('g', 'D', 'S', 'P'), KIV_FOURCC('g', 'B', 'R', 'X'),
        KIV_FOURCC('m', 'P', 'r', 'j'), KIV_FOURCC('m', 'Z', 'i', 'p'),
    };
    t_fileinfo info;
    if (path_extendedfileinfo(filename, path, &info, documents,
                              (short)(sizeof documents / sizeof documents[0]), 1))
        return nullptr;
    return lowload_type(filename, path, info.type, count, padded, editor);
}

extern "C" KIV_API void crosshatch(t_atom* av)
{
    if (!av)
        return;
    for (int i = 0; i < LOADER_ARGPAD_COUNT; i++) {
        char text[3] = {'#', (char)('0' + i), '\0'};
        atom_setsym(av + i, gensym(text));
    }
}

namespace {

struct WindowSearch {
    t_symbol* target;
    t_object* patcher;
};

long loader_matchwindow(t_object* wind, void* data)
{
    auto* search = static_cast<WindowSearch*>(data);
    if (object_attr_getsym(wind, gensym("filepath")) != search->target)
        return 0;
    search->patcher = object_attr_getobj(wind, gensym("patcher"));
    return 1;
}

}  // namespace

extern "C" t_object* loader_findtoplevelwindow(const char* filename, short path)
{
    if (!filename)
        return nullptr;
    char target[PATH_NAME_SIZE];
    if (path < 0) {
        if (path_topathname(path, filename, target))
            return nullptr;
    } else {
        strncpy_zero(target, filename, sizeof target);
    }
    // Windows exist only once the shell has registered its window class;
    // without it no file is open.
    t_class* c = class_getifloaded(gensym("nobox"), gensym("jwind"));
    if (!c)
        return nullptr;
    method iterate = class_method(c, gensym("iterate"));
    if (!iterate)
        return nullptr;
    WindowSearch search = {gensym(target), nullptr};
    iterate(nullptr, (method)loader_matchwindow, &search);
    return search.patcher;
}
