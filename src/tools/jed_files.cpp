// jed_files.cpp: text into and out of a text editor window: opening files,
// atom lists and the open dialog, the text messages, and saving. A file is
// outside input: one too large is refused before it is read, one that is
// no text opens untitled so that saving never writes text over it, and
// saving replaces the file whole or leaves it as it was.

#include "tools/jed.h"

#include <cstring>
#include <string>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "kernel/binbuf_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/charset.h"
#include "kiv/dispatch.h"
#include "kiv/filedialogs.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/jwind.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "shell/alerts.h"
#include "tools/code_editor.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kBinaryPatcher = KIV_FOURCC('k', 'i', 'v', 'b');

// A file the user asked to open as text did not open: the cause in words on
// a line of its own after the line that gives the code, and the console
// brought forward, or the user would not see why nothing opened.
void open_failed(const char* filename, const char* cause)
{
    if (cause)
        error("%s: %s", filename, cause);
    post_shownew();
}

bool valid_utf8(const char* text, long length)
{
    return charset_isvalidutf8(text, length, nullptr) != 0;
}

// The text as UTF-8 in a new buffer when it needs converting (then *made),
// else the text itself; null with *err set when the converter gives none.
const char* as_utf8(const char* text, t_symbol* encoding, char** made, t_kiv_err* err)
{
    *made = nullptr;
    if (!encoding || encoding == S("utf-8"))
        return text;
    long size = 0;
    *err = charset_convert(encoding, text, (long)strlen(text), S("utf-8"), made, &size);
    if (*err || !*made) {
        if (!*err)
            *err = -1;
        return nullptr;
    }
    return *made;
}

std::string whole_text(t_jed* x)
{
    return x->editor ? x->editor->getDocument().getAllContent().toStdString() : std::string();
}

t_handle text_handle(const std::string& text)
{
    t_handle h = sysmem_newhandle((long)text.size() + 1);
    if (h)
        memcpy(*h, text.c_str(), text.size() + 1);
    return h;
}

// Text with a NUL before its end came from no text file.
bool holds_nul(t_handle h, long size) { return memchr(*h, 0, (size_t)size) != nullptr; }

// What reading the file as text converts, from its own bytes: an encoding
// other than UTF-8 and line ends other than LF; null when it is kept as it is.
t_symbol* conversion_of(const char* filename, short path)
{
    t_filehandle fh = nullptr;
    char* raw = nullptr;
    long size = 0;
    if (path_opensysfile(filename, path, &fh, READ_PERM))
        return nullptr;
    bool read = sysfile_geteof(fh, &size) == 0 && sysfile_readtoptr(fh, &raw) == 0 && raw;
    sysfile_close(fh);
    if (!read) {
        if (raw)
            sysmem_freeptr(raw);
        return nullptr;
    }
    const char* encoding = nullptr;
    bool bom16 = size >= 2 && (((unsigned char)raw[0] == 0xff && (unsigned char)raw[1] == 0xfe) ||
                               ((unsigned char)raw[0] == 0xfe && (unsigned char)raw[1] == 0xff));
    if (bom16 || memchr(raw, 0, (size_t)size))
        encoding = "UTF-16";
    else if (!valid_utf8(raw, size))
        encoding = "Mac Roman";
    const char* breaks = nullptr;
    if (const char* cr = (const char*)memchr(raw, '\r', (size_t)size))
        breaks = cr + 1 < raw + size && cr[1] == '\n' ? "CR LF" : "CR";
    sysmem_freeptr(raw);
    if (!encoding && !breaks)
        return nullptr;
    std::string note;
    if (encoding)
        note = std::string("as ") + encoding;
    if (breaks)
        note += std::string(encoding ? " " : "") + "with " + breaks + " line ends";
    return gensym(note.c_str());
}

}  // namespace

long jed_settext_msg(t_jed* x, const char* text, t_symbol* encoding)
{
    return jed_settext(x, text, encoding);
}

long jed_gettext(t_jed* x, char** out)
{
    if (!x || !x->editor || !out)
        return -1;
    std::string text = whole_text(x);
    char* p = sysmem_newptrclear((long)text.size() + 1);
    if (!p)
        return -1;
    memcpy(p, text.data(), text.size());
    *out = p;
    return 0;
}

long jed_inserttext(t_jed* x, const char* text, t_symbol* encoding)
{
    if (!x || !x->editor || !text)
        return -1;
    char* made = nullptr;
    t_kiv_err err = 0;
    const char* utf8 = as_utf8(text, encoding, &made, &err);
    if (!utf8)
        return err;
    x->editor->getEditor().insertTextAtCaret(juce::String::fromUTF8(utf8));
    x->editor->getEditor().scrollToKeepCaretOnScreen();
    if (made)
        sysmem_freeptr(made);
    return 0;
}

long jed_normalize_msg(t_jed* x)
{
    if (x && x->editor)
        x->editor->normalize();
    return 0;
}

long jed_saveto_msg(t_jed* x, const char* name, long path, long flag)
{
    return jed_saveto(x, name, path, flag);
}

extern "C" long jed_settext(t_jed* x, const char* text, t_symbol* encoding)
{
    if (!x || !x->editor || !text)
        return -1;
    if (!encoding)
        encoding = valid_utf8(text, -1) ? S("utf-8") : S("macroman");
    char* made = nullptr;
    t_kiv_err err = 0;
    const char* utf8 = as_utf8(text, encoding, &made, &err);
    if (!utf8)
        return err;
    x->editor->setText(juce::String::fromUTF8(utf8), false, true);
    object_attr_setchar(x, S("dirty"), 0);
    if (made)
        sysmem_freeptr(made);
    return 0;
}

extern "C" long jed_saveto(t_jed* x, const char* name, long path, long)
{
    if (!x || !name)
        return -1;
    std::string text = whole_text(x);
    t_handle h = text_handle(text);
    if (!h) {
        error("%s: error allocating memory to write file", name);
        return -1;
    }
    bool failed = false;
    bool saved = false;
    if (x->owner && zgetfn(x->owner, S("edsave"))) {
        auto fn = (long (*)(t_object*, t_handle, long, const char*, short))zgetfn(x->owner,
                                                                                 S("edsave"));
        saved = fn(x->owner, h, (long)text.size(), name, (short)path) != 0;
    }
    if (!saved) {
        // Written whole beside the file and renamed over it, so a failure
        // leaves the old file as it was.
        std::string lf = jed_normalizedtext(juce::String::fromUTF8(*h)).toStdString();
        if (short err = path_replacefilecontent(name, (short)path, lf.data(), (long)lf.size(),
                                                kText)) {
            error("%s: error %d writing file", name, (int)err);
            failed = true;
        } else if (x->readas) {
            // Saving writes UTF-8 with LF line ends whatever the file held:
            // said once, as the file's own bytes change.
            post("%s: saved as UTF-8 with LF line ends; it was read %s", name, x->readas->name);
            x->readas = nullptr;
        }
    }
    sysmem_freehandle(h);
    jed_filename(x, name, path);
    if (!failed) {
        object_attr_setchar(x, S("dirty"), 0);
        if (x->editor)
            x->editor->getDocument().setSavePoint();
    }
    jed_updatesyntax(x);
    return failed ? -1 : 0;
}

extern "C" void jed_openfile(const char* filename, short path)
{
    if (!filename)
        return;
    short count = 0;
    t_fourcc types[64];
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    t_fourcc type = 0;
    fileformat_filetype(filename, path, &type, types, count, 1);
    t_handle h = nullptr;
    long size = 0;
    bool untitled = false;
    if (type == kBinaryPatcher) {
        void* b = binbuf_new();
        if (!b)
            return;
        if (short err = binbuf_read(b, filename, path, 1)) {
            error("%s: read failed error %d", filename, (int)err);
            open_failed(filename, file_platform_errtext(err));
            object_free(b);
            return;
        }
        h = sysmem_newhandle(0);
        if (!h || binbuf_totext(b, h, &size)) {
            binbuf_clear((t_binbuf*)b);
            if (h)
                sysmem_freehandle(h);
            object_free(b);
            memouch();
            return;
        }
        object_free(b);
        char suffix[FILEFORMAT_MAXSUFFIXES];
        fileformat_suffix(filename, suffix);
        untitled = *suffix && !fileformat_suffixcouldmap(filename, kText);
    } else {
        t_filehandle fh = nullptr;
        short err = path_opensysfile(filename, path, &fh, READ_PERM);
        long length = 0;
        if (!err && sysfile_geteof(fh, &length) == 0 && length > JED_MAXFILESIZE) {
            error("%s: too large to open as text (over 64 MiB)", filename);
            open_failed(filename, nullptr);
            sysfile_close(fh);
            return;
        }
        h = err ? nullptr : sysmem_newhandle(0);
        // The text reader fails with -1 on bytes that are text in no
        // encoding it knows.
        const char* cause = err ? file_platform_errtext(err) : nullptr;
        if (!err && (!h || sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_LF))) {
            err = -1;
            cause = h ? "the file is not text" : "out of memory";
        }
        if (fh)
            sysfile_close(fh);
        if (err) {
            if (h)
                sysmem_freehandle(h);
            error("%s: can't open, error %d", filename, (int)err);
            open_failed(filename, cause);
            return;
        }
        size = sysmem_handlesize(h);
        untitled = holds_nul(h, size);
    }
    t_jed* x = (t_jed*)jed_new(nullptr, 0);
    if (!x) {
        sysmem_freehandle(h);
        return;
    }
    sysmem_resizehandle(h, size + 1);
    (*h)[size] = 0;
    if (untitled)
        object_attr_setsym(x, S("title"), jwind_nextuntitled());
    else
        jed_filename(x, filename, path);
    jed_updatesyntax(x);
    jed_settext(x, *h, valid_utf8(*h, size) ? S("utf-8") : S("macroman"));
    sysmem_freehandle(h);
    if (!untitled && type != kBinaryPatcher)
        x->readas = conversion_of(filename, path);
}

extern "C" void jed_binbuf(void* b)
{
    if (!b)
        return;
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    if (!h || binbuf_totext(b, h, &size)) {
        binbuf_clear((t_binbuf*)b);
        if (h)
            sysmem_freehandle(h);
        memouch();
        return;
    }
    t_jed* x = (t_jed*)jed_new(nullptr, 0);
    if (x) {
        sysmem_resizehandle(h, size + 1);
        (*h)[size] = 0;
        jed_settext(x, *h, S("utf-8"));
    }
    sysmem_freehandle(h);
}

extern "C" void jed_open(void)
{
    short count = 0;
    t_fourcc types[64];
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    dialog_setkey(KIV_FOURCC('o', 't', 'x', 't'));
    char name[PATH_NAME_SIZE] = "";
    short path = 0;
    t_fourcc type = 0;
    if (open_dialog(name, &path, &type, types, count) == 0)
        jed_openfile(name, path);
}
