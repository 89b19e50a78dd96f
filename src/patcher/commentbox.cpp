// commentbox.cpp: the comment box (class "comment"), which keeps, shows and
// saves its text and does nothing else; and the "comlet" creator of old
// patcher text, which leaves a comment for the next inlet or outlet box.

#include <cstring>

#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/messagebox_internal.h"

namespace {

t_class* s_comment_class = nullptr;

// The text lives in the text field only (no atoms): it is kept exactly as
// typed and saved from there. A comment is text on the canvas: no frame.
constexpr long kInitFlags = JBOX_TEXTFIELD | JBOX_NOFRAME;
constexpr long kClassFlags = JBOX_TEXTFIELD | JBOX_FIXWIDTH | JBOX_TEXTJUSTIFICATION;

t_symbol* sym(const char* s) { return gensym(s); }

// Old patcher text: x, y, width, font, then the comment; the old "user com"
// form puts "twobytecomment" in front.
t_kiv_err jcomment_stdargs(t_dictionary* d, t_symbol* s, long argc, t_atom* argv)
{
    if (!d)
        return -1;
    if (argc > 0 && atom_gettype(argv) == A_SYM && atom_getsym(argv) == sym("twobytecomment")) {
        argc--;
        argv++;
    }
    return jmessage_stdargs(d, s, argc, argv);
}

// The binbuf that holds an old comment until an inlet or outlet box takes it.
void* s_pending_comment = nullptr;

}  // namespace

extern "C" {

void* jcomment_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_comment_class)
        return nullptr;
    auto* x = (t_jcomment*)object_alloc(s_comment_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kInitFlags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    if (t_object* tf = x->b.textfield) {
        object_attr_setchar(tf, sym("editwhenunlocked"), 1);
        object_attr_setchar(tf, sym("autofixwidth"), 1);
        object_attr_setchar(tf, sym("wantsreturn"), 1);
        // Its text belongs to the patcher: a click in a locked view does not
        // open it for typing.
        object_attr_setchar(tf, sym("editonclick"), 0);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void jcomment_free(t_jcomment* x) { jbox_free(&x->b); }

// The comment shows what it is sent: one symbol as its text, other atoms as
// their text form.
void jcomment_set(t_jcomment* x, t_symbol*, long argc, t_atom* argv)
{
    if (argc == 1 && atom_gettype(argv) == A_SYM) {
        jbox_settext(&x->b, atom_getsym(argv)->name);
    } else {
        long size = 0;
        char* text = nullptr;
        if (atom_gettext(argc, argv, &size, &text, 0) == 0)
            jbox_settext(&x->b, text ? text : "");
        sysmem_freeptr(text);
    }
    jbox_redraw(&x->b);
}

void jcomment_initclass(void)
{
    if (s_comment_class)
        return;
    t_class* c = class_new("comment", (method)jcomment_new, (method)jcomment_free,
                           (long)sizeof(t_jcomment), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 20.");
    class_addmethod(c, (method)jcomment_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jcomment_set, "set", A_GIMME, 0);
    if (class_register(sym("box"), c) != 0)
        return;
    s_comment_class = c;
}

void* comlet_new(t_symbol*, long ac, t_atom* av)
{
    if (!s_pending_comment && !(s_pending_comment = binbuf_new()))
        return nullptr;
    sym("g_inout_binlet")->thing = (t_object*)s_pending_comment;
    binbuf_set(s_pending_comment, nullptr, (short)(ac > 0x7fff ? 0x7fff : ac), av);
    return nullptr;
}

}  // extern "C"
