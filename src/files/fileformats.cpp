// fileformats.cpp: the file-format registry (suffix and type pairs with
// their descriptions), type lists, and deciding a file's type from the
// package and folder checks, its suffix and the data sniffers.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/fileformats_internal.h"
#include "files/fileref_internal.h"
#include "files/lookup_hooks.h"
#include "kiv/atoms.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"

namespace {

// Sniffing never reads more than this.
constexpr long k_sniff_buffer = 256;
// Types of one ambiguous suffix that sniffing considers.
constexpr int k_ambiguous_types = 16;

// Both containers hold the same pointers and are filled together in fileformat_add under the
// exclusive lock. The order of the list matters: the first entry of a suffix decides its type
// wherever the data isn't sniffed.
struct Registry {
    std::vector<t_fileformat*> list;                                  // owns, registration order
    std::unordered_map<t_fourcc, std::vector<t_fileformat*>> bytype;  // refers only
};

// Registration happens on the main thread, but file typing is asked from the
// path lookups and worker threads too, so readers share a lock rather than
// trusting the registry to stay still.
std::shared_mutex s_lock;
// Null until fileformat_init and again after fileformat_shutdown, so code that takes s_lock has to
// test it once the lock is held.
Registry* s_registry = nullptr;
// Kept until the process ends, and never destroyed: torn down at exit the
// templates it holds would be unreachable while the last exit handlers run.
auto& s_sniffers = *new std::vector<t_fileformat_snifferentry>;

t_symbol* empty_symbol() { return gensym(""); }

std::string lower(const char* text)
{
    std::string s(text ? text : "");
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F become where char is signed.
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// From the last dot to the end; empty without a dot.
std::string suffix_of(const char* name)
{
    // "a.b.txt" gives ".txt". A name that starts with its only dot, such as ".profile", is all
    // suffix here, while fileformat_divide takes it as all base.
    const char* dot = name ? strrchr(name, '.') : nullptr;
    return dot ? std::string(dot) : std::string();
}

// Caller holds the lock. Suffixes of entries are matched ignoring case.
const t_fileformat* first_entry_locked(const char* suffix)
{
    if (!s_registry || !suffix || !*suffix)
        return nullptr;
    // Registration order settles a suffix with several types: ".pat" finds its 'kivb' entry, since
    // that row comes before the 'TEXT' one in the start-up table.
    for (const t_fileformat* f : s_registry->list)
        if (strcasecmp(f->f_suffix->name, suffix) == 0)
            return f;
    return nullptr;
}

// A copy of the first entry of the suffix; false when there is none.
bool first_entry(const char* suffix, t_fileformat* out)
{
    // The entry is copied while the lock is held, so callers keep no pointer into the registry
    // that fileformat_shutdown could free under them.
    std::shared_lock<std::shared_mutex> lock(s_lock);
    const t_fileformat* f = first_entry_locked(suffix);
    if (!f)
        return false;
    *out = *f;
    return true;
}

// The answer can be out of date as soon as the lock is released. It serves to decide on
// initialising; code that then uses the registry tests the pointer again under its own lock.
bool registry_exists()
{
    std::shared_lock<std::shared_mutex> lock(s_lock);
    return s_registry != nullptr;
}

// The suffixes of a type as registered, in registration order.
std::vector<t_symbol*> suffixes_of(t_fourcc type)
{
    // Returns copied symbol pointers, so callers loop over them without the lock. Don't call this
    // with s_lock held: a shared_mutex must not be locked again by the thread that owns it.
    std::vector<t_symbol*> out;
    std::shared_lock<std::shared_mutex> lock(s_lock);
    if (!s_registry)
        return out;
    auto it = s_registry->bytype.find(type);
    if (it != s_registry->bytype.end())
        for (const t_fileformat* f : it->second)
            out.push_back(f->f_suffix);
    return out;
}

// True when the lower-cased suffix is one of the listed types' suffixes.
bool suffix_in_types(const std::string& lowered, const t_fourcc* types, short count)
{
    for (short i = 0; i < count; i++)
        for (t_symbol* s : suffixes_of(types[i]))
            if (lowered == s->name)
                return true;
    return false;
}

bool registry_create()
{
    std::unique_lock<std::shared_mutex> lock(s_lock);
    // Testing and creating under one exclusive lock lets a single caller get true, and that caller
    // alone goes on to fill the tables.
    if (s_registry)
        return false;
    s_registry = new Registry;
    return true;
}

// False (and nothing changes) when the type already has a sniffer.
bool sniffer_append(t_fourcc type, t_fileformat_sniffer fn, t_atom_long bytes, void* data)
{
    // The first sniffer of a type stays and later ones are refused. On false the data pointer was
    // not stored, so it still belongs to the caller.
    if (!fn)
        return false;
    std::unique_lock<std::shared_mutex> lock(s_lock);
    for (const auto& s : s_sniffers)
        if (s.s_type == type)
            return false;
    s_sniffers.push_back({type, bytes, fn, data});
    return true;
}

// ---- the start-up sniffers ----

long sniff_text(t_filehandle, const unsigned char* data, long, long available, t_atom_long, void*)
{
    // Accepts tab through carriage return and printable ASCII. One byte of 0x80 or more, as in
    // accented UTF-8 text, refuses the data. With no bytes available the loop doesn't run and the
    // data counts as text.
    for (long i = 0; i < available; i++) {
        unsigned char c = data[i];
        if (!((c >= 0x09 && c <= 0x0D) || (c >= 0x20 && c <= 0x7E)))
            return 0;
    }
    return 1;
}

long sniff_binarypatcher(t_filehandle, const unsigned char* data, long, long available, t_atom_long,
                         void*)
{
    // Five bytes are examined, so fewer can't be judged. The bytes 02 00 00 00 70 pass, and so
    // does the same run starting with 03.
    if (available < 5)
        return 0;
    return (data[0] == 2 || data[0] == 3) && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
           data[4] == 0x70;
}

// Lies outside the range of a byte, so no value that a template wants to match literally can be
// mistaken for the wildcard.
constexpr uint16_t ANY = 0xFFFF;

// Static templates in the shape of t_fileformat_template.
template <size_t N>
struct StaticTemplate {
    // Has to equal N: fileformat_templatesniffer reads this many values through a cast pointer and
    // has no other bound.
    long count;
    uint16_t values[N];
};

const StaticTemplate<4> k_collective = {4, {'k', 'v', '@', 'c'}};
// The four wildcards cover the chunk size, which differs from file to file. Stopping after "AIF"
// lets both the AIFF and the AIFC form type match.
const StaticTemplate<11> k_aiff = {11, {'F', 'O', 'R', 'M', ANY, ANY, ANY, ANY, 'A', 'I', 'F'}};
const StaticTemplate<4> k_nextsound = {4, {'.', 's', 'n', 'd'}};
const StaticTemplate<12> k_wave = {12, {'R', 'I', 'F', 'F', ANY, ANY, ANY, ANY, 'W', 'A', 'V', 'E'}};
const StaticTemplate<4> k_midi = {4, {'M', 'T', 'h', 'd'}};
const StaticTemplate<3> k_gif = {3, {'G', 'I', 'F'}};
// The start-of-image marker and the next marker's lead byte; JFIF, Exif and
// raw JPEG files differ after that, so the rest matches anything.
const StaticTemplate<10> k_jpeg = {10, {0xFF, 0xD8, 0xFF, ANY, ANY, ANY, ANY, ANY, ANY, ANY}};
// The first four bytes are the atom's size, so they match anything. A file passes only when 'moov'
// is its very first atom.
const StaticTemplate<8> k_movie = {8, {ANY, ANY, ANY, ANY, 'm', 'o', 'o', 'v'}};

void install_template(t_fourcc type, const void* tmpl)
{
    // The template's length doubles as the number of bytes the sniffer asks for, so a long enough
    // file gives it exactly one byte for each value. The const_cast is harmless because
    // fileformat_templatesniffer only reads the template.
    long count = ((const t_fileformat_template*)tmpl)->t_count;
    sniffer_append(type, fileformat_templatesniffer, count, const_cast<void*>(tmpl));
}

// One row of a start-up table. A null description is registered as the empty symbol, and a nosub
// of 1 makes fileformat_stripsuffixnosub keep the suffix unless it is forced.
struct StartupFormat {
    const char* suffix;
    const char* type;
    long nosub;
    const char* description;
    const char* kind;
};

// Row order carries meaning. ".pat" and ".help" each appear with two types, which marks them
// ambiguous; the upper row's type is the answer when sniffing is off or finds nothing.
const StartupFormat k_startup_formats[] = {
    {".txt", "TEXT", 0, nullptr, "textfile"},
    {".kvo", "iLaX", 0, nullptr, "object"},
    {".app", "APPL", 0, "Application", "application"},
    {".pat", "kivb", 0, nullptr, "patcher"},
    {".kvb", "kivb", 0, nullptr, "patcher"},
    {".pat", "TEXT", 0, nullptr, "patcher"},
    {".kvf", "kv@c", 0, "Collective", "collective"},
    {".help", "kivb", 1, nullptr, "helpfile"},
    {".help", "TEXT", 1, nullptr, "helpfile"},
    {".kivpat", "JSON", 0, "Kiv 5 patcher", "patcher"},
    {".kivhelp", "JSON", 1, "Kiv 5 help file", "helpfile"},
    {".strings", "TEXT", 0, nullptr, "stringsfile"},
    // Linux files carry no type: the suffix alone takes a project file or a
    // zipped project to the project loader.
    {".kivproj", "mPrj", 0, "Kiv project", "project"},
    {".kivzip", "mZip", 0, "Zipped Kiv project", "zippedproject"},
};

// The pictures the image and SVG readers take, under the types their callers
// ask for ('svg ' to find drawings, 'PNG ' to export a view, all of them in a
// picture box's open dialog) and the kinds that drops of pictures go by.
// They follow the table above at start-up, so every file is typed with them
// whatever the start-up folders hold.
const StartupFormat k_picture_formats[] = {
    {".png", "PNG ", 0, nullptr, "imagefile"},
    {".jpg", "JPEG", 0, nullptr, "imagefile"},
    {".jpeg", "JPEG", 0, nullptr, "imagefile"},
    {".gif", "GIFf", 0, nullptr, "imagefile"},
    {".svg", "svg ", 0, nullptr, "vectorimagefile"},
};

void add_formats(const StartupFormat* table, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const StartupFormat& f = table[i];
        // The registry has to exist by now, or fileformat_add would call fileformat_init and start
        // the tables over from inside this loop.
        fileformat_add(gensym(f.suffix), gensym(f.type), f.nosub,
                       f.description ? gensym(f.description) : nullptr, gensym(f.kind));
        if (strcmp(f.suffix, ".app") == 0)
            filekind_iconfileforname(gensym("object"), "object_icon.png");
    }
}

// ---- sniffing ----

// Where the bytes come from: a file opened on the first sniffer that runs,
// or data in memory.
struct SniffSource {
    // The name and path are used only for a file, the data and length only when the memory flag is
    // set.
    const char* name;
    short path;
    const unsigned char* data;
    long length;
    bool memory;
};

// Tries the types in the caller's order and, within each, the sniffers in the order they were
// installed; the first match wins. Without a match, or when the file can't be opened, it returns 0
// and leaves outtype as it was.
short sniff_run(const SniffSource& src, t_fourcc* outtype, const t_fourcc* types, short count)
{
    std::vector<t_fileformat_snifferentry> sniffers;
    {
        // The sniffers run on a copy, outside the lock. File reading then holds up no
        // registration, and a sniffer may call back into the registry without deadlocking.
        std::shared_lock<std::shared_mutex> lock(s_lock);
        sniffers = s_sniffers;
    }
    unsigned char buf[k_sniff_buffer];
    long have = 0;
    t_atom_long size = 0;
    t_filehandle fh = nullptr;
    bool opened = false;
    if (src.memory) {
        // A negative length counts as empty and a long one is cut to the buffer: 1000 bytes give
        // 256.
        have = std::min(std::max(src.length, 0L), k_sniff_buffer);
        if (have)
            memcpy(buf, src.data, have);
    }
    // Without a type list a single round offers the data to the sniffers of all types, in
    // installation order.
    bool anytype = count <= 0 || !types;
    short rounds = anytype ? 1 : count;
    short result = 0;
    for (short i = 0; i < rounds && !result; i++) {
        t_fourcc want = anytype ? 0 : types[i];
        for (const auto& s : sniffers) {
            if (want && want != s.s_type)
                continue;
            // Keeps the request within the buffer whatever number was registered: -1 becomes 0 and
            // 1000 becomes 256.
            long need = (long)std::min<t_atom_long>(std::max<t_atom_long>(s.s_bytes, 0), k_sniff_buffer);
            if (!src.memory) {
                // Opening waits for a sniffer that fits the wanted type, so a list of types
                // without sniffers costs no file access.
                if (!opened) {
                    if (path_opensysfile(src.name, src.path, &fh, READ_PERM))
                        return 0;
                    opened = true;
                    long eof = 0;
                    if (sysfile_geteof(fh, &eof) == 0)
                        size = eof;
                }
                // A later sniffer that wants more gets as much of it as the file
                // holds: judging a short file by fewer bytes than it has would
                // let, say, the text test pass on binary data past its first bytes.
                long target = (long)std::min<t_atom_long>(need, size);
                // Only the missing bytes are read, and they go after those already held. If one
                // sniffer needed 4 bytes and the next needs 16 of a 1000-byte file, target is 16,
                // n is 12, and the read starts at offset 4 and lands at buf + 4. The position is
                // set each time because sniffers receive the handle and may move it.
                if (target > have) {
                    long n = target - have;
                    if (sysfile_setpos(fh, SYSFILE_FROMSTART, have) == 0) {
                        sysfile_read(fh, &n, buf + have);
                        if (n > 0)
                            have += n;
                    }
                }
            }
            // A sniffer sees no more than it asked for, even when an earlier one caused more to be
            // read: with 16 bytes held and a need of 4, it gets 4.
            long available = std::min(have, need);
            // For data in memory the handle is null and the size is passed as 0, so a sniffer that
            // looks beyond the buffer has to allow for both.
            if (s.s_fn(fh, buf, 0, available, src.memory ? 0 : size, s.s_data)) {
                if (outtype)
                    *outtype = s.s_type;
                result = 1;
                break;
            }
        }
    }
    if (fh)
        sysfile_close(fh);
    return result;
}

void copy_out(const std::string& text, char* out)
{
    // Copies the terminating zero too. There is no bound, so the caller's buffer must hold the
    // whole text and one byte more.
    if (out)
        memcpy(out, text.c_str(), text.size() + 1);
}

// The suffix of the name that belongs to a listed type, looking through a
// final ".xml" to the double suffix before it.
std::string type_suffix(const char* name, const t_fourcc* types, short count)
{
    // The result keeps the name's own letter case and is exactly the tail of the name, which lets
    // fileformat_stripsuffixnosub cut by its length. It is empty when the suffix belongs to none
    // of the types.
    if (!name || !types || count <= 0)
        return std::string();
    std::string suffix = suffix_of(name);
    bool tried_double = false;
    while (!suffix.empty()) {
        std::string lowered = lower(suffix.c_str());
        bool matched = false;
        for (short i = 0; i < count && !matched; i++)
            for (t_symbol* s : suffixes_of(types[i]))
                if (lowered == s->name) {
                    matched = true;
                    break;
                }
        if (!matched)
            return std::string();
        if (lowered != ".xml" || tried_double)
            return suffix;
        // The double suffix runs from the second-to-last dot.
        size_t last = strlen(name) - suffix.size();
        // For "song.foo.xml", last is 12 - 4 = 8, head is "song.foo" and its dot is at 4, so the
        // next pass looks up ".foo.xml" as one suffix. "song.xml" has no second dot and keeps
        // ".xml".
        std::string head(name, last);
        size_t dot = head.rfind('.');
        if (dot == std::string::npos)
            return suffix;
        suffix = std::string(name + dot);
        tried_double = true;
    }
    return std::string();
}

}  // namespace

// ---- registration ----

extern "C" void fileformat_init(void)
{
    // The registry is created before anything is added, because fileformat_add calls back here
    // when there is none. Later calls return at once, so the lazy calls elsewhere in this code
    // cost little.
    if (!registry_create())
        return;
    add_formats(k_startup_formats, sizeof k_startup_formats / sizeof k_startup_formats[0]);
    add_formats(k_picture_formats, sizeof k_picture_formats / sizeof k_picture_formats[0]);
    // Installation order is also the order of asking when no types are given. The text test comes
    // first, so a file whose first 16 bytes are printable is 'TEXT' even if it begins with "GIF".
    sniffer_append(KIV_FOURCC('T', 'E', 'X', 'T'), sniff_text, 16, nullptr);
    sniffer_append(KIV_FOURCC('k', 'i', 'v', 'b'), sniff_binarypatcher, 16, nullptr);
    install_template(KIV_FOURCC('k', 'v', '@', 'c'), &k_collective);
    install_template(KIV_FOURCC('A', 'I', 'F', 'F'), &k_aiff);
    install_template(KIV_FOURCC('N', 'x', 'T', 'S'), &k_nextsound);
    install_template(KIV_FOURCC('W', 'A', 'V', 'E'), &k_wave);
    install_template(KIV_FOURCC('M', 'i', 'd', 'i'), &k_midi);
    install_template(KIV_FOURCC('G', 'I', 'F', 'f'), &k_gif);
    install_template(KIV_FOURCC('J', 'P', 'E', 'G'), &k_jpeg);
    install_template(KIV_FOURCC('M', 'o', 'o', 'V'), &k_movie);
}

extern "C" void fileformat_shutdown(void)
{
    Registry* r;
    {
        // The exclusive lock waits for readers to finish, and later ones find null. Nothing can
        // reach the detached registry after that, so it is freed without the lock. The sniffers
        // stay installed.
        std::unique_lock<std::shared_mutex> lock(s_lock);
        r = s_registry;
        s_registry = nullptr;
    }
    if (!r)
        return;
    // The entries came from sysmem_newptrclear and go back through sysmem_freeptr. Deleting the
    // registry releases just the containers, as they hold plain pointers.
    for (t_fileformat* f : r->list)
        sysmem_freeptr(f);
    delete r;
}

extern "C" KIV_API void fileformat_add(t_symbol* suffix, t_symbol* type, t_atom_long nosub,
                                       t_symbol* description, t_symbol* kind)
{
    if (!suffix || !type)
        return;
    // A format added early pulls in the start-up tables first, so the built-in entries keep their
    // place ahead of it.
    if (!registry_exists())
        fileformat_init();
    t_fourcc t = fileformat_symtofiletype(type, nullptr);
    t_symbol* desc = description ? description : empty_symbol();
    {
        std::unique_lock<std::shared_mutex> lock(s_lock);
        // The registry was seen without this lock being held, so a shutdown may have come in
        // between.
        if (!s_registry)
            return;
        // A pair of suffix and type is registered once. Adding it again changes only the
        // description, which becomes empty if none is given; the nosub flag and the place in the
        // list stay as they were.
        t_fileformat* same = nullptr;
        for (t_fileformat* f : s_registry->list)
            if (f->f_type == t && strcasecmp(f->f_suffix->name, suffix->name) == 0) {
                same = f;
                break;
            }
        if (same) {
            same->f_description = desc;
        } else {
            // Cleared memory matters here: f_ambiguous is not set below and has to start at 0.
            auto* f = (t_fileformat*)sysmem_newptrclear(sizeof(t_fileformat));
            if (!f)
                return;
            f->f_suffix = suffix;
            f->f_type = t;
            f->f_nosub = nosub ? 1 : 0;
            f->f_description = desc;
            s_registry->list.push_back(f);
            s_registry->bytype[t].push_back(f);
        }
        // Counts the suffix's entries with the new one included. When ".pat" gets its second type,
        // n is 2 and both entries are marked, the earlier one too, since lookups read the flag
        // from the first entry.
        int n = 0;
        for (const t_fileformat* f : s_registry->list)
            if (strcasecmp(f->f_suffix->name, suffix->name) == 0)
                n++;
        if (n > 1)
            for (t_fileformat* f : s_registry->list)
                if (strcasecmp(f->f_suffix->name, suffix->name) == 0)
                    f->f_ambiguous = 1;
    }
    // Runs after the lock is released, so the kind registry may ask about formats without
    // deadlocking. An empty kind means the format has none.
    if (kind && kind->name[0]) {
        t_symbol* typesym = fileformat_filetypetosym(t, nullptr);
        filekind_add(kind, suffix, typesym, description);
    }
}

extern "C" void fileformat_message(void*, t_symbol*, long ac, t_atom* av)
{
    // The arguments are suffix, type, nosub, description and kind. The first two must be symbols,
    // or the message is ignored; a missing kind becomes the empty symbol, which fileformat_add
    // skips.
    if (ac < 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_SYM)
        return;
    t_atom_long nosub = ac > 2 ? (atom_getlong(av + 2) != 0) : 0;
    t_symbol* desc = ac > 3 ? atom_getsym(av + 3) : empty_symbol();
    t_symbol* kind = ac > 4 ? atom_getsym(av + 4) : empty_symbol();
    fileformat_add(atom_getsym(av), atom_getsym(av + 1), nosub, desc, kind);
}

extern "C" KIV_API void fileformat_installsniffer(t_fourcc type, t_fileformat_sniffer fn,
                                                  t_atom_long bytes, void* snifferdata)
{
    // Initialising first lets the start-up sniffers claim their types, so one installed here for
    // 'TEXT' is dropped. The caller isn't told, and its snifferdata is not freed here.
    if (!registry_exists())
        fileformat_init();
    sniffer_append(type, fn, bytes, snifferdata);
}

extern "C" void fileformat_definesniffer(void*, t_symbol*, long ac, t_atom* av)
{
    // The first atom names the type and each further one stands for one byte of the file. The
    // arguments JPEG 255 216 * give three values: 255, 216 and the wildcard.
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_fourcc type = fileformat_symtofiletype(atom_getsym(av), nullptr);
    long count = ac - 1;
    auto* tmpl = (t_fileformat_template*)sysmem_newptrclear(
        sizeof(t_fileformat_template) + sizeof(uint16_t) * (size_t)std::max(count, 1L));
    if (!tmpl)
        return;
    tmpl->t_count = count;
    for (long i = 0; i < count; i++) {
        const t_atom* a = av + 1 + i;
        uint16_t v = ANY;
        if (atom_gettype(a) == A_LONG) {
            // Keeping 16 bits turns -1 into 0xFFFF, which is the wildcard. Values from 256 to
            // 65534 are stored but match no byte.
            v = (uint16_t)(atom_getlong(a) & 0xFFFF);
        } else if (atom_gettype(a) == A_SYM) {
            t_symbol* s = atom_getsym(a);
            // Only the first character of a symbol counts. Atoms that are neither integers nor
            // symbols keep the wildcard set above.
            if (strcmp(s->name, "*") != 0)
                v = (unsigned char)s->name[0];
        }
        tmpl->t_values[i] = v;
    }
    if (!registry_exists())
        fileformat_init();
    // The template is ours: when the type already has a sniffer nobody else
    // will free it.
    if (!sniffer_append(type, fileformat_templatesniffer, count, tmpl))
        sysmem_freeptr(tmpl);
}

extern "C" long fileformat_templatesniffer(t_filehandle, const unsigned char* data, long, long available,
                                           t_atom_long, void* snifferdata)
{
    const auto* t = (const t_fileformat_template*)snifferdata;
    if (!t)
        return 0;
    // A file shorter than the template cannot be told to be of its type.
    if (available < t->t_count)
        return 0;
    // Each value is compared with the byte at the same offset from the start. sniff_run hands over
    // at most 256 bytes, so through it a longer template fails the length test above.
    for (long i = 0; i < t->t_count; i++) {
        uint16_t v = t->t_values[i];
        if (v == ANY)
            continue;
        if (v > 0xFF || v != data[i])
            return 0;
    }
    return 1;
}

extern "C" void fileformat_printlist(void)
{
    // The entries are copied so that post runs without the lock held.
    std::vector<t_fileformat> entries;
    {
        std::shared_lock<std::shared_mutex> lock(s_lock);
        if (!s_registry)
            return;
        for (const t_fileformat* f : s_registry->list)
            entries.push_back(*f);
    }
    for (const t_fileformat& f : entries) {
        char type[5];
        fileformat_typetostring(f.f_type, type);
        post("%s -> %s, nosub %ld, ambiguous %d", f.f_suffix->name, type, (long)f.f_nosub,
             (int)f.f_ambiguous);
    }
}

// ---- type lists ----

extern "C" KIV_API short typelist_make(t_fourcc* types, long flags, short* count)
{
    // The caller's array is filled without a bound: all three flags together write 2 + 8 + 1 = 11
    // types. Their order counts when the list goes to the sniffers, which try the earlier types
    // first.
    static const t_fourcc externals[] = {KIV_FOURCC('i', 'L', 'a', 'X'), KIV_FOURCC('k', 'v', '6', '4')};
    static const t_fourcc documents[] = {
        KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
        KIV_FOURCC('V', 'o', 'g', 'X'), KIV_FOURCC('g', 'D', 'S', 'P'), KIV_FOURCC('g', 'B', 'R', 'X'),
        KIV_FOURCC('m', 'P', 'r', 'j'), KIV_FOURCC('m', 'Z', 'i', 'p')};
    short n = 0;
    if (types) {
        if (flags & TYPELIST_EXTERNALS)
            for (t_fourcc t : externals)
                types[n++] = t;
        if (flags & TYPELIST_DOCUMENTS)
            for (t_fourcc t : documents)
                types[n++] = t;
        if (flags & TYPELIST_COLLECTIVES)
            types[n++] = KIV_FOURCC('k', 'v', '@', 'c');
    }
    if (count)
        *count = n;
    return n;
}

extern "C" KIV_API short typelist_included(t_fourcc type, const t_fourcc* types, short count)
{
    // An empty list means no restriction and admits every type. This test has to come before the
    // null check, so that a null list with a count of 0 also admits everything.
    if (count <= 0)
        return 1;
    if (!types)
        return 0;
    for (short i = 0; i < count; i++)
        if (types[i] == type)
            return 1;
    return 0;
}

extern "C" KIV_API short getfiletype(const char* name, short path, t_fourcc* type)
{
    // A positive path goes to the file search, other paths are typed directly without sniffing.
    // Here 0 means success, the reverse of fileformat_filetype, whose result is turned round at
    // the end. An unknown suffix there still succeeds, with type 0.
    if (path > 0) {
        short outvol = 0;
        t_fourcc t = 0;
        char lowpriority = 0;
        if (lookup_hooks::xpcoll_filesearch(name, path, &outvol, &t, nullptr, 0, &lowpriority))
            return -1;
        if (type)
            *type = t;
        return 0;
    }
    return fileformat_filetype(name, path, type, nullptr, 0, 0) ? 0 : 1;
}

// ---- suffixes and types ----

extern "C" KIV_API void fileformat_suffix(const char* name, char* out)
{
    copy_out(suffix_of(name), out);
}

extern "C" KIV_API t_fourcc fileformat_suffixtotype(t_symbol* suffix)
{
    t_fileformat f;
    return suffix && first_entry(suffix->name, &f) ? f.f_type : 0;
}

extern "C" KIV_API t_symbol* fileformat_suffixtodesc(t_symbol* suffix)
{
    t_fileformat f;
    // Null means the suffix is unknown; a known one without a description gives the empty symbol.
    return suffix && first_entry(suffix->name, &f) ? f.f_description : nullptr;
}

extern "C" KIV_API short fileformat_subok(t_symbol* suffix)
{
    t_fileformat f;
    // An unknown suffix gives 0, just like one registered with nosub: ".kivpat" gives 1,
    // ".kivhelp" 0.
    return suffix && first_entry(suffix->name, &f) && f.f_nosub == 0;
}

extern "C" KIV_API void fileformat_typetosuffix_description(t_fourcc type, t_symbol** suffixes,
                                                            t_symbol** descriptions, short* count)
{
    short n = 0;
    {
        std::shared_lock<std::shared_mutex> lock(s_lock);
        if (s_registry) {
            auto it = s_registry->bytype.find(type);
            if (it != s_registry->bytype.end())
                for (const t_fileformat* f : it->second) {
                    // Callers' arrays need room for FILEFORMAT_MAXSUFFIXES entries; further
                    // suffixes are left out. Either array may be null, and the two are filled in
                    // step, so equal indexes belong together.
                    if (n >= FILEFORMAT_MAXSUFFIXES)
                        break;
                    if (suffixes)
                        suffixes[n] = f->f_suffix;
                    if (descriptions)
                        descriptions[n] = f->f_description;
                    n++;
                }
        }
    }
    if (count)
        *count = n;
}

extern "C" KIV_API void fileformat_typetosuffix(t_fourcc type, t_symbol** suffixes, short* count)
{
    fileformat_typetosuffix_description(type, suffixes, nullptr, count);
}

extern "C" KIV_API void fileformat_typetofirstsuffix(t_fourcc type, t_symbol** suffix)
{
    std::vector<t_symbol*> all = suffixes_of(type);
    // A type without suffixes gives the empty symbol rather than null, so the result can be used
    // as a name directly.
    if (suffix)
        *suffix = all.empty() ? empty_symbol() : all.front();
}

extern "C" KIV_API short fileformat_suffixcouldmap(const char* name, t_fourcc type)
{
    std::string suffix = suffix_of(name);
    // A name without a suffix rules nothing out, so it could be of the type.
    if (suffix.empty())
        return 1;
    return suffix_in_types(lower(suffix.c_str()), &type, 1);
}

extern "C" KIV_API short fileformat_type(const char* name, t_fourcc* type)
{
    if (!registry_exists())
        return 0;
    std::string suffix = suffix_of(name);
    if (suffix.empty())
        return 0;
    t_fileformat f;
    t_fourcc t = first_entry(lower(suffix.c_str()).c_str(), &f) ? f.f_type : 0;
    if (type)
        *type = t;
    // A result of 1 says only that the name has a suffix. If that suffix is unknown, the type is
    // set to 0.
    return 1;
}

extern "C" void fileformat_divide(const char* name, char* base, char* suffix)
{
    const char* text = name ? name : "";
    const char* dot = strrchr(text, '.');
    // A leading dot belongs to the base: ".profile" has no suffix, while "a.b.txt" splits into
    // "a.b" and ".txt".
    if (dot == text)
        dot = nullptr;
    size_t cut = dot ? (size_t)(dot - text) : strlen(text);
    // The suffix is copied from the name after the base is written, so base must not be the name's
    // own buffer: its terminator would wipe out the suffix. Each buffer must hold the whole name
    // and its zero.
    if (base) {
        memcpy(base, text, cut);
        base[cut] = 0;
    }
    if (suffix)
        strcpy(suffix, text + cut);
}

extern "C" KIV_API short fileformat_match(const char* name, const t_fourcc* types, short count, char* base,
                                          t_fourcc* type)
{
    // Working on a copy lets the caller pass the same buffer as name and base. The base is written
    // even when no type matches.
    std::string text(name ? name : "");
    std::vector<char> b(text.size() + 1), s(text.size() + 1);
    fileformat_divide(text.c_str(), b.data(), s.data());
    if (base)
        strcpy(base, b.data());
    t_fileformat f;
    if (!s[0] || !first_entry(s.data(), &f) || !types)
        return 0;
    // Only the type of the suffix's first entry is compared, so "x.pat" matches a list with 'kivb'
    // in it.
    for (short i = 0; i < count; i++)
        if (types[i] == f.f_type) {
            if (type)
                *type = f.f_type;
            return 1;
        }
    return 0;
}

extern "C" KIV_API void fileformat_typesuffix(const char* name, char* out, const t_fourcc* types, short count)
{
    copy_out(type_suffix(name, types, count), out);
}

extern "C" KIV_API void fileformat_stripsuffixnosub(char* name, const t_fourcc* types, short count,
                                                    short force)
{
    if (!name || !types || count <= 0)
        return;
    std::string suffix = type_suffix(name, types, count);
    if (suffix.empty())
        return;
    t_fileformat f;
    // "intro.kivhelp" keeps its suffix, as the start-up table registers it with nosub 1, unless
    // force is set.
    if (!force && first_entry(suffix.c_str(), &f) && f.f_nosub == 1)
        return;
    // Cuts in place: "patch.kivpat" has 12 characters and its suffix 7, so the zero goes to index
    // 5 and leaves "patch".
    name[strlen(name) - suffix.size()] = 0;
}

extern "C" KIV_API void fileformat_stripsuffix(char* name, const t_fourcc* types, short count)
{
    fileformat_stripsuffixnosub(name, types, count, 0);
}

extern "C" KIV_API void fileformat_typetostring(t_fourcc type, char* out)
{
    if (!out)
        return;
    // The first character sits in the highest byte. The output needs five bytes, four characters
    // and the zero.
    out[0] = (char)((type >> 24) & 0xFF);
    out[1] = (char)((type >> 16) & 0xFF);
    out[2] = (char)((type >> 8) & 0xFF);
    out[3] = (char)(type & 0xFF);
    out[4] = 0;
}

extern "C" KIV_API t_symbol* fileformat_filetypetosym(t_fourcc type, t_symbol** out)
{
    char text[5];
    fileformat_typetostring(type, text);
    // Drops the padding that fileformat_symtofiletype adds: 'svg ' becomes "svg", and type 0
    // becomes the empty symbol.
    for (int i = 3; i >= 0 && (text[i] == ' ' || text[i] == 0); i--)
        text[i] = 0;
    t_symbol* s = gensym(text);
    if (out)
        *out = s;
    return s;
}

extern "C" KIV_API t_fourcc fileformat_symtofiletype(t_symbol* s, t_fourcc* out)
{
    const char* text = s && s->name ? s->name : "";
    // Short names are padded with spaces, so "svg" gives 'svg ', and characters after the fourth
    // are ignored. A null or empty symbol gives four spaces, which is not the same as type 0.
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text[i]; i++)
        c[i] = (unsigned char)text[i];
    t_fourcc t = KIV_FOURCC(c[0], c[1], c[2], c[3]);
    if (out)
        *out = t;
    return t;
}

// ---- packages ----

extern "C" short fileformat_ispackage(const t_fsref* ref, char** extension, t_fourcc* type)
{
    // Both results are cleared before the first return, so a caller may test them after a failure
    // as well.
    if (extension)
        *extension = nullptr;
    if (type)
        *type = 0;
    t_fileref f;
    if (!ref || fileref_fromfsref(&f, ref))
        return 0;
    // Here the package rule is the file-reference layer's: a folder whose
    // suffix is registered for a type other than a folder.
    if (!(f.f_flags & FILEREF_FOLDER) || !fileref_ispackage(&f))
        return 0;
    if (type)
        *type = f.f_type;
    char name[PATH_NAME_SIZE];
    if (extension && fsref_getname(&f.f_ref, name, sizeof name) == 0) {
        const char* dot = strrchr(name, '.');
        // The extension is handed out without its dot, in memory the caller must release with
        // sysmem_freeptr. It stays null when the name has no dot, ends in one, or the allocation
        // fails, though the folder still counts as a package.
        if (dot && dot[1]) {
            size_t n = strlen(dot + 1);
            *extension = sysmem_newptr((unsigned long)n + 1);
            if (*extension)
                memcpy(*extension, dot + 1, n + 1);
        }
    }
    return 1;
}

extern "C" short fileformat_ispkg(const char* name, short path, char* out, t_fourcc* type)
{
    if (type)
        *type = 0;
    t_fsref ref;
    if (path_tofsref(path, name ? name : "", &ref))
        return 0;
    char* extension = nullptr;
    t_fourcc t = 0;
    short package = fileformat_ispackage(&ref, &extension, &t);
    if (type)
        *type = t;
    // The extension is the target's when the name is an alias, so it can be
    // longer than the name asked for: never more than a path name.
    if (package && out)
        snprintf(out, PATH_NAME_SIZE, ".%s", extension ? extension : "");
    if (extension)
        sysmem_freeptr(extension);
    return package;
}

// ---- the type of a file ----

extern "C" KIV_API short fileformat_sniff(const char* name, short path, t_fourcc* type,
                                          const t_fourcc* types, short count)
{
    if (!name)
        return 0;
    SniffSource src{name, path, nullptr, 0, false};
    return sniff_run(src, type, types, count);
}

extern "C" KIV_API short fileformat_sniffdata(const void* data, long length, t_fourcc* type,
                                              const t_fourcc* types, short count)
{
    // Null data is accepted when the length is 0, and is then sniffed as empty data.
    if (!data && length > 0)
        return 0;
    SniffSource src{nullptr, 0, (const unsigned char*)data, length, true};
    return sniff_run(src, type, types, count);
}

extern "C" KIV_API short fileformat_filetype_foldertest(const char* name, short path, t_fourcc* type,
                                                        const t_fourcc* types, short count, short sniff,
                                                        short foldertest)
{
    if (!name || !registry_exists())
        return 0;
    t_fourcc fallback = 0;
    std::string suffix;
    bool package = false;
    // The package test comes first because a package is a folder too; the other way round it would
    // be typed as a plain folder.
    if (foldertest) {
        std::vector<char> ext(PATH_NAME_SIZE);
        if (fileformat_ispkg(name, path, ext.data(), &fallback)) {
            package = true;
            suffix = ext.data();
            // A package is a folder, so there are no bytes of its own to sniff; its registered
            // type is kept as the fallback.
            sniff = 0;
        } else if (path_namesfolder(path, name, 0)) {
            if (type)
                *type = FILEFORMAT_FOLDER;
            return 1;
        }
    }
    if (!package)
        suffix = suffix_of(name);
    // Without a suffix only the data can tell the type, so the call fails when sniffing is off.
    if (suffix.empty()) {
        if (!sniff)
            return 0;
        return fileformat_sniff(name, path, type, types, count);
    }
    std::string lowered = lower(suffix.c_str());
    t_fourcc found = 0;
    bool ambiguous = false;
    t_fourcc candidates[k_ambiguous_types];
    short ncandidates = 0;
    {
        // The type, the flag and the candidates are gathered under one lock, so they agree with
        // each other even if a format is being added. The list can be used unchecked, since a
        // found entry proves the registry exists.
        std::shared_lock<std::shared_mutex> lock(s_lock);
        const t_fileformat* first = first_entry_locked(lowered.c_str());
        if (first) {
            found = first->f_type;
            ambiguous = first->f_ambiguous != 0;
            for (const t_fileformat* f : s_registry->list)
                if (ncandidates < k_ambiguous_types && strcasecmp(f->f_suffix->name, lowered.c_str()) == 0)
                    candidates[ncandidates++] = f->f_type;
        } else {
            // Marks an unknown suffix, which is handled below once the lock is released.
            ncandidates = -1;
        }
    }
    if (ncandidates < 0) {
        // An unknown suffix still counts as success: a package gets the type found above, a file
        // gets 0. With sniffing on, the caller's list limits the types tried.
        if (!sniff) {
            if (type)
                *type = fallback;
            return 1;
        }
        return fileformat_sniff(name, path, type, types, count);
    }
    // A ".pat" file has the candidates 'kivb' and 'TEXT', tried in that order. One starting 02 00
    // 00 00 70 is 'kivb', a printable one fails that test and is 'TEXT', and one that fits neither
    // keeps the first entry's 'kivb'.
    if (ambiguous && sniff) {
        t_fourcc sniffed = 0;
        if (fileformat_sniff(name, path, &sniffed, candidates, ncandidates))
            found = sniffed;
    }
    if (type)
        *type = found;
    return 1;
}

extern "C" KIV_API short fileformat_filetype(const char* name, short path, t_fourcc* type,
                                             const t_fourcc* types, short count, short sniff)
{
    return fileformat_filetype_foldertest(name, path, type, types, count, sniff, 1);
}
