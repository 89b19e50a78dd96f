// box_accessors.cpp: the box accessors of the plug-in interface: the patcher
// and object of a box, its attributes by name, its rectangles, sizes and
// positions, its own strings, and the questions a plug-in asks a box.

#include <cstring>

#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "patcher/box_internal.h"

namespace {

// Plug-ins hand us any object; only a box (a class set up with the box base)
// has the box fields.
bool is_box(t_object* x)
{
    // A null pointer answers false before its class is asked for, so callers need no null check of
    // their own. They must see true before casting to t_jbox*, because an object of another class
    // has other data at those offsets.
    t_class* c = x ? object_class(x) : nullptr;
    return c && class_is_ui(c);
}

t_symbol* S(const char* s) { return gensym(s); }

// A null view answers false, so rect_for_view then falls back to patching_rect.
bool presentation_view(t_object* view)
{
    return view && object_attr_getchar(view, S("presentation"));
}

t_symbol* rect_for_view(t_object* view)
{
    return S(presentation_view(view) ? "presentation_rect" : "patching_rect");
}

// Returns a new block that the holder must release with sysmem_freeptr, or null when the text is
// null or the allocation fails. The extra byte is for the terminator: "abc" has n = 3 and takes 4
// bytes.
char* copy_text(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    char* s = (char*)sysmem_newptr((unsigned long)n + 1);
    if (s)
        memcpy(s, text, n + 1);
    return s;
}

// The field owns its string, so the old block is released before the copy takes its place. Null
// text leaves the field null, which the string getters below report as "".
void keep_text(char** field, const char* text)
{
    if (*field)
        sysmem_freeptr(*field);
    *field = copy_text(text);
}

}  // namespace

extern "C" KIV_API t_object* jbox_get_patcher(t_object* box)
{
    return is_box(box) ? ((t_jbox*)box)->patcher : nullptr;
}

// The object comes from jbox_getobject and not from a plain field read; the box test must come
// first because the argument is cast.
extern "C" KIV_API t_object* jbox_get_object(t_object* box)
{
    return is_box(box) ? jbox_getobject((t_jbox*)box) : nullptr;
}

// ---- rectangles by attribute ----

extern "C" KIV_API t_kiv_err jbox_get_rect_for_sym(t_object* box, t_symbol* name, t_rect* r)
{
    // object_attr_get serves here as a test that the box has an attribute of this name, so an
    // unknown name gives -1 and no read is tried.
    if (!box || !name || !r || !object_attr_get(box, name))
        return -1;
    // The values go to a local array first, so the caller's rectangle changes only when all four
    // arrive. An attribute that yields two values, such as a position, gives -1 and leaves *r as
    // it was.
    double v[4];
    if (object_attr_getdouble_array(box, name, 4, v) != 4)
        return -1;
    *r = t_rect{v[0], v[1], v[2], v[3]};
    return 0;
}

extern "C" KIV_API t_kiv_err jbox_set_rect_for_sym(t_object* box, t_symbol* name, t_rect* r)
{
    // The narrowing to float means that 0.1 reaches the attribute as about 0.100000001. Don't
    // compare a rectangle read back with the doubles that were passed in.
    if (!box || !name || !r)
        return -1;
    // Stored rectangles keep single precision, as the files do.
    float v[4] = {(float)r->x, (float)r->y, (float)r->width, (float)r->height};
    return object_attr_setfloat_array(box, name, 4, v);
}

extern "C" KIV_API t_kiv_err jbox_get_patching_rect(t_object* box, t_rect* r)
{
    return jbox_get_rect_for_sym(box, gensym("patching_rect"), r);
}

extern "C" KIV_API t_kiv_err jbox_set_patching_rect(t_object* box, t_rect* r)
{
    return jbox_set_rect_for_sym(box, gensym("patching_rect"), r);
}

extern "C" KIV_API t_kiv_err jbox_get_presentation_rect(t_object* box, t_rect* r)
{
    return jbox_get_rect_for_sym(box, gensym("presentation_rect"), r);
}

extern "C" KIV_API t_kiv_err jbox_set_presentation_rect(t_object* box, t_rect* r)
{
    return jbox_set_rect_for_sym(box, gensym("presentation_rect"), r);
}

// Gives both views the same rectangle. The presentation one is set first, and an error there
// returns before the patching one is touched; an error in the second leaves the first already
// changed.
extern "C" KIV_API t_kiv_err jbox_set_rect(t_object* box, t_rect* r)
{
    if (t_kiv_err err = jbox_set_presentation_rect(box, r))
        return err;
    return jbox_set_patching_rect(box, r);
}

// The view only selects which of the two stored rectangles is read; the coordinates are not
// converted.
extern "C" KIV_API t_kiv_err jbox_get_rect_for_view(t_object* box, t_object* view, t_rect* r)
{
    return jbox_get_rect_for_sym(box, rect_for_view(view), r);
}

extern "C" KIV_API t_kiv_err jbox_set_rect_for_view(t_object* box, t_object* view, t_rect* r)
{
    return jbox_set_rect_for_sym(box, rect_for_view(view), r);
}

// ---- sizes and positions ----

extern "C" KIV_API t_kiv_err jbox_get_presentation_size(t_object* box, t_size* size)
{
    return object_attr_getsize(box, S("presentation_size"), size);
}

extern "C" KIV_API t_kiv_err jbox_set_presentation_size(t_object* box, t_size* size)
{
    // For a class set up by jbox_initclass this ends in one_size_set, which keeps the origin: a
    // rectangle of 10 20 30 40 given the size 50 60 is set to 10 20 50 60.
    return object_attr_setsize(box, S("presentation_size"), size);
}

extern "C" KIV_API t_kiv_err jbox_get_patching_size(t_object* box, t_size* size)
{
    return object_attr_getsize(box, S("patching_size"), size);
}

extern "C" KIV_API t_kiv_err jbox_set_patching_size(t_object* box, t_size* size)
{
    return object_attr_setsize(box, S("patching_size"), size);
}

extern "C" KIV_API t_kiv_err jbox_get_presentation_position(t_object* box, t_pt* pos)
{
    return object_attr_getpt(box, S("presentation_position"), pos);
}

extern "C" KIV_API t_kiv_err jbox_set_presentation_position(t_object* box, t_pt* pos)
{
    return object_attr_setpt(box, S("presentation_position"), pos);
}

extern "C" KIV_API t_kiv_err jbox_get_patching_position(t_object* box, t_pt* pos)
{
    return object_attr_getpt(box, S("patching_position"), pos);
}

extern "C" KIV_API t_kiv_err jbox_set_patching_position(t_object* box, t_pt* pos)
{
    return object_attr_setpt(box, S("patching_position"), pos);
}

// Follows the order of jbox_set_rect: presentation first, and an error there leaves the patching
// size alone.
extern "C" KIV_API t_kiv_err jbox_set_size(t_object* box, t_size* size)
{
    if (t_kiv_err err = jbox_set_presentation_size(box, size))
        return err;
    return jbox_set_patching_size(box, size);
}

extern "C" KIV_API t_kiv_err jbox_set_position(t_object* box, t_pt* pos)
{
    if (t_kiv_err err = jbox_set_presentation_position(box, pos))
        return err;
    return jbox_set_patching_position(box, pos);
}

// ---- attributes by name ----

#define BOX_SYM_GET(attr)                                                \
    extern "C" KIV_API t_symbol* jbox_get_##attr(t_object* box)          \
    {                                                                    \
        return box ? object_attr_getsym(box, S(#attr)) : nullptr;        \
    }
// One word supplies both names: BOX_SYM_SET(hint) defines jbox_set_hint, which sets the attribute
// "hint".
#define BOX_SYM_SET(attr)                                                  \
    extern "C" KIV_API t_kiv_err jbox_set_##attr(t_object* box, t_symbol* s) \
    {                                                                      \
        return object_attr_setsym(box, S(#attr), s);                       \
    }
// The cast keeps the low eight bits as a signed value, so where plain char is signed a stored 255
// comes back as -1.
#define BOX_CHAR_GET(attr)                                               \
    extern "C" KIV_API char jbox_get_##attr(t_object* box)               \
    {                                                                    \
        return (signed char)object_attr_getchar(box, S(#attr));          \
    }
// Setting the attribute, not the field, lets the class's setter run: for a box set up by
// jbox_initclass, jbox_set_hidden ends in hidden_set, which calls jbox_sethidden.
#define BOX_CHAR_SET(attr)                                               \
    extern "C" KIV_API t_kiv_err jbox_set_##attr(t_object* box, char c)  \
    {                                                                    \
        return object_attr_setchar(box, S(#attr), (char)(c & 0xff));     \
    }
#define BOX_OBJ_GET(attr)                                                \
    extern "C" KIV_API t_object* jbox_get_##attr(t_object* box)          \
    {                                                                    \
        return box ? object_attr_getobj(box, S(#attr)) : nullptr;        \
    }

// Names given a getter alone, such as id, kivclass and nogrow, are registered read-only by
// jbox_initclass. A name added here must match the attribute's name exactly, since it becomes the
// lookup key.
BOX_SYM_GET(varname)
BOX_SYM_SET(varname)
BOX_SYM_GET(hint)
BOX_SYM_SET(hint)
BOX_SYM_GET(fontname)
BOX_SYM_SET(fontname)
BOX_SYM_GET(id)
BOX_SYM_GET(kivclass)
BOX_CHAR_GET(presentation)
BOX_CHAR_SET(presentation)
BOX_CHAR_GET(mousedragdelta)
BOX_CHAR_SET(mousedragdelta)
BOX_CHAR_GET(outline)
BOX_CHAR_SET(outline)
BOX_CHAR_GET(ignoreclick)
BOX_CHAR_SET(ignoreclick)
BOX_CHAR_GET(background)
BOX_CHAR_SET(background)
BOX_CHAR_GET(hinttrack)
BOX_CHAR_SET(hinttrack)
BOX_CHAR_GET(hidden)
BOX_CHAR_SET(hidden)
BOX_CHAR_GET(drawinlast)
BOX_CHAR_GET(nogrow)
BOX_CHAR_GET(growboth)
BOX_CHAR_GET(growy)
BOX_CHAR_GET(drawfirstin)
BOX_CHAR_GET(canhilite)
BOX_OBJ_GET(textfield)
BOX_OBJ_GET(prevobject)
BOX_OBJ_GET(nextobject)

#undef BOX_SYM_GET
#undef BOX_SYM_SET
#undef BOX_CHAR_GET
#undef BOX_CHAR_SET
#undef BOX_OBJ_GET

extern "C" KIV_API double jbox_get_fontsize(t_object* box)
{
    return object_attr_getfloat(box, S("fontsize"));
}

extern "C" KIV_API t_kiv_err jbox_set_fontsize(t_object* box, double d)
{
    return object_attr_setfloat(box, S("fontsize"), d);
}

// ---- the box's own strings ----

extern "C" KIV_API const char* jbox_get_hintstring(t_object* box)
{
    // The text returned is the box's own buffer, not a copy. It is valid until the hint is next
    // set, here or through the "hint" attribute, so a caller that needs it longer must copy it. A
    // box without a hint, or an object that is no box, gives "".
    const char* text = is_box(box) ? ((t_jbox*)box)->hint : nullptr;
    return text ? text : "";
}

extern "C" KIV_API void jbox_set_hintstring(t_object* box, const char* text)
{
    if (is_box(box))
        keep_text(&((t_jbox*)box)->hint, text);
}

extern "C" KIV_API const char* jbox_get_annotation(t_object* box)
{
    const char* text = is_box(box) ? ((t_jbox*)box)->annotation : nullptr;
    return text ? text : "";
}

extern "C" KIV_API void jbox_set_annotation(t_object* box, const char* text)
{
    // This writes the field directly and does not pass through annotation_set, so jbox_notifyviews
    // is not called. Set the "annotation" attribute when the views have to hear of the change.
    if (is_box(box))
        keep_text(&((t_jbox*)box)->annotation, text);
}

extern "C" KIV_API t_symbol* jbox_get_prototypename(t_object* box)
{
    return is_box(box) ? ((t_jbox*)box)->prototypename : nullptr;
}

extern "C" KIV_API void jbox_set_prototypename(t_object* box, t_symbol* name)
{
    // A symbol is interned, so its pointer is stored as it is; nothing is copied or freed, unlike
    // the two strings above.
    if (is_box(box))
        ((t_jbox*)box)->prototypename = name;
}

// ---- questions ----

extern "C" KIV_API t_object* jbox_get_dragtarget(t_object* box, long locked)
{
    if (!is_box(box))
        return nullptr;
    // A class with its own "dragtarget" method decides the target. It receives locked as exactly 0
    // or 1, so a caller's 5 arrives as 1.
    if (method m = zgetfn(box, S("dragtarget")))
        return ((t_object * (*)(t_object*, long)) m)(box, locked ? 1 : 0);
    // Without such a method the target is the object that the box stands for.
    return jbox_getobject((t_jbox*)box);
}

extern "C" KIV_API t_object* jbox_get_autocompletion(t_object* box)
{
    // The user's preference is tested before the method is looked up, so with autocompletion
    // turned off the box is never asked.
    if (!box || !preferences_getchar("autocompletion"))
        return nullptr;
    method m = zgetfn(box, S("autocompletion"));
    if (!m)
        return nullptr;
    // The method answers through this pointer. Starting from null means that a method which writes
    // nothing gives the caller null and not a stray value.
    t_object* completion = nullptr;
    ((void (*)(t_object*, t_object**))m)(box, &completion);
    return completion;
}

extern "C" KIV_API long jbox_get_understanding(t_object* box, t_symbol* selector)
{
    if (!box || !selector)
        return 0;
    // The question goes out as an "understands" message with the selector as its one argument. The
    // result starts at 0, so an object that leaves it unwritten counts as not understanding.
    t_atom sel, result;
    atom_setsym(&sel, selector);
    atom_setlong(&result, 0);
    object_method_typed(box, S("understands"), 1, &sel, &result);
    // Reduces the answer to 0 or 1, whatever nonzero number the method put there.
    return atom_getlong(&result) != 0;
}
