// clipboard.cpp: the clipboard object. It tells which kinds of data the
// system clipboard holds, puts patcher dictionaries on it as JSON text
// (plain or compressed), reads JSON or old patcher text back, counts the
// objects in copied text and opens a patcher from it. Clipboard text comes
// from outside: the JSON is parsed by the reader that checks it, and old
// text is evaluated only where it names the receivers old patchers use.

#include "patcher/clipboard_internal.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/loadbang_internal.h"
#include "kernel/binbuf_internal.h"
#include "kernel/message_text_internal.h"
#include "kiv/binbuf.h"
#include "kiv/compat.h"
#include "kiv/jwind.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/post.h"
#include "object/compression_internal.h"
#include "object/json_internal.h"
#include "patcher/oldtext_internal.h"
#include "kernel/dispatch_internal.h"
#include "patcher/patcher_internal.h"
#include "toolkit/systemclip.h"
#include "tools/jed.h"

namespace {

// Works on the clipboard text in a fresh handle: fetch_text copies it, view_of bounds it,
// json_type_of and is_oldtext classify it, and the function that fetched the handle frees it. The
// object carries no state, so the calls share just the registered class here and the type cache,
// which clipboard_hasdatatype keeps. Reading turns text into a dictionary or a binbuf, and writing
// turns either one back into text. clipboard_newfrom sits on top: it asks for the type, converts
// the text with the matching reader and shows the patcher that results.
t_class* s_clipboard_class = nullptr;

// The type cache: results of the JSON test (0, 4 or 16) and of the old-text
// test, with the event and the clipboard change at which they were had.
struct TypeCache {
    // -1 means not tested yet, which has to stay distinct from 0, the answer of a test that found
    // nothing.
    long json = -1;
    long oldtext = -1;
    // Together with change this is the key of the cache: both must match the present values before
    // a kept answer is used.
    t_atom_long event = -1;
    long change = -1;
};

// One cache serves the whole process, whichever clipboard object asks, since they all look at the
// same system clipboard.
TypeCache& cache()
{
    static TypeCache c;
    return c;
}

// Views the text up to its first NUL, or up to the handle's size if there is none, so the search
// never runs past the allocation. A null or empty handle gives an empty view. The view points into
// the handle and dies when that is freed or resized.
std::string_view view_of(t_handle h)
{
    if (!h || !*h)
        return {};
    long size = sysmem_handlesize(h);
    if (size <= 0)
        return {};
    // strnlen rather than strlen: the size bounds the scan even when no NUL was stored.
    return std::string_view(*h, strnlen(*h, (size_t)size));
}

size_t skip_space(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n' ||
                            t[i] == '\f' || t[i] == '\v'))
        i++;
    return i;
}

// Returns a type code, not a flag: CLIPBOARD_JSON, CLIPBOARD_ATTRJSON or 0. This is a cheap search
// for key names, not a parse, so text that passes may still fail in clipboard_todictionary.
long json_type_of(std::string_view t)
{
    size_t i = skip_space(t);
    if (i < t.size() && t[i] == '{') {
        // Tested before "attributes", so text that holds both keys counts as a patcher.
        if (t.find("\"boxes\"") != std::string_view::npos)
            return CLIPBOARD_JSON;
        if (t.find("\"attributes\"") != std::string_view::npos)
            return CLIPBOARD_ATTRJSON;
    }
    // Compressed text counts as patcher JSON without being unpacked; what is inside shows when
    // clipboard_todictionary expands it.
    if (compression_istextcompressedjson(t.data(), (long)t.size()))
        return CLIPBOARD_JSON;
    return 0;
}

// Old text is known by how it starts, after any white space. substr clamps to the text's length,
// so text shorter than a marker just compares unequal.
bool is_oldtext(std::string_view t)
{
    t.remove_prefix(skip_space(t));
    return t.substr(0, 7) == "kiv v2;" || t.substr(0, 2) == "#P" || t.substr(0, 2) == "#N";
}

// The clipboard text in a new handle; null when there is none.
t_handle fetch_text()
{
    // The caller owns the returned handle and must free it. A failed read frees it here, so null
    // leaves nothing to clean up.
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return nullptr;
    long size = 0;
    if (systemclip_gettext(&size, h)) {
        sysmem_freehandle(h);
        return nullptr;
    }
    return h;
}

// A word that may follow "#P" without making an object, with its length ready for strncmp.
struct SkipWord {
    const char* text;
    size_t length;
};

// The leading space is part of each word, because the text compared starts right after "#P": "#P
// connect 0 0 1 0;" is compared from " connect". A length must equal its string's character count
// or the match goes wrong.
const SkipWord kSkipWords[] = {
    {" window setfont", 15}, {" connect", 8}, {" pop", 4},
    {" fasten", 7},          {" objectname", 11}, {" window linecount", 17},
};

// A format for snprintf whose four numbers are the window's left, top, right and bottom. The
// trailer's "#P pop;" goes after the bare text to close the patcher opened here.
const char kHeader[] = "kiv v2;\r#N vpatcher %d %d %d %d;\r";
const char kTrailer[] = "#P pop;\r";

// Gives the object back only if it is a dictionary. Symbols are unique, so comparing the class
// name by pointer is enough.
t_object* as_dictionary_object(const t_atom& a)
{
    return a.type == A_OBJ && a.value.w_obj &&
                   object_classname(a.value.w_obj) == gensym("dictionary")
               ? a.value.w_obj
               : nullptr;
}

}  // namespace

extern "C" {

// Can be called repeatedly: the class pointer is set at the end of the first call, and later calls
// return at once. clipboard_new relies on this to register the class on first use.
void clipboard_initclass(void)
{
    if (s_clipboard_class)
        return;
    t_class* c = class_new("clipboard", (method)clipboard_new, (method)clipboard_free,
                           (long)sizeof(t_clipboard), nullptr, 0);
    // The A_CANT methods take C pointers and lengths, not atoms, so they are reached by untyped
    // calls from C and not by messages.
    class_addmethod(c, (method)clipboard_hasdatatype, "hasdatatype", A_CANT, 0);
    class_addmethod(c, (method)clipboard_getdatasize, "getdatasize", A_CANT, 0);
    class_addmethod(c, (method)clipboard_getdata, "getdata", A_CANT, 0);
    class_addmethod(c, (method)clipboard_setdata, "setdata", A_CANT, 0);
    class_addmethod(c, (method)clipboard_getimage, "getimage", A_CANT, 0);
    class_addmethod(c, (method)clipboard_clear, "clear", A_CANT, 0);
    class_addmethod(c, (method)clipboard_todictionary, "todictionary", A_CANT, 0);
    class_addmethod(c, (method)clipboard_fromdictionary, "fromdictionary", A_CANT, 0);
    class_addmethod(c, (method)clipboard_fromdictionary_compress, "fromdictionary_compress",
                    A_CANT, 0);
    class_addmethod(c, (method)clipboard_tobinbuf, "tobinbuf", A_CANT, 0);
    class_addmethod(c, (method)clipboard_frombinbuf, "frombinbuf", A_CANT, 0);
    class_addmethod(c, (method)clipboard_getcopytext, "getcopytext", A_CANT, 0);
    class_addmethod(c, (method)clipboard_objectcount, "objectcount", A_NOTHING, 0);
    class_addmethod(c, (method)clipboard_newfrom, "newfrom", A_NOTHING, 0);
    class_register(gensym("nobox"), c);
    s_clipboard_class = c;
}

t_clipboard* clipboard_new(void)
{
    clipboard_initclass();
    return static_cast<t_clipboard*>(object_alloc(s_clipboard_class));
}

void clipboard_free(t_clipboard*) {}

// Tells whether the clipboard can be read as the given type, as 1 or 0. Images are asked for
// directly; text kinds go through the cache, so several questions during one event need few
// fetches.
long clipboard_hasdatatype(t_clipboard*, long type)
{
    t_atom_long event = evnum_get();
    if (type == CLIPBOARD_IMAGE)
        return systemclip_getimage(nullptr) == 0 ? 1 : 0;
    long size = 0;
    // Asked on every call, before the cache is consulted: without text the answer is 0 for each
    // text kind, whatever was kept earlier.
    if (systemclip_gettext(&size, nullptr))
        return 0;
    TypeCache& c = cache();
    long change = systemclip_changecount();
    // A new event or a changed clipboard drops both answers, as they describe the same text. The
    // new key is stored now and the answers are filled in when asked for.
    if (c.event != event || c.change != change) {
        c.json = -1;
        c.oldtext = -1;
        c.event = event;
        c.change = change;
    } else {
        // The read above already succeeded, so there is text and nothing needs testing.
        if (type == CLIPBOARD_TEXT)
            return 1;
        if (type == CLIPBOARD_OLDTEXT && c.oldtext >= 0)
            return c.oldtext;
        // One test settles both JSON kinds: with 16 kept, CLIPBOARD_ATTRJSON gets 1 and
        // CLIPBOARD_JSON gets 0.
        if ((type == CLIPBOARD_JSON || type == CLIPBOARD_ATTRJSON) && c.json >= 0)
            return c.json == type ? 1 : 0;
    }
    t_handle h = fetch_text();
    if (!h)
        return 0;
    long answer = 0;
    std::string_view t = view_of(h);
    if (type == CLIPBOARD_TEXT) {
        answer = 1;
    } else if (type == CLIPBOARD_OLDTEXT) {
        c.oldtext = is_oldtext(t) ? 1 : 0;
        answer = c.oldtext;
    } else if (type == CLIPBOARD_JSON || type == CLIPBOARD_ATTRJSON) {
        c.json = json_type_of(t);
        answer = c.json == type ? 1 : 0;
    }
    sysmem_freehandle(h);
    return answer;
}

// Gives the size the system reports for the text. Images have no size here and give 0, as does a
// clipboard without text.
long clipboard_getdatasize(t_clipboard*, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return 0;
    long size = 0;
    return systemclip_gettext(&size, nullptr) ? 0 : size;
}

// What out must point to depends on type: a t_object* variable for an image, a t_handle for any
// other code. The cast is unchecked, so a mismatch corrupts memory.
t_kiv_err clipboard_getdata(t_clipboard*, void* out, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return systemclip_getimage(static_cast<t_object**>(out));
    long size = 0;
    return systemclip_gettext(&size, static_cast<t_handle>(out)) ? -1 : 0;
}

// Only text can be put; an image type or a negative length is refused before the clipboard is
// touched. Other type codes make no difference to what is stored.
t_kiv_err clipboard_setdata(t_clipboard*, long length, long type, const char* text)
{
    if (type == CLIPBOARD_IMAGE || length < 0)
        return -1;
    return systemclip_puttext(text, length);
}

t_kiv_err clipboard_getimage(t_clipboard*, t_object** image) { return systemclip_getimage(image); }

t_kiv_err clipboard_clear(t_clipboard*)
{
    systemclip_clear();
    return 0;
}

t_kiv_err clipboard_info(long type, long* size, t_handle h)
{
    if (type == CLIPBOARD_IMAGE)
        return systemclip_getimage(nullptr);
    return systemclip_gettext(size, h) ? -1 : 0;
}

// On success the caller owns the dictionary and frees it, as clipboard_newfrom does. On each
// failure after the first check *d is null.
t_kiv_err clipboard_todictionary(t_clipboard*, t_dictionary** d)
{
    if (!d)
        return -1;
    *d = nullptr;
    t_handle h = fetch_text();
    if (!h)
        return -1;
    std::string_view t = view_of(h);
    if (compression_istextcompressedjson(t.data(), (long)t.size())) {
        t_handle plain = sysmem_newhandle(0);
        if (!plain || compression_decompressjson(t.data(), (long)t.size(), plain)) {
            if (plain)
                sysmem_freehandle(plain);
            sysmem_freehandle(h);
            error("clipboard JSON conversion");
            error("compressed text is damaged");
            return -1;
        }
        sysmem_freehandle(h);
        // The expanded text takes over h, so the rest of the function has one handle to free. The
        // view has to be taken again because the old one pointed into the freed handle.
        h = plain;
        t = view_of(h);
    }
    t_jsonreader* reader = jsonreader_new();
    if (!reader) {
        sysmem_freehandle(h);
        return -1;
    }
    t_atom result;
    // Starts as a null object, so a parse that leaves the atom alone fails the dictionary test
    // below instead of being read as garbage.
    atom_setobj(&result, nullptr);
    long err = jsonreader_parse_len(reader, t.data(), (t_atom_long)t.size(), &result);
    if (err) {
        char text[JSON_ERRORSTRING_SIZE];
        // The message is built from the reader and the source text, so both must still be alive at
        // this point.
        jsonreader_errorstring(reader, t.data(), text);
        error("clipboard JSON conversion");
        error("%s", text);
    } else if (t_object* dict = as_dictionary_object(result)) {
        *d = reinterpret_cast<t_dictionary*>(dict);
    } else {
        // Valid JSON whose top level is not a dictionary: the object made for it has no other
        // owner here and is freed, and the call fails.
        if (result.type == A_OBJ && result.value.w_obj)
            object_free(result.value.w_obj);
        err = -1;
    }
    object_free(reader);
    sysmem_freehandle(h);
    return err;
}

t_kiv_err clipboard_fromdictionary(t_clipboard* x, t_dictionary* d)
{
    return clipboard_fromdictionary_compress(x, d, 0);
}

// Writes the dictionary as JSON and puts it on the clipboard, packed first if compress is nonzero.
// A failure in writing or packing returns before the clipboard is written, so its former content
// stays.
t_kiv_err clipboard_fromdictionary_compress(t_clipboard*, t_dictionary* d, long compress)
{
    if (!d)
        return -1;
    t_jsonwriter* writer = jsonwriter_new();
    if (!writer)
        return -1;
    long err = jsonwriter_writedictionary(writer, reinterpret_cast<t_object*>(d));
    t_handle out = nullptr;
    if (!err)
        err = jsonwriter_getoutput(writer, &out);
    if (!err && out && *out) {
        long length = (long)strlen(*out);
        if (compress) {
            t_handle packed = sysmem_newhandle(0);
            if (packed && !compression_compressjson(*out, (int)length, packed))
                err = systemclip_puttext(*packed, (long)strlen(*packed));
            else
                err = -1;
            if (packed)
                sysmem_freehandle(packed);
        } else {
            err = systemclip_puttext(*out, length);
        }
    } else if (!err) {
        err = -1;
    }
    // Freed last, after the text it gave out has been put on the clipboard.
    object_free(writer);
    return err;
}

// Parses the clipboard text into binbuf, replacing its content. The header argument works both
// ways: nonzero on entry asks for wrapping, and on return it tells whether the text had its own
// marker. Bare "#P newex ...;" with *header at 1 is parsed as "kiv v2;", "#N vpatcher 100 100 700
// 500;", the text, then "#P pop;", and *header becomes 0.
t_kiv_err clipboard_tobinbuf(t_clipboard*, void* binbuf, long* header)
{
    if (!binbuf)
        return -1;
    t_handle h = fetch_text();
    if (!h)
        return -1;
    std::string text(view_of(h));
    sysmem_freehandle(h);
    // Looked for anywhere in the text, not just at its start, so that text which brings its own
    // header is not wrapped twice.
    bool carried = text.find("kiv v2;") != std::string::npos;
    if (header && *header && !carried) {
        char head[128];
        snprintf(head, sizeof head, kHeader, 100, 100, 100 + 600, 100 + 400);
        text = head + text + kTrailer;
    }
    if (header)
        *header = carried ? 1 : 0;
    // One byte more than the text, for the NUL copied with it; binbuf_text is given the length
    // without it.
    t_handle src = sysmem_newhandle((long)text.size() + 1);
    if (!src)
        return -1;
    memcpy(*src, text.c_str(), text.size() + 1);
    void* raw = binbuf_new();
    // The mode outlives this call, so the former value is kept and put back before any return,
    // even when no binbuf could be made.
    long oldmode = cmdlex_setoldreadatom(1);
    if (raw)
        binbuf_text(raw, src, (long)text.size());
    cmdlex_setoldreadatom(oldmode);
    sysmem_freehandle(src);
    if (!raw)
        return -1;
    // Evaluated later, wherever it goes: filtered once, here.
    void* kept = oldtext_filterbinbuf(raw);
    // Cleared only now, so that each failure above leaves the caller's binbuf as it was.
    binbuf_clear(static_cast<t_binbuf*>(binbuf));
    if (kept) {
        long t = 0, v = 0;
        t_atom a;
        std::vector<t_atom> atoms;
        while (binbuf_getatom(kept, &t, &v, &a) == 0 && a.type != A_NOTHING)
            atoms.push_back(a);
        // binbuf_append takes its count as a short, so a long text goes over in slices of at most
        // 4096 atoms: 10000 atoms are appended as 4096, 4096 and 1808.
        for (size_t at = 0; at < atoms.size(); at += 4096) {
            size_t n = atoms.size() - at < 4096 ? atoms.size() - at : 4096;
            binbuf_append(binbuf, nullptr, (short)n, atoms.data() + at);
        }
        freeobject(static_cast<t_object*>(kept));
    }
    freeobject(static_cast<t_object*>(raw));
    return 0;
}

t_kiv_err clipboard_frombinbuf(t_clipboard*, void* binbuf)
{
    if (!binbuf)
        return -1;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return -1;
    long size = 0;
    t_kiv_err err = binbuf_totext(binbuf, h, &size);
    if (!err)
        err = systemclip_puttext(*h, size);
    sysmem_freehandle(h);
    return err;
}

// Returns the byte offset of the first match at or after start, or -1. A start equal to the text's
// length is allowed; one beyond it is refused, as is an empty handle.
long clipboard_stringintext(const char* pattern, t_handle h, long start)
{
    std::string_view t = view_of(h);
    if (!pattern || t.empty() || start < 0 || (size_t)start > t.size())
        return -1;
    size_t at = t.find(pattern, (size_t)start);
    return at == std::string_view::npos ? -1 : (long)at;
}

long clipboard_symintext(t_symbol* s, t_handle h, long start)
{
    return s ? clipboard_stringintext(s->name, h, start) : -1;
}

// Takes the text that follows "#P" and gives 0 if it begins with one of the skip words, else 1.
// The length is checked first because the text need not hold as many characters as the word. Null
// text counts as an object.
long clipboard_isobject(const char* text, long length)
{
    if (!text)
        return 1;
    for (const SkipWord& w : kSkipWords)
        if ((size_t)length >= w.length && !strncmp(text, w.text, w.length))
            return 0;
    return 1;
}

// Answers 1 for a patcher and 2 for attributes, not the CLIPBOARD_ codes;
// clipboard_getdatatypeforhandle translates them.
long clipboard_ishandlejson(t_clipboard*, t_handle h)
{
    long type = json_type_of(view_of(h));
    return type == CLIPBOARD_JSON ? 1 : type == CLIPBOARD_ATTRJSON ? 2 : 0;
}

long clipboard_ishandlebinbuf(t_clipboard*, t_handle h) { return is_oldtext(view_of(h)) ? 1 : 0; }

// JSON is tested before old text, and whatever fits neither, an empty handle included, is
// CLIPBOARD_OTHERTEXT.
long clipboard_getdatatypeforhandle(t_clipboard* x, t_handle h)
{
    long json = clipboard_ishandlejson(x, h);
    if (json == 1)
        return CLIPBOARD_JSON;
    if (json == 2)
        return CLIPBOARD_ATTRJSON;
    if (clipboard_ishandlebinbuf(x, h))
        return CLIPBOARD_OLDTEXT;
    return CLIPBOARD_OTHERTEXT;
}

// Counts no further than needed: 0, 1, or 2 for two or more. The closing quote in the key keeps
// "boxes" from matching.
long clipboard_objectcount_json(t_clipboard*, t_handle h)
{
    std::string_view t = view_of(h);
    size_t at = t.find("\"box\"");
    if (at == std::string_view::npos)
        return 0;
    size_t brace = t.find('{', at);
    if (brace == std::string_view::npos)
        return 0;
    // The handle's text ends with its NUL, which json_skipobject needs.
    const char* after = json_skipobject(t.data() + brace);
    if (!after)
        return 0;
    // The search resumes after the whole first box, so boxes of a patcher nested inside it are not
    // counted as copied objects.
    return t.find("\"box\"", (size_t)(after - t.data())) != std::string_view::npos ? 2 : 1;
}

// Like the JSON count, 2 stands for two or more. A count written in the text is preferred, and
// only without one are the "#P" messages counted.
long clipboard_objectcount_binbuf(t_clipboard*, t_handle h)
{
    std::string_view t = view_of(h);
    const std::string_view key = "window clipboard copycount";
    size_t at = t.find(key);
    if (at != std::string_view::npos) {
        // Skips the key and the one character after it. The digits are copied to a string because
        // strtol needs a NUL: "copycount 5;" reads 5 and gives 2, "copycount 1;" gives 1, and a
        // negative number gives 0.
        size_t from = at + key.size() + 1;
        long n = from < t.size() ? strtol(std::string(t.substr(from, 24)).c_str(), nullptr, 10) : 0;
        return n >= 3 ? 2 : n < 0 ? 0 : n;
    }
    long count = 0;
    // Stops at the second object. "#P newex ...;#P connect ...;" gives 1, since the connect
    // message is in the skip list.
    for (size_t p = t.find("#P"); p != std::string_view::npos && count < 2;
         p = t.find("#P", p + 2)) {
        std::string_view rest = t.substr(p + 2);
        if (clipboard_isobject(rest.data(), (long)rest.size()))
            count++;
    }
    return count;
}

long clipboard_objectcount(t_clipboard* x)
{
    t_handle h = fetch_text();
    if (!h)
        return 0;
    long type = clipboard_getdatatypeforhandle(x, h);
    long n = type == CLIPBOARD_JSON      ? clipboard_objectcount_json(x, h)
             : type == CLIPBOARD_OLDTEXT ? clipboard_objectcount_binbuf(x, h)
                                         : 0;
    sysmem_freehandle(h);
    return n;
}

void clipboard_getcopytext_json(t_clipboard*, t_handle, t_handle) {}

// Extracts the text between "window clipboard copytext" and the next "#E". Without both marks,
// result is left as it was.
void clipboard_getcopytext_binbuf(t_clipboard*, t_handle h, t_handle result)
{
    std::string_view t = view_of(h);
    size_t word = t.find("window clipboard copytext");
    if (word == std::string_view::npos || !result)
        return;
    // The key has 25 characters and one separator follows it.
    size_t offset = word + 26;
    if (offset > t.size())
        return;
    size_t end = t.find("#E", offset);
    if (end == std::string_view::npos)
        return;
    size_t start = offset < t.size() && t[offset] == '"' ? offset + 1 : offset;
    // Drops the character just before "#E"; a closing quote is removed after that. With "abc" in
    // quotes, a space and then "#E", the offsets are start 1, stop 5 and end 6; the slice is abc
    // plus its quote, and abc remains.
    size_t stop = end > 0 ? end - 1 : 0;
    std::string copy = stop > start ? std::string(t.substr(start, stop - start)) : std::string();
    if (!copy.empty() && copy.back() == '"')
        copy.pop_back();
    // Room for the span up to "#E" and a NUL. The copy is never longer than that span, so the
    // memcpy fits.
    if (sysmem_resizehandle(result, (long)(end - offset) + 1))
        return;
    memcpy(*result, copy.c_str(), copy.size() + 1);
}

void clipboard_getcopytext(t_clipboard* x, t_handle result)
{
    t_handle h = fetch_text();
    if (!h)
        return;
    if (clipboard_getdatatypeforhandle(x, h) == CLIPBOARD_OLDTEXT)
        clipboard_getcopytext_binbuf(x, h, result);
    sysmem_freehandle(h);
}

// Tries old text, then patcher JSON, then any text, which is pasted into a new text editor window.
// Attribute JSON matches neither of the first two and so opens as text.
void clipboard_newfrom(t_clipboard* x)
{
    loadbang_clearqueue();
    t_object* made = nullptr;
    if (clipboard_hasdatatype(x, CLIPBOARD_OLDTEXT)) {
        void* b = binbuf_new();
        // Asks clipboard_tobinbuf to wrap bare text, since copied objects need a patcher around
        // them to be evaluated.
        long header = 1;
        if (b && !clipboard_tobinbuf(x, b, &header)) {
            t_atom args[10];
            crosshatch(args);
            // Must exist before the evaluation, so that its list holds what the creators make.
            // That list then goes to jpatcher_freeunclaimed together with the result.
            CreatorProductsWatch products;
            made = static_cast<t_object*>(binbuf_loadeval(b, 10, args, nullptr));
            jpatcher_freeunclaimed(made, products.list.made);
        }
        if (b)
            freeobject(static_cast<t_object*>(b));
    } else if (clipboard_hasdatatype(x, CLIPBOARD_JSON)) {
        t_dictionary* d = nullptr;
        if (clipboard_todictionary(x, &d) || !d)
            return;
        t_object* inner = nullptr;
        t_dictionary* content = d;
        // The patcher may be the value of a "patcher" key or the top level itself; content points
        // to whichever applies.
        if (!dictionary_getdictionary(d, gensym("patcher"), &inner) && inner)
            content = reinterpret_cast<t_dictionary*>(inner);
        if (!dictionary_hasentry(content, gensym("fileversion")))
            dictionary_appendlong(content, gensym("fileversion"), 1);
        t_atom a;
        atom_setobj(&a, content);
        made = static_cast<t_object*>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
        // content may lie inside d, so d is freed only after the patcher has been built from it.
        object_free(d);
    } else if (clipboard_hasdatatype(x, CLIPBOARD_TEXT)) {
        if (t_object* ed = jed_new(nullptr, 0)) {
            object_attr_setsym(ed, gensym("title"), jwind_nextuntitled());
            // A command: called typed, with its result atom.
            t_atom rv;
            object_method_typed(ed, gensym("paste"), 0, nullptr, &rv);
        }
        return;
    } else {
        return;
    }
    // Evaluating old text can yield null or some other object; only a patcher is named, unlocked
    // and shown.
    if (!made || !jpatcher_is_patcher(made))
        return;
    object_attr_setsym(made, gensym("name"), jwind_nextuntitled());
    object_attr_setlong(made, gensym("locked"), 0);
    object_method(made, gensym("vis"));
    loadbang_patcher(made);
    loadbang_clearqueue();
    object_method(made, gensym("dirty"));
}

// Asks for each kind through a temporary object. Old patcher text gives 2 + 1 = 3 and patcher JSON
// gives 4 + 1 = 5, because both are text as well. CLIPBOARD_OTHERTEXT is not among the kinds asked
// for.
long jclipboard_datatypes(void)
{
    t_clipboard* x = clipboard_new();
    if (!x)
        return 0;
    long types = 0;
    const long asked[] = {CLIPBOARD_OLDTEXT, CLIPBOARD_JSON, CLIPBOARD_ATTRJSON, CLIPBOARD_IMAGE,
                          CLIPBOARD_TEXT};
    for (long type : asked)
        if (clipboard_hasdatatype(x, type))
            types |= type;
    object_free(x);
    return types;
}

}  // extern "C"
