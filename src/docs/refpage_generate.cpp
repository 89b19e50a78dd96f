// refpage_generate.cpp: writing a class's reference page from what the
// running class declares: its assist texts, messages and attributes. What
// the class cannot tell is left as placeholders for an edits page, which can
// be merged over the result. Every element is found again before one is
// added, so generating into the same page twice adds nothing.

#include "docs/refpage.h"
#include "docs/refpage_nodes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/creation_internal.h"
#include "kiv/filedialogs.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/qelem.h"
#include "object/object_internal.h"
#include "object/xmltree_internal.h"
#include "platform/syslog.h"

namespace {

using refnode::is_element;
using refnode::attr_text;

struct GenSyms {
    t_symbol* element = gensym("element");
    t_symbol* text = gensym("text");
    t_symbol* comment = gensym("comment");
    t_symbol* name = gensym("name");
    t_symbol* id = gensym("id");
    t_symbol* type = gensym("type");
    t_symbol* optional = gensym("optional");
    t_symbol* module = gensym("module");
    t_symbol* category = gensym("category");
    t_symbol* value = gensym("value");
    t_symbol* get = gensym("get");
    t_symbol* set = gensym("set");
    t_symbol* size = gensym("size");
    t_symbol* caption = gensym("caption");
    t_symbol* img = gensym("img");
    t_symbol* wbtobject = gensym("wbtobject");
    t_symbol* digest = gensym("digest");
    t_symbol* description = gensym("description");
    t_symbol* metadatalist = gensym("metadatalist");
    t_symbol* metadata = gensym("metadata");
    t_symbol* inletlist = gensym("inletlist");
    t_symbol* inlet = gensym("inlet");
    t_symbol* outletlist = gensym("outletlist");
    t_symbol* outlet = gensym("outlet");
    t_symbol* objarglist = gensym("objarglist");
    t_symbol* objarg = gensym("objarg");
    t_symbol* parameter = gensym("parameter");
    t_symbol* parameter_enable = gensym("parameter_enable");
    t_symbol* methodlist = gensym("methodlist");
    t_symbol* method = gensym("method");
    t_symbol* arglist = gensym("arglist");
    t_symbol* arg = gensym("arg");
    t_symbol* attributelist = gensym("attributelist");
    t_symbol* attribute = gensym("attribute");
    t_symbol* attribute_rgb_legacy = gensym("attribute_rgb_legacy");
    t_symbol* brelixattributelist = gensym("brelixattributelist");
    t_symbol* brelixattribute = gensym("brelixattribute");
    t_symbol* enumlist = gensym("enumlist");
    t_symbol* enumsym = gensym("enum");
    t_symbol* menuitemlist = gensym("menuitemlist");
    t_symbol* menuitem = gensym("menuitem");
    t_symbol* examplelist = gensym("examplelist");
    t_symbol* example = gensym("example");
    t_symbol* seealsolist = gensym("seealsolist");
    t_symbol* seealso = gensym("seealso");
    t_symbol* assist = gensym("assist");
    t_symbol* usercanget = gensym("usercanget");
    t_symbol* usercanset = gensym("usercanset");
    t_symbol* getsize = gensym("getsize");
    t_symbol* gettype = gensym("gettype");
    t_symbol* invisible = gensym("invisible");
    t_symbol* undocumented = gensym("undocumented");
    t_symbol* jboxattr = gensym("jboxattr");
    t_symbol* alias = gensym("alias");
    t_symbol* style = gensym("style");
    t_symbol* rgba = gensym("rgba");
    t_symbol* label = gensym("label");
    t_symbol* enumvals = gensym("enumvals");
    t_symbol* def = gensym("default");
    t_symbol* defaultname = gensym("defaultname");
    t_symbol* ob3d = gensym("OB3D");
    t_symbol* mop = gensym("MOP");
    t_symbol* color = gensym("color");
    t_symbol* jbox = gensym("jbox");
    t_symbol* jpatcher = gensym("jpatcher");
    t_symbol* patcher = gensym("patcher");
    t_symbol* newobj = gensym("newobj");
    t_symbol* message = gensym("message");
    t_symbol* number = gensym("number");
    t_symbol* flonum = gensym("flonum");
    t_symbol* empty = gensym("");
    // The video family's page parts.
    t_symbol* interfaces = gensym("interfaces");
    t_symbol* class3d = gensym("this_is_the_brx_class3d");
    t_symbol* brx_mop = gensym("brx_mop");
    t_symbol* mopelement = gensym("mop");
    t_symbol* inputcount = gensym("inputcount");
    t_symbol* outputcount = gensym("outputcount");
    t_symbol* matrixinputcount = gensym("matrixinputcount");
    t_symbol* matrixoutputcount = gensym("matrixoutputcount");
    t_symbol* getinput = gensym("getinput");
    t_symbol* getoutput = gensym("getoutput");
    t_symbol* matrixinput = gensym("matrixinput");
    t_symbol* matrixoutput = gensym("matrixoutput");
    t_symbol* ioname = gensym("ioname");
    t_symbol* ioproc = gensym("ioproc");
    t_symbol* getioproc = gensym("getioproc");
    t_symbol* gettypes = gensym("gettypes");
    t_symbol* types = gensym("types");
    t_symbol* getindex = gensym("getindex");
    t_symbol* getname = gensym("getname");
    t_symbol* brelixmethodlist = gensym("brelixmethodlist");
    t_symbol* brelixmethod = gensym("brelixmethod");
    t_symbol* iolongs[7] = {gensym("planelink"),     gensym("typelink"),
                            gensym("dimlink"),       gensym("minplanecount"),
                            gensym("maxplanecount"), gensym("mindimcount"),
                            gensym("maxdimcount")};
    t_symbol* box_space() const { return gensym("box"); }
};

const GenSyms& gs()
{
    static const GenSyms s;
    return s;
}

const char kPlaceholder[] = "TEXT_HERE";

bool has_attr(t_xmltree_node* e, t_symbol* name)
{
    return xmltree_element_getattributenode((t_xmltree_element*)e, name) != nullptr;
}

void set_text_attr(t_xmltree_node* e, t_symbol* name, const char* value)
{
    auto* x = (t_xmltree_element*)e;
    xmltree_element_setattribute_sym(x, name, gensym(""));
    if (t_xmltree_attribute* a = xmltree_element_getattributenode(x, name))
        xmltree_node_setnodevalasstring(&a->node, value);
}

void set_long_attr(t_xmltree_node* e, t_symbol* name, t_atom_long v)
{
    xmltree_element_setattribute_long((t_xmltree_element*)e, name, v);
}

// Keys of an element match as symbols, or as numbers when the attribute
// holds one and the key reads as one.
bool key_matches(t_xmltree_node* e, t_symbol* attr, const char* key)
{
    bool present = false;
    std::string have = attr_text(e, attr, &present);
    if (!present)
        return false;
    if (have == key)
        return true;
    char* end1 = nullptr;
    char* end2 = nullptr;
    long long a = strtoll(have.c_str(), &end1, 10);
    long long b = strtoll(key, &end2, 10);
    return !have.empty() && key[0] && !*end1 && !*end2 && a == b;
}

t_xmltree_node* find_child(t_xmltree_node* parent, t_symbol* tag, t_symbol* attr, const char* key)
{
    for (t_xmltree_node* c = parent ? parent->firstchild : nullptr; c; c = c->nextsibling)
        if (is_element(c) && c->name == tag && (!attr || key_matches(c, attr, key)))
            return c;
    return nullptr;
}

t_xmltree_node* first_text_child(t_xmltree_node* e)
{
    for (t_xmltree_node* c = e ? e->firstchild : nullptr; c; c = c->nextsibling)
        if (c->type == gs().text)
            return c;
    return nullptr;
}

std::string node_text(t_xmltree_node* n)
{
    auto* c = (t_xmltree_charnode*)n;
    return c && c->text ? std::string(c->text, (size_t)c->length) : std::string();
}

t_xmltree_node* append_text(t_xmltree_document* doc, t_xmltree_node* e, const char* text)
{
    t_xmltree_text* t = xmltree_document_createtextnode(doc, nullptr);
    if (!t)
        return nullptr;
    const char* s = text ? text : kPlaceholder;
    xmltree_charnode_appendbytes(t, s, (long)strlen(s));
    xmltree_node_appendchild(e, &t->node);
    return &t->node;
}

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Parses a piece of page text and copies its one element under parent.
t_xmltree_node* add_parsed(t_xmltree_document* doc, t_xmltree_node* parent, const std::string& text)
{
    auto* piece = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (!piece)
        return nullptr;
    std::string whole = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>" + text;
    t_xmltree_node* copy = nullptr;
    if (object_refpage_read_frombuffer(piece, whole.c_str(), (long)whole.size()) == 0)
        for (t_xmltree_node* c = piece->node.firstchild; c && !copy; c = c->nextsibling)
            if (is_element(c))
                copy = object_refpage_xmltree_clone(doc, c);
    object_free(piece);
    if (copy)
        xmltree_node_appendchild(parent, copy);
    return copy;
}

bool unique_symbol_text(const char* s)
{
    if (!s || s[0] != 'u' || strlen(s) != 10)
        return false;
    for (int i = 1; i < 10; i++)
        if (!isdigit((unsigned char)s[i]))
            return false;
    return true;
}

long attr_long(t_object* attr, t_symbol* name)
{
    return attr && object_attr_get(attr, name) ? (long)object_attr_getlong(attr, name) : 0;
}

t_symbol* attr_sym(t_object* attr, t_symbol* name)
{
    t_symbol* s = attr && object_attr_get(attr, name) ? object_attr_getsym(attr, name) : nullptr;
    return s ? s : gs().empty;
}

long ask_long(t_object* attr, t_symbol* sel)
{
    return (long)(t_ptr_int)object_method(attr, sel);
}

std::vector<t_symbol*> sorted(long n, t_symbol** names)
{
    std::vector<t_symbol*> out(names, names + n);
    std::sort(out.begin(), out.end(),
              [](t_symbol* a, t_symbol* b) { return strcmp(a->name, b->name) < 0; });
    return out;
}

void write_value(t_xmltree_node* e, long ac, t_atom* av)
{
    xmltree_element_setattribute((t_xmltree_element*)e, gs().value, ac, av);
}

// The attribute's own attributes, as a nested list.
void attribute_attributes(t_xmltree_document* doc, t_xmltree_node* element, t_object* attr)
{
    const GenSyms& k = gs();
    long n = 0;
    t_symbol** names = nullptr;
    if (object_attr_getnames(attr, &n, &names) || n <= 0) {
        sysmem_freeptr(names);
        return;
    }
    t_xmltree_node* list = object_refpage_addelement(doc, element, k.attributelist);
    for (t_symbol* aname : sorted(n, names)) {
        t_object* aa = object_attr_get(attr, aname);
        if (!aa || attr_long(aa, k.invisible))
            continue;
        long canget = ask_long(aa, k.usercanget), canset = ask_long(aa, k.usercanset);
        if (!canget && !canset)
            continue;
        t_xmltree_node* e = object_refpage_addelement_nameattr(doc, list, k.attribute, aname);
        set_long_attr(e, k.get, canget ? 1 : 0);
        set_long_attr(e, k.set, canset ? 1 : 0);
        t_symbol* type = (t_symbol*)object_method(aa, k.gettype);
        xmltree_element_setattribute_sym((t_xmltree_element*)e, k.type,
                                         object_refpage_attr2kivtype(type ? type : k.empty));
        set_long_attr(e, k.size, ask_long(aa, k.getsize));
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(attr, aname, &ac, &av);
        if (aname == k.enumvals) {
            t_xmltree_node* enums = object_refpage_addelement(doc, e, k.enumlist);
            for (long i = 0; i < ac; i++) {
                char buf[512];
                const char* text = buf;
                if (av[i].type == A_SYM)
                    text = av[i].value.w_sym->name;
                else if (av[i].type == A_LONG)
                    snprintf_zero(buf, sizeof buf, "%lld", (long long)av[i].value.w_long);
                else
                    snprintf_zero(buf, sizeof buf, "%g", atom_getfloat(av + i));
                t_symbol* ename = gensym(unique_symbol_text(text) ? "<unique symbol>" : text);
                t_xmltree_node* en =
                    object_refpage_addelement_nameattr(doc, enums, k.enumsym, ename);
                object_refpage_addtext(doc, en, k.digest, nullptr);
                object_refpage_addtext(doc, en, k.description, nullptr);
            }
        } else if ((aname == k.def || aname == k.defaultname) && ac == 1 &&
                   av[0].type == A_SYM && unique_symbol_text(av[0].value.w_sym->name)) {
            xmltree_element_setattribute_sym((t_xmltree_element*)e, k.value,
                                             gensym("<unique symbol>"));
        } else if (ac > 0) {
            write_value(e, ac, av);
        }
        sysmem_freeptr(av);
    }
    sysmem_freeptr(names);
}

void legacy_description(t_xmltree_document* doc, t_xmltree_node* e, t_symbol* name,
                        t_symbol* aliased)
{
    if (find_child(e, gs().description, nullptr, nullptr))
        return;
    add_parsed(doc, e,
               "<description><m>" + escaped(name->name) +
                   "</m> is a legacy RGB alias for the <at>" + escaped(aliased->name) +
                   "</at> RGBA attribute. See <link type=\"vignette\" module=\"core\" "
                   "name=\"kivcolor\">here</link> for more information.</description>");
}

// Whether a method was found: object_getmethod answers the shared "false"
// method rather than null when an object has none.
bool real_method(method m) { return m && m != (method)method_false; }

bool generate_inouts(t_xmltree_document* doc, t_xmltree_node* root, t_object* x, t_object* box,
                     long kind)
{
    const GenSyms& k = gs();
    method assist = object_getmethod(x, k.assist);
    long count = kind == 1 ? inlet_count(x) : outlet_count(x);
    if (!real_method(assist) || count <= 0)
        return false;
    object_refpage_addcomment(doc, root, kind == 1 ? "INLETS" : "OUTLETS");
    t_xmltree_node* list =
        object_refpage_addelement(doc, root, kind == 1 ? k.inletlist : k.outletlist);
    std::string lasttype;
    for (long i = 0; i < count; i++) {
        // The assist protocol writes at most 512 bytes, terminated.
        char text[512] = "";
        ((void (*)(t_object*, t_object*, long, long, char*))assist)(x, box, kind, i, text);
        text[sizeof text - 1] = 0;
        std::string t = text, digest = t;
        if (!t.empty() && t[0] == '(') {
            size_t close = t.find(')');
            if (close != std::string::npos) {
                lasttype = t.substr(1, close - 1);
                size_t at = close + 1;
                while (at < t.size() && (t[at] == ' ' || t[at] == '\t'))
                    at++;
                digest = t.substr(at);
            }
        }
        char key[32];
        snprintf_zero(key, sizeof key, "%ld", i);
        t_xmltree_node* e = object_refpage_addelement_idattr(
            doc, list, kind == 1 ? k.inlet : k.outlet, gensym(key));
        if (attr_text(e, k.type).empty())
            set_text_attr(e, k.type,
                          !lasttype.empty() ? lasttype.c_str()
                                            : (kind == 1 ? "INLET_TYPE" : "OUTLET_TYPE"));
        object_refpage_addtext(doc, e, k.digest, digest.c_str());
        object_refpage_addtext(doc, e, k.description, nullptr);
    }
    return true;
}

// The class's documentable messages under the flags, sorted; null when
// there are none. The class "newobj" stands for the instance's own class.
t_linklist* selection(t_class* c, t_object* x, long flags)
{
    t_class* mc = c->c_sym == gs().newobj && x ? object_class(x) : c;
    if (!mc || !mc->c_messlist)
        return nullptr;
    t_linklist* list = nullptr;
    object_refpage_messlist(mc, x, mc->c_messlist, (long)mc->c_messcount, &list, flags);
    if (!list)
        return nullptr;
    if (linklist_getsize(list) <= 0) {
        linklist_chuck(list);
        return nullptr;
    }
    linklist_sort(list, object_refpage_messlist_sort);
    return list;
}

// A video-family object's methods take the family's arguments, which its
// message list does not show, so their argument lists stay empty.
void generate_messages(t_xmltree_document* doc, t_xmltree_node* root, t_class* c, t_object* x,
                       long flags, bool family)
{
    const GenSyms& k = gs();
    t_linklist* list = selection(c, x, flags);
    if (!list)
        return;
    long n = (long)linklist_getsize(list);
    object_refpage_addcomment(doc, root, "MESSAGES");
    t_xmltree_node* methods = object_refpage_addelement(doc, root, k.methodlist);
    for (long i = 0; i < n; i++) {
        auto* m = (t_messlist*)linklist_getindex(list, i);
        t_xmltree_node* e = object_refpage_addelement_nameattr(doc, methods, k.method,
                                                               object_refpage_mess2sym(m->sel));
        if (object_refpage_mess_can_have_args(m->sel)) {
            t_xmltree_node* args = object_refpage_addelement(doc, e, k.arglist);
            for (long a = 0; !family && a < (long)sizeof m->argtypes && m->argtypes[a]; a++) {
                char name[32];
                snprintf_zero(name, sizeof name, "ARG_NAME_%ld", a);
                t_xmltree_node* arg =
                    object_refpage_addelement_nameattr(doc, args, k.arg, gensym(name));
                xmltree_element_setattribute_sym((t_xmltree_element*)arg, k.type,
                                                 object_refpage_argtype2sym(m->argtypes[a]));
                set_long_attr(arg, k.optional, 0);
            }
        }
        object_refpage_addtext(doc, e, k.digest, nullptr);
        object_refpage_addtext(doc, e, k.description, nullptr);
    }
    linklist_chuck(list);
}

// The methods every member of the video family shares, named only: their
// texts come from the family's group pages when the page is read.
void generate_brelixmethods(t_xmltree_document* doc, t_xmltree_node* root, t_class* c,
                            t_object* x, long flags)
{
    const GenSyms& k = gs();
    t_linklist* list = selection(c, x, flags);
    if (!list)
        return;
    t_xmltree_node* methods = object_refpage_addelement(doc, root, k.brelixmethodlist);
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++) {
        auto* m = (t_messlist*)linklist_getindex(list, i);
        object_refpage_addelement_nameattr(doc, methods, k.brelixmethod,
                                           object_refpage_mess2sym(m->sel));
    }
    linklist_chuck(list);
}

// ---- the video family ----

// The family's hooks answer null until its library is bound.
typedef void* (*t_brx_getfn)(void*);
typedef t_symbol* (*t_brx_iofn)(method);

void* brx_call(method t_obex_brx_functions::*hook, void* x)
{
    if (!x || !obex_brx_init() || !(g_obex_brx.*hook))
        return nullptr;
    return ((t_brx_getfn)(g_obex_brx.*hook))(x);
}

t_class* brx_class_of(void* x)
{
    return (t_class*)brx_call(&t_obex_brx_functions::classex_get, x);
}

t_symbol* brx_ioproc_name(method proc)
{
    if (!proc || !obex_brx_init() || !g_obex_brx.mop_ioproc_tosym)
        return nullptr;
    return ((t_brx_iofn)g_obex_brx.mop_ioproc_tosym)(proc);
}

long answer_long(void* o, t_symbol* sel)
{
    return (long)(t_ptr_int)object_method(o, sel);
}

// What the family tells of an instance: the video object its box object
// wraps and that object's class, whether the instance has a class extension
// of its own, the matrix-operator description and whether it draws in 3D.
struct VideoFamily {
    t_object* object = nullptr;
    t_class* cls = nullptr;
    bool extension = false;
    t_object* mop = nullptr;
    bool is3d = false;
    bool member() const { return object && cls; }
};

void scan_interface(t_hashtab_entry* e, void* arg)
{
    auto* v = (VideoFamily*)arg;
    auto* ic = e ? (t_class*)e->value : nullptr;
    if (!ic)
        return;
    if (real_method(class_method(ic, gs().class3d)))
        v->is3d = true;
    else if (auto* d = (t_object*)class_adornment_get(ic, gs().brx_mop))
        v->mop = d;
}

VideoFamily video_family(t_object* x)
{
    const GenSyms& k = gs();
    VideoFamily v;
    if (!x)
        return v;
    v.extension = brx_class_of(x) != nullptr;
    v.object = (t_object*)brx_call(&t_obex_brx_functions::obex_brxob_get, x);
    v.cls = v.object ? brx_class_of(v.object) : nullptr;
    if (!v.member())
        return v;
    if (auto* table = (t_hashtab*)class_extra_lookup(v.cls, k.interfaces))
        hashtab_funall(table, scan_interface, &v);
    if (!v.mop)
        v.mop = (t_object*)class_adornment_get(v.cls, k.brx_mop);
    if (real_method(object_getmethod(v.object, k.class3d)))
        v.is3d = true;
    return v;
}

void matrix_io(t_xmltree_document* doc, t_xmltree_node* mop, t_object* io, bool input)
{
    const GenSyms& k = gs();
    if (!io)
        return;
    auto* name = (t_symbol*)object_method(io, k.ioname);
    t_xmltree_node* e = object_refpage_addelement_nameattr(
        doc, mop, input ? k.matrixinput : k.matrixoutput, name ? name : k.empty);
    if (!e)
        return;
    for (t_symbol* s : k.iolongs)
        set_long_attr(e, s, answer_long(io, s));
    if (input) {
        t_symbol* proc = brx_ioproc_name((method)object_method(io, k.getioproc));
        xmltree_element_setattribute_sym((t_xmltree_element*)e, k.ioproc, proc ? proc : k.empty);
    }
    long n = 0;
    t_symbol** types = nullptr;
    object_method(io, k.gettypes, &n, &types);
    std::string text;
    for (long i = 0; types && i < n; i++)
        if (types[i])
            text += std::string(types[i]->name) + "\n";
    sysmem_freeptr(types);
    object_refpage_addtext(doc, e, k.types, text.c_str());
}

// Matrix inputs are numbered from 1 and asked for by index from 0; the
// first input is the object's own and is not listed.
void generate_mop(t_xmltree_document* doc, t_xmltree_node* root, t_object* d)
{
    const GenSyms& k = gs();
    object_refpage_addcomment(doc, root, "MOP");
    t_xmltree_node* mop = object_refpage_addelement(doc, root, k.mopelement);
    long ins = answer_long(d, k.inputcount), outs = answer_long(d, k.outputcount);
    set_long_attr(mop, k.matrixinputcount, ins);
    set_long_attr(mop, k.matrixoutputcount, outs);
    for (long i = 2; i <= ins; i++)
        matrix_io(doc, mop, (t_object*)object_method(d, k.getinput, (void*)(t_ptr_int)(i - 1)),
                  true);
    for (long i = 1; i <= outs; i++)
        matrix_io(doc, mop, (t_object*)object_method(d, k.getoutput, (void*)(t_ptr_int)(i - 1)),
                  false);
}

void generate_menuitems(t_xmltree_document* doc, t_xmltree_node* root, t_symbol* classname,
                        bool boxpage)
{
    const GenSyms& k = gs();
    object_refpage_addcomment(doc, root, "MENU ITEMS");
    t_xmltree_node* list = object_refpage_addelement(doc, root, k.menuitemlist);
    if (find_child(list, k.menuitem, k.name, "Color"))
        return;
    std::string ending;
    if (boxpage)
        ending = "selected object.";
    else if (classname == k.message)
        ending = "<link type=\"refpage\" name=\"message\">message box</link>.";
    else if (classname == k.number || classname == k.flonum)
        ending = "<link type=\"refpage\" name=\"" + std::string(classname->name) +
                 "\">number box</link>.";
    else
        ending = "<o>" + escaped(classname->name) + "</o> object.";
    add_parsed(doc, list,
               "<menuitem name=\"Color\"><digest>Color... menu item</digest><description>"
               "Choosing the <b>Color...</b> menu item from the <b>Object</b> menu when the "
               "object is selected opens a <link type=\"vignette\" module=\"core\" "
               "name=\"color_palette\">color picker</link>, permitting adjustment to the "
               "appearance of the " +
                   ending + "</description></menuitem>");
}

}  // namespace

// ---- element operations ----

extern "C" t_xmltree_node* object_refpage_addelement(t_xmltree_document* doc,
                                                     t_xmltree_node* parent, t_symbol* name)
{
    if (!doc || !parent || !name)
        return nullptr;
    if (t_xmltree_node* found = find_child(parent, name, nullptr, nullptr))
        return found;
    t_xmltree_element* e = xmltree_document_createelement(doc, name);
    if (e)
        xmltree_node_appendchild(parent, &e->node);
    return e ? &e->node : nullptr;
}

namespace {

t_xmltree_node* add_keyed(t_xmltree_document* doc, t_xmltree_node* parent, t_symbol* name,
                          t_symbol* attr, t_symbol* key)
{
    if (!doc || !parent || !name || !key)
        return nullptr;
    if (t_xmltree_node* found = find_child(parent, name, attr, key->name))
        return found;
    t_xmltree_element* e = xmltree_document_createelement(doc, name);
    if (!e)
        return nullptr;
    set_text_attr(&e->node, attr, key->name);
    xmltree_node_appendchild(parent, &e->node);
    return &e->node;
}

}  // namespace

extern "C" t_xmltree_node* object_refpage_addelement_nameattr(t_xmltree_document* doc,
                                                              t_xmltree_node* parent,
                                                              t_symbol* name, t_symbol* key)
{
    return add_keyed(doc, parent, name, gs().name, key);
}

extern "C" t_xmltree_node* object_refpage_addelement_idattr(t_xmltree_document* doc,
                                                            t_xmltree_node* parent,
                                                            t_symbol* name, t_symbol* key)
{
    return add_keyed(doc, parent, name, gs().id, key);
}

extern "C" t_xmltree_node* object_refpage_addtext(t_xmltree_document* doc, t_xmltree_node* parent,
                                                  t_symbol* name, const char* text)
{
    t_xmltree_node* e = object_refpage_addelement(doc, parent, name);
    if (e && !first_text_child(e))
        append_text(doc, e, text);
    return e;
}

extern "C" t_xmltree_node* object_refpage_addtext_nameattr(t_xmltree_document* doc,
                                                           t_xmltree_node* parent,
                                                           t_symbol* name, t_symbol* key,
                                                           const char* text)
{
    if (!doc || !parent || !name || !key)
        return nullptr;
    bool real = text && strcmp(text, kPlaceholder) != 0;
    for (t_xmltree_node* c = parent->firstchild; c; c = c->nextsibling) {
        if (!is_element(c) || c->name != name || !key_matches(c, gs().name, key->name))
            continue;
        t_xmltree_node* t = first_text_child(c);
        std::string have = t ? node_text(t) : std::string();
        if (t && have == kPlaceholder && real) {
            auto* ct = (t_xmltree_charnode*)t;
            xmltree_charnode_replacedata(ct, 0, ct->length, text);
            return c;
        }
        if (same_ignoring_case(have, text ? text : kPlaceholder))
            return c;
    }
    t_xmltree_element* e = xmltree_document_createelement(doc, name);
    if (!e)
        return nullptr;
    set_text_attr(&e->node, gs().name, key->name);
    append_text(doc, &e->node, text);
    xmltree_node_appendchild(parent, &e->node);
    return &e->node;
}

extern "C" t_xmltree_node* object_refpage_addcomment(t_xmltree_document* doc,
                                                     t_xmltree_node* parent, const char* text)
{
    if (!doc || !parent || !text)
        return nullptr;
    for (t_xmltree_node* c = parent->firstchild; c; c = c->nextsibling)
        if (c->type == gs().comment && node_text(c) == text)
            return c;
    t_xmltree_comment* comment = xmltree_document_createcomment(doc, text);
    if (comment)
        xmltree_node_appendchild(parent, &comment->node);
    return comment ? &comment->node : nullptr;
}

extern "C" void object_refpage_removeelement(t_xmltree_document*, t_xmltree_node* parent,
                                             t_symbol* name)
{
    if (t_xmltree_node* found = find_child(parent, name, nullptr, nullptr))
        xmltree_node_removechild(parent, found);
}

extern "C" long object_refpage_sortchildnodes(void* a, void* b)
{
    auto* x = (t_xmltree_node*)a;
    auto* y = (t_xmltree_node*)b;
    bool hx = false, hy = false;
    std::string nx = attr_text(x, gs().name, &hx), ny = attr_text(y, gs().name, &hy);
    if (!hx || !hy)
        return 0;
    return strcmp(nx.c_str(), ny.c_str()) <= 0;
}

// ---- attribute lists ----

namespace {

// Which categorised attributes an attribute list takes: "OB3D" ones with
// 0x40, "MOP" ones with 0x80, each as a bare element; with 0x100 no others.
enum class Take { skip, bare, whole };

Take by_category(t_symbol* category, long flags)
{
    const GenSyms& k = gs();
    if (category == k.ob3d)
        return flags & REFPAGE_MESSLIST_KEEPGROUP ? Take::bare : Take::skip;
    if (category == k.mop)
        return flags & REFPAGE_MESSLIST_KEEPCLEAR ? Take::bare : Take::skip;
    return flags & REFPAGE_MESSLIST_SPECIALONLY ? Take::skip : Take::whole;
}

// An instance whose attributes the object system does not hold: the video
// family's own list of them, asked entry by entry.
t_xmltree_node* family_attributelist(t_xmltree_document* doc, t_xmltree_node* parent,
                                     t_object* x, t_symbol* listname, t_symbol* entryname,
                                     long flags)
{
    const GenSyms& k = gs();
    auto* family = (t_object*)brx_call(&t_obex_brx_functions::obex_attrlist_get, x);
    long count = family ? answer_long(family, k.getsize) : 0;
    if (count <= 0) {
        // Only a list left empty goes: an earlier call may have filled it.
        t_xmltree_node* list = find_child(parent, listname, nullptr, nullptr);
        bool empty = true;
        for (t_xmltree_node* c = list ? list->firstchild : nullptr; c && empty;
             c = c->nextsibling)
            empty = !is_element(c);
        if (list && empty)
            object_refpage_removeelement(doc, parent, listname);
        return nullptr;
    }
    bool brelix = flags & (REFPAGE_MESSLIST_BRXSPECIAL | REFPAGE_MESSLIST_KEEPGROUP |
                           REFPAGE_MESSLIST_KEEPCLEAR);
    t_xmltree_node* list = object_refpage_addelement(doc, parent, listname);
    for (long i = 0; i < count; i++) {
        auto* entry = (t_object*)object_method(family, k.getindex, (void*)(t_ptr_int)i);
        auto* name = entry ? (t_symbol*)object_method(entry, k.getname) : nullptr;
        if (!name || name == k.empty)
            continue;
        t_symbol* category = attr_sym(entry, k.category);
        if (brelix && category == k.empty)
            continue;
        Take take = by_category(category, flags);
        if (take == Take::skip)
            continue;
        t_xmltree_node* e = object_refpage_addelement_nameattr(doc, list, entryname, name);
        if (take == Take::bare || !e)
            continue;
        set_long_attr(e, k.get, answer_long(entry, k.usercanget) ? 1 : 0);
        set_long_attr(e, k.set, answer_long(entry, k.usercanset) ? 1 : 0);
        auto* type = (t_symbol*)object_method(entry, k.gettype);
        xmltree_element_setattribute_sym((t_xmltree_element*)e, k.type,
                                         object_refpage_attr2kivtype(type ? type : k.empty));
        set_long_attr(e, k.size, answer_long(entry, k.getsize));
        object_refpage_addtext(doc, e, k.digest, nullptr);
        object_refpage_addtext(doc, e, k.description, nullptr);
    }
    return list;
}

}  // namespace

extern "C" t_xmltree_node* object_refpage_attributelist(t_class* c, t_object* x,
                                                        t_xmltree_document* doc,
                                                        t_xmltree_node* parent, long boxpage,
                                                        long flags)
{
    const GenSyms& k = gs();
    if (!c || !doc || !parent)
        return nullptr;
    bool brelix = flags & (REFPAGE_MESSLIST_BRXSPECIAL | REFPAGE_MESSLIST_KEEPGROUP |
                           REFPAGE_MESSLIST_KEEPCLEAR);
    t_symbol* listname = brelix ? k.brelixattributelist : k.attributelist;
    t_symbol* entryname = brelix ? k.brelixattribute : k.attribute;
    long n = 0;
    t_symbol** names = nullptr;
    class_attr_getnames(c, &n, &names);
    if (n <= 0 && x) {
        sysmem_freeptr(names);
        names = nullptr;
        n = 0;
        object_attr_getnames(x, &n, &names);
    }
    if (n <= 0) {
        sysmem_freeptr(names);
        return family_attributelist(doc, parent, x, listname, entryname, flags);
    }
    t_xmltree_node* list = object_refpage_addelement(doc, parent, listname);
    for (t_symbol* name : sorted(n, names)) {
        t_object* attr = x ? object_attr_get(x, name) : class_attr_get(c, name);
        if (!attr)
            continue;
        bool jboxattr = attr_long(attr, k.jboxattr) == 1;
        if (boxpage ? !jboxattr : jboxattr)
            continue;
        long canget = ask_long(attr, k.usercanget), canset = ask_long(attr, k.usercanset);
        if ((!canget && !canset) || attr_long(attr, k.invisible) || attr_long(attr, k.undocumented))
            continue;
        t_symbol* alias = attr_sym(attr, k.alias);
        t_symbol* tag = entryname;
        if (alias != k.empty) {
            t_object* aliased = x ? object_attr_get(x, alias) : nullptr;
            if (!aliased || attr_sym(aliased, k.style) != k.rgba)
                continue;
            tag = k.attribute_rgb_legacy;
        }
        Take take = by_category(attr_sym(attr, k.category), flags);
        if (take == Take::skip)
            continue;
        t_xmltree_node* e = object_refpage_addelement_nameattr(doc, list, tag, name);
        if (take == Take::bare)
            continue;
        set_long_attr(e, k.get, canget ? 1 : 0);
        set_long_attr(e, k.set, canset ? 1 : 0);
        t_symbol* type = (t_symbol*)object_method(attr, k.gettype);
        xmltree_element_setattribute_sym((t_xmltree_element*)e, k.type,
                                         object_refpage_attr2kivtype(type ? type : k.empty));
        set_long_attr(e, k.size, ask_long(attr, k.getsize));
        if (tag == k.attribute_rgb_legacy) {
            object_refpage_addtext(doc, e, k.digest, "Legacy RGB alias");
            legacy_description(doc, e, name, alias);
        } else {
            t_symbol* label = attr_sym(attr, k.label);
            object_refpage_addtext(doc, e, k.digest, label != k.empty ? label->name : nullptr);
            object_refpage_addtext(doc, e, k.description, nullptr);
        }
        attribute_attributes(doc, e, attr);
    }
    sysmem_freeptr(names);
    return list;
}

// ---- pages ----

extern "C" long object_refpage_generate(t_class* c, t_object* x, t_object* box, t_symbol* name,
                                        t_xmltree_document* doc, long merging)
{
    const GenSyms& k = gs();
    if (!c || !doc)
        return -1;
    bool boxpage = name == k.jbox;
    t_symbol* rootname = boxpage ? k.jbox
                         : (name == k.jpatcher || name == k.patcher) ? k.patcher
                                                                      : c->c_sym;
    xmltree_document_createheader(doc, gensym("utf-8"));
    xmltree_document_createprocessinginstruction(
        doc, gensym("xml-stylesheet"), gensym("href=\"./_wbt_ref.xsl\" type=\"text/xsl\""));
    object_refpage_addcomment(
        doc, &doc->node,
        merging ? "This is an automatically generated file. DO NOT EDIT THIS FILE DIRECTLY. "
                  "Rather, use the _ref.xml files found in the 'edits' folder."
                : "Data marked TEXT_HERE, INLET_TYPE, OUTLET_TYPE, ARG_NAME and ARG_TYPE need "
                  "to be filled in");
    t_xmltree_node* root =
        object_refpage_addelement_nameattr(doc, &doc->node, k.wbtobject, rootname);
    if (!root)
        return -1;
    if (!has_attr(root, k.module))
        set_text_attr(root, k.module, "");
    if (!has_attr(root, k.category))
        set_text_attr(root, k.category, "");
    object_refpage_addtext(doc, root, k.digest, nullptr);
    object_refpage_addtext(doc, root, k.description, nullptr);

    object_refpage_addcomment(doc, root, "METADATA");
    t_xmltree_node* meta = object_refpage_addelement(doc, root, k.metadatalist);
    object_refpage_addtext_nameattr(doc, meta, k.metadata, gensym("author"), "Vostrel");
    if (object_refpage_insert_finderdata(doc, boxpage ? k.jbox : c->c_sym) == 0)
        object_refpage_addtext_nameattr(doc, meta, k.metadata, gensym("tag"), nullptr);

    bool ui = class_is_ui(c) != 0;
    VideoFamily video = boxpage ? VideoFamily() : video_family(x);
    bool brx = video.extension || video.member();
    long flags = REFPAGE_MESSLIST_NOTCALLABLE | (ui ? REFPAGE_MESSLIST_STRICT : 0);
    long brxflags = 0;
    if (!boxpage) {
        if (!c->c_noinlet && x && box)
            generate_inouts(doc, root, x, box, 1);
        if (x && box)
            generate_inouts(doc, root, x, box, 2);
        if (!video.member()) {
            object_refpage_addcomment(doc, root, "ARGUMENTS");
            t_xmltree_node* args = object_refpage_addelement(doc, root, k.objarglist);
            bool fresh = !find_child(args, k.objarg, k.id, "0");
            t_xmltree_node* arg =
                object_refpage_addelement_idattr(doc, args, k.objarg, gensym("0"));
            if (fresh) {
                set_text_attr(arg, k.name, "OBJARG_NAME");
                set_text_attr(arg, k.type, "OBJARG_TYPE");
                set_long_attr(arg, k.optional, 0);
            }
            object_refpage_addtext(doc, arg, k.digest, nullptr);
            object_refpage_addtext(doc, arg, k.description, nullptr);
        } else {
            if (video.mop)
                generate_mop(doc, root, video.mop);
            if (video.is3d) {
                object_refpage_addcomment(doc, root, "OB3D");
                object_refpage_addelement(doc, root, k.ob3d);
            }
        }
        if (brx)
            flags |= REFPAGE_MESSLIST_BRX;
        if (video.mop)
            flags |= REFPAGE_MESSLIST_CLEARRULE;
        if (video.is3d)
            flags |= REFPAGE_MESSLIST_GROUPRULE;
        if (x && object_attr_get(x, k.parameter_enable)) {
            object_refpage_addcomment(doc, root, "parameter");
            object_refpage_addelement(doc, root, k.parameter);
        }
        generate_messages(doc, root, c, x, flags, video.object != nullptr);
        if (brx) {
            brxflags = flags | REFPAGE_MESSLIST_BRXSPECIAL | REFPAGE_MESSLIST_SPECIALONLY;
            if (video.mop)
                brxflags |= REFPAGE_MESSLIST_KEEPCLEAR | REFPAGE_MESSLIST_CLEARRULE;
            if (video.is3d)
                brxflags |= REFPAGE_MESSLIST_KEEPGROUP | REFPAGE_MESSLIST_GROUPRULE;
            generate_brelixmethods(doc, root, c, x, brxflags);
        }
    }

    object_refpage_addcomment(doc, root, "ATTRIBUTES");
    t_xmltree_node* attributes = object_refpage_attributelist(c, x, doc, root, boxpage, 0);
    if (video.member())
        if (t_xmltree_node* more =
                object_refpage_attributelist(video.cls, video.object, doc, root, boxpage, 0))
            attributes = more;
    if (attributes)
        xmltree_node_sortchildnodes(attributes, object_refpage_sortchildnodes);
    if (brxflags) {
        object_refpage_attributelist(c, x, doc, root, boxpage, brxflags);
        if (video.member())
            object_refpage_attributelist(video.cls, video.object, doc, root, boxpage, brxflags);
    }

    if (ui && x) {
        t_object* color = object_attr_get(x, k.color);
        if (color && attr_long(color, k.invisible))
            generate_menuitems(doc, root, boxpage ? k.jbox : c->c_sym, boxpage);
    }
    if (!boxpage) {
        object_refpage_addcomment(doc, root, "EXAMPLE");
        t_xmltree_node* examples = object_refpage_addelement(doc, root, k.examplelist);
        bool fresh = !find_child(examples, k.example, nullptr, nullptr);
        t_xmltree_node* example = object_refpage_addelement(doc, examples, k.example);
        if (fresh) {
            xmltree_element_setattribute_sym((t_xmltree_element*)example, k.caption, k.empty);
            xmltree_element_setattribute_sym((t_xmltree_element*)example, k.img, k.empty);
        }
        object_refpage_addcomment(doc, root, "SEEALSO");
        t_xmltree_node* seealsos = object_refpage_addelement(doc, root, k.seealsolist);
        object_refpage_addtext_nameattr(doc, seealsos, k.seealso, gensym("bogus"), nullptr);
    }
    return 0;
}

extern "C" long object_refpage_genprep(t_object*, t_class* c, t_object* x, t_object* box,
                                       t_symbol* name, short editsfolder, short outputfolder,
                                       long merging)
{
    if (!name)
        return -1;
    auto* doc = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (!doc) {
        error("!doc for %s", name->name);
        return -1;
    }
    long err = object_refpage_generate(c, x, box, name, doc, merging);
    t_symbol* helpname = object_refpage_objname2objname(name);
    if (!err && merging) {
        std::string edits = std::string(helpname->name) + "_ref.xml";
        char file[2048];
        strncpy_zero(file, edits.c_str(), sizeof file);
        short resolved = 0;
        // A page without edits is written as generated.
        if (path_resolvefile(file, editsfolder, &resolved) == 0) {
            char full[4096];
            auto* e = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
            if (e && path_topathname(resolved, file, full) == 0 &&
                object_refpage_read(e, full) == 0)
                object_refpage_merge(doc, e);
            if (e)
                object_free(e);
        }
    }
    if (!err) {
        std::string out = std::string(helpname->name) + (merging ? ".kivref.xml" : "_ref.xml");
        err = object_refpage_write(doc, outputfolder, out.c_str());
    }
    object_free(doc);
    return err;
}

// ---- entry points ----

namespace {

// Boxes are made from dictionaries: a class name from a folder or a list
// never passes through box text, where an "@" would add attributes.
t_object* make_box(t_object* patcher, const char* cls, const char* text)
{
    if (!patcher)
        return nullptr;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym(cls));
    if (text)
        dictionary_appendstring(d, gensym("text"), text);
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i < 2 ? 0 : 100);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    return (t_object*)atom_getobj(&rv);
}

bool placeholder(t_object* box)
{
    t_object* o = box ? jbox_get_object(box) : nullptr;
    return !o || object_classname(o) == gensym("jbogus") || object_classname(o) == gensym("newobj");
}

std::string quoted_with(t_symbol* name, const char* arg)
{
    return "\"" + std::string(name->name) + arg + "\"";
}

}  // namespace

extern "C" t_class* object_refpage_resolve_class(t_object* patcher, const char* text, t_symbol* arg)
{
    t_object* box = make_box(patcher, "newobj", text);
    if (!box)
        return nullptr;
    t_class* c = placeholder(box) ? class_findbyname(gensym("box"), arg)
                                  : object_class(jbox_get_object(box));
    object_free(box);
    return c;
}

extern "C" void object_refpage_fromname(t_object* patcher, t_symbol* name, short editsfolder,
                                        short outputfolder, long merging)
{
    const GenSyms& k = gs();
    if (!name)
        return;
    auto cannot = [&] { error("refgen: could not instantiate %s", name->name); };
    if (name == k.jbox) {
        t_class* c = class_findbyname(k.box_space(), k.newobj);
        t_object* box = make_box(patcher, "newobj", "newobj");
        if (c)
            object_refpage_genprep(patcher, c, nullptr, box, name, editsfolder, outputfolder,
                                   merging);
        if (box)
            object_free(box);
        return;
    }
    if (name == k.jpatcher) {
        t_class* c = class_findbyname(gensym("nobox"), k.jpatcher);
        auto* x = c ? (t_object*)object_new(gensym("nobox"), k.jpatcher) : nullptr;
        if (!c || !x) {
            cannot();
            return;
        }
        object_refpage_genprep(patcher, c, x, nullptr, name, editsfolder, outputfolder, merging);
        object_free(x);
        return;
    }
    if (name == gensym("kiv") || name == gensym("dsp") || name == gensym("brx_kernel")) {
        t_class* c = class_findbyname(gensym("nobox"), name);
        t_object* x = name->thing;
        if (!c || !x) {
            // Making one of the family's objects loads it.
            bool dsp = name == gensym("dsp");
            t_object* loader = make_box(patcher, "newobj", dsp ? "cycle~" : "brx.3m");
            c = class_findbyname(gensym("nobox"), name);
            x = gensym(dsp ? "dsp" : "brelix")->thing;
            if (loader)
                object_free(loader);
        }
        if (!c || !x) {
            cannot();
            return;
        }
        object_refpage_genprep(patcher, c, x, nullptr, name, editsfolder, outputfolder, merging);
        return;
    }
    char line[1024];
    snprintf_zero(line, sizeof line, "  refgen: %s\n", name->name);
    syslog_write(line);
    t_class* c = class_findbyname(k.box_space(), name);
    std::string text = name->name;
    const std::string forms[] = {text, quoted_with(name, " a"), quoted_with(name, " 1")};
    for (size_t i = 0; !c && i < 3; i++) {
        text = forms[i];
        c = object_refpage_resolve_class(patcher, text.c_str(), name);
    }
    if (!c) {
        error("no object %s, returning", name->name);
        return;
    }
    t_object* box = nullptr;
    if (class_is_ui(c)) {
        box = make_box(patcher, name->name, nullptr);
    } else {
        box = make_box(patcher, "newobj", text.c_str());
        for (size_t i = 1; placeholder(box) && i < 3; i++) {
            if (box)
                object_free(box);
            box = make_box(patcher, "newobj", forms[i].c_str());
        }
        if (placeholder(box))
            post("BOGUS: %s", name->name);
    }
    if (!box) {
        cannot();
        return;
    }
    t_object* x = jbox_get_object(box);
    if (!(x && real_method(object_getmethod(x, k.undocumented))))
        object_refpage_genprep(patcher, c, x, box, name, editsfolder, outputfolder, merging);
    object_free(box);
}

extern "C" void object_refpage_kill_jpatcher(void*, t_symbol*, long ac, t_atom* av)
{
    if (ac == 1 && atom_gettype(av) == A_OBJ)
        if (auto* p = (t_object*)atom_getobj(av))
            object_free(p);
}

namespace {

t_object* hidden_patcher()
{
    return (t_object*)object_new(gensym("nobox"), gensym("jpatcher"));
}

// The hidden patcher goes once the group's work is done, with the
// application object's low-priority queue when there is one.
void drop_hidden(t_object* patcher)
{
    if (!patcher)
        return;
    t_atom a;
    atom_setobj(&a, patcher);
    if (t_object* app = gensym("kiv")->thing)
        defer_low(app, (t_deferfn)object_refpage_kill_jpatcher, nullptr, 1, &a);
    else
        object_free(patcher);
}

const char* const kBuiltins[] = {
    "+", "-", "*", "/", ">", ">=", "<", "<=", "==", "!=", "&", "|", "&&", "||", "%", "<<", ">>",
    "abs", "accum", "active", "bag", "bangbang", "bendin", "bendout", "bpatcher", "change",
    "closebang", "ctlin", "ctlout", "dict", "dict.view", "error", "expr", "float", "follow",
    "freebang", "fswap", "gate", "grab", "if", "inlet", "int", "jweb", "jstrigger", "key",
    "keyup", "loadbang", "menubar", "midiformat", "midiin", "midiout", "midiparse", "notein",
    "noteout", "onecopy", "outlet", "pack", "patcher", "pcontrol", "pgmin", "pgmout", "polyin",
    "polyout", "preset", "print", "pvar", "random", "receive", "route", "routepass", "rtin",
    "select", "send", "seq", "setclock", "stripnote", "swap", "switch", "sysexin", "thispatcher",
    "touchin", "touchout", "trigger", "unpack", "value", "jbox", "kiv", "dsp", "brx_kernel",
};
static_assert(sizeof kBuiltins / sizeof kBuiltins[0] == 89, "the built-in list");

const char* const kHostEdition[] = {
    "navo.arrows", "navo.button", "navo.dial",  "navo.drop",    "navo.gain~",
    "navo.line",   "navo.menu",   "navo.meter~", "navo.numbox", "navo.slider",
    "navo.tab",    "navo.text",   "navo.toggle",
};

short folder_of(const char* pathtext, bool* ok)
{
    short path = 0;
    char leaf[PATH_NAME_SIZE];
    *ok = false;
    if (pathtext) {
        *ok = path_frompathname(pathtext, &path, leaf) == 0;
    } else {
        *ok = getfolder(&path) == 0;
    }
    return path;
}

void externals_of(t_object* patcher, short folder, short edits, short output, long merging)
{
    t_folderstate* state = path_openfolder(folder);
    if (!state)
        return;
    const t_fourcc kinds[] = {KIV_FOURCC('?', '?', '?', '?'), KIV_FOURCC('i', 'L', 'a', 'F'),
                              KIV_FOURCC('i', 'L', 'a', 'X'), KIV_FOURCC('k', 'v', '6', '4')};
    t_fourcc type = 0;
    char name[PATH_NAME_SIZE];
    while (path_foldernextfile(state, &type, name, 0)) {
        bool taken = false;
        for (t_fourcc t : kinds)
            taken = taken || t == type;
        if (!taken)
            continue;
        std::string base = name;
        size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0)
            base.resize(dot);
        object_refpage_fromname(patcher, gensym(base.c_str()), edits, output, merging);
        long n = nametab_objectcount(name);
        for (long i = 0; i < n; i++) {
            t_symbol* other = nullptr;
            if (nametab_objectname_index(name, i, &other) == 0 && other &&
                other != gensym(base.c_str()))
                object_refpage_fromname(patcher, other, edits, output, merging);
        }
    }
    path_closefolder(state);
}

short fixed_folder(const char* name, bool* ok)
{
    short path = 0;
    char leaf[PATH_NAME_SIZE];
    *ok = path_frompathname(name, &path, leaf) == 0;
    // A folder that is not there is asked for.
    if (!*ok)
        *ok = getfolder(&path) == 0;
    return path;
}

void rename_pages(short edits, short output, const char* const (&names)[6])
{
    for (const char* n : names) {
        std::string target = n;
        target.replace(target.size() - 8, 8, ".kivref.xml");
        object_refpage_manual_merge(edits, output, n, target.c_str(), 0);
    }
}

}  // namespace

extern "C" void object_refpage_fromlist(void*, long ac, t_atom* av)
{
    if (ac <= 0 || !av)
        return;
    long merging = atom_gettype(av + ac - 1) == A_LONG ? 1 : 0;
    short edits = 0, output = 0;
    if (merging && getfolder(&edits))
        return;
    if (getfolder(&output))
        return;
    t_object* patcher = hidden_patcher();
    for (long i = 0; i < ac; i++)
        if (atom_gettype(av + i) == A_SYM)
            object_refpage_fromname(patcher, atom_getsym(av + i), edits, output, merging);
    drop_hidden(patcher);
}

extern "C" void object_refpage_fromfolder(void*, long kind, long merging, const char* editspath,
                                          const char* outputpath)
{
    bool ok = false;
    short edits = 0;
    if (merging) {
        edits = folder_of(editspath, &ok);
        if (!ok)
            return;
    }
    short output = folder_of(outputpath, &ok);
    if (!ok)
        return;
    t_object* patcher = hidden_patcher();
    static const char* const fixed[] = {nullptr, nullptr, "wbt:/kiv-externals",
                                        "wbt:/ruv-externals", "wbt:/brelix-externals",
                                        "wbt:/kfn-externals"};
    if (kind == 0) {
        short folder = 0;
        if (getfolder(&folder) == 0)
            externals_of(patcher, folder, edits, output, merging);
    } else if (kind == 1) {
        for (const char* n : kBuiltins)
            object_refpage_fromname(patcher, gensym(n), edits, output, merging);
    } else if (kind >= 2 && kind <= 5) {
        short folder = fixed_folder(fixed[kind], &ok);
        if (ok)
            externals_of(patcher, folder, edits, output, merging);
        if (kind == 4 && merging) {
            object_refpage_manual_merge(edits, output, "brx.group-mop_ref.xml",
                                        "brx.group-mop.kivref.xml", 1);
            object_refpage_manual_merge(edits, output, "brx.group-gl_ref.xml",
                                        "brx.group-gl.kivref.xml", 1);
        }
        if (kind == 5) {
            for (const char* n : kHostEdition)
                object_refpage_fromname(patcher, gensym(n), edits, output, merging);
            if (merging) {
                static const char* const copied[6] = {
                    "paraminspector_ref.xml", "parameters_ref.xml", "navo.object_ref.xml",
                    "navo.observer_ref.xml", "navo.path_ref.xml", "navo.remote~_ref.xml"};
                rename_pages(edits, output, copied);
            }
        }
    }
    drop_hidden(patcher);
}
