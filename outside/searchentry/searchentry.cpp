// searchentry.cpp: the "searchentry" box: a one-line search field. Its
// clients hear "searchtext" with the text on each key, or only on Return
// when "output_on_keypress" is 0; "repetitious" 0 keeps it from telling the
// same text twice. "safeclear" empties it without telling anyone, and the
// "emptytext" shows, greyed, while it is empty. It takes the keyboard focus
// in a locked patcher, as a field the user types into must, and shows a
// caret while it has it. Ctrl+A selects the whole text, which the next key
// typed or Backspace then replaces.

#include "kiv/kernel.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/bundle.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

constexpr long kReturn = 13;
constexpr long kEnter = 3;
constexpr long kBackspace = 8;
constexpr long kDelete = 127;
constexpr long kCommand = 1;  // the modifier bit of the Ctrl key

// The object's memory is allocated by size from the class, without running C++ constructors, so
// the string is held by pointer and made and deleted by hand. As in other boxes, the t_jbox has to
// stay first.
typedef struct _searchentry {
    t_jbox b;
    std::string* text;  // owned
    t_symbol* emptytext;
    t_symbol* told;  // the last text told, for "repetitious" 0
    t_atom_long output_on_keypress;
    t_atom_long repetitious;
    // Only affects the frame, and only without the focus: 1 wide instead of 0.5.
    t_atom_long deboss;
    t_atom_long indent;
    t_atom_long has_history_popup;
    char focused;
    char selected;  // the whole text, until it is edited or the field loses the keys
} t_searchentry;

t_class* s_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

template <class T>
const char* font_of(T* x)
{
    t_symbol* name = jbox_get_fontname(&x->b.b_ob);
    return name && name->name[0] ? name->name : "Arial";
}

// Every path that reports the text to clients goes through here. gensym returns the same pointer
// for equal text, so comparing pointers compares texts: with "repetitious" 0, a second Return on
// "ab" is silent.
void tell(t_searchentry* x)
{
    t_symbol* text = gensym(x->text->c_str());
    if (!x->repetitious && text == x->told)
        return;
    // Stored before the notification, so a client that answers with "safeclear" leaves told null
    // instead of having it overwritten afterwards. It is stored with "repetitious" 1 too, so
    // switching that off later compares with the text last sent.
    x->told = text;
    object_notify(x, S("searchtext"), text);
}

// Returns 1 when the key was used and 0 when it was not. Return tells whatever
// "output_on_keypress" says, while edits tell only when it is set.
long searchentry_key(t_searchentry* x, t_object*, long keycode, long modifiers, long character)
{
    if (keycode == kReturn || keycode == kEnter || character == kReturn) {
        tell(x);
        return 1;
    }
    // Tested before the insertion below, which could otherwise type the letter. An empty text is
    // never marked as selected.
    if ((modifiers & kCommand) && (keycode == 'a' || keycode == 'A')) {
        x->selected = !x->text->empty();
        jbox_redraw(&x->b);
        return 1;
    }
    const bool deleting = keycode == kBackspace || keycode == kDelete ||
                          character == kBackspace || character == kDelete;
    // Deleting a selection is the whole edit, so it finishes here and does not go on to remove
    // another character. A typed character falls through instead and is appended to the emptied
    // text.
    if (x->selected && (deleting || character >= 32)) {
        x->text->clear();
        x->selected = 0;
        if (deleting) {
            jbox_redraw(&x->b);
            if (x->output_on_keypress)
                tell(x);
            return 1;
        }
    }
    // Also tested before insertion because kDelete, 127, would pass the test for 32 and above. On
    // an empty text nothing is erased, but the key still counts as used and may tell the empty
    // text.
    if (deleting) {
        if (!x->text->empty()) {
            // One character, not one byte: continuation bytes go with it.
            size_t n = x->text->size() - 1;
            // For "é", bytes C3 A9, n starts at 1 on A9, a continuation byte, and steps back to 0
            // on C3, so the erase removes both.
            while (n > 0 && ((unsigned char)(*x->text)[n] & 0xC0) == 0x80)
                n--;
            x->text->erase(n);
        }
    } else if (character >= 32) {
        // The character is a code point and is stored as UTF-8. The fifth byte stays zero, so even
        // a four-byte sequence is terminated for append. For example, E9 takes the two-byte
        // branch: C0 | 3 is C3 and 80 | 29 is A9.
        char utf8[5] = {0, 0, 0, 0, 0};
        const unsigned long c = (unsigned long)character;
        if (c < 0x80) {
            utf8[0] = (char)c;
        } else if (c < 0x800) {
            utf8[0] = (char)(0xC0 | (c >> 6));
            utf8[1] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8[0] = (char)(0xE0 | (c >> 12));
            utf8[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            utf8[2] = (char)(0x80 | (c & 0x3F));
        } else {
            utf8[0] = (char)(0xF0 | (c >> 18));
            utf8[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            utf8[2] = (char)(0x80 | ((c >> 6) & 0x3F));
            utf8[3] = (char)(0x80 | (c & 0x3F));
        }
        x->text->append(utf8);
    } else {
        // Other control keys leave text and selection alone and are reported as not used.
        return 0;
    }
    jbox_redraw(&x->b);
    if (x->output_on_keypress)
        tell(x);
    return 1;
}

void searchentry_focusgained(t_searchentry* x, t_object*)
{
    x->focused = 1;
    jbox_redraw(&x->b);
}

void searchentry_focuslost(t_searchentry* x, t_object*)
{
    x->focused = 0;
    // Without this, the first key typed after coming back would wipe the whole text.
    x->selected = 0;
    jbox_redraw(&x->b);
}

void searchentry_safeclear(t_searchentry* x)
{
    x->text->clear();
    x->selected = 0;
    // Forgetting the last text told lets the same one be told again: with "repetitious" 0, "abc"
    // sent by Return, cleared and entered again is sent a second time.
    x->told = nullptr;
    jbox_redraw(&x->b);
}

// Sets the text without telling anyone.
void searchentry_set(t_searchentry* x, t_symbol* s)
{
    *x->text = s ? s->name : "";
    // Unlike "safeclear", told is kept, so with "repetitious" 0 a set text equal to the last one
    // told stays silent on Return.
    x->selected = 0;
    jbox_redraw(&x->b);
}

t_kiv_err text_get(t_searchentry* x, t_object*, long* ac, t_atom** av)
{
    // The caller may bring its own atom; otherwise one is allocated and handed back through av. If
    // that fails, ac is left unchanged.
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setsym(*av, gensym(x->text->c_str()));
    return 0;
}

t_kiv_err text_set(t_searchentry* x, t_object*, long ac, t_atom* av)
{
    // Anything but a symbol, including no atoms at all, empties the field.
    searchentry_set(x, ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr);
    return 0;
}

void searchentry_paint(t_searchentry* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    // Half the height as corner radius gives the field round ends, and the text is later inset by
    // it to stay clear of them.
    const double radius = r.height / 2;
    const t_jrgba white{1, 1, 1, 1}, frame{.6, .6, .6, 1}, ink{0, 0, 0, 1}, grey{.55, .55, .55, 1};
    const t_jrgba focus{.35, .55, .85, 1};
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, radius, radius);
    jgraphics_set_source_jrgba(g, &white);
    // Keeps the path, so the stroke below draws the frame around the same shape.
    jgraphics_fill_preserve(g);
    jgraphics_set_line_width(g, x->focused ? 2 : x->deboss ? 1 : 0.5);
    jgraphics_set_source_jrgba(g, x->focused ? &focus : &frame);
    jgraphics_stroke(g);
    const bool empty = x->text->empty();
    const char* shown = empty ? (x->emptytext ? x->emptytext->name : "") : x->text->c_str();
    t_jfont* font = jfont_create(font_of(x), 0, 0,
                                 jbox_get_fontsize(&x->b.b_ob));
    if (!font)
        return;
    if (t_jtextlayout* t = jtextlayout_withbgcolor(g, &white)) {
        // With a height of 20, an indent of 4 and a width of 200, the radius is 10, the text
        // starts at 14 and its layout is 200 - 28 = 172 wide.
        const double inset = radius + (double)x->indent;
        // Drawn before the text so that the letters lie on top of it. Its width is cut so that a
        // long text does not carry the highlight into the right-hand round end.
        if (x->selected && !empty) {
            const t_jrgba selection{.7, .82, 1, 1};
            double w = 0, h = 0;
            jfont_text_measure(font, x->text->c_str(), &w, &h);
            jgraphics_rectangle(g, inset, r.height * 0.15,
                                std::min(w + 1, r.width - radius - inset), r.height * 0.7);
            jgraphics_set_source_jrgba(g, &selection);
            jgraphics_fill(g);
        }
        jtextlayout_settextcolor(t, empty ? &grey : &ink);
        jtextlayout_set(t, shown, font, inset, 0, r.width - 2 * inset, r.height,
                        JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                        0);
        jtextlayout_draw(t, g);
        jtextlayout_destroy(t);
        if (x->focused) {
            // The caret after the text, where the next key goes.
            double w = 0, h = 0;
            if (!empty)
                jfont_text_measure(font, x->text->c_str(), &w, &h);
            // In an empty field w stays 0, so the caret stands at the start of the grey text. Past
            // the right end it is held at the width less the radius. The extra 0.5 below centres
            // the one-wide line on a pixel column.
            const double at = std::min(inset + w + 1, r.width - radius);
            jgraphics_move_to(g, at + 0.5, r.height * 0.2);
            jgraphics_line_to(g, at + 0.5, r.height * 0.8);
            jgraphics_set_line_width(g, 1);
            jgraphics_set_source_jrgba(g, &ink);
            jgraphics_stroke(g);
        }
    }
    jfont_destroy(font);
}

void* searchentry_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = (t_searchentry*)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Made before anything can use it: object_free after a failed jbox_new leads to
    // searchentry_free, and a "text" in the dictionary is written through this pointer by
    // searchentry_set.
    x->text = new std::string;
    if (jbox_new(&x->b, JBOX_CANHILITE, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Defaults go in before attr_dictionary_process, so that saved attributes win over them.
    x->output_on_keypress = 1;
    x->repetitious = 1;
    x->emptytext = S("");
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void searchentry_free(t_searchentry* x)
{
    jbox_free(&x->b);
    delete x->text;
    x->text = nullptr;
}

// The attribute reads and writes the field directly at offset, so the field has to be a
// t_atom_long.
void add_long(t_class* c, const char* name, long offset)
{
    class_addattr(c, attr_offset_new(name, S("long"), 0, nullptr, nullptr, offset));
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("searchentry", (method)searchentry_new, (method)searchentry_free,
                           (long)sizeof(t_searchentry), nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, (method)searchentry_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)searchentry_key, "key", A_CANT, 0);
    class_addmethod(c, (method)searchentry_focusgained, "focusgained", A_CANT, 0);
    class_addmethod(c, (method)searchentry_focuslost, "focuslost", A_CANT, 0);
    class_addmethod(c, (method)searchentry_safeclear, "safeclear", 0);
    class_addmethod(c, (method)searchentry_set, "set", A_DEFSYM, 0);
    // Needs its own getter and setter, because the field is a std::string pointer that a symbol
    // written by offset would overwrite.
    class_addattr(c, attribute_new("text", S("symbol"), 0, (method)text_get, (method)text_set));
    class_addattr(c, attr_offset_new("emptytext", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_searchentry, emptytext)));
    add_long(c, "output_on_keypress", (long)offsetof(t_searchentry, output_on_keypress));
    add_long(c, "repetitious", (long)offsetof(t_searchentry, repetitious));
    add_long(c, "deboss", (long)offsetof(t_searchentry, deboss));
    add_long(c, "indent", (long)offsetof(t_searchentry, indent));
    add_long(c, "has_history_popup", (long)offsetof(t_searchentry, has_history_popup));
    // Its windows hide it as a one-pixel box out of sight.
    class_attr_addattr_parse(c, "patching_size", "min", "float64", 0, "1. 1.");
    if (class_register(S("box"), c))
        return -1;
    // Set last, since searchentry_new allocates from it and needs a registered class.
    s_class = c;
    return 0;
}
