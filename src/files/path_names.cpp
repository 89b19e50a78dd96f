// path_names.cpp: path names, the text form of a location that patchers,
// preferences and messages store, and their conversion to and from path IDs
// and native paths. Linux has one volume, "root": /a/b is root:/a/b.

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/lookup_hooks.h"
#include "files/paths_internal.h"
#include "files/prefs_hooks.h"
#include "kiv/charset.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "platform/fsref.h"

namespace {

constexpr size_t kMaxName = PATH_NAME_SIZE - 1;

char s_bootname[256] = "root";

bool is_sep(char c) { return c == '/' || c == ':' || c == '\\'; }

struct Style {
    char sep;
    const char* relative;
    const char* root;
    const char* volume_tail;   // what follows the volume name
};

Style style_of(long style)
{
    switch (style) {
    case 2: return {':', ":", "^:", ":"};
    case 4: return {'\\', ".\\", "\\", ":\\"};
    default: return {'/', "./", "/", ":/"};
    }
}

enum Form { kVolume, kRelative, kRoot, kMaker, kDesktop, kHome, kTemp };

// A name after normalisation: its form, the whole text, and where the part
// after the form's prefix begins.
struct Parsed {
    Form form = kVolume;
    std::string text;
    size_t rest = 0;
};

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Step 5 of the conversion: classify and rewrite every separator in the style.
Parsed normalise(const std::string& name, const Style& st)
{
    Parsed p;
    size_t i = 0;
    if (!name.empty() && (name[0] == ':' || (name.size() >= 2 && name[0] == '.' &&
                                              (name[1] == '/' || name[1] == '\\')))) {
        p.form = kRelative;
        p.text = st.relative;
        i = name[0] == ':' ? 1 : 2;
    } else if (!name.empty() && (name[0] == '/' || name[0] == '\\' || name[0] == '^')) {
        p.form = kRoot;
        p.text = st.root;
        i = name.size() > 1 && is_sep(name[1]) ? 2 : 1;
    } else if (name.empty()) {
        p.form = kVolume;
    } else {
        size_t end = 0;
        while (end < name.size() && !is_sep(name[end]))
            end++;
        std::string comp = name.substr(0, end);
        i = end;
        for (int k = 0; k < 2 && i < name.size() && is_sep(name[i]); k++)
            i++;
        if (comp == "Wbt" || comp == "wbt")
            p.form = kMaker;
        else if (comp == "Desktop" || comp == "desktop")
            p.form = kDesktop;
        else if (comp == "~")
            p.form = kHome;
        else if (comp == "Tempfolder" || comp == "tempfolder")
            p.form = kTemp;
        p.text = comp + st.volume_tail;
    }
    p.rest = p.text.size();
    // The whole name, however long: put_name refuses one that does not fit
    // rather than answer a cut name, which names another item.
    for (; i < name.size(); i++)
        p.text += is_sep(name[i]) ? st.sep : name[i];
    return p;
}

// The special folder of a form as a path name in the style; empty when the
// folder is not available.
std::string folder_name(short path, long style)
{
    char canonical[PATH_NAME_SIZE], styled[PATH_NAME_SIZE];
    if (!path || path_topotentialname(path, nullptr, canonical, 0) ||
        path_nameconform(canonical, styled, style, 0))
        return {};
    return styled;
}

short form_folder(Form f)
{
    switch (f) {
    case kRelative: return path_getapppath();
    case kMaker: return path_getsupportpath();
    case kDesktop: return path_desktopfolder();
    case kHome: return path_userfolder();
    case kTemp: return path_tempfolder();
    default: return 0;
    }
}

const char* form_word(Form f)
{
    switch (f) {
    case kMaker: return "Wbt";
    case kDesktop: return "Desktop";
    case kHome: return "~";
    case kTemp: return "Tempfolder";
    default: return "";
    }
}

std::string boot_prefix(const Style& st) { return std::string(s_bootname) + st.volume_tail; }

// Kind 1. False when a needed folder is not available.
bool make_absolute(Parsed* p, long style, const Style& st)
{
    std::string rest = p->text.substr(p->rest);
    switch (p->form) {
    case kVolume: return true;
    case kRoot:
        p->text = boot_prefix(st) + rest;
        break;
    default: {
        std::string folder = folder_name(form_folder(p->form), style);
        if (folder.empty())
            return false;
        if (!is_sep(folder.back()))
            folder += st.sep;
        p->text = folder + rest;
        break;
    }
    }
    p->form = kVolume;
    p->rest = 0;
    return true;
}

// The part of an absolute name below the folder, or false when the name does
// not lie in it. The folder must end at a separator, so that "app" does not
// claim "apple".
bool below_folder(const std::string& name, const std::string& folder, std::string* rest)
{
    if (folder.empty() || !starts_with(name, folder))
        return false;
    size_t at = folder.size();
    if (!is_sep(folder.back())) {
        if (at < name.size() && !is_sep(name[at]))
            return false;
        if (at < name.size())
            at++;
    }
    *rest = name.substr(at);
    return true;
}

bool convert(Parsed* p, long style, long kind, const Style& st)
{
    if (kind == 5)
        kind = 3;
    switch (kind) {
    case 1: return make_absolute(p, style, st);
    case 2: {
        if (p->form == kRelative)
            return true;
        if (p->form != kRoot && p->form != kVolume)
            return false;
        if (!make_absolute(p, style, st))
            return false;
        std::string rest;
        if (!below_folder(p->text, folder_name(path_getapppath(), style), &rest))
            return false;
        p->text = st.relative + rest;
        p->form = kRelative;
        p->rest = strlen(st.relative);
        return true;
    }
    case 3: {
        if (p->form == kRoot)
            return true;
        if (!make_absolute(p, style, st))
            return false;
        std::string boot = boot_prefix(st);
        std::string rest;
        if (starts_with(p->text, boot)) {
            rest = p->text.substr(boot.size());
        } else {
            size_t colon = p->text.find(':');
            std::string volume = p->text.substr(0, colon);
            size_t i = colon == std::string::npos ? p->text.size() : colon + 1;
            while (i < p->text.size() && is_sep(p->text[i]))
                i++;
            rest = "Volumes" + std::string(1, st.sep) + volume + st.sep + p->text.substr(i);
        }
        p->text = st.root + rest;
        p->form = kRoot;
        p->rest = strlen(st.root);
        return true;
    }
    case 4:
    case 6:
    case 7:
    case 8: {
        Form want = kind == 4 ? kMaker : kind == 6 ? kDesktop : kind == 7 ? kHome : kTemp;
        if (p->form == want)
            return true;
        if (p->form == kRelative)
            return false;
        // The maker form takes names of the other special folders; the
        // Desktop, home and temporary forms do not.
        if (kind != 4 && p->form != kRoot && p->form != kVolume)
            return false;
        short folder = form_folder(want);
        if (!folder || !make_absolute(p, style, st))
            return false;
        std::string rest;
        if (!below_folder(p->text, folder_name(folder, style), &rest))
            return false;
        p->text = std::string(form_word(want)) + st.volume_tail + rest;
        p->form = want;
        p->rest = p->text.size() - rest.size();
        return true;
    }
    default: return true;
    }
}

// Copies when it fits; a longer path name would name another item.
short put_name(const std::string& text, char* out)
{
    if (text.size() > kMaxName) {
        out[0] = 0;
        return -1;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// A folder that counts as one file (a bundle), by the file references' test.
bool is_package(const t_fsref* ref)
{
    t_fileref f;
    return fileref_fromfsref_no_alias_resolution(&f, ref) == 0 && fileref_ispackage(&f);
}

// Registers the folder and hands out its ID and the name within it.
short publish_folder(t_pathobject* p, const char* leaf, short* path, char* name)
{
    short id = pathobject_genpath(p);
    if (!id)
        return -1;
    if (path)
        *path = id;
    if (name)
        strncpy_zero(name, leaf, PATH_NAME_SIZE);
    return 0;
}

// Splits a reference into its registered folder and its name: a folder that
// is not a package is its own folder with an empty name.
short split_fsref(const t_fsref* ref, short* path, char* name)
{
    char leaf[PATH_NAME_SIZE];
    if (fsref_getname(ref, leaf, sizeof leaf))
        return -1;
    t_pathobject p;
    if (fsref_isfolder(ref) && !is_package(ref)) {
        if (pathobject_fromfsref(&p, ref))
            return -1;
        leaf[0] = 0;
    } else {
        t_fsref up;
        if (fsref_parent(ref, &up) || pathobject_fromfsref(&p, &up))
            return -1;
    }
    return publish_folder(&p, leaf, path, name);
}

// Registers a folder the writer's walk reached, from what the walk saw of
// it: asked again by its path, the disk could answer with a link put there
// since.
short publish_walked(const std::string& folder, const struct stat& st, const char* leaf, short* path, char* name)
{
    t_fsref ref;
    t_pathobject p;
    if (fsref_fromstat(folder.c_str(), &st, &ref) || pathobject_fromfsref(&p, &ref))
        return -1;
    return publish_folder(&p, leaf, path, name);
}

// A folder the walk reached that is no package (a bundle counts as a file).
bool walked_folder(const std::string& path, const struct stat& st)
{
    t_fsref ref;
    return S_ISDIR(st.st_mode) && fsref_fromstat(path.c_str(), &st, &ref) == 0 && !is_package(&ref);
}

// A name to write lies in a folder reached by the writer's own walk of
// descriptors, through links the writer may follow only, and that folder is
// registered as the walk saw it. The name keeps its last component as given:
// one found under another case is another file, and a link of that name is
// the writer's to follow or refuse. A folder, also through a link or under
// another case, is the folder.
short frompotential(const char* native, short* path, char* name, short* refusal)
{
    file_writeplace at;
    bool refused = false;
    if (short err = file_walkforwrite(native, &at, FILE_WALK_KEEPLASTLINK, &refused)) {
        if (refused && refusal)
            *refusal = err;
        return -1;
    }
    if (at.name.empty())
        return publish_walked(at.folder_path, at.folder_st, "", path, name);
    std::string other;   // a name that may lead to a folder of the name
    if (at.item < 0) {
        char found[PATH_NAME_SIZE];
        if (file_platform_findname(at.folder_path.c_str(), at.name.c_str(), found, sizeof found) == 0)
            other = found;
    } else if (S_ISLNK(at.st.st_mode)) {
        other = at.name;
    } else if (walked_folder(at.path(), at.st)) {
        return publish_walked(at.path(), at.st, "", path, name);
    }
    if (!other.empty()) {
        file_writeplace there;
        if (file_walkforwrite(file_joinpath(at.folder_path, other), &there, FILE_WALK_QUIET, nullptr) == 0 &&
            there.item >= 0 && walked_folder(there.path(), there.st))
            return publish_walked(there.path(), there.st, "", path, name);
    }
    char composed[PATH_NAME_SIZE];
    const char* leaf = at.name.c_str();
    if (at.item >= 0 && !S_ISLNK(at.st.st_mode) && file_platform_composed(leaf, composed, sizeof composed) == 0)
        leaf = composed;
    return publish_walked(at.folder_path, at.folder_st, leaf, path, name);
}

short frompathname(const char* pathname, short* path, char* name, bool potential, short* refusal = nullptr)
{
    char native[PATH_NAME_SIZE];
    t_fsref ref;
    if (!pathname || path_nameconform(pathname, native, 1, 5))
        return -1;
    if (potential)
        return frompotential(native, path, name, refusal);
    if (fsref_frompath(native, &ref, 1))
        return -1;
    return split_fsref(&ref, path, name);
}

}  // namespace

extern "C" void path_getboot(void)
{
    // One volume holds the whole tree; its name has no separator in it.
    strncpy_zero(s_bootname, "root", sizeof s_bootname);
}

extern "C" const char* path_bootname(void) { return s_bootname; }

extern "C" KIV_API short path_nameconform(const char* src, char* dst, long style, long kind)
{
    if (!src || !dst)
        return -1;
    if (src[0] == '/' && style == 1 && kind == 5)
        return put_name(src, dst);
    dst[0] = 0;
    Style st = style_of(style);
    const size_t length = strnlen(src, 4 * PATH_NAME_SIZE + 1);
    if (length > 4 * PATH_NAME_SIZE)
        return -1;
    std::string name(src, length);
    if (name.size() >= 3 && name[0] == '.' && name[1] == '.' && is_sep(name[2]))
        name = "./" + name;
    if (name.size() > 8 && name.compare(1, 7, "Volumes") == 0) {
        size_t end = 9;
        while (end < name.size() && !is_sep(name[end]))
            end++;
        std::string volume = name.substr(9, end - 9);
        while (end < name.size() && is_sep(name[end]))
            end++;
        name = volume + st.volume_tail + name.substr(end);
    }
    Parsed p = normalise(name, st);
    if (kind >= 1 && kind <= 8 && !convert(&p, style, kind, st))
        return -1;
    return put_name(p.text, dst);
}

extern "C" long pathobject_topotentialname(const t_pathobject* p, const char* name, char* out, short check)
{
    if (!p || !out)
        return -1;
    out[0] = 0;
    bool named = name && *name;
    char folder[PATH_NAME_SIZE], canonical[PATH_NAME_SIZE];
    if (fsref_getpath(&p->p_ref, folder, sizeof folder) || path_nameconform(folder, canonical, 0, 1))
        return -1;
    if (!named)
        return put_name(canonical, out);
    std::string leaf = name;
    if (check) {
        t_fsref item;
        if (fsref_child(&p->p_ref, name, &item, 0))
            return -1;
        if (prefs_hooks::g_kiv_resolvealias().load() && fsref_resolvealias(&item, 1, nullptr, nullptr))
            return -1;
        // The disk's spelling, where the name was matched ignoring case.
        char found[PATH_NAME_SIZE];
        if (!strchr(name, '/') && file_platform_findname(fsref_path(&p->p_ref), name, found, sizeof found) == 0)
            leaf = found;
    }
    std::string joined = std::string(canonical) + (is_sep(canonical[strlen(canonical) - 1]) ? "" : "/") + leaf;
    if (joined.size() > kMaxName)
        return -1;
    return path_nameconform(joined.c_str(), out, 0, 1);
}

extern "C" long pathobject_tostring(const t_pathobject* p, char* out)
{
    return pathobject_topotentialname(p, nullptr, out, 0);
}

extern "C" KIV_API short path_topotentialname(short path, const char* name, char* out, short check)
{
    if (out)
        out[0] = 0;
    t_pathobject* p = path_indexlookup(path);
    if (!p || !out)
        return -1;
    return (short)pathobject_topotentialname(p, name, out, check);
}

extern "C" KIV_API short path_topathname(short path, const char* name, char* out)
{
    return path_topotentialname(path, name, out, 1);
}

extern "C" KIV_API short path_frompathname(const char* pathname, short* path, char* name)
{
    return frompathname(pathname, path, name, false);
}

extern "C" KIV_API short path_frompotentialpathname(const char* pathname, short* path, char* name)
{
    return frompathname(pathname, path, name, true);
}

extern "C" short path_frompotentialpathname_forwrite(const char* pathname, short* path, char* name)
{
    short refusal = 0;
    short err = frompathname(pathname, path, name, true, &refusal);
    return err && refusal ? refusal : err;
}

extern "C" KIV_API short path_fromunicodepathname(const unsigned short* pathname, short* path, char* name,
                                                  short mustexist)
{
    if (!pathname)
        return -1;
    long size = 0;
    char* utf8 = charset_unicodetoutf8(pathname, 0, &size);
    if (!utf8)
        return -1;
    short err = mustexist ? path_frompathname(utf8, path, name) : path_frompotentialpathname(utf8, path, name);
    sysmem_freeptr(utf8);
    return err;
}

extern "C" KIV_API short path_topotentialunicodename(short path, const char* name, unsigned short** out,
                                                     long* length)
{
    if (out)
        *out = nullptr;
    if (length)
        *length = 0;
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    if (!out || path_topathname(path, name, full) || path_nameconform(full, native, 1, 5))
        return -1;
    long n = 0;
    unsigned short* units = charset_utf8tounicode(native, &n);
    if (!units)
        return -1;
    *out = units;
    if (length)
        *length = n;
    return 0;
}

extern "C" KIV_API short path_toabsolutesystempath(short path, const char* name, char* out)
{
    if (!out)
        return -1;
    char full[PATH_NAME_SIZE];
    if (path_topotentialname(path, name, full, 0)) {
        out[0] = 0;
        return -1;
    }
    const char* colon = strchr(full, ':');
    if (!colon) {
        strncpy_zero(out, full, 512);
        return 0;
    }
    std::string volume(full, colon - full);
    std::string result = "/Volumes/" + volume + (colon + 1);
    return put_name(result, out);
}

extern "C" KIV_API void path_splitnames(const char* pathname, char* folder, char* name)
{
    if (folder)
        folder[0] = 0;
    if (name)
        name[0] = 0;
    if (!pathname)
        return;
    size_t n = strnlen(pathname, kMaxName + 1);
    // A longer name, cut, would split into another folder and name.
    if (n > kMaxName)
        return;
    // The last separator before the final character.
    long cut = -1;
    for (long i = (long)n - 2; i >= 0; i--)
        if (is_sep(pathname[i])) {
            cut = i;
            break;
        }
    if (cut < 0) {
        size_t keep = n > 0 && is_sep(pathname[n - 1]) ? n - 1 : n;
        if (folder) {
            memcpy(folder, pathname, keep);
            folder[keep] = 0;
        }
        return;
    }
    if (folder) {
        memcpy(folder, pathname, (size_t)cut);
        folder[cut] = 0;
    }
    if (name) {
        size_t len = n - (size_t)cut - 1;
        if (len > 0 && is_sep(pathname[n - 1]))
            len--;
        memcpy(name, pathname + cut + 1, len);
        name[len] = 0;
    }
}

extern "C" KIV_API void path_lastname(const char* pathname, char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (!pathname)
        return;
    size_t n = strnlen(pathname, kMaxName + 1);
    if (n > kMaxName)
        return;
    if (n > 0 && is_sep(pathname[n - 1]))
        n--;
    size_t start = n;
    while (start > 0 && !is_sep(pathname[start - 1]))
        start--;
    memcpy(out, pathname + start, n - start);
    out[n - start] = 0;
}

extern "C" KIV_API void path_namefrompathname(const char* pathname, char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (!pathname)
        return;
    const char* last = pathname;
    for (const char* c = pathname; *c; c++)
        if (is_sep(*c))
            last = c + 1;
    strncpy_zero(out, last, PATH_NAME_SIZE);
}

extern "C" KIV_API short path_getstyle(const char* pathname)
{
    if (!pathname)
        return -1;
    for (const char* c = pathname; *c; c++) {
        if (*c == '/')
            return 3;
        if (*c == ':')
            return c[1] == '/' ? 3 : c[1] == '\\' ? 4 : 2;
    }
    return -1;
}

extern "C" KIV_API short path_getseparator(const char* pathname)
{
    if (!pathname)
        return 0;
    for (const char* c = pathname; *c; c++) {
        if (*c == '/' || *c == '\\')
            return *c;
        if (*c == ':')
            return c[1] == '/' ? '/' : ':';
    }
    return 0;
}

extern "C" KIV_API short path_nameisrelative(const char* pathname, long* kind)
{
    if (!pathname)
        return 0;
    long k = 0;
    if (pathname[0] == ':')
        k = 1;
    else if (pathname[0] == '.' && (pathname[1] == '/' || pathname[1] == '\\'))
        k = 2;
    if (kind)
        *kind = k;
    return k != 0;
}

extern "C" KIV_API void path_finalseparator(char* pathname, long style)
{
    if (!pathname)
        return;
    size_t n = strlen(pathname);
    if ((n > 0 && is_sep(pathname[n - 1])) || n >= kMaxName)
        return;
    pathname[n] = style == 2 ? ':' : style == 4 ? '\\' : '/';
    pathname[n + 1] = 0;
}

extern "C" KIV_API void path_concat(char* out, const char* folder, const char* name, char separator)
{
    if (!out)
        return;
    std::string joined = folder ? folder : "";
    if (joined.empty() || !is_sep(joined.back()))
        joined += separator;
    if (name)
        joined += name;
    strncpy_zero(out, joined.c_str(), PATH_NAME_SIZE);
}

extern "C" long pathname_fromfsref(short* path, char* name, const t_fsref* ref)
{
    if (!fsref_isvalid(ref))
        return -1;
    return split_fsref(ref, path, name);
}

extern "C" KIV_API short path_fsreftopath(const t_fsref* ref, char* name, short* path)
{
    char native[PATH_NAME_SIZE];
    if (fsref_getpath(ref, native, sizeof native))
        return -1;
    return path_frompathname(native, path, name);
}

extern "C" long fileref_tostring(const struct fileref* ref, char* out)
{
    if (!out)
        return -1;
    out[0] = 0;
    t_fsref item;
    char native[PATH_NAME_SIZE];
    if (!ref || fileref_tofsref(ref, &item) || fsref_getpath(&item, native, sizeof native))
        return -1;
    return path_nameconform(native, out, 0, 1);
}

extern "C" long pathobject_parse(const char* pathname, t_pathobject* out, char* name, long flags)
{
    char native[PATH_NAME_SIZE];
    t_fsref ref;
    if (!pathname || !out || path_nameconform(pathname, native, 1, 5) ||
        fsref_frompath(native, &ref, (flags & 1) ? 0 : 1))
        return -1;
    short id = 0;
    char leaf[PATH_NAME_SIZE];
    if (split_fsref(&ref, &id, leaf) || pathobject_frompath(id, out))
        return -1;
    if (name)
        strncpy_zero(name, leaf, PATH_NAME_SIZE);
    return 0;
}

extern "C" void path_test(void* x, t_symbol* s, long unused)
{
    char out[PATH_NAME_SIZE];
    short result = path_topotentialname(0, s ? s->name : "", out, 1);
    post("result is %d", (int)result);
    if (!result)
        post("filename is %s and vol is %d", out, 0);
}

extern "C" KIV_API short path_collpathnamefrompath(short volume, short* path, char* name)
{
    if (volume <= 0)
        return -1;
    return lookup_hooks::xpcoll_filelocation(volume, path, name);
}
