// jed.cpp: the text editor window. A `jed` owns its window and the editor
// frame inside it; an owner, when there is one, may take over saving,
// closing, placement, syntax and commands, and hears the final text when the
// editor goes. Everything runs on the main thread.

#include "tools/jed.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "graphics/font_panel.h"
#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/eventcontext.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "object/attr_give.h"
#include "patcher/clipboard_internal.h"
#include "tools/code_editor.h"
#include "tools/codebox.h"
#include "tools/error_marks.h"
#include "tools/find_bar.h"

namespace {

// Runs a text editor window as an object: jed_initclass registers its attributes, messages and
// commands, jed_new builds the frame with its editor and then the window, and jed_free hands the
// text to the owner before taking everything down. Many requests follow one pattern: ask the owner
// if it has a method of that name, otherwise use the editor, the window or a stored value. The
// editor pointer is borrowed from the frame and is fetched again when a syntax change rebuilds the
// frame's children. One default font is shared between editors.
t_class* s_jed_class = nullptr;
// Set first in jed_initclass, then changed by the preference setter and by each apply_font, so a
// new editor starts with the font last applied in another one.
t_symbol* s_default_fontname = nullptr;
double s_default_fontsize = 12.0;

t_symbol* S(const char* s) { return gensym(s); }

bool has_method(t_object* o, const char* name) { return o && zgetfn(o, S(name)); }

struct SyntaxEntry {
    const char* suffix;
    const char* syntax;
};
// Compared exactly, case included, with the file name from its last dot on: "filter.cp" gives
// ".cpp", "a.b.js" gives ".js", and "x.JS" matches nothing.
const SyntaxEntry s_syntaxes[] = {
    {".cp", ".cpp"}, {".cpp", ".cpp"}, {".js", ".js"}, {".lua", ".lua"}, {".vogexpr", ".vogexpr"},
};

// Null while there is no editor. Fetch it anew for each use instead of keeping it, because
// jed_updatesyntax can put another editor in its place.
JedCodeEditorComponent* code_editor(t_jed* x) { return x->editor ? &x->editor->getEditor() : nullptr; }

juce::CodeDocument* document(t_jed* x) { return x->editor ? &x->editor->getDocument() : nullptr; }

// The chosen name stays in fontname and becomes the default; only the drawn font is forced to a
// fixed width. Face 1 is bold, 2 italic and 3 both. The drawn size is multiplied by the global
// font scale, so 12 at a scale of 1.5 is drawn at 18 while the unscaled 12 is what is stored.
void apply_font(t_jed* x)
{
    t_symbol* name = x->fontname ? x->fontname : s_default_fontname;
    // The toolkit's editor lays text out in columns of one width: a
    // proportional font would put the caret and selection beside the text.
    t_symbol* shown = fontpanel_enforce_fixedwidth(name);
    bool bold = x->fontface == 1 || x->fontface == 3, italic = x->fontface == 2 || x->fontface == 3;
    juce::Font f = font_make(shown->name, bold, italic,
                             (float)(x->fontsize * jgraphics_getfontscale()));
    f.setUnderline(false);
    if (JedCodeEditorComponent* ed = code_editor(x))
        ed->setEditorFont(f);
    s_default_fontname = name;
    s_default_fontsize = x->fontsize;
}

// Puts a mark in the editor for each stored error dictionary, which is how jed_updatesyntax
// restores the marks after a rebuild.
void add_marks(t_jed* x)
{
    if (!x->editor)
        return;
    for (long i = 0, n = (long)linklist_getsize(x->errors); i < n; ++i)
        jed_addmarkfromdictionary(x->editor->getAnnotations(),
                                  (t_dictionary*)linklist_getindex(x->errors, i));
}

// ---- find ----

void show_hit(t_jed* x, int at, int length)
{
    // Callers must have checked that an editor exists. The caret ends up behind the hit, and both
    // searches rely on that: find_next goes on from there, and find_prev has to step back over the
    // hit.
    JedCodeEditorComponent* ed = code_editor(x);
    juce::CodeDocument& doc = ed->getDocument();
    ed->moveCaretTo(juce::CodeDocument::Position(doc, at + length), false);
    ed->selectRegion(juce::CodeDocument::Position(doc, at),
                     juce::CodeDocument::Position(doc, at + length));
    ed->grabKeyboardFocus();
}

// Searches from the caret on, ignoring case, then once more from the top. Looking for "abc" in
// "abcabc", a caret at 0 finds 0 and moves to 3, the next search finds 3 and moves to 6, and the
// one after that finds nothing ahead and wraps to 0.
void find_next(t_jed* x)
{
    if (!x->editor || !x->frame || !x->frame->getFindBar())
        return;
    juce::String what = x->frame->getFindBar()->getFindText();
    if (what.isEmpty())
        return;
    juce::String text = document(x)->getAllContent();
    int from = code_editor(x)->getCaretPos().getPosition();
    int at = text.indexOfIgnoreCase(from, what);
    if (at < 0)
        at = text.indexOfIgnoreCase(0, what);
    if (at >= 0)
        show_hit(x, at, what.length());
}

void find_prev(t_jed* x)
{
    if (!x->editor || !x->frame || !x->frame->getFindBar())
        return;
    juce::String what = x->frame->getFindBar()->getFindText();
    if (what.isEmpty())
        return;
    juce::String text = document(x)->getAllContent();
    int caret = code_editor(x)->getCaretPos().getPosition();
    // Leaving out the character before the caret keeps the hit just shown from matching again. In
    // "abcabc" with the caret at 6, the part searched is "abcab", which gives 0. With the caret
    // then at 3 it is "ab", so the search wraps to the last hit, 3. A caret at 0 or 1 wraps at
    // once.
    int at = caret - 1 > 0 ? text.substring(0, caret - 1).lastIndexOfIgnoreCase(what) : -1;
    if (at < 0)
        at = text.lastIndexOfIgnoreCase(what);
    if (at >= 0)
        show_hit(x, at, what.length());
}

// ---- commands ----

// A command the editor itself carries out; handled whether or not an editor
// is showing.
template <auto Op>
long cmd_editor(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    // The member function is a template argument, so each command becomes a plain function that
    // can be registered with the class. rv must be valid here; jed_dispatch supplies a scratch
    // atom when its own caller passed none.
    if (JedCodeEditorComponent* ed = code_editor(x))
        (ed->*Op)();
    atom_setlong(rv, 1);
    return 0;
}

// A command the window carries out, by the message of that name.
template <const char* Message>
long cmd_window(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (x->wind)
        object_method(x->wind, S(Message));
    atom_setlong(rv, 1);
    return 0;
}
// A string literal cannot be a template argument, so the messages for cmd_window are named arrays.
constexpr char kSave[] = "save";
constexpr char kSaveAs[] = "saveas";

long cmd_clr(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    // Inserting empty text replaces the selection with nothing, which deletes it without touching
    // the clipboard.
    if (JedCodeEditorComponent* ed = code_editor(x))
        ed->insertTextAtCaret({});
    atom_setlong(rv, 1);
    return 0;
}

long cmd_selectall(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (JedCodeEditorComponent* ed = code_editor(x)) {
        juce::CodeDocument& doc = ed->getDocument();
        ed->selectRegion(juce::CodeDocument::Position(doc, 0),
                         juce::CodeDocument::Position(doc, doc.getNumCharacters()));
    }
    atom_setlong(rv, 1);
    return 0;
}

// activateFind changes only visibility and focus, so the frame has to lay out its children again
// to make room for the bar.
long cmd_find(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (x->frame && x->frame->getFindBar()) {
        x->frame->getFindBar()->activateFind(true);
        x->frame->resized();
    }
    atom_setlong(rv, 1);
    return 0;
}

long cmd_findnext(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    find_next(x);
    atom_setlong(rv, 1);
    return 0;
}

long cmd_findprev(t_jed* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    find_prev(x);
    atom_setlong(rv, 1);
    return 0;
}

long enable_always(t_jed*, t_symbol*) { return 1; }

long enable_selection(t_jed* x, t_symbol*)
{
    JedCodeEditorComponent* ed = code_editor(x);
    return ed && !ed->getHighlightedRegion().isEmpty() ? 1 : 0;
}

long enable_paste(t_jed*, t_symbol*)
{
    t_clipboard clip{};
    return clipboard_hasdatatype(&clip, CLIPBOARD_TEXT) ||
                   clipboard_hasdatatype(&clip, CLIPBOARD_JSON)
               ? 1
               : 0;
}

long enable_undo(t_jed* x, t_symbol*)
{
    juce::CodeDocument* doc = document(x);
    return doc && doc->getUndoManager().canUndo() ? 1 : 0;
}

long enable_redo(t_jed* x, t_symbol*)
{
    juce::CodeDocument* doc = document(x);
    return doc && doc->getUndoManager().canRedo() ? 1 : 0;
}

// Every command: the owner first (inside its top patcher's event), then
// the editor's own handler.
long jed_dispatch(t_jed* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    // The flag context records whether an event was begun, so that eventcontext_end runs only to
    // match it. An owner without a patcher under #P is still asked, just without that event around
    // the call.
    t_object* patcher = nullptr;
    bool context = false;
    if (x->owner && object_obex_lookup(x->owner, S("#P"), &patcher) == 0 && patcher) {
        eventcontext_begin(0, 0, jpatcher_get_toppatcher(patcher), nullptr);
        context = true;
    }
    bool done = false;
    // The owner takes a command over only when its method both succeeds and gives a nonzero
    // result. If its "copy" answers 0, the editor still copies, and the owner's answer does not
    // reach rv.
    if (has_method(x->owner, s->name)) {
        t_atom result;
        atom_setlong(&result, 0);
        done = object_method_typed(x->owner, s, ac, av, &result) == 0 &&
               atom_getlong(&result) != 0;
        if (done && rv)
            *rv = result;
    }
    if (!done) {
        t_atom scratch;
        object_handlecommand((t_object*)x, s, ac, av, rv ? rv : &scratch);
    }
    if (context)
        eventcontext_end();
    return 0;
}

// ---- attributes ----

t_kiv_err visible_set(t_jed* x, t_object*, long ac, t_atom* av)
{
    // The value is not stored here. jed_vis and jed_invis change the field after telling the
    // window, which keeps flag and window in step.
    if (ac < 1 || !av)
        return -1;
    if (atom_getlong(av))
        object_method(x, S("vis"));
    else
        object_method(x, S("invis"));
    return 0;
}

// The cast makes the 255 stored by jed_vis read back as 255, not as -1 where char is signed.
t_kiv_err listwindow_get(t_jed* x, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, (unsigned char)x->visible);
}

// Writes the same byte as the visible attribute but leaves the window alone. jed_invis goes by
// this byte, so after a 0 it no longer hides the window.
t_kiv_err listwindow_set(t_jed* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    x->visible = (char)atom_getlong(av);
    return 0;
}

// Worked out on each read from the owner or the file name, so it follows a new name at once;
// x->syntax is not consulted.
t_kiv_err syntax_get(t_jed* x, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, jed_computesyntax(x));
}

t_kiv_err syntax_set(t_jed* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    x->syntax = atom_getsym(av);
    return 0;
}

// Only a negative path together with a file name is turned into a full path. The path of 0 that a
// new editor has, or a failed conversion, gives the file name as it stands.
t_kiv_err filepath_get(t_jed* x, t_object*, long* ac, t_atom** av)
{
    t_symbol* name = x->filename ? x->filename : S("");
    if (x->path < 0 && *name->name) {
        char full[PATH_NAME_SIZE];
        if (path_topathname(x->path, name->name, full) == 0)
            return attr_give_sym(ac, av, S(full));
    }
    return attr_give_sym(ac, av, name);
}

t_kiv_err wind_get(t_jed* x, t_object*, long* ac, t_atom** av)
{
    return attr_give_obj(ac, av, x->wind);
}

using RectFn = long (*)(t_object*, t_jed*, double*);

// Serves getters and setters alike: r holds x, y, width and height, and the owner may rewrite it.
// Nonzero means the owner has dealt with the request; 0 also covers having no owner or no such
// method.
long ask_owner_rect(t_jed* x, const char* selector, double* r)
{
    if (!has_method(x->owner, selector))
        return 0;
    auto fn = (RectFn)zgetfn(x->owner, S(selector));
    return fn(x->owner, x, r);
}

// When this returns false, r has not been touched.
bool window_rect(t_jed* x, double* r)
{
    if (!x->wind)
        return false;
    t_rect got{};
    if (!object_method(x->wind, S("getrect"), &got))
        return false;
    r[0] = got.x, r[1] = got.y, r[2] = got.width, r[3] = got.height;
    return true;
}

t_kiv_err rect_get_as(t_jed* x, const char* owner_selector, long* ac, t_atom** av)
{
    double r[4] = {x->rect[0], x->rect[1], x->rect[2], x->rect[3]};
    // The owner is asked first, then the window, and the stored rect comes last. It is copied
    // again here because an owner that answers 0 may already have written into r.
    if (!ask_owner_rect(x, owner_selector, r) && !window_rect(x, r))
        std::copy(x->rect, x->rect + 4, r);
    return attr_give_rect(ac, av, r);
}

t_kiv_err rect_get(t_jed* x, t_object*, long* ac, t_atom** av)
{
    return rect_get_as(x, "getrect", ac, av);
}

t_kiv_err windowrect_get(t_jed* x, t_object*, long* ac, t_atom** av)
{
    return rect_get_as(x, "getwindowrect", ac, av);
}

// Fewer than four numbers are refused before anything changes. An owner that answers nonzero keeps
// the window from being moved here. With store_first, x->rect is written when the owner handled
// the request or there is no window; otherwise the window alone is moved. The old x->rect does no
// harm then, since rect_get_as reads it only when neither owner nor window answers.
t_kiv_err rect_set_as(t_jed* x, const char* owner_selector, bool store_first, long ac, t_atom* av)
{
    if (ac < 4 || !av)
        return -1;
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = atom_getfloat(av + i);
    bool handled = ask_owner_rect(x, owner_selector, r) != 0;
    if (store_first && (handled || !x->wind)) {
        std::copy(r, r + 4, x->rect);
        return 0;
    }
    if (!handled && x->wind) {
        t_rect to = {r[0], r[1], r[2], r[3]};
        object_method(x->wind, S("setrect"), &to);
    }
    return 0;
}

t_kiv_err rect_set(t_jed* x, t_object*, long ac, t_atom* av)
{
    return rect_set_as(x, "setrect", true, ac, av);
}

t_kiv_err windowrect_set(t_jed* x, t_object*, long ac, t_atom* av)
{
    return rect_set_as(x, "setwindowrect", false, ac, av);
}

// ---- messages ----

long jed_gettypelist(t_jed* x, long* count, t_fourcc** types)
{
    // Without an owner's method, the caller gets a newly allocated array of one element, and count
    // is set only once the allocation has succeeded.
    if (!x || !count || !types)
        return -1;
    if (has_method(x->owner, "gettypelist"))
        return (long)(t_atom_long)((void* (*)(t_jed*, long*, t_fourcc**))zgetfn(
            x->owner, S("gettypelist")))(x, count, types);
    *types = (t_fourcc*)sysmem_newptr(sizeof(t_fourcc));
    if (!*types)
        return -1;
    (*types)[0] = KIV_FOURCC('T', 'E', 'X', 'T');
    *count = 1;
    return 0;
}

// The buffer ext must have room for whatever the owner writes, and for at least the 5 bytes of
// ".txt" with its terminator.
long jed_getdefext(t_jed* x, char* ext)
{
    if (!x || !ext)
        return -1;
    if (has_method(x->owner, "getdefext"))
        return (long)(t_atom_long)((void* (*)(t_jed*, char*))zgetfn(x->owner, S("getdefext")))(x, ext);
    strcpy(ext, ".txt");
    return 0;
}

long jed_getdeftype(t_jed* x, t_fourcc* type)
{
    if (!x || !type)
        return -1;
    if (has_method(x->owner, "getdeftype"))
        return (long)(t_atom_long)((void* (*)(t_jed*, t_fourcc*))zgetfn(x->owner,
                                                                           S("getdeftype")))(x, type);
    *type = KIV_FOURCC('T', 'E', 'X', 'T');
    return 0;
}

void jed_getwind(t_jed* x, t_object** out)
{
    if (out)
        *out = x->wind;
}

void jed_getcomponent(t_jed* x, juce::Component** out)
{
    if (out)
        *out = x->frame;
}

// The focus is requested only if the editor is really on screen by now, as a component that is not
// showing cannot take it.
void jed_vis(t_jed* x)
{
    if (!x->wind)
        return;
    object_method(x->wind, S("vis"));
    x->visible = (char)255;
    if (JedCodeEditorComponent* ed = code_editor(x))
        if (ed->isShowing())
            ed->grabKeyboardFocus();
}

// Does nothing without a window or when the flag is already 0, so jed_free can call it in either
// state.
void jed_invis(t_jed* x)
{
    if (x->wind && x->visible) {
        object_method(x->wind, S("invis"));
        x->visible = 0;
    }
}

long jed_getpath(t_jed* x, short* out)
{
    if (!x || !out)
        return -1;
    *out = x->path;
    return 0;
}

// The default, 3 for a scratch editor and 0 otherwise, is in place before the owner is asked, so
// an owner that writes nothing leaves it standing.
void jed_okclose(t_jed* x, char* prompt, short* result)
{
    if (!result)
        return;
    *result = x->scratch ? 3 : 0;
    if (has_method(x->owner, "okclose"))
        ((void (*)(t_object*, char*, short*))zgetfn(x->owner, S("okclose")))(x->owner, prompt,
                                                                             result);
}

// Freeing runs jed_free, so x must not be used after this returns. jed_wclose differs in that it
// only sends the window its close message.
void jed_close(t_jed* x) { object_free(x); }

void jed_wclose(t_jed* x)
{
    if (x->wind)
        object_method(x->wind, S("close"));
}

// The owner's return value counts only if it also sets flag: 0 with flag 1 disables the command,
// while 1 with flag 0 is ignored and the editor's own enabler decides. The result is returned as
// well as stored, so answer may be null.
long jed_updatecommand(t_jed* x, t_symbol* cmd, long* answer)
{
    long result = 0;
    bool handled = false;
    if (x->owner && has_method(x->owner, "updatecommand")) {
        long flag = 0;
        long r = (long)(t_atom_long)object_method(x->owner, S("updatecommand"), cmd, &flag);
        if (flag) {
            handled = true;
            result = r;
        }
    }
    if (!handled && cmd)
        result = object_commandenabled((t_object*)x, cmd);
    if (answer)
        *answer = result;
    return result;
}

// An empty name or a size of 0 keeps the present value, but the face is replaced every time. Only
// its two low bits are kept, so 7 becomes 3, bold and italic.
void jed_fontinfochanged(t_jed* x)
{
    t_symbol* name = nullptr;
    double size = 0;
    long face = 0;
    fontpanel_clientwindow_getfontinfo((t_object*)x, &name, &size, &face);
    if (name && *name->name)
        x->fontname = name;
    if (size > 0)
        x->fontsize = size;
    x->fontface = (unsigned char)(face & 3);
    apply_font(x);
}

void jed_errorstatuschanged(t_jed* x)
{
    if (x->frame && x->frame->getStatusLine())
        x->frame->getStatusLine()->repaint();
}

// Without an owner that has this method, *out stays as it was, so the caller must give it a value
// beforehand.
void jed_geterrorstatus(t_jed* x, char** out)
{
    if (x->owner && has_method(x->owner, "geterrorstatus"))
        object_method(x->owner, S("geterrorstatus"), out);
}

void jed_scroll(t_jed* x, long a, long b)
{
    JedCodeEditorComponent* ed = code_editor(x);
    if (!ed)
        return;
    juce::CodeDocument& doc = ed->getDocument();
    long end = b - a < a ? a : b - a;
    ed->selectRegion(juce::CodeDocument::Position(doc, (int)a), juce::CodeDocument::Position(doc, (int)end));
}

// Lines count from 1 here and from 0 in the document: 5 selects index 4, and 0 or less selects the
// first line. The min keeps a huge n from overflowing int. Column 1000 is pulled back to the end
// of a shorter line, while a longer line is selected only up to that column. A number past the
// last line leaves the caret at the end of the text with nothing selected.
void jed_selectline(t_jed* x, long n)
{
    JedCodeEditorComponent* ed = code_editor(x);
    if (!ed)
        return;
    juce::CodeDocument& doc = ed->getDocument();
    int line = n > 0 ? (int)std::min<long>(n - 1, INT_MAX) : 0;
    juce::CodeDocument::Position start(doc, line, 0), end(doc, line, 1000);
    ed->moveCaretTo(start, false);
    ed->moveCaretTo(end, true);
    ed->scrollToKeepCaretOnScreen();
}

void jed_findnextclicked(t_jed* x) { find_next(x); }

void jed_findprevclicked(t_jed* x) { find_prev(x); }

void jed_finddoneclicked(t_jed* x)
{
    if (x->frame && x->frame->getFindBar()) {
        x->frame->getFindBar()->activateFind(false);
        x->frame->resized();
    }
}

// Registered for the find bar's text-change and Select All messages, so typing in the field does
// not start a search by itself.
void jed_findnothing(t_jed*) {}

void jed_findresultsclicked(t_jed*, double, double) {}

// Works on its own clone, so the stored error does not depend on the sender keeping its
// dictionary. The clone is marked at once if there is an editor and is also kept in the list,
// where add_marks finds it after a rebuild. An argument that is not a dictionary is ignored and
// still returns 0.
t_kiv_err jed_seterror(t_jed* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return 0;
    auto* d = (t_dictionary*)atom_getobj(av);
    if (!d || !object_classname_compare(d, S("dictionary")))
        return 0;
    t_dictionary* copy = dictionary_new();
    if (!copy)
        return -1;
    dictionary_clone_to_existing(d, copy);
    if (x->editor)
        jed_addmarkfromdictionary(x->editor->getAnnotations(), copy);
    linklist_append(x->errors, copy);
    return 0;
}

// Marks and list are cleared together: if the list stayed, the next rebuild in jed_updatesyntax
// would bring the old marks back. A new empty list follows because jed_seterror appends to it.
t_kiv_err jed_clearerrors(t_jed* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (x->editor)
        x->editor->getAnnotations().clearAnnotations();
    object_free(x->errors);
    x->errors = linklist_new();
    return 0;
}

// The order matters. The text is read while the frame still holds the editor, and the owner hears
// it before anything is deleted. The editor goes with its frame, so both pointers are cleared
// before the window is freed; a message arriving during that step then finds null instead of a
// deleted editor.
void jed_free(t_jed* x)
{
    jed_invis(x);
    if (x->owner && x->editor) {
        std::string text = x->editor->getDocument().getAllContent().toStdString();
        // The size passed on is the UTF-8 byte count without the terminator: "abc" makes a handle
        // of 4 bytes and a size of 3. The handle is freed right after the call, so the owner must
        // copy whatever it wants to keep.
        t_handle h = sysmem_newhandle((long)text.size() + 1);
        if (!h) {
            error("jed_free: error allocating memory");
        } else {
            memcpy(*h, text.c_str(), text.size() + 1);
            object_method(x->owner, S("edclose"), h, (void*)(t_atom_long)text.size(), x);
            sysmem_freehandle(h);
        }
    }
    delete x->frame;
    x->frame = nullptr;
    x->editor = nullptr;
    if (x->wind)
        object_free(x->wind);
    x->wind = nullptr;
    object_unregister(x);
    if (x->errors)
        object_free(x->errors);
    x->errors = nullptr;
    fontpanel_clientwindow_free((t_object*)x);
}

// ---- preferences ----

t_kiv_err pref_fontname_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, s_default_fontname);
}

// Takes effect for editors made afterwards; open ones go on using the name in their own fontname.
t_kiv_err pref_fontname_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    s_default_fontname = fontpanel_enforce_fixedwidth(atom_getsym(av));
    return 0;
}

t_kiv_err pref_fontsize_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, s_default_fontsize);
}

t_kiv_err pref_fontsize_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    s_default_fontsize = atom_getfloat(av);
    return 0;
}

void add_offset_attr(t_class* c, const char* name, const char* type, long offset, long flags = 0)
{
    class_addattr(c, attr_offset_new(name, S(type), flags, nullptr, nullptr, offset));
}

// No field offset is given, so the two accessors do all the work. A null setter goes with
// ATTR_FLAG_NOSET.
void add_attr(t_class* c, const char* name, const char* type, method get, method set,
              long flags = 0)
{
    class_addattr(c, attribute_new(name, S(type), flags, get, set));
}

void add_rect_attr(t_class* c, const char* name, method get, method set)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, get, set, 0,
                                           (long)offsetof(t_jed, rect)));
}

}  // namespace

extern "C" {

// A symbol from the owner wins over the file name. Without one, a missing name, a missing dot or
// an unlisted suffix gives the empty symbol. Equal strings share one symbol, so results can be
// compared by pointer.
t_symbol* jed_computesyntax(t_jed* x)
{
    if (x->owner && has_method(x->owner, "getsyntax")) {
        t_symbol* answer = nullptr;
        object_method(x->owner, S("getsyntax"), &answer, x);
        if (answer)
            return answer;
        // Null falls back to the suffix, as without an owner.
    }
    const char* name = x->filename ? x->filename->name : "";
    const char* dot = strrchr(name, '.');
    if (!*name || !dot)
        return S("");
    for (const auto& e : s_syntaxes)
        if (strcmp(dot, e.suffix) == 0)
            return S(e.syntax);
    return S("");
}

// Rebuilds only when the syntax differs from the stored one. The text must be taken out before
// rebuildChildren, and the editor pointer fetched again after it, before font, text and marks are
// put back. Clearing the annotations ahead of add_marks keeps a mark from appearing twice.
void jed_updatesyntax(t_jed* x)
{
    t_symbol* now = jed_computesyntax(x);
    if (now == x->syntax || !x->frame)
        return;
    x->syntax = now;
    juce::String text = x->editor ? x->editor->getDocument().getAllContent() : juce::String();
    x->frame->rebuildChildren();
    x->editor = x->frame->getTextEditor();
    apply_font(x);
    x->editor->setText(text, false, true);
    x->editor->getAnnotations().clearAnnotations();
    add_marks(x);
}

// A null name becomes the empty symbol. The title is set through its attribute, not by writing the
// field. The frame keeps its present syntax until jed_updatesyntax is called.
void jed_filename(t_jed* x, const char* name, long path)
{
    if (!x)
        return;
    x->filename = S(name ? name : "");
    x->path = (short)path;
    object_attr_setsym(x, S("title"), x->filename);
}

long jed_filename_msg(t_jed* x, const char* name, long path)
{
    if (!x)
        return -1;
    jed_filename(x, name, path);
    return 0;
}

t_object* jed_new(t_object* owner, long flags)
{
    if (!s_jed_class)
        jed_initclass();
    auto* x = (t_jed*)object_alloc(s_jed_class);
    if (!x)
        return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    object_attr_setchar(x, S("fontpanel_isfixedwidth"), 1);
    x->owner = owner;
    x->filename = S("");
    x->title = S("");
    x->path = 0;
    x->dirty = x->visible = x->scratch = 0;
    x->rect[0] = x->rect[1] = 0;
    x->rect[2] = 640;
    x->rect[3] = 480;
    x->errors = linklist_new();
    x->readas = nullptr;
    // Needs the owner and the file name set above. Storing the result lets a later
    // jed_updatesyntax tell whether anything has changed.
    x->syntax = jed_computesyntax(x);
    // The frame is made before the window, which receives the jed as its argument, so getcomponent
    // already has a frame to give.
    x->frame = new JedFrameComponent((t_object*)x);
    x->editor = x->frame->getTextEditor();
    x->fontname = s_default_fontname;
    x->fontsize = s_default_fontsize;
    x->fontface = 0;
    fontpanel_clientwindow_setfontinfo((t_object*)x, x->fontname, 0, x->fontsize);
    t_atom a;
    atom_setobj(&a, x);
    x->wind = (t_object*)object_new_typed(S("nobox"), S("jwind"), 1, &a);
    apply_font(x);
    // Bit 0 of flags keeps the window hidden at first: 1 or 3 skips jed_vis, 0 or 2 shows it.
    if (!(flags & 1))
        jed_vis(x);
    return (t_object*)x;
}

}  // extern "C"

// Made by name with the owner and the flags as raw arguments.
static void* jed_new_byname(t_object* owner, long flags) { return jed_new(owner, flags); }

long jed_normalize_msg(t_jed* x);
long jed_settext_msg(t_jed* x, const char* text, t_symbol* encoding);
long jed_gettext(t_jed* x, char** out);
long jed_inserttext(t_jed* x, const char* text, t_symbol* encoding);
long jed_saveto_msg(t_jed* x, const char* name, long path, long flag);

// Later calls return at once. s_jed_class is set only after registration has succeeded, so after a
// failure the next jed_new tries again.
extern "C" void jed_initclass(void)
{
    if (s_jed_class)
        return;
    s_default_fontname = S("Lucida Grande");
    t_class* c = class_new("jed", (method)jed_new_byname, (method)jed_free, (long)sizeof(t_jed),
                           nullptr, A_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(t_jed, obex));
    add_offset_attr(c, "dirty", "char", (long)offsetof(t_jed, dirty));
    // Reads come straight from the field; only writes go through visible_set, so that the window
    // follows.
    class_addattr(c, attr_offset_new("visible", S("char"), 0, nullptr, (method)visible_set,
                                     (long)offsetof(t_jed, visible)));
    add_attr(c, "listwindow", "char", (method)listwindow_get, (method)listwindow_set);
    add_offset_attr(c, "filename", "symbol", (long)offsetof(t_jed, filename));
    add_attr(c, "syntax", "symbol", (method)syntax_get, (method)syntax_set);
    add_offset_attr(c, "title", "symbol", (long)offsetof(t_jed, title));
    add_attr(c, "wind", "object", (method)wind_get, nullptr, ATTR_FLAG_NOSET);
    add_offset_attr(c, "scratch", "char", (long)offsetof(t_jed, scratch));
    add_attr(c, "filepath", "symbol", (method)filepath_get, nullptr, ATTR_FLAG_NOSET);
    add_rect_attr(c, "rect", (method)rect_get, (method)rect_set);
    add_rect_attr(c, "windowrect", (method)windowrect_get, (method)windowrect_set);
    fontpanel_clientwindow_initclass(c);

    class_addmethod(c, (method)jed_filename_msg, "filename", A_CANT, 0);
    class_addmethod(c, (method)jed_gettypelist, "gettypelist", A_CANT, 0);
    class_addmethod(c, (method)jed_getdefext, "getdefext", A_CANT, 0);
    class_addmethod(c, (method)jed_getdeftype, "getdeftype", A_CANT, 0);
    class_addmethod(c, (method)jed_getwind, "getwind", A_CANT, 0);
    class_addmethod(c, (method)jed_getcomponent, "getcomponent", A_CANT, 0);
    class_addmethod(c, (method)jed_vis, "vis", A_CANT, 0);
    class_addmethod(c, (method)jed_invis, "invis", A_CANT, 0);
    class_addmethod(c, (method)jed_normalize_msg, "normalize", A_CANT, 0);
    class_addmethod(c, (method)jed_settext_msg, "settext", A_CANT, 0);
    class_addmethod(c, (method)jed_gettext, "gettext", A_CANT, 0);
    class_addmethod(c, (method)jed_inserttext, "inserttext", A_CANT, 0);
    class_addmethod(c, (method)jed_saveto_msg, "saveto", A_CANT, 0);
    class_addmethod(c, (method)jed_getpath, "getpath", A_CANT, 0);
    class_addmethod(c, (method)jed_okclose, "okclose", A_CANT, 0);
    class_addmethod(c, (method)jed_close, "close", A_CANT, 0);
    class_addmethod(c, (method)jed_wclose, "wclose", A_CANT, 0);
    class_addmethod(c, (method)jed_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)jed_fontinfochanged, "fontinfochanged", A_CANT, 0);
    class_addmethod(c, (method)jed_errorstatuschanged, "errorstatuschanged", A_CANT, 0);
    class_addmethod(c, (method)jed_geterrorstatus, "geterrorstatus", A_CANT, 0);
    class_addmethod(c, (method)jed_scroll, "scroll", A_CANT, 0);
    class_addmethod(c, (method)jed_selectline, "selectline", A_CANT, 0);
    class_addmethod(c, (method)jed_findnextclicked, "findnextclicked", A_CANT, 0);
    // Return in the find field shares the handler of the Next button.
    class_addmethod(c, (method)jed_findnextclicked, "findreturnkeypressed", A_CANT, 0);
    class_addmethod(c, (method)jed_findprevclicked, "findprevclicked", A_CANT, 0);
    class_addmethod(c, (method)jed_finddoneclicked, "finddoneclicked", A_CANT, 0);
    class_addmethod(c, (method)jed_findnothing, "findselectallclicked", A_CANT, 0);
    class_addmethod(c, (method)jed_findnothing, "findtextchanged", A_CANT, 0);
    class_addmethod(c, (method)jed_findresultsclicked, "findresults1clicked", A_CANT, 0);
    class_addmethod(c, (method)jed_findresultsclicked, "findresults2clicked", A_CANT, 0);
    class_addmethod(c, (method)jed_seterror, "seterror", A_GIMMEBACK, 0);
    class_addmethod(c, (method)jed_clearerrors, "clearerrors", A_GIMMEBACK, 0);

    struct Command {
        const char* name;
        method cmd, enabler;
    };
    const Command commands[] = {
        {"cut", (method)cmd_editor<&JedCodeEditorComponent::cutToClipboard>, (method)enable_selection},
        {"copy", (method)cmd_editor<&JedCodeEditorComponent::copyToClipboard>, (method)enable_selection},
        {"paste", (method)cmd_editor<&JedCodeEditorComponent::handlePaste>, (method)enable_paste},
        {"clr", (method)cmd_clr, (method)enable_selection},
        {"selectall", (method)cmd_selectall, (method)enable_always},
        {"windsave", (method)cmd_window<kSave>, (method)enable_always},
        {"windsaveas", (method)cmd_window<kSaveAs>, (method)enable_always},
        {"undo", (method)cmd_editor<&JedCodeEditorComponent::undo>, (method)enable_undo},
        {"redo", (method)cmd_editor<&JedCodeEditorComponent::redo>, (method)enable_redo},
        {"find", (method)cmd_find, (method)enable_always},
        {"findnext", (method)cmd_findnext, (method)enable_always},
        {"findprev", (method)cmd_findprev, (method)enable_always},
    };
    // Each command is registered with jed_dispatch, which gives the owner first say; the handler
    // in the table is for commands the owner does not take over.
    for (const auto& cmd : commands)
        class_addcommand(c, cmd.cmd, cmd.enabler, (method)jed_dispatch, cmd.name);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_jed_class = c;
    preferences_define("jed_fontname", "symbol", "Text Editor Font", "font", "Font", 0,
                       (method)pref_fontname_get, (method)pref_fontname_set,
                       PREFERENCES_FLAGS_INVISIBLE);
    preferences_define("jed_fontsize", "float64", "Text Editor Font Size", "", "Font", 0,
                       (method)pref_fontsize_get, (method)pref_fontsize_set,
                       PREFERENCES_FLAGS_INVISIBLE);
    codebox_initclass();
}
