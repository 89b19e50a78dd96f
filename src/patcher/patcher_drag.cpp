// patcher_drag.cpp: what a patcher makes of things dropped on it: the drop
// actions offered for each kind of dragged item, and the handlers that make
// the box, paste the file or change the patcher's colour, each one
// undoable edit through the editing controller.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/sndfile.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "app/prefs_internal.h"
#include "patcher/patcher_drag.h"
#include "patcher/patcher_internal.h"
#include "view/jdrag_internal.h"

namespace {

// One row of a drop menu. The message is both the action's name and the name of a method that
// jpatcher_adddragmethods puts on the patcher class, so a new row needs a handler registered under
// exactly the same spelling. Each table ends with an empty {} row, whose null message stops the
// loop in add_table; a table without it would be read past its end.
struct t_dragaction {
    const char* message;
    // A printf format that is translated first and then given exactly one string, so it may hold
    // at most one %s. Rows without a %s simply ignore the text.
    const char* description;
    // Passed along with the action and received by the handler as its last argument; null for
    // actions whose handler has no use for it.
    const char* extra;
};

// Offered only on a locked patcher; the module roles have no row in kRoles, so an unlocked one
// does not take them.
const t_dragaction kModule[] = {
    {"drag_module", "Insert the contents of %s in module mode", nullptr}, {}};
const t_dragaction kPatcherModule[] = {
    {"drag_patchermodule", "Create a bpatcher with %s in module mode", nullptr}, {}};
const t_dragaction kObject[] = {{"drag_object_new", "Create a new instance of %s", nullptr}, {}};
// For attributes that have a getformat method; kAttribute below serves the others, since the $
// arguments are built from that format.
const t_dragaction kAttributeFormat[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_dollarargs", "Create a message box with this attribute", nullptr},
    {"drag_attr_values", "Create a message box with this attribute's current values", nullptr},
    {}};
const t_dragaction kAttribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_noargs", "Create a message box with this attribute name", nullptr},
    {}};
const t_dragaction kMessage[] = {
    {"drag_message", "Create a message box with this message name", nullptr}, {}};
// Shared by the "patcher" and "helpfile" roles.
const t_dragaction kPatcher[] = {
    {"drag_patcher_abstraction", "Create an instance of %s as an abstraction", nullptr},
    {"drag_patcher_subpatcher", "Create a subpatcher with the contents of %s", nullptr},
    {"drag_patcher_insert", "Insert the contents of %s into the patcher", nullptr},
    {"drag_patcher_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
    {"drag_patcher_open", "Open %s in a new window", nullptr},
    {}};
const t_dragaction kPrototype[] = {
    {"drag_prototype", "Create a new instance of the %s prototype", nullptr}, {}};
const t_dragaction kClipping[] = {
    {"drag_clipping_patcher", "Insert the contents of %s into the patcher", nullptr},
    {"drag_clipping_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
    {}};
// Shared by the bitmap and vector roles. The extra word becomes the selector of the message box,
// so photo.png dropped with the last action gives "read photo.png".
const t_dragaction kImage[] = {
    {"drag_image_fpic", "Create an fpic object that loads %s", nullptr},
    {"drag_image_embedded", "Create an embedded image from %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
    {}};
const t_dragaction kAudio[] = {
    {"drag_audiofile_sfplay", "Create an sfplay~ object with %s", nullptr},
    {"drag_audiofile_buffer", "Create a buffer~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'open %s'", "open"},
    {}};
const t_dragaction kPfft[] = {{"drag_patcher_pfft", "Create a pfft~ object with %s", nullptr}, {}};
const t_dragaction kPoly[] = {{"drag_patcher_poly", "Create a poly~ object with %s", nullptr}, {}};
const t_dragaction kPlugin[] = {
    {"drag_audioplugin_vst", "Create a vst~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'plug %s'", "plug"},
    {}};
const t_dragaction kMovie[] = {
    {"drag_movie_qtmovie", "Create an brx.qt.movie object that loads %s", nullptr},
    {"drag_movie_imovie", "Create an imovie object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
    {}};
const t_dragaction kJavascript[] = {
    {"drag_javascript_jsui", "Create a jsui object that loads %s", nullptr},
    {"drag_javascript_js", "Create a js object that loads %s", nullptr},
    {}};
const t_dragaction kText[] = {
    {"drag_text_text", "Create a text object that loads %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
    {}};
const t_dragaction kShader[] = {
    {"drag_shader_slab", "Create a brx.gl.slab object that loads %s", nullptr},
    {"drag_shader_shader", "Create a brx.gl.shader object that loads %s", nullptr},
    {}};
const t_dragaction kVogDsp[] = {{"drag_vogdsp", "Create a vog~ object with %s", nullptr}, {}};
const t_dragaction kVogBrx[] = {{"drag_vogbrx", "Create a brx.vog object with %s", nullptr}, {}};
const t_dragaction kWebpage[] = {
    {"drag_webpage_jweb", "Create a web browser object that loads %s", nullptr}, {}};
const t_dragaction kFolder[] = {
    {"drag_folder_umenu", "Create a umenu object populated with the contents of %s", nullptr},
    {"drag_folder_folder", "Create a folder object that loads %s", nullptr},
    {}};
const t_dragaction kFile[] = {
    {"drag_file_message", "Create a message box with 'read %s'", "read"}, {}};
// The descriptions name no item, so the text given to add_table has no effect here.
const t_dragaction kColor[] = {
    {"drag_color_bg", "Set the background color", nullptr},
    {"drag_color_editingbg", "Set the editing background color", nullptr},
    {}};

// Ties a drag role to the table offered for it. The first role that matches decides, and no later
// table is added: a drag matching both "imagefile" and "file" gets the image actions alone. The
// general "file" row therefore has to stay below the specific kinds of file.
struct t_roletable {
    const char* role;
    const t_dragaction* table;
};

// In the order the roles are tried; "attribute" is handled before these.
const t_roletable kRoles[] = {
    {"message", kMessage},         {"patcher", kPatcher},      {"helpfile", kPatcher},
    {"object", kObject},           {"prototype", kPrototype},  {"clipping", kClipping},
    {"imagefile", kImage},         {"vectorimagefile", kImage}, {"audiofile", kAudio},
    {"pfft_patcher", kPfft},       {"poly_patcher", kPoly},    {"audioplugin", kPlugin},
    {"moviefile", kMovie},         {"javascript", kJavascript}, {"textfile", kText},
    {"shader", kShader},           {"vogdsp", kVogDsp},        {"vogbrx", kVogBrx},
    {"webpage", kWebpage},         {"folder", kFolder},        {"file", kFile},
    {"color", kColor},
};

bool role(t_object* drag, const char* name)
{
    return jdrag_matchdragrole(drag, gensym(name), 0) != 0;
}

// Registers every row of the table with the drag, naming this patcher as the object that carries
// the action out. The method name and the extra word go in as symbols, the description as finished
// text.
void add_table(t_jpatcher* x, t_object* drag, const t_dragaction* table, const char* text)
{
    for (const t_dragaction* a = table; a->message; a++) {
        // A long item name is cut so that the description fits in 511 characters and its
        // terminator.
        char description[512];
        snprintf(description, sizeof description, tr_format(a->description), text);
        jdrag_add(drag, &x->ob, gensym(a->message), description,
                  a->extra ? gensym(a->extra) : nullptr);
    }
}

// The view's own lock state wins when there is a view, so two views of one patcher can answer
// differently; the patcher's flag is used only without one.
bool locked_for(t_jpatcher* x, t_object* view)
{
    return view ? patcherview_get_locked(view) != 0 : x->locked != 0;
}

// The item's text with the quoting flag off, for uses where it is handed over whole: a symbol, a
// file to paste or a dictionary string.
std::string plain(t_object* drag, long index) { return jdrag_getitemstring(drag, index, 0, 0); }
// The same text with the quoting flag on, for places where it is written into box text or
// attribute settings that are parsed again.
std::string quoted(t_object* drag, long index) { return jdrag_getitemstring(drag, index, 1, 0); }

// A box from a dictionary written as attribute settings with one "%s"; the
// creation takes the dictionary.
t_object* make_box(t_object* drag, t_object* view, const char* format, const std::string& arg)
{
    // Settings longer than 4095 characters are cut here, before they are parsed.
    char text[4096];
    snprintf(text, sizeof text, format, arg.c_str());
    // The finished text goes through "%s" instead of serving as the format itself, because a file
    // name may contain a percent sign, as in "50%s.png", which would otherwise be read as a
    // conversion.
    t_dictionary* d = dictionary_sprintf("%s", text);
    if (!d)
        return nullptr;
    return jdrag_createobject(drag, view, d, 0);
}

// Makes an ordinary object box from a class name and the text after it. cls may itself carry
// arguments and end in an attribute name, so that arg lands as that attribute's value.
t_object* make_newobj(t_object* drag, t_object* view, const char* cls, const std::string& arg)
{
    return jdrag_createnewobj(drag, view, cls, arg.c_str());
}

// The attribute's own answers through its methods.
t_symbol* attr_symbol(t_object* attr, const char* msg)
{
    // The method writes its answer through the pointer. The symbol stays null when there is no
    // attribute or it lacks the method, so callers test for null instead of checking the attribute
    // first.
    t_symbol* s = nullptr;
    if (attr && zgetfn(attr, gensym(msg)))
        object_method(attr, gensym(msg), &s);
    return s;
}

// True when the attribute has a sendboxattr method and that method answers non-zero. Such an
// attribute is addressed with "sendbox" in front of its name, which both message-making handlers
// below take care of.
bool is_boxattr(t_object* attr)
{
    return attr && zgetfn(attr, gensym("sendboxattr")) &&
           object_method(attr, gensym("sendboxattr"));
}

// ---- handlers: (patcher, drag, item index, view, extra) ----

typedef void (*t_handler)(t_jpatcher*, t_object*, long, t_object*, t_symbol*);

// Pastes the file at the drop point, then enlarges the resulting bpatcher and switches it to
// module mode.
void drag_module(t_jpatcher* x, t_object* drag, long index, t_object* view, t_symbol*)
{
    double px = 0, py = 0;
    jdrag_getlocation(drag, view, &px, &py);
    jpatchercontroller_pastefileat(x->controller, gensym(plain(drag, index).c_str()), 0, px, py);
    // The paste call hands back no box here, so the patcher's last object is looked at, and it is
    // changed only if it is a bpatcher.
    t_object* last = jpatcher_get_lastobject(&x->ob);
    if (last && jbox_get_kivclass(last) == gensym("bpatcher")) {
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(last, &r);
        // Adds the same margins as drag_patchermodule: a bpatcher of 200 by 100 becomes 212 by
        // 136.
        r.width += 12;
        r.height += 36;
        jbox_set_patching_rect(last, &r);
        object_attr_setlong(jbox_get_object(last), gensym("modulemode"), 1);
    }
}

// Makes an embedded bpatcher in module mode, then sizes and scrolls it so that it shows just the
// part of the inner patcher covered by its "moduleinterface" box. The box has to exist first,
// because that rectangle is read from the patcher loaded inside it.
void drag_patchermodule(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_object* box = make_box(drag, view, "@kivclass bpatcher @embed 1 @modulemode 1 @name %s",
                             plain(drag, index));
    if (!box)
        return;
    // Used when the inner patcher is absent or has no box named "moduleinterface"; the result is
    // then 212 by 136 with no scrolling.
    t_rect inner = {0, 0, 200, 100};
    t_object* sub = jbox_get_object(box) ? object_attr_getobj(jbox_get_object(box), gensym("patcher"))
                                         : nullptr;
    if (sub && jpatcher_is_patcher(sub))
        if (t_object* mi = jpatcher_getnamedbox(sub, gensym("moduleinterface"))) {
            // The rectangle has to come from the layout the inner patcher displays, since a box
            // can have different places in presentation and patching.
            if (jpatcher_get_presentation(sub))
                jbox_get_presentation_rect(mi, &inner);
            else
                jbox_get_patching_rect(mi, &inner);
        }
    t_rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(box, view, &r);
    // Only the size changes; the position read just above is kept. An interface of 300 by 150
    // gives a box of 312 by 186.
    r.width = inner.width + 12;
    r.height = inner.height + 36;
    jbox_set_rect_for_view(box, view, &r);
    t_atom off[2];
    // The offset is the negated corner, which moves the interface to the box's top left: one at
    // 30, 40 needs an offset of -30, -40.
    atom_setfloat(off, -inner.x);
    atom_setfloat(off + 1, -inner.y);
    object_attr_setvalueof(jbox_get_object(box), gensym("offset"), 2, off);
}

// A user interface class gets a box of its own class. Anything else, including a name that no
// class answers to, becomes an empty object box into which the name is then inserted as text.
void drag_object_new(t_jpatcher* x, t_object* drag, long index, t_object* view, t_symbol*)
{
    std::string name = plain(drag, index);
    // Without a namespace of its own the patcher looks classes up in "box".
    t_symbol* space = x->classnamespace ? x->classnamespace : gensym("box");
    t_class* c = class_findbyname(space, gensym(name.c_str()));
    if (c && class_is_ui(c)) {
        t_object* box = make_box(drag, view, "@kivclass %s", name);
        // These three boxes are of use only once text is typed into them, so editing starts at
        // once, provided there is a view to do it in.
        if (box && (name == "newobj" || name == "message" || name == "comment") && view)
            object_method(view, gensym("begineditbox"), box);
        return;
    }
    // make_box expects one %s in the format, so formats without a real argument end in %s and are
    // given an empty string.
    t_object* box = make_box(drag, view, "@kivclass newobj%s", "");
    if (box)
        if (t_object* first = jpatcher_get_firstview(&x->ob))
            object_method(first, gensym("insertboxtext"), box, gensym(name.c_str()));
}

// The box is made first and its attribute chosen afterwards, as the setting belongs to the object
// inside the box. If the attribute gives no name, the attrui stays without a choice.
void drag_attr_attrui(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_object* attr = jdrag_getobject(drag, index);
    t_object* box = make_box(drag, view, "@kivclass newobj @text attrui%s", "");
    t_symbol* name = attr_symbol(attr, "getname");
    if (box && name)
        object_attr_setsym(jbox_get_object(box), gensym("attr"), name);
}

// Makes a message box holding just the attribute's message name, or "sendbox" and the name for a
// box attribute. Nothing is made when the attribute gives no name.
void drag_attr_noargs(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_object* attr = jdrag_getobject(drag, index);
    t_symbol* msg = attr_symbol(attr, "getmsgname");
    if (!msg)
        return;
    if (is_boxattr(attr)) {
        t_atom a;
        atom_setsym(&a, msg);
        jdrag_createmessage(drag, view, gensym("sendbox"), 1, &a);
    } else {
        jdrag_createmessage(drag, view, msg, 0, nullptr);
    }
}

// Builds a message box from the attribute's name followed by the atoms that the method called
// answer returns: its format or its current values. byname selects which of the attribute's two
// names is used.
void attr_message(t_object* drag, long index, t_object* view, const char* answer, bool byname)
{
    t_object* attr = jdrag_getobject(drag, index);
    t_symbol* sel = attr_symbol(attr, byname ? "getname" : "getmsgname");
    if (!attr || !sel || !zgetfn(attr, gensym(answer)))
        return;
    long ac = 0;
    t_atom* av = nullptr;
    object_method(attr, gensym(answer), &ac, &av);
    // Without values there is nothing to show and no box is made. An empty format is let through
    // and gives a message with the name alone.
    if (!strcmp(answer, "getcurrentvalue") && (ac <= 0 || !av)) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    // At most 16 format atoms go into the message; the array itself is still freed whole below.
    if (!strcmp(answer, "getformat") && ac > 16)
        ac = 16;
    std::vector<t_atom> atoms;
    t_symbol* selector = sel;
    // For a box attribute the name moves from selector to first argument: size with the values 10
    // 20 becomes "sendbox size 10 20" instead of "size 10 20".
    if (is_boxattr(attr)) {
        t_atom a;
        atom_setsym(&a, sel);
        atoms.push_back(a);
        selector = gensym("sendbox");
    }
    for (long i = 0; i < ac && av; i++)
        atoms.push_back(av[i]);
    jdrag_createmessage(drag, view, selector, (long)atoms.size(), atoms.data());
    // The array came from the attribute's method and is released here, after the message has been
    // created from the copied atoms.
    if (av)
        sysmem_freeptr(av);
}

void drag_attr_dollarargs(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    attr_message(drag, index, view, "getformat", false);
}

void drag_attr_values(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    attr_message(drag, index, view, "getcurrentvalue", true);
}

// Chooses the box by message name: int gives a number box, float a flonum, bang a button. Any
// other name becomes a message box with that word in it, apart from list and anything.
void drag_message(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_symbol* name = attr_symbol(jdrag_getobject(drag, index), "getname");
    if (!name)
        return;
    std::string n = name->name;
    if (n == "int")
        make_box(drag, view, "@kivclass number @text %s", n);
    else if (n == "float")
        make_box(drag, view, "@kivclass flonum @text %s", n);
    else if (n == "bang")
        make_box(drag, view, "@kivclass button%s", "");
    else if (n == "list" || n == "anything")
    {
        // These two names stand for any content, so the box gets the placeholders "$1 $2" and not
        // the word itself.
        t_atom second;
        atom_setsym(&second, gensym("$2"));
        jdrag_createmessage(drag, view, gensym("$1"), 1, &second);
    }
    else
        jdrag_createmessage(drag, view, name, 0, nullptr);
}

void drag_patcher_abstraction(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_dictionary* d = dictionary_sprintf("@kivclass newobj");
    if (!d)
        return;
    // Added as a string once the dictionary exists, so the file name is never parsed as attribute
    // settings, where a space or an @ would split it.
    dictionary_appendstring(d, gensym("text"), plain(drag, index).c_str());
    jdrag_createobject(drag, view, d, 0);
}

// Creates a "p" box titled with the file name and then pastes the file into it. The title is
// parsed as box text and so is quoted, while the controller gets the plain name.
void drag_patcher_subpatcher(t_jpatcher* x, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_object* box = make_newobj(drag, view, "p", quoted(drag, index));
    if (box)
        jpatchercontroller_pastefileintoobject(x->controller, box,
                                               gensym(plain(drag, index).c_str()), 0);
}

// Also registered as the handler for dropping a clipping into the patcher, since both paste the
// file's contents at the drop point.
void drag_patcher_insert(t_jpatcher* x, t_object* drag, long index, t_object* view, t_symbol*)
{
    double px = 0, py = 0;
    jdrag_getlocation(drag, view, &px, &py);
    jpatchercontroller_pastefileat(x->controller, gensym(plain(drag, index).c_str()), 0, px, py);
}

void drag_patcher_bpatcher(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    make_box(drag, view, "@kivclass bpatcher @embed 1 @name %s", quoted(drag, index));
}

void drag_patcher_open(t_jpatcher*, t_object* drag, long index, t_object*, t_symbol*)
{
    // The application object is found through the symbol "kiv"; while nothing is bound to it, the
    // drop does nothing.
    t_object* app = gensym("kiv")->thing;
    if (!app)
        return;
    // A typed method, given the file's folder and name; a name that names
    // no folder is searched for.
    const std::string full = plain(drag, index);
    char name[PATH_NAME_SIZE];
    short path = 0;
    t_atom av[3];
    atom_setsym(av, symbol_unique());
    // Two arguments by default, a unique symbol and the name. The folder is added as a third only
    // when the path was resolved, and av[2] is not set otherwise.
    long ac = 2;
    // The call returns zero on success. An empty name means that no file is left once the folder
    // has been split off, so the full text is used instead.
    if (path_frompathname(full.c_str(), &path, name) == 0 && name[0]) {
        atom_setsym(av + 1, gensym(name));
        atom_setlong(av + 2, path);
        ac = 3;
    } else {
        atom_setsym(av + 1, gensym(full.c_str()));
    }
    object_method_typed(app, gensym("openfile"), ac, av, nullptr);
}

// Makes a box from the first entry of the prototype's "boxes" array; further entries are ignored.
// A prototype that is missing, has no boxes or holds something other than dictionaries there
// creates nothing.
void drag_prototype(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_symbol* name = jdrag_getitemsymbol(reinterpret_cast<t_jdrag*>(drag), index);
    t_dictionary* proto = nullptr;
    if (prototype_getdictionary(nullptr, name, &proto) || !proto)
        return;
    long n = 0;
    t_atom* boxes = nullptr;
    t_dictionary* box = nullptr;
    if (!dictionary_getatoms(proto, gensym("boxes"), &n, &boxes) && n > 0 &&
        atom_gettype(boxes) == A_OBJ) {
        auto* entry = static_cast<t_dictionary*>(atom_getobj(boxes));
        // The atom says only that it holds an object, so its class is checked before it is used as
        // a dictionary.
        if (entry && object_classname(reinterpret_cast<t_object*>(entry)) == gensym("dictionary"))
            dictionary_getdictionary(entry, gensym("box"), (t_object**)&box);
    }
    // The creation takes the dictionary it is given: a copy, as the prototype
    // keeps its own.
    t_dictionary* copy = box ? dictionary_new() : nullptr;
    // A zero result means the copy is complete, and creating the box then takes it over. After a
    // failed clone nobody has taken it, so it is freed in the other branch.
    if (copy && !dictionary_clone_to_existing(box, copy)) {
        dictionary_appendsym(copy, gensym("prototypename"), name);
        jdrag_createobject(drag, view, copy, index);
    } else if (copy) {
        object_free(copy);
    }
    // box points inside proto, so this has to come after the cloning.
    object_free(proto);
}

// Serves every file kind that offers a plain message: extra is the selector and the file name its
// single argument. The name is one symbol atom, so spaces in it do not split it.
void drag_file_message(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol* extra)
{
    if (!extra)
        return;
    t_atom a;
    atom_setsym(&a, gensym(plain(drag, index).c_str()));
    jdrag_createmessage(drag, view, extra, 1, &a);
}

void drag_audiofile_sfplay(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    t_object* box = make_newobj(drag, view, "sfplay~", "2");
    // The open message goes to the object inside the box, which may be missing even though the box
    // was made.
    if (box && jbox_get_object(box))
        object_method(jbox_get_object(box), gensym("open"), gensym(plain(drag, index).c_str()));
}

// Names the buffer after the file and loads the same file into it, adding the channel count when
// the file can be found and read. A stereo drum.wav gives the arguments "drum.wav drum.wav -1 2",
// give or take quoting.
void drag_audiofile_buffer(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)
{
    std::string q = quoted(drag, index);
    std::string channels;
    char name[PATH_NAME_SIZE];
    // The lookup takes a character buffer that it may write to, so it works on a copy of the name.
    snprintf(name, sizeof name, "%s", plain(drag, index).c_str());
    short path = 0;
    t_fourcc type = 0;
    // Both calls return zero on success. If either fails, channels stays empty and the box is made
    // without that last argument.
    if (!locatefile_extended(name, &path, &type, nullptr, 0)) {
        t_sndfileinfo info;
        memset(&info, 0, sizeof info);
        if (!sndfile_info(name, path, type, &info))
            channels = std::to_string(info.channels);
    }
    make_newobj(drag, view, "buffer~", q + " " + q + " -1 " + channels);
}

// Defines a handler that makes an object box from cls and the item's text, quoted if useq is true.
// The handlers it makes ignore the patcher and the extra word, but must keep the parameters of
// t_handler to fit the table at the end.
#define NEWOBJ_HANDLER(fn, cls, useq)                                                     \
    void fn(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)           \
    {                                                                                     \
        make_newobj(drag, view, cls, useq ? quoted(drag, index) : plain(drag, index));    \
    }
// The same for handlers that go through make_box, so format needs exactly one %s, which receives
// the quoted name.
#define BOX_HANDLER(fn, format)                                                           \
    void fn(t_jpatcher*, t_object* drag, long index, t_object* view, t_symbol*)           \
    {                                                                                     \
        make_box(drag, view, format, quoted(drag, index));                                \
    }

// In the lines below, text after the class name belongs to the new box: "brx.gl.slab foo @file"
// followed by wave.jxs makes a slab with foo as its argument and the file as the value of @file.
BOX_HANDLER(drag_image_fpic, "@kivclass fpic @pic %s")
BOX_HANDLER(drag_image_embedded, "@kivclass fpic @embed 1 @pic %s")
NEWOBJ_HANDLER(drag_patcher_pfft, "pfft~", false)
NEWOBJ_HANDLER(drag_patcher_poly, "poly~", false)
NEWOBJ_HANDLER(drag_audioplugin_vst, "vst~", true)
NEWOBJ_HANDLER(drag_movie_qtmovie, "brx.qt.movie @moviename", true)
BOX_HANDLER(drag_movie_imovie, "@kivclass imovie @name %s")
BOX_HANDLER(drag_javascript_jsui, "@kivclass jsui @filename %s")
NEWOBJ_HANDLER(drag_javascript_js, "js", true)
NEWOBJ_HANDLER(drag_text_text, "text", true)
NEWOBJ_HANDLER(drag_shader_slab, "brx.gl.slab foo @file", true)
NEWOBJ_HANDLER(drag_shader_shader, "brx.gl.shader foo @name new_shader @file", true)
NEWOBJ_HANDLER(drag_vogdsp, "vog~ @vog", true)
NEWOBJ_HANDLER(drag_vogbrx, "brx.vog @vog", true)
BOX_HANDLER(drag_webpage_jweb, "@kivclass jweb @url %s")
BOX_HANDLER(drag_folder_umenu, "@kivclass umenu @prefix %s @autopopulate 1 @depth 1")
NEWOBJ_HANDLER(drag_folder_folder, "folder", true)

void set_color(t_jpatcher* x, t_object* drag, long index, const char* attr)
{
    // Reads the "color" attribute of the dragged object and hands its atoms unchanged to the
    // controller, under the patcher attribute named by attr.
    t_object* src = jdrag_getobject(drag, index);
    long ac = 0;
    t_atom* av = nullptr;
    // The value array may have been allocated even when the read is rejected, for instance with a
    // count of zero, so this path frees it as well.
    if (!src || object_attr_getvalueof(src, gensym("color"), &ac, &av) || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    jpatchercontroller_setpatcherattr(x->controller, gensym(attr), ac, av);
    sysmem_freeptr(av);
}

void drag_color_bg(t_jpatcher* x, t_object* drag, long index, t_object*, t_symbol*)
{
    set_color(x, drag, index, "bgcolor");
}

void drag_color_editingbg(t_jpatcher* x, t_object* drag, long index, t_object*, t_symbol*)
{
    set_color(x, drag, index, "editing_bgcolor");
}

// Adapts the exported function to the method's signature, which receives the patcher already
// typed.
long patcher_acceptsdrag(t_jpatcher* x, t_object* drag, t_object* view)
{
    return jpatcher_acceptsdrag(&x->ob, drag, view);
}

// Passes the drop on for processing with the patcher as the target, then sends the view
// "dragactive". Without a point the drop counts as being at 0, 0.
void patcher_dragdrop(t_jpatcher* x, t_object* drag, t_object* view, t_pt* point)
{
    double px = point ? point->x : 0, py = point ? point->y : 0;
    jdrag_process_drop(reinterpret_cast<t_jdrag*>(drag), &x->ob, view, gensym("dropaction"), px,
                       py);
    if (view)
        object_method(view, gensym("dragactive"));
}

}  // namespace

// Decides in a fixed order: locked state, class namespace, attribute, then the role table. The
// first case that applies settles the answer, so one kind of drag never collects the actions of
// two tables.
extern "C" long jpatcher_acceptsdrag(t_object* p, t_object* drag, t_object* view)
{
    t_jpatcher* x = p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
    if (!x || !drag)
        return 0;
    // Only the first item supplies the text and the attribute examined here, even when the drag
    // holds several; the handlers are given an index of their own.
    std::string text = plain(drag, 0);
    if (locked_for(x, view)) {
        if (role(drag, "module"))
            add_table(x, drag, kModule, text.c_str());
        else if (role(drag, "patchermodule"))
            add_table(x, drag, kPatcherModule, text.c_str());
        else
            return 0;
        return 1;
    }
    // A patcher with a namespace other than "box" takes nothing but objects, and only those whose
    // class exists in that namespace. Files, colours and messages are refused even when they have
    // a row in kRoles.
    if (x->classnamespace && x->classnamespace->name[0] && x->classnamespace != gensym("box")) {
        if (!role(drag, "object") || !class_findbyname(x->classnamespace, gensym(text.c_str())))
            return 0;
        add_table(x, drag, kObject, text.c_str());
        return 1;
    }
    if (role(drag, "attribute")) {
        t_object* attr = jdrag_getobject(drag, 0);
        // Decides between the two attribute tables, so an action that needs the format is not
        // offered for an attribute that cannot give one.
        bool format = attr && zgetfn(attr, gensym("getformat"));
        add_table(x, drag, format ? kAttributeFormat : kAttribute, "");
        return 1;
    }
    for (const t_roletable& r : kRoles)
        if (role(drag, r.role)) {
            add_table(x, drag, r.table, r.table == kMessage ? "" : text.c_str());
            return 1;
        }
    return 0;
}

// Adds every drop action to the patcher class under the name used in the tables above, along with
// the two entry points for a drag. Several names may share a handler, as the clipping actions do
// with the patcher ones.
extern "C" void jpatcher_adddragmethods(t_class* c)
{
    // Typing fn as t_handler lets the compiler check each handler's parameters; the cast to method
    // in the loop below would accept any function.
    struct {
        const char* name;
        t_handler fn;
    } handlers[] = {
        {"drag_module", drag_module},
        {"drag_patchermodule", drag_patchermodule},
        {"drag_object_new", drag_object_new},
        {"drag_attr_attrui", drag_attr_attrui},
        {"drag_attr_noargs", drag_attr_noargs},
        {"drag_attr_dollarargs", drag_attr_dollarargs},
        {"drag_attr_values", drag_attr_values},
        {"drag_message", drag_message},
        {"drag_patcher_abstraction", drag_patcher_abstraction},
        {"drag_patcher_subpatcher", drag_patcher_subpatcher},
        {"drag_patcher_insert", drag_patcher_insert},
        {"drag_clipping_patcher", drag_patcher_insert},
        {"drag_patcher_bpatcher", drag_patcher_bpatcher},
        {"drag_clipping_bpatcher", drag_patcher_bpatcher},
        {"drag_patcher_open", drag_patcher_open},
        {"drag_clipping_open", drag_patcher_open},
        {"drag_prototype", drag_prototype},
        {"drag_image_fpic", drag_image_fpic},
        {"drag_image_embedded", drag_image_embedded},
        {"drag_file_message", drag_file_message},
        {"drag_audiofile_sfplay", drag_audiofile_sfplay},
        {"drag_audiofile_buffer", drag_audiofile_buffer},
        {"drag_patcher_pfft", drag_patcher_pfft},
        {"drag_patcher_poly", drag_patcher_poly},
        {"drag_audioplugin_vst", drag_audioplugin_vst},
        {"drag_movie_qtmovie", drag_movie_qtmovie},
        {"drag_movie_imovie", drag_movie_imovie},
        {"drag_javascript_jsui", drag_javascript_jsui},
        {"drag_javascript_js", drag_javascript_js},
        {"drag_text_text", drag_text_text},
        {"drag_shader_slab", drag_shader_slab},
        {"drag_shader_shader", drag_shader_shader},
        {"drag_vogdsp", drag_vogdsp},
        {"drag_vogbrx", drag_vogbrx},
        {"drag_webpage_jweb", drag_webpage_jweb},
        {"drag_folder_umenu", drag_folder_umenu},
        {"drag_folder_folder", drag_folder_folder},
        {"drag_color_bg", drag_color_bg},
        {"drag_color_editingbg", drag_color_editingbg},
    };
    for (auto& h : handlers)
        class_addmethod(c, (method)h.fn, h.name, A_CANT, 0);
    class_addmethod(c, (method)patcher_acceptsdrag, "acceptsdrag", A_CANT, 0);
    class_addmethod(c, (method)patcher_dragdrop, "dragdrop", A_CANT, 0);
}
