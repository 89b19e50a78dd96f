// kist_files.cpp: the collection as text, files and patcher data: reading
// and writing files (text, or the kernel's binary atom files), the
// attributes, the data embedded in the box dictionary, and the text editor
// window with its checks before closing.

#include "kist.h"
#include "kist_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/filedialogs.h"
#include "kiv/jwind.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/sysfile.h"
#include "kiv/translation.h"
#include "kiv/typed_calls.h"

namespace {

// Packs a four-character code with the first character in the highest byte, so "TEXT" becomes
// 0x54455854. The array reference demands exactly four characters and the terminator, so a literal
// of another length doesn't compile. The unsigned char casts keep a byte above 0x7F from
// sign-extending over its neighbours.
constexpr t_fourcc fourcc(const char (&s)[5])
{
    return ((t_fourcc)(unsigned char)s[0] << 24) | ((t_fourcc)(unsigned char)s[1] << 16) |
           ((t_fourcc)(unsigned char)s[2] << 8) | (t_fourcc)(unsigned char)s[3];
}

const t_fourcc k_text = fourcc("TEXT");
const t_fourcc k_binary = fourcc("kivb");

t_symbol* sym(const char* s) { return gensym(s); }

// Gives an empty string for a collection without a name, so the result can go straight to a %s.
const char* name_of(t_xkist* d) { return d->name ? d->name->name : ""; }

// ---- reading ----

void store_parsed(void* arg, const t_kist_parsed* p)
{
    auto* d = (t_xkist*)arg;
    uint16_t flags = (uint16_t)((p->has_index ? KELEM_INDEX : 0) | (p->has_sym ? KELEM_SYM : 0));
    if (t_kelem* e = kelem_new(d, p->count, p->atoms, flags, p->index, p->sym))
        xkist_append(d, e);
}

// The read position in a binbuf between calls of binbuf_next. Both offsets start at 0 and are
// moved on by binbuf_getatom, so one of these serves for a single pass.
struct BinbufSource {
    void* b;
    long typeoffset;
    long valueoffset;
};

// Adapts binbuf_getatom to the parser's source callback: the kernel's 0 for "got an atom" turns
// into a nonzero result, and its nonzero end into 0.
short binbuf_next(void* src, t_atom* out)
{
    auto* s = (BinbufSource*)src;
    return binbuf_getatom(s->b, &s->typeoffset, &s->valueoffset, out) == 0;
}

void parse_error(t_kist* x, long line)
{
    object_error((t_object*)x, "%s: errors in text file in line %ld", name_of(x->data), line);
}

// A byte that is neither text (letters, digits, punctuation, white space)
// nor part of a well-formed UTF-8 sequence marks a binary file.
bool looks_binary(const unsigned char* p, long n)
{
    for (long i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            // Control bytes such as 0 or 0x7F decide at once.
            if (!std::isalnum(c) && !std::ispunct(c) && !std::isspace(c))
                return true;
            i++;
            continue;
        }
        // The number of continuation bytes the lead byte calls for. 0xC3 0xA9 asks for one and
        // passes; a lone 0xE9 followed by a space asks for two and fails on the space. Bytes from
        // 0x80 to 0xC1 can't start a sequence and give -1.
        long more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (more < 0)
            return true;
        // The caller passes only the first bytes of a file, so a character may be cut at the end.
        // The loop then stops at n and the part that is there counts as text: 0xC3 as the last of
        // 64 bytes passes.
        long j = 1;
        for (; j <= more && i + j < n; j++)
            if ((p[i + j] & 0xC0) != 0x80)
                return true;
        i += j;
    }
    return false;
}

// ---- writing ----

bool write_text(t_kist* x, const char* name, short path, t_fourcc type)
{
    char* text = nullptr;
    long len = 0;
    if (kist_totext(x->data, &text, &len) != 0) {
        object_error((t_object*)x, "%s: error writing file", name);
        return false;
    }
    // Written whole beside the file and renamed over it, so a failed write
    // leaves the old file as it was.
    short err = path_replacefilecontent(name, path, text, len, type);
    sysmem_freeptr(text);
    if (err) {
        // A folder or name that cannot take the file fails before any write.
        bool creating = err == -1 || err == -43 || err == -37 || err == -5000;
        object_error((t_object*)x, creating ? "%s: error creating file" : "%s: error writing file", name);
        return false;
    }
    return true;
}

// ---- the file messages, run on the main thread ----

void kist_doread(t_object* o, t_symbol*, short, t_atom*)
{
    auto* x = (t_kist*)o;
    t_xkist* d = x->data;
    char name[512];
    short path = 0;
    t_fourcc type = 0;
    if (d->readmode == 2) {
        std::snprintf(name, sizeof name, "%s", d->filename ? d->filename->name : "");
        t_fourcc types[2] = {k_text, k_binary};
        short ntypes = 2;
        if (d->typeoverride) {
            types[0] = d->typeoverride;
            ntypes = 1;
        }
        path = d->path;
        type = d->filetype;
        // A path of 0 means the name hasn't been located yet, as after name_mode. A path kept from
        // an earlier read or write skips the search and goes with the stored filetype.
        if (!path) {
            // The search may write to name, so the wanted name is kept for the second try and for
            // the error message. The first try accepts any type, the second passes the list of
            // types: the override alone if there is one, else text and binary.
            char wanted[512];
            std::snprintf(wanted, sizeof wanted, "%s", name);
            if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
                std::snprintf(name, sizeof name, "%s", wanted);
                if (locatefile_extended(name, &path, &type, types, ntypes) != 0) {
                    object_error((t_object*)x, "can't find file %s", wanted);
                    d->filename = gensym("");
                    d->path = 0;
                    d->filetype = 0;
                    return;
                }
            }
        }
        if (kist_fromfile(x, name, path, type) == 0) {
            // The name is stored as the search left it, together with its path and type, so that
            // readagain opens the same file without searching.
            d->filename = gensym(name);
            d->path = path;
            d->filetype = type;
            kist_bang_referrers(d);
        }
    } else {
        // An empty name and a null type list: the dialog suggests nothing and doesn't filter.
        // Cancelling leaves the collection and its file fields untouched.
        name[0] = 0;
        if (open_dialog(name, &path, &type, nullptr, 0) != 0)
            return;
        if (kist_fromfile(x, name, path, type) == 0) {
            d->filename = gensym(name);
            d->path = path;
            d->filetype = type;
            kist_bang_referrers(d);
        }
    }
}

void kist_dowrite(t_object* o, t_symbol*, short, t_atom*)
{
    auto* x = (t_kist*)o;
    t_xkist* d = x->data;
    // The type comes from the filetype message or is text; the type of the file last read plays no
    // part here.
    t_fourcc type = d->typeoverride ? d->typeoverride : k_text;
    char name[512];
    if (d->writemode == 2) {
        std::snprintf(name, sizeof name, "%s", d->filename ? d->filename->name : "");
        // A name just given by a write message has path 0, and so goes to the default folder;
        // after a successful read or a dialog the stored folder is used.
        short path = d->path ? d->path : path_getdefault();
        write_text(x, name, path, type);
        return;
    }
    dialog_setkey(fourcc("kist"));
    saveas_autoextension(1);
    std::snprintf(name, sizeof name, "%s", d->filename && d->filename->name[0] ? d->filename->name : "Untitled");
    short path = 0;
    t_fourcc chosen = type;
    if (saveasdialog_extended(name, &path, &chosen, &type, 1) != 0)
        return;
    // The chosen file becomes the one for writeagain and readagain only once it has been written;
    // after a failure the former one stays.
    if (write_text(x, name, path, chosen)) {
        d->filename = gensym(name);
        d->path = path;
        d->filetype = chosen;
    }
}

// 2: the named file, taken as the one to use from now on; 1: a dialog asks.
char name_mode(t_xkist* d, t_symbol* s)
{
    if (!s || !s->name[0])
        return 1;
    d->filename = s;
    d->path = 0;
    d->filetype = 0;
    return 2;
}

// The file named before, else a dialog.
char again_mode(const t_xkist* d) { return d->filename && d->filename->name[0] ? 2 : 1; }

// The symbol travels in the record, not in the deferred call, which gets no atoms. Without a name
// the mode is 1 and the dialog opens later, on the main thread.
void kist_read(t_kist* x, t_symbol* s)
{
    x->data->readmode = name_mode(x->data, s);
    defer((t_object*)x, kist_doread, nullptr, 0, nullptr);
}

void kist_readagain(t_kist* x)
{
    x->data->readmode = again_mode(x->data);
    defer((t_object*)x, kist_doread, nullptr, 0, nullptr);
}

void kist_write(t_kist* x, t_symbol* s)
{
    x->data->writemode = name_mode(x->data, s);
    defer((t_object*)x, kist_dowrite, nullptr, 0, nullptr);
}

void kist_writeagain(t_kist* x)
{
    x->data->writemode = again_mode(x->data);
    defer((t_object*)x, kist_dowrite, nullptr, 0, nullptr);
}

// Sets the code that replaces text and binary in file searches and names the type for writing. An
// empty symbol removes it.
void kist_filetype(t_kist* x, t_symbol* s)
{
    if (!s || !s->name[0]) {
        x->data->typeoverride = 0;
        return;
    }
    // Short codes are padded with spaces and long ones cut: "ab" becomes "ab" and two spaces,
    // "abcdef" becomes "abcd".
    char code[5] = "    ";
    for (int i = 0; i < 4 && s->name[i]; i++)
        code[i] = s->name[i];
    x->data->typeoverride = fourcc(code);
}

// ---- attributes ----

t_kiv_err kist_filename_get(t_kist* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -1;
    atom_setsym(*av, x->data->filename ? x->data->filename : gensym(""));
    *ac = 1;
    return 0;
}

// Setting the attribute is the same as a read message with that name. An empty value or one that
// isn't a symbol is ignored, so this can't clear the stored name or open a dialog.
t_kiv_err kist_filename_set(t_kist* x, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av && av[0].type == A_SYM && av[0].value.w_sym->name[0])
        kist_read(x, av[0].value.w_sym);
    return 0;
}

t_kiv_err kist_embed_get(t_kist* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -1;
    atom_setlong(*av, x->data->embed);
    *ac = 1;
    return 0;
}

t_kiv_err kist_embed_set(t_kist* x, t_object*, long ac, t_atom* av)
{
    // Stored as 0 or 1, whatever number comes in: 5 gives 1.
    if (ac > 0 && av)
        x->data->embed = atom_getlong(av) != 0;
    return 0;
}

// ---- the patcher's copy ----

void kist_appendtodictionary(t_kist* x, t_dictionary* box)
{
    t_xkist* d = x->data;
    if (!d->embed || !box)
        return;
    t_dictionary* kd = dictionary_new();
    t_atomarray* data = atomarray_new(0, nullptr);
    if (!kd || !data) {
        // Either allocation may have worked alone, and nothing owns it yet, so it has to be freed
        // here.
        if (kd)
            object_free(kd);
        if (data)
            object_free(data);
        return;
    }
    // The array owns the element dictionaries and frees them with itself.
    atomarray_flags(data, ATOMARRAY_FLAG_FREECHILDREN);
    for (t_kelem* e = d->head; e; e = e->next) {
        t_dictionary* ed = dictionary_new();
        if (!ed)
            break;
        t_atom key[2];
        long nkey = 0;
        // The symbol goes before the index, and the loader depends on it: it takes key[0] as the
        // symbol and key[1] as the index. An element "foo" with index 3 is saved with the key foo
        // 3, one with only the index with the key 3.
        if (e->flags & KELEM_SYM)
            atom_setsym(&key[nkey++], e->sym);
        if (e->flags & KELEM_INDEX)
            atom_setlong(&key[nkey++], e->index);
        dictionary_appendatoms(ed, sym("key"), nkey, key);
        dictionary_appendatoms(ed, sym("value"), (long)e->count, e->atoms);
        t_atom a;
        atom_setobj(&a, ed);
        atomarray_appendatom(data, &a);
    }
    // The loader only tests this for zero and takes the number of elements from the array itself,
    // so an array cut short by the break above still loads.
    dictionary_appendlong(kd, sym("count"), d->size);
    dictionary_appendatomarray(kd, sym("data"), (t_object*)data);
    dictionary_appenddictionary(box, sym("kist_data"), (t_object*)kd);
}

void kist_pstate(t_kist* x, void* b)
{
    t_atom a[2];
    atom_setsym(a, sym("kist"));
    atom_setlong(a + 1, x->data->embed ? 1 : 0);
    binbuf_append(b, nullptr, 2, a);
}

void kist_fileusage(t_kist* x, void* list)
{
    t_xkist* d = x->data;
    // A file counts as used only once it has a folder; a name with path 0 hasn't been located.
    if (d->filename && d->filename->name[0] && d->path)
        fileusage_addfile(list, 0, d->filename->name, d->path);
}

// ---- the editor ----

void editor_settext(t_xkist* d)
{
    char* text = nullptr;
    long len = 0;
    if (kist_totext(d, &text, &len) != 0)
        return;
    object_method(d->editor, sym("settext"), text, sym("utf-8"));
    sysmem_freeptr(text);
}

void kist_doopen(t_object* o, t_symbol*, short, t_atom*)
{
    auto* x = (t_kist*)o;
    t_xkist* d = x->data;
    // Several boxes can share one record and thus one editor. The last box to open it is
    // remembered, even when the window is already there, because clearing, parsing and error
    // messages for the edited text go through a box.
    d->opener = x;
    if (d->editor) {
        object_attr_setchar(d->editor, sym("visible"), 1);
        return;
    }
    // The editor's class comes with the text editor; until it is there
    // opening shows nothing.
    if (!class_findbyname(sym("nobox"), sym("jed")))
        return;
    // The shared record, not the box, is passed as owner, which is why edclose, okclose and edsave
    // are methods of the record's class.
    d->editor = (t_object*)object_new(sym("nobox"), sym("jed"), d, 0);
    if (!d->editor)
        return;
    if (d->filename && d->filename->name[0]) {
        // The path is widened to pointer size, since the untyped method call passes its arguments
        // as pointers.
        object_method(d->editor, sym("filename"), d->filename->name, (void*)(t_ptr_int)d->path);
    } else {
        char title[80];
        std::snprintf(title, sizeof title, "%s", d->name && d->name->name[0] ? d->name->name : "Untitled");
        object_attr_setsym(d->editor, sym("title"), gensym(title));
    }
    d->storeonclose = 0;
    editor_settext(d);
}

void kist_open(t_kist* x) { defer((t_object*)x, kist_doopen, nullptr, 0, nullptr); }

void kist_dblclick(t_kist* x) { kist_open(x); }

void kist_dowclose(t_object* o, t_symbol*, short, t_atom*)
{
    auto* x = (t_kist*)o;
    if (x->data->editor)
        object_method(x->data->editor, sym("wclose"));
}

void kist_wclose(t_kist* x) { defer((t_object*)x, kist_dowclose, nullptr, 0, nullptr); }

// The first unescaped occurrence of c at or after p, before end.
const char* find_unescaped(const char* p, const char* from, char c)
{
    for (const char* q = std::strchr(from, c); q; q = std::strchr(q + 1, c))
        if (q == p || q[-1] != '\\')
            return q;
    return nullptr;
}

// The problem of one line, or null when it passes.
const char* line_problem(char* line)
{
    const char* comma = std::strchr(line, ',');
    if (!comma)
        return "Missing comma: Please Fix The Error";
    // "1, a\, b;" passes because its second comma is escaped; "1, a, b;" is reported.
    if (find_unescaped(line, comma + 1, ','))
        return "Two commas: This is probably going to cause problems";
    long dots = 0;
    // Only a key made wholly of digits and exactly one dot is taken for a float: "1.5" is
    // reported, while "v1.5" is a symbol and "1.2.3" has two dots. An empty key isn't numeric.
    bool numeric = comma > line;
    for (const char* p = line; p < comma; p++) {
        if (*p == '.')
            dots++;
        else if (!std::isdigit((unsigned char)*p))
            numeric = false;
    }
    if (numeric && dots == 1)
        return "Key is a float: The key must be an int or a symbol";
    const char* last = std::strrchr(line, ';');
    if (!last)
        return "Missing semicolon: Please Fix The Error";
    // The last semicolon ends the line and is exempt; any earlier one needs a backslash. "1, a;
    // b;" is reported, "1, a\; b;" passes.
    for (const char* p = std::strchr(line, ';'); p && p < last; p = std::strchr(p + 1, ';'))
        if (p == line || p[-1] != '\\')
            return "Two semicolons: This is probably going to cause problems";
    return nullptr;
}

// Runs before the editor closes: first checks the lines, then asks whether to store. The answer is
// left in storeonclose, which xkist_edclose acts on afterwards, while result tells the editor how
// to go on. Without an editor or a result pointer nothing is asked.
void xkist_okclose(t_xkist* d, char* prompt, short* result)
{
    t_object* ed = d->editor;
    if (!ed || !result)
        return;
    object_method(ed, sym("normalize"));
    // A new block of the editor's, through its one out pointer.
    char* text = nullptr;
    object_method(ed, sym("gettext"), &text);
    t_object* wind = object_attr_getobj(ed, sym("wind"));
    if (text && text[0]) {
        char* p = text;
        for (long line = 1;; line++) {
            // Lines may end in a carriage return, a line feed or both. With both, the cut falls on
            // the carriage return and the next round starts at the line feed, which is skipped
            // here.
            if (*p == '\n')
                p++;
            char* end = std::strchr(p, '\r');
            if (!end)
                end = std::strchr(p, '\n');
            char* next = nullptr;
            if (end) {
                *end = 0;
                next = end + 1;
            }
            // After a final line break nothing is left, and the loop ends here rather than
            // reporting a missing comma.
            if (!*p)
                break;
            if (const char* problem = line_problem(p)) {
                char explanation[64];
                sprintf_tr(explanation, "Error is on line %i", (int)line);
                short answer = wind_advise_explain(wind, str_tr(problem), explanation,
                                                   str_tr("Stop and Fix Problem"),
                                                   str_tr("Ignore Problem and Continue"), nullptr);
                if (answer == 1) {
                    *result = 4;
                    sysmem_freeptr(text);
                    return;
                }
                // Choosing to ignore one problem ends the checks: later lines aren't looked at,
                // and the question about storing follows.
                break;
            }
            if (!next)
                break;
            p = next;
        }
    }
    sysmem_freeptr(text);
    t_symbol* title = object_attr_getsym(ed, sym("title"));
    // sprintf_tr writes at most the English result, sized here; the prompt
    // keeps its 512 bytes.
    const char* name = title ? title->name : "";
    std::vector<char> asked(std::strlen(name) + 64);
    sprintf_tr(asked.data(), "Store changes to \"%s\" before closing?", name);
    char question[512];
    std::snprintf(question, sizeof question, "%s", asked.data());
    if (prompt)
        std::memcpy(prompt, question, std::strlen(question) + 1);
    // The question goes in as an argument and not as the format, because a title may contain
    // percent signs.
    short answer = wind_advise(wind, "%s", question);
    if (answer == 3) {
        *result = 4;
    } else if (answer == 2) {
        // Written on both answers that let the window close, so a choice from an earlier round
        // can't carry over.
        d->storeonclose = 0;
        *result = 3;
    } else if (answer == 1) {
        d->storeonclose = 1;
        *result = 3;
    }
}

// Replaces the collection by the editor's text, through the opener or, failing that, the first box
// sharing the record. With neither, the text isn't stored.
void xkist_read_editor_text(t_xkist* d, const char* text, long size)
{
    t_kist* x = d->opener ? d->opener : d->referrers;
    if (!x || !text)
        return;
    // The length is cut at the first zero byte but never goes past size, so the text needn't be
    // terminated. With size 10 and a zero at offset 7, seven bytes are parsed.
    long len = size;
    for (long i = 0; i < size; i++)
        if (!text[i]) {
            len = i;
            break;
        }
    // The clear is refused inside a dump; parsing anyway would add the edited lines behind the old
    // elements.
    if (xkist_clear(x))
        kist_fromtext(x, text, len);
}

void xkist_edclose(t_xkist* d, char** text, long size)
{
    // Stores only if okclose recorded that answer, and not while the record is being freed, when
    // its elements and boxes must no longer be touched.
    if (d->storeonclose && text && !d->freeing)
        xkist_read_editor_text(d, *text, size);
    d->storeonclose = 0;
    // Forgetting the window makes the next open create a new one; with a stale pointer kist_doopen
    // would only try to show it.
    d->editor = nullptr;
}

// Saving in the editor updates the collection at once, whatever storeonclose says, and takes the
// saved file as the one readagain and writeagain use.
long xkist_edsave(t_xkist* d, char** text, long size, char* filename, short path)
{
    if (text)
        xkist_read_editor_text(d, *text, size);
    if (filename)
        d->filename = gensym(filename);
    d->path = path;
    return 0;
}

void xkist_edeval(t_xkist*) {}

}  // namespace

// Adds the parsed elements to what is already there, so callers that want a replacement clear
// first. Returns 0 or the line reported by the parser, which has been posted by then.
long kist_fromtext(t_kist* x, const char* text, long len)
{
    long line = kist_parse_text(text, len, store_parsed, x->data);
    xkist_dirty(x->data);
    if (line)
        parse_error(x, line);
    return line;
}

// On success the caller owns the block and frees it with sysmem_freeptr. On failure -1 is
// returned, the partial text is freed and the out parameters aren't written.
long kist_totext(t_xkist* d, char** text, long* len)
{
    t_kist_textbuf b = {};
    for (t_kelem* e = d->head; e; e = e->next)
        if (kist_textbuf_line(&b, (short)e->flags, e->index, e->sym, (long)e->count, e->atoms) != 0) {
            kist_textbuf_free(&b);
            return -1;
        }
    // An empty collection never fills the buffer. One zero byte is allocated so that success
    // always gives a real pointer, with length 0.
    if (!b.text) {
        b.text = (char*)sysmem_newptrclear(1);
        if (!b.text)
            return -1;
    }
    *text = b.text;
    *len = b.size;
    return 0;
}

// Returns 0 once the file could be read; parse errors are posted but don't change that. The
// collection is cleared only after the whole file is in memory, so a read error leaves the old
// elements in place.
short kist_fromfile(t_kist* x, const char* name, short path, t_fourcc type)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM) != 0 || !fh) {
        object_error((t_object*)x, "error reading %s", name);
        return -1;
    }
    // The type alone doesn't decide: a file of another type is read as text if its first 64 bytes
    // look like text. Type 0 and plain text skip the test.
    if (type && type != k_text) {
        unsigned char head[64];
        long count = sizeof head;
        // A file shorter than the buffer may report an error and still deliver bytes, so the count
        // decides and not the error alone.
        if (sysfile_read(fh, &count, head) != 0 && count <= 0) {
            count = 0;
        }
        if (count <= 0) {
            sysfile_close(fh);
            object_error((t_object*)x, "error reading %s", name);
            return -1;
        }
        if (looks_binary(head, count)) {
            // binbuf_read opens the file itself by name and path, so this handle is closed first.
            sysfile_close(fh);
            void* b = binbuf_new();
            if (!b || binbuf_read(b, name, path, 1) != 0) {
                if (b)
                    freeobject((t_object*)b);
                object_error((t_object*)x, "error reading %s", name);
                return -1;
            }
            if (xkist_clear(x)) {
                BinbufSource src = {b, 0, 0};
                long line = kist_parse_atoms(binbuf_next, &src, store_parsed, x->data);
                xkist_dirty(x->data);
                if (line)
                    parse_error(x, line);
            }
            freeobject((t_object*)b);
            return 0;
        }
        // The test has moved the position; without this the text would lack its first bytes.
        sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    }
    t_handle h = sysmem_newhandle(0);
    if (!h || sysfile_readtextfile(fh, h, 0, 0) != 0) {
        if (h)
            sysmem_freehandle(h);
        sysfile_close(fh);
        object_error((t_object*)x, "error reading %s", name);
        return -1;
    }
    sysfile_close(fh);
    if (xkist_clear(x))
        kist_fromtext(x, *h, sysmem_handlesize(h));
    sysmem_freehandle(h);
    return 0;
}

// Each check on the saved data comes before the clear, so a box without data, or with a count of
// 0, keeps its present elements.
void kist_load_dictionary(t_kist* x, t_dictionary* box)
{
    t_dictionary* kd = nullptr;
    if (dictionary_getdictionary(box, sym("kist_data"), (t_object**)&kd) != 0 || !kd)
        return;
    t_atom_long count = 0;
    t_atomarray* data = nullptr;
    if (dictionary_getlong(kd, sym("count"), &count) != 0 || !count ||
        dictionary_getatomarray(kd, sym("data"), (t_object**)&data) != 0 || !data)
        return;
    long n = 0;
    t_atom* items = nullptr;
    if (atomarray_getatoms(data, &n, &items) != 0 || n <= 0 || !items)
        return;
    if (!xkist_clear(x))
        return;
    t_xkist* d = x->data;
    for (long i = 0; i < n; i++) {
        if (items[i].type != A_OBJ || !items[i].value.w_obj ||
            object_classname(items[i].value.w_obj) != sym("dictionary"))
            continue;
        auto* ed = (t_dictionary*)items[i].value.w_obj;
        long nkey = 0, nvalue = 0;
        t_atom* key = nullptr;
        t_atom* value = nullptr;
        if (dictionary_getatoms(ed, sym("key"), &nkey, &key) != 0 || nkey < 1 || !key)
            continue;
        // A missing value doesn't drop the key: the element is stored with no atoms.
        if (dictionary_getatoms(ed, sym("value"), &nvalue, &value) != 0)
            nvalue = 0, value = nullptr;
        // The placeholders are filled in copies: the dictionary stays as
        // the patcher saved it.
        t_atom* vals = nvalue > 0 ? (t_atom*)sysmem_newptr((unsigned long)nvalue * sizeof(t_atom)) : nullptr;
        if (nvalue > 0 && !vals)
            continue;
        if (vals) {
            std::memcpy(vals, value, (size_t)nvalue * sizeof(t_atom));
            object_replaceargs(x, nvalue, vals, '#', 1);
        }
        if (key[0].type != A_SYM) {
            xkist_store_index(d, atom_getlong(key), nvalue, vals);
        } else {
            t_atom k = key[0];
            object_replaceargs(x, 1, &k, '#', 1);
            // Filling in a placeholder can change the key's type. If "#1" becomes 5, the key is no
            // longer a symbol and the element is stored under index 5.
            t_symbol* s = k.type == A_SYM ? k.value.w_sym : nullptr;
            if (s) {
                xkist_store_sym(d, s, nvalue, vals);
                // Two keys mean a symbol and an index. The element is stored by symbol, then
                // looked up again to receive its index, since the store call returns nothing.
                if (nkey >= 2)
                    if (t_kelem* e = xkist_find_sym(d, s))
                        xkist_set_index(d, e, atom_getlong(key + 1));
            } else {
                xkist_store_index(d, atom_getlong(&k), nvalue, vals);
            }
        }
        sysmem_freeptr(vals);
    }
    xkist_dirty(d);
}

// The message names for the box class. Those marked A_CANT are called by the kernel with untyped
// arguments and can't be sent as messages from a patch.
void kist_files_init(t_class* c)
{
    class_addmethod(c, (method)kist_read, "read", A_DEFSYM, 0);
    class_addmethod(c, (method)kist_write, "write", A_DEFSYM, 0);
    class_addmethod(c, (method)kist_writeagain, "writeagain", 0);
    class_addmethod(c, (method)kist_readagain, "readagain", 0);
    class_addmethod(c, (method)kist_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)kist_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_addmethod(c, (method)kist_pstate, "pstate", A_CANT, 0);
    class_addmethod(c, (method)kist_open, "open", 0);
    class_addmethod(c, (method)kist_wclose, "wclose", 0);
    class_addmethod(c, (method)kist_filetype, "filetype", A_DEFSYM, 0);
    class_addmethod(c, (method)kist_fileusage, "fileusage", A_CANT, 0);

    class_addattr(c, attribute_new("embed", sym("char"), 0, (method)kist_embed_get, (method)kist_embed_set));
    class_attr_addattr_parse(c, "embed", "style", "symbol", 0, "onoff");
    t_atom label;
    atom_setsym(&label, gensym_tr("Save Data With Patcher"));
    class_attr_addattr_atoms(c, "embed", "label", "symbol", 0, 1, &label);
    class_attr_addattr_parse(c, "embed", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "embed", "basic", "long", 0, "1");

    class_addattr(c, attribute_new("filename", sym("symbol"), 0, (method)kist_filename_get,
                                   (method)kist_filename_set));
    class_attr_addattr_parse(c, "filename", "style", "symbol", 0, "file");
    atom_setsym(&label, gensym_tr("Kist File"));
    class_attr_addattr_atoms(c, "filename", "label", "symbol", 0, 1, &label);
    class_attr_addattr_parse(c, "filename", "invisible", "long", 0, "1");
}

// The calls the editor makes on its owner, the shared record: okclose before closing, edclose on
// closing and edsave on saving.
void xkist_files_init(t_class* c)
{
    class_addmethod(c, (method)xkist_edclose, "edclose", A_CANT, 0);
    class_addmethod(c, (method)xkist_okclose, "okclose", A_CANT, 0);
    class_addmethod(c, (method)xkist_edsave, "edsave", A_CANT, 0);
    class_addmethod(c, (method)xkist_edeval, "edeval", A_CANT, 0);
}
