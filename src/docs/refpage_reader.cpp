// refpage_reader.cpp: reading a class's reference page into its class-info
// dictionary, the plain and mark-up texts of page elements, and the search
// text of a whole page. Pages come from outside, so they are read under the
// XML tree's limits and without document type declarations.

#include "docs/refpage.h"
#include "docs/refpage_nodes.h"

#include <cstring>
#include <string>

#include "object/dictionary_internal.h"
#include "object/xmltree_internal.h"

namespace {

using refnode::is_element;
using refnode::first_named;
using refnode::first_child_named;
using refnode::attr_text;

// gensym gives one symbol per spelling, so the code below can compare a node's type or name with
// these fields by pointer instead of comparing strings.
struct ReaderSyms {
    t_symbol* element = gensym("element");
    // text and cdata are matched against a node's type; the symbols for tags are matched against
    // its name, and the rest serve as attribute names or dictionary keys.
    t_symbol* text = gensym("text");
    t_symbol* cdata = gensym("cdata");
    t_symbol* name = gensym("name");
    t_symbol* id = gensym("id");
    t_symbol* type = gensym("type");
    t_symbol* title = gensym("title");
    t_symbol* module = gensym("module");
    t_symbol* category = gensym("category");
    t_symbol* optional = gensym("optional");
    t_symbol* value = gensym("value");
    t_symbol* inlet = gensym("inlet");
    t_symbol* size = gensym("size");
    t_symbol* get = gensym("get");
    t_symbol* set = gensym("set");
    t_symbol* br = gensym("br");
    t_symbol* p = gensym("p");
    t_symbol* wbtobject = gensym("wbtobject");
    t_symbol* digest = gensym("digest");
    t_symbol* description = gensym("description");
    t_symbol* description_xml = gensym("description_xml");
    t_symbol* objarglist = gensym("objarglist");
    t_symbol* objarg = gensym("objarg");
    t_symbol* objargs = gensym("objargs");
    t_symbol* fullname = gensym("fullname");
    t_symbol* unknown = gensym("unknown");
    t_symbol* methodlist = gensym("methodlist");
    t_symbol* method = gensym("method");
    t_symbol* methods = gensym("methods");
    t_symbol* arglist = gensym("arglist");
    t_symbol* arggroup = gensym("arggroup");
    t_symbol* arg = gensym("arg");
    t_symbol* args = gensym("args");
    t_symbol* mop = gensym("mop");
    // The one tag here spelled in capitals. Symbols differ by case, so the lower-case spelling
    // would not match it.
    t_symbol* ob3d = gensym("OB3D");
    t_symbol* brelixmethodlist = gensym("brelixmethodlist");
    t_symbol* brelixmethod = gensym("brelixmethod");
    t_symbol* attributelist = gensym("attributelist");
    t_symbol* attribute = gensym("attribute");
    t_symbol* attributes = gensym("attributes");
    t_symbol* alias = gensym("alias");
    t_symbol* invisible = gensym("invisible");
    t_symbol* jboxattr = gensym("jboxattr");
    t_symbol* jbox = gensym("jbox");
    // Named def, and enumsym below, because default and enum are C++ keywords.
    t_symbol* def = gensym("default");
    t_symbol* defaultname = gensym("defaultname");
    t_symbol* style = gensym("style");
    t_symbol* enumvals = gensym("enumvals");
    t_symbol* enumlist = gensym("enumlist");
    t_symbol* enumsym = gensym("enum");
    t_symbol* enums = gensym("enums");
    t_symbol* brelixattributelist = gensym("brelixattributelist");
    t_symbol* brelixattribute = gensym("brelixattribute");
    t_symbol* seealsolist = gensym("seealsolist");
    t_symbol* seealso = gensym("seealso");
    t_symbol* seealsos = gensym("seealsos");
    t_symbol* inletlist = gensym("inletlist");
    t_symbol* outletlist = gensym("outletlist");
    t_symbol* metadatalist = gensym("metadatalist");
    t_symbol* examplelist = gensym("examplelist");
    t_symbol* vignette = gensym("vignette");
    t_symbol* tutorial = gensym("tutorial");
    t_symbol* empty = gensym("");
};

const ReaderSyms& rs()
{
    // Built on the first call rather than at program start, so no gensym call runs during static
    // initialisation.
    static const ReaderSyms s;
    return s;
}

// Text containing this marks a part of the page nobody has written yet.
// object_refpage_xmltree_text_fromelement returns null for it, so its key is left out of the
// dictionary.
const char kPlaceholder[] = "TEXT_HERE";

bool is_textlike(const t_xmltree_node* n)
{
    return n && (n->type == rs().text || n->type == rs().cdata);
}

// The cast is unchecked, so n must already have passed is_textlike. A node without text gives ""
// and length 0, which lets callers loop without a null test.
const char* char_text(const t_xmltree_node* n, long* length)
{
    auto* c = (const t_xmltree_charnode*)n;
    *length = c->text ? c->length : 0;
    return c->text ? c->text : "";
}

// Looks at direct children only. The readers below pass first_named's result straight in, so
// first_child_named has to accept a null node for pages that lack the list.
bool has_child_named(t_xmltree_node* n, t_symbol* tag) { return first_child_named(n, tag); }

// An attribute's value as the text it was read as; "" when absent.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void free_text(char* t) { sysmem_freeptr(t); }

// Stores the plain text of key's element, and for the description also its
// mark-up, when there is text.
void store_text(t_dictionary* d, t_symbol* key, t_xmltree_node* e, t_symbol* rawkey = nullptr)
{
    // Callers hand over lookup results untested; an absent element simply leaves the key out of d.
    if (!e)
        return;
    long length = 0;
    // Null here means empty or placeholder text, so a key that is present has real text behind it.
    // The buffer belongs to this function and is freed after the append.
    if (char* t = object_refpage_xmltree_text_fromelement((t_xmltree_element*)e, &length, 0)) {
        dictionary_appendstring(d, key, t);
        free_text(t);
    }
    // The mark-up is judged separately from the plain text: an element with attributes but no
    // words has mark-up to store and no plain text.
    if (rawkey)
        if (char* t = object_refpage_xmltree_text_fromelement((t_xmltree_element*)e, &length, 1)) {
            dictionary_appendstring(d, rawkey, t);
            free_text(t);
        }
}

// "digest", "description" and "description_xml" from an element's own
// (first) digest and description.
void store_texts(t_dictionary* d, t_xmltree_node* e)
{
    store_text(d, rs().digest, first_child_named(e, rs().digest));
    store_text(d, rs().description, first_child_named(e, rs().description),
               rs().description_xml);
}

// Reorders the dictionary's own d_order list in place, so the entries themselves are not touched.
void sort_entries(t_dictionary* d)
{
    if (d && d->d_order)
        linklist_sort(d->d_order, object_refpage_sort_bykey);
}

// Gets the dictionary under key or creates and attaches an empty one. This lets the brelix readers
// add to what read_methods or read_attributes stored, and still work when those stored nothing. d
// holds the result, so callers must not free it.
t_dictionary* sub_dictionary(t_dictionary* d, t_symbol* key)
{
    t_dictionary* sub = nullptr;
    if (dictionary_getdictionary(d, key, (t_object**)&sub) == 0 && sub)
        return sub;
    sub = dictionary_new();
    dictionary_appenddictionary(d, key, (t_object*)sub);
    return sub;
}

bool inside(const std::string& text, const char* within)
{
    // The attribute's value is what is searched for, and within is searched. strstr finds an empty
    // string anywhere, so callers test for an empty value first.
    return std::strstr(within, text.c_str()) != nullptr;
}

void read_objargs(t_dictionary* d, t_xmltree_node* root)
{
    t_xmltree_node* list = first_named(root, rs().objarglist);
    // Without at least one objarg child the "objargs" key is not written at all, so a missing key,
    // not an empty dictionary, means no arguments listed.
    if (!has_child_named(list, rs().objarg))
        return;
    t_dictionary* objargs = dictionary_new();
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling) {
        if (!is_element(c) || c->name != rs().objarg)
            continue;
        std::string name = attr_text(c, rs().name);
        if (name.empty() || inside(name, "OBJARG_NAME"))
            continue;
        t_dictionary* entry = dictionary_new();
        dictionary_appendstring(entry, rs().fullname, name.c_str());
        std::string type = attr_text(c, rs().type);
        // A missing or never filled-in type is stored as "unknown", so the entry has a type key
        // either way.
        dictionary_appendsym(entry, rs().type,
                             type.empty() || inside(type, "OBJARG_TYPE") ? rs().unknown
                                                                         : gensym(type.c_str()));
        dictionary_appendlong(entry, rs().optional,
                              xmltree_element_getattribute_long((t_xmltree_element*)c,
                                                                rs().optional));
        store_texts(entry, c);
        // The key is the attribute's symbol form; if that comes back null, the text read above is
        // interned instead, so the entry is never filed under a null key.
        t_symbol* key = xmltree_element_getattribute_sym((t_xmltree_element*)c, rs().name);
        dictionary_appenddictionary(objargs, key ? key : gensym(name.c_str()), (t_object*)entry);
    }
    dictionary_appenddictionary(d, rs().objargs, (t_object*)objargs);
}

void read_method(t_dictionary* methods, t_xmltree_node* m)
{
    std::string name = attr_text(m, rs().name);
    if (name.empty())
        return;
    t_dictionary* entry = dictionary_new();
    store_texts(entry, m);
    // The inlet value is kept as atoms rather than one number, so a value holding several atoms is
    // stored whole. A missing, unreadable or empty one is stored as the single number 0.
    t_xmltree_attribute* inlet =
        xmltree_element_getattributenode((t_xmltree_element*)m, rs().inlet);
    long ac = 0;
    t_atom* av = nullptr;
    if (inlet && xmltree_node_getnodevalue(&inlet->node, nullptr, &ac, &av) == 0 && ac > 0)
        dictionary_appendatoms(entry, rs().inlet, ac, av);
    else
        dictionary_appendlong(entry, rs().inlet, 0);
    // Runs whether or not atoms were read: av is still null when the method has no inlet
    // attribute.
    sysmem_freeptr(av);
    t_xmltree_node* arglist = first_named(m, rs().arglist);
    if (arglist && arglist->firstchild) {
        // Must start as null: object_refpage_getdictionary_args then makes a new dictionary, which
        // is handed to entry. An arglist without children adds no "args" key.
        t_dictionary* args = nullptr;
        object_refpage_getdictionary_args(arglist->firstchild, &args);
        dictionary_appenddictionary(entry, rs().args, (t_object*)args);
    }
    dictionary_appenddictionary(methods, gensym(name.c_str()), (t_object*)entry);
}

void read_methods(t_dictionary* d, t_xmltree_node* root)
{
    t_xmltree_node* list = first_named(root, rs().methodlist);
    // Leaves d without a "methods" key when the page lists none; read_brelix_methods may still
    // create it later through sub_dictionary.
    if (!has_child_named(list, rs().method))
        return;
    t_dictionary* methods = dictionary_new();
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling)
        if (is_element(c) && c->name == rs().method)
            read_method(methods, c);
    dictionary_appenddictionary(d, rs().methods, (t_object*)methods);
}

// Searches a family page's list by name attribute. A null list counts as not found, so callers
// need not check whether that family was loaded.
t_xmltree_node* find_by_name(t_linklist* list, const std::string& name)
{
    void* found = nullptr;
    // The search returns a position, so 0 is a hit and only a negative result means no match.
    if (list && linklist_findfirst(list, &found, object_refpage_find_bynameattr,
                                   gensym(name.c_str())) >= 0)
        return (t_xmltree_node*)found;
    return nullptr;
}

// Elements of the shared pages for the two families, filled in by object_refpage_grouppage. A list
// stays null when the page does not belong to that family, and nothing here frees the lists.
struct GroupLists {
    t_linklist* mopmethods = nullptr;
    t_linklist* mopattributes = nullptr;
    t_linklist* glmethods = nullptr;
    t_linklist* glattributes = nullptr;
    // False when no shared list was obtained; the brelix readers then add no entries rather than a
    // set of empty ones.
    bool any() const { return mopmethods || mopattributes || glmethods || glattributes; }
};

// The page only names these methods; their texts come from the family pages. Runs after
// read_methods, because both fill the same "methods" dictionary.
void read_brelix_methods(t_dictionary* d, t_xmltree_node* root, const GroupLists& g, bool mop,
                         bool ob3d)
{
    t_xmltree_node* list = first_named(root, rs().brelixmethodlist);
    if (!g.any() || !has_child_named(list, rs().brelixmethod))
        return;
    t_dictionary* methods = sub_dictionary(d, rs().methods);
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling) {
        if (!is_element(c) || c->name != rs().brelixmethod)
            continue;
        std::string name = attr_text(c, rs().name);
        // The mop list is asked first and the OB3D list only if that fails, so for a class in both
        // families the mop text wins.
        t_xmltree_node* found = mop ? find_by_name(g.mopmethods, name) : nullptr;
        if (!found && ob3d)
            found = find_by_name(g.glmethods, name);
        // A name found in neither list still gets an entry, without texts, so the method remains
        // listed.
        t_dictionary* entry = dictionary_new();
        if (found)
            store_texts(entry, found);
        dictionary_appenddictionary(methods, gensym(name.c_str()), (t_object*)entry);
    }
    // The new entries were appended behind the page's own methods, so the joined list is sorted by
    // key again.
    sort_entries(methods);
}

// Returns null when there is no enumlist, otherwise a dictionary the caller owns. It may be empty,
// since enums without a name are skipped.
t_dictionary* read_enums(t_xmltree_node* enumvals)
{
    t_xmltree_node* list = first_named(enumvals, rs().enumlist);
    if (!list)
        return nullptr;
    t_dictionary* enums = dictionary_new();
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling) {
        if (!is_element(c) || c->name != rs().enumsym)
            continue;
        std::string name = attr_text(c, rs().name);
        if (name.empty())
            continue;
        t_dictionary* entry = dictionary_new();
        store_texts(entry, c);
        dictionary_appenddictionary(enums, gensym(name.c_str()), (t_object*)entry);
    }
    return enums;
}

// Works in two steps: the attribute's nested list is scanned for settings and reasons to leave it
// out, then the entry is written. Atoms and enums gathered in the first step must be released at
// the end if the second did not hand them on.
void read_attribute(t_dictionary* attributes, t_xmltree_node* a, bool jbox_page)
{
    t_atom* defaults = nullptr;
    long defaultcount = 0;
    t_symbol* style = nullptr;
    t_dictionary* enums = nullptr;
    bool excluded = false;
    // The settings are attribute elements too, in an attributelist that is a direct child of a. A
    // list nested deeper is not taken for them.
    if (t_xmltree_node* own = first_named(first_child_named(a, rs().attributelist),
                                          rs().attributelist)) {
        for (t_xmltree_node* c = own->firstchild; c && !excluded; c = c->nextsibling) {
            if (!is_element(c) || c->name != rs().attribute)
                continue;
            std::string name = attr_text(c, rs().name);
            // Aliases and invisible attributes are dropped on any page. Those marked jboxattr are
            // dropped except on the jbox page, which is where they are described.
            if (name == "alias" || name == "invisible" || (name == "jboxattr" && !jbox_page)) {
                excluded = true;
            } else if ((name == "default" || name == "defaultname") && !defaults) {
                t_xmltree_attribute* v =
                    xmltree_element_getattributenode((t_xmltree_element*)c, rs().value);
                if (v)
                    xmltree_node_getnodevalue(&v->node, nullptr, &defaultcount, &defaults);
            } else if (name == "style") {
                style = xmltree_element_getattribute_sym((t_xmltree_element*)c, rs().value);
            } else if (name == "enumvals" && !enums) {
                enums = read_enums(c);
            }
        }
    }
    std::string name = attr_text(a, rs().name);
    if (!excluded && !name.empty()) {
        t_dictionary* entry = dictionary_new();
        store_texts(entry, a);
        t_symbol* type = xmltree_element_getattribute_sym((t_xmltree_element*)a, rs().type);
        // An entry always carries a type key, even if the page gives none.
        dictionary_appendsym(entry, rs().type, type ? type : rs().empty);
        auto* e = (t_xmltree_element*)a;
        dictionary_appendlong(entry, rs().size, xmltree_element_getattribute_long(e, rs().size));
        dictionary_appendlong(entry, rs().get, xmltree_element_getattribute_long(e, rs().get));
        dictionary_appendlong(entry, rs().set, xmltree_element_getattribute_long(e, rs().set));
        if (defaults && defaultcount > 0)
            dictionary_appendatoms(entry, rs().def, defaultcount, defaults);
        if (style && style != rs().empty)
            dictionary_appendsym(entry, rs().style, style);
        if (enums) {
            dictionary_appenddictionary(entry, rs().enums, (t_object*)enums);
            // entry now holds the dictionary; clearing the pointer keeps the cleanup below from
            // freeing it a second time.
            enums = nullptr;
        }
        dictionary_appenddictionary(attributes, gensym(name.c_str()), (t_object*)entry);
    }
    // Reached for excluded and unnamed attributes as well, whose atoms and enums were read but
    // never stored.
    sysmem_freeptr(defaults);
    if (enums)
        object_free(enums);
}

// Takes the first attributelist in document order. jbox_page is passed on to read_attribute, which
// uses it to decide about jboxattr entries.
void read_attributes(t_dictionary* d, t_xmltree_node* root, bool jbox_page)
{
    t_xmltree_node* list = first_named(root, rs().attributelist);
    if (!has_child_named(list, rs().attribute))
        return;
    t_dictionary* attributes = dictionary_new();
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling)
        if (is_element(c) && c->name == rs().attribute)
            read_attribute(attributes, c, jbox_page);
    dictionary_appenddictionary(d, rs().attributes, (t_object*)attributes);
}

// The family's shared attributes are filed as "[in/out]..." for every
// numbered input and output.
t_xmltree_node* find_group_attribute(const GroupLists& g, const std::string& name, bool mop,
                                     bool ob3d)
{
    t_xmltree_node* found = nullptr;
    if (mop) {
        // An exact name goes first, so an attribute the family page lists under its full name is
        // preferred to the shared form.
        found = find_by_name(g.mopattributes, name);
        if (!found) {
            // The number is cut out by keeping everything from the first underscore: "in2_type"
            // and "out1_type" both become "[in/out]_type". A name such as "interp", which starts
            // with "in" but has no underscore, gets no second lookup.
            if (name.compare(0, 2, "in") == 0 || name.compare(0, 3, "out") == 0) {
                size_t underscore = name.find('_');
                if (underscore != std::string::npos)
                    found = find_by_name(g.mopattributes, "[in/out]" + name.substr(underscore));
            } else {
                // A name without either prefix is tried in the shared form too: "type" is looked
                // up as "[in/out]_type".
                found = find_by_name(g.mopattributes, "[in/out]_" + name);
            }
        }
    }
    // Reached when the mop list had no match or was not asked, so the OB3D list comes second here
    // as well.
    if (!found && ob3d)
        found = find_by_name(g.glattributes, name);
    return found;
}

void read_brelix_attributes(t_dictionary* d, t_xmltree_node* root, const GroupLists& g, bool mop,
                            bool ob3d)
{
    t_xmltree_node* list = first_named(root, rs().brelixattributelist);
    if (!g.any() || !has_child_named(list, rs().brelixattribute))
        return;
    // Shared with read_attributes, which has to run first so that its entries are in place before
    // these are added and sorted.
    t_dictionary* attributes = sub_dictionary(d, rs().attributes);
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling) {
        if (!is_element(c) || c->name != rs().brelixattribute)
            continue;
        std::string name = attr_text(c, rs().name);
        // As with the brelix methods, an attribute without a match is still listed, but its entry
        // then has no type, size, get or set.
        t_dictionary* entry = dictionary_new();
        if (t_xmltree_node* found = find_group_attribute(g, name, mop, ob3d)) {
            store_texts(entry, found);
            auto* e = (t_xmltree_element*)found;
            t_symbol* type = xmltree_element_getattribute_sym(e, rs().type);
            dictionary_appendsym(entry, rs().type, type ? type : rs().empty);
            for (t_symbol* key : {rs().size, rs().get, rs().set})
                dictionary_appendlong(entry, key, xmltree_element_getattribute_long(e, key));
        }
        dictionary_appenddictionary(attributes, gensym(name.c_str()), (t_object*)entry);
    }
    sort_entries(attributes);
}

void read_seealsos(t_dictionary* d, t_xmltree_node* root)
{
    t_xmltree_node* list = first_named(root, rs().seealsolist);
    if (!has_child_named(list, rs().seealso))
        return;
    t_dictionary* seealsos = dictionary_new();
    for (t_xmltree_node* c = list->firstchild; c; c = c->nextsibling) {
        if (!is_element(c) || c->name != rs().seealso)
            continue;
        std::string name = attr_text(c, rs().name);
        // The names are the keys and carry the information; the 0 is only there because an entry
        // needs a value.
        if (!name.empty())
            dictionary_appendlong(seealsos, gensym(name.c_str()), 0);
    }
    dictionary_appenddictionary(d, rs().seealsos, (t_object*)seealsos);
}

// ---- plain text ----

struct Sink {
    // Text is made in two passes over the same nodes, one to count and one to write. The count may
    // come out too high but must never be too low, since the buffer is sized by it.
    char* text;  // null in the length pass
    long pos;
    // Reads the text already written, so it may only be asked in the writing pass. The very start
    // counts as blank, which drops leading spaces.
    bool ends_blank() const { return pos == 0 || is_blank(text[pos - 1]); }
};

void plain_conditional_space(Sink& s)
{
    // Nothing is written yet in the length pass, so it cannot tell whether the space will be
    // dropped and counts it regardless. For "a", two spaces and "b" it counts 4, while the writing
    // pass produces "a b", 3 characters.
    if (!s.text) {
        s.pos++;
        return;
    }
    if (!s.ends_blank())
        s.text[s.pos++] = ' ';
}

void plain_text(t_xmltree_node* n, Sink& s)
{
    long length = 0;
    const char* t = char_text(n, &length);
    for (long i = 0; i < length && t[i]; i++) {
        char c = t[i];
        if (c == ' ' || c == '\t') {
            plain_conditional_space(s);
        } else if (c == '\n' || c == '\r') {
            // A line break swallows the blanks after it, so an indented continuation line joins
            // the previous one with a single space.
            while (i + 1 < length && is_blank(t[i + 1]))
                i++;
            plain_conditional_space(s);
        } else if (c == ',' && s.text && s.pos > 0 && is_blank(s.text[s.pos - 1])) {
            s.text[s.pos - 1] = ',';
        } else {
            if (s.text)
                s.text[s.pos] = c;
            s.pos++;
        }
    }
}

void plain_children(t_xmltree_node* x, Sink& s);

void plain_node(t_xmltree_node* c, Sink& s)
{
    if (is_textlike(c)) {
        plain_text(c, s);
    } else if (is_element(c) && c->name == rs().br) {
        if (s.text)
            s.text[s.pos] = '\n';
        s.pos++;
    } else if (is_element(c) && c->name == rs().p) {
        // A paragraph's text comes first and two newlines close it, leaving an empty line before
        // whatever follows.
        plain_children(c, s);
        if (s.text) {
            s.text[s.pos] = '\n';
            s.text[s.pos + 1] = '\n';
        }
        s.pos += 2;
    } else {
        // Keeps words in neighbouring elements from running together, as with two list items that
        // have no blank between them.
        plain_conditional_space(s);
        plain_children(c, s);
    }
}

void plain_children(t_xmltree_node* x, Sink& s)
{
    for (t_xmltree_node* c = x->firstchild; c; c = c->nextsibling)
        plain_node(c, s);
}

// ---- mark-up text ----

struct RawSink {
    // Two passes again, but here the length is exact: no decision in the mark-up code depends on
    // what has already been written.
    char* text;  // null in the length pass
    long pos;
    void put(const char* s, long n)
    {
        if (text)
            memcpy(text + pos, s, (size_t)n);
        // Advances in both passes; skipping it in one would break the match between the measured
        // and the written size.
        pos += n;
    }
    void put(const char* s) { put(s, (long)strlen(s)); }
};

// Attribute values are quoted, so a quote inside one must not end it: a page
// could otherwise add attributes, or whole elements, to what the pane shows.
void raw_escaped(RawSink& s, const char* t, long n, bool in_attribute)
{
    for (long i = 0; i < n && t[i]; i++) {
        switch (t[i]) {
        case '&': s.put("&amp;"); break;
        case '<': s.put("&lt;"); break;
        case '>': s.put("&gt;"); break;
        // Outside an attribute a quote is ordinary text and falls through to be copied.
        // Apostrophes need no escape in either place, because raw_node puts values in double
        // quotes.
        case '"':
            if (in_attribute) {
                s.put("&quot;");
                break;
            }
            // fall through
        default: s.put(t + i, 1);
        }
    }
}

void raw_text(t_xmltree_node* n, RawSink& s)
{
    long length = 0;
    const char* t = char_text(n, &length);
    bool last_space = true;  // nothing written yet: a leading run is dropped
    for (long i = 0; i < length && t[i]; i++) {
        // A run of blanks, line breaks included, becomes one space, and a run at the end of the
        // node leaves one as well.
        if (is_blank(t[i])) {
            if (!last_space)
                s.put(" ", 1);
            last_space = true;
            continue;
        }
        raw_escaped(s, t + i, 1, false);
        last_space = false;
    }
}

void raw_node(t_xmltree_node* n, RawSink& s)
{
    if (is_textlike(n)) {
        raw_text(n, s);
        return;
    }
    // Comments are notes to the page's writer, not mark-up.
    if (!is_element(n))
        return;
    t_linklist* attrs = n->attributes;
    long attrcount = attrs ? (long)linklist_getsize(attrs) : 0;
    // A bare description produces no mark-up at all. The length is then 0,
    // object_refpage_xmltree_text_fromelement returns null, and store_text leaves
    // "description_xml" out.
    if (n->name == rs().description && attrcount == 0 && !n->firstchild)
        return;
    s.put("<");
    s.put(n->name->name);
    for (long i = 0; i < attrcount; i++) {
        auto* a = (t_xmltree_node*)linklist_getindex(attrs, i);
        if (!a)
            continue;
        long size = 0;
        char* value = nullptr;
        xmltree_node_getnodevalasstring(a, &size, &value);
        s.put(" ");
        s.put(a->name ? a->name->name : "");
        s.put("=\"");
        // An attribute without a value is still written, as name="". The value string is allocated
        // for each attribute in each pass and freed below.
        if (value)
            raw_escaped(s, value, (long)strlen(value), true);
        s.put("\"");
        sysmem_freeptr(value);
    }
    if (n->firstchild) {
        s.put(">");
        for (t_xmltree_node* c = n->firstchild; c; c = c->nextsibling)
            raw_node(c, s);
        s.put("</");
        s.put(n->name->name);
        // The space after a closing tag makes up for raw_text dropping the blanks at the start of
        // the next text: a bold x followed by " and" stays two words.
        s.put("> ");
    } else {
        s.put(" /> ");
    }
}

// ---- search text ----

bool search_silent(t_symbol* name)
{
    return name == rs().inletlist || name == rs().outletlist || name == rs().metadatalist ||
           name == rs().examplelist;
}

// Copies into sysmem memory, since the title passes to a caller in C form. Counts the NUL, and
// returns null if the allocation fails.
char* copy_text(const std::string& t)
{
    char* out = (char*)sysmem_newptr((long)t.size() + 1);
    if (out)
        memcpy(out, t.c_str(), t.size() + 1);
    return out;
}

}  // namespace

// ---- reading ----

extern "C" t_kiv_err object_refpage_read(t_xmltree_document* doc, const char* filename)
{
    if (!doc || !filename)
        return -1;
    t_atom a;
    atom_setsym(&a, gensym(filename));
    // Refusal is switched on just for this read. The result is kept in err so that the switch is
    // turned off again before returning, on failure too.
    xmltree_read_refusedoctype(1);
    t_kiv_err err = xmltree_document_read(doc, gensym("read"), 1, &a);
    xmltree_read_refusedoctype(0);
    return err;
}

extern "C" t_kiv_err object_refpage_read_frombuffer(t_xmltree_document* doc, const char* text,
                                                    long length)
{
    if (!doc || !text)
        return -1;
    // The same bracket as in object_refpage_read; keep both calls paired around the read.
    xmltree_read_refusedoctype(1);
    t_kiv_err err = xmltree_document_read_frombuffer(doc, text, length);
    xmltree_read_refusedoctype(0);
    return err;
}

// Builds the whole class-info dictionary, which the caller then owns, or returns null if the
// document has no wbtobject element. The order of the readers matters: the page's own methods and
// attributes go in before the family ones that join them.
extern "C" t_dictionary* object_refpage_dictionary_fromdocument(t_xmltree_document* doc)
{
    t_xmltree_node* root = first_named(doc ? &doc->node : nullptr, rs().wbtobject);
    if (!root)
        return nullptr;
    t_dictionary* d = dictionary_new();
    std::string rootname = attr_text(root, rs().name);
    dictionary_appendsym(d, rs().wbtobject, gensym(rootname.c_str()));
    dictionary_appendsym(d, rs().category, gensym(attr_text(root, rs().category).c_str()));
    bool has_module = false;
    std::string module = attr_text(root, rs().module, &has_module);
    // Tests presence rather than content, so a module attribute that is there but empty still
    // produces a "module" array.
    if (has_module) {
        t_atomarray* pieces = atomarray_new(0, nullptr);
        size_t at = 0;
        while (true) {
            size_t comma = module.find(',', at);
            t_atom piece;
            // For the last piece comma is npos, and the huge count is cut to the end of the
            // string. "one, two" gives "one", then at moves from 4 past the space to 5 and the
            // rest is "two".
            atom_setsym(&piece, gensym(module.substr(at, comma - at).c_str()));
            atomarray_appendatom(pieces, &piece);
            if (comma == std::string::npos)
                break;
            // at is never beyond module.size(), so substr cannot throw; a trailing comma ends the
            // list with an empty piece.
            at = comma + 1;
            while (at < module.size() && module[at] == ' ')
                at++;
        }
        dictionary_appendatomarray(d, rs().module, (t_object*)pieces);
    }
    // These two search the whole page below root in document order, unlike store_texts, which
    // looks only at direct children.
    store_text(d, rs().digest, first_named(root, rs().digest));
    store_text(d, rs().description, first_named(root, rs().description), rs().description_xml);
    read_objargs(d, root);
    read_methods(d, root);

    // The mere presence of a mop or OB3D element, at any depth, marks the class as a member of
    // that family.
    bool mop = first_named(root, rs().mop) != nullptr;
    bool ob3d = first_named(root, rs().ob3d) != nullptr;
    GroupLists g;
    // The shared pages are fetched only for a family the class belongs to; otherwise its lists
    // stay null and find_by_name finds nothing in them.
    if (mop)
        object_refpage_grouppage(0, &g.mopmethods, &g.mopattributes);
    if (ob3d)
        object_refpage_grouppage(1, &g.glmethods, &g.glattributes);
    read_brelix_methods(d, root, g, mop, ob3d);
    // The name decides whether jboxattr attributes are kept, because the jbox page is the one that
    // documents them.
    read_attributes(d, root, rootname == "jbox");
    read_brelix_attributes(d, root, g, mop, ob3d);
    read_seealsos(d, root);
    return d;
}

extern "C" t_dictionary* object_refpage_getdictionary(t_symbol* name)
{
    if (!name)
        return nullptr;
    t_symbol* helpname = object_refpage_objname2objname(name);
    std::string file = std::string(helpname->name) + ".kivref.xml";
    auto* doc = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (!doc)
        return nullptr;
    t_dictionary* d = nullptr;
    // A page that cannot be read leaves d null. The document is freed either way, so nothing put
    // in the dictionary may point into its nodes.
    if (object_refpage_read(doc, file.c_str()) == 0)
        d = object_refpage_dictionary_fromdocument(doc);
    object_free(doc);
    return d;
}

extern "C" t_dictionary* object_refpage_getdictionary_frombuffer(const char* text, long length)
{
    auto* doc = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (!doc)
        return nullptr;
    t_dictionary* d = nullptr;
    if (object_refpage_read_frombuffer(doc, text, length) == 0)
        d = object_refpage_dictionary_fromdocument(doc);
    object_free(doc);
    return d;
}

// Flattens nested groups into one numbered list. index is shared through the recursion, so an
// argument, a group of two and another argument get the keys "0" to "3" in page order.
extern "C" long object_refpage_getdictionary_doargs(t_xmltree_node* first, t_dictionary* result,
                                                    long* index)
{
    for (t_xmltree_node* c = first; c; c = c->nextsibling) {
        if (!is_element(c))
            continue;
        if (c->name == rs().arggroup) {
            object_refpage_getdictionary_doargs(c->firstchild, result, index);
        } else if (c->name == rs().arg) {
            auto* e = (t_xmltree_element*)c;
            t_dictionary* arg = dictionary_new();
            t_symbol* name = xmltree_element_getattribute_sym(e, rs().name);
            t_symbol* type = xmltree_element_getattribute_sym(e, rs().type);
            dictionary_appendsym(arg, rs().name, name ? name : rs().empty);
            dictionary_appendsym(arg, rs().type, type ? type : rs().empty);
            // Reduced to 0 or 1 here, whereas read_objargs stores the attribute's number as it
            // stands.
            dictionary_appendlong(arg, rs().optional,
                                  xmltree_element_getattribute_long(e, rs().optional) ? 1 : 0);
            // Room enough for any 64-bit number: at most 20 characters with the sign, plus the
            // NUL.
            char key[32];
            snprintf_zero(key, sizeof key, "%ld", (*index)++);
            dictionary_appenddictionary(result, gensym(key), (t_object*)arg);
        }
    }
    return 0;
}

extern "C" long object_refpage_getdictionary_args(t_xmltree_node* first, t_dictionary** result)
{
    if (!result)
        return 0;
    // A dictionary passed in is added to, and a null one is created for the caller to own.
    // Numbering starts at 0 on each call in both cases.
    if (!*result)
        *result = dictionary_new();
    long index = 0;
    return object_refpage_getdictionary_doargs(first, *result, &index);
}

// ---- texts of elements ----

extern "C" long object_refpage_xmltree_text_length(t_xmltree_node* x)
{
    // A null text selects the length pass. The result is an upper bound and leaves out the NUL.
    Sink s{nullptr, 0};
    if (x)
        plain_children(x, s);
    return s.pos;
}

extern "C" long object_refpage_xmltree_text_fromnode(t_xmltree_node* x, char* text, long position)
{
    Sink s{text, position};
    // Returns the end position, not a length, and writes no NUL. The null test matters because a
    // Sink without text would count instead of write.
    if (x && text)
        plain_children(x, s);
    return s.pos;
}

extern "C" long object_refpage_xmltree_rawtext_length(t_xmltree_node* x)
{
    // Starts at x itself, so its own tags are included; the plain version covers only what is
    // inside x.
    RawSink s{nullptr, 0};
    if (x)
        raw_node(x, s);
    return s.pos;
}

extern "C" long object_refpage_xmltree_rawtext_fromnode(t_xmltree_node* x, char* text,
                                                       long position)
{
    RawSink s{text, position};
    if (x && text)
        raw_node(x, s);
    return s.pos;
}

extern "C" char* object_refpage_xmltree_text_fromelement(t_xmltree_element* e, long* length,
                                                        long raw)
{
    // Cleared first, so that each null return below also leaves a length of 0.
    if (length)
        *length = 0;
    if (!e)
        return nullptr;
    auto* x = &e->node;
    // Measures, allocates, writes and then ends the string. The extra byte is for the NUL that the
    // writing pass leaves out.
    long size = (raw ? object_refpage_xmltree_rawtext_length(x)
                     : object_refpage_xmltree_text_length(x)) + 1;
    char* text = (char*)sysmem_newptr(size);
    if (!text)
        return nullptr;
    long end = raw ? object_refpage_xmltree_rawtext_fromnode(x, text, 0)
                   : object_refpage_xmltree_text_fromnode(x, text, 0);
    // Ends at the position really reached, since plain text can be shorter than measured.
    text[end] = 0;
    if (end == 0 || strstr(text, kPlaceholder)) {
        sysmem_freeptr(text);
        return nullptr;
    }
    // Reports the measured size with the NUL, not the string's length: "a", two spaces and "b"
    // report 5 though the string has 3 characters.
    if (length)
        *length = size;
    return text;
}

// ---- search text ----

extern "C" long object_refpage_text_from_node_append(char** buffer, long position,
                                                    const char* text, long length)
{
    if (!buffer || !text || length <= 0)
        return position;
    // At most one separating space plus the text itself, and the NUL.
    long needed = position + length + 2;
    // The capacity is read back from the allocation, so callers only need to carry the buffer and
    // the position between calls.
    long capacity = *buffer ? sysmem_ptrsize(*buffer) : 0;
    // A first text of 600 characters needs 602 and gets 1024 bytes; one of 2000 needs 2002 and
    // gets 4004.
    if (!*buffer) {
        capacity = needed > 1024 ? needed * 2 : 1024;
        *buffer = (char*)sysmem_newptrclear(capacity);
        if (!*buffer)
            return position;
        // A new buffer holds nothing, so whatever position the caller passed no longer applies.
        position = 0;
    } else if (needed > capacity) {
        // Doubling keeps many small appends from resizing each time. From 1024, a need of 1500
        // gives 2048, and a need of 3000 gives 6000.
        long grown = capacity * 2 >= needed ? capacity * 2 : needed * 2;
        char* bigger = (char*)sysmem_resizeptr(*buffer, (unsigned long)grown);
        // On failure the text is skipped, and *buffer and position stay as they were.
        if (!bigger)
            return position;
        *buffer = bigger;
    }
    char* b = *buffer;
    // An empty buffer counts as ending in a space, so no separator or leading blank is written at
    // its start.
    bool space = position == 0 || b[position - 1] == ' ';
    if (!space) {
        b[position++] = ' ';
        // The separator counts as the run's first blank, so blanks opening the new text add
        // nothing: "ab" followed by " c", a newline and " d" gives "ab c d".
        space = true;
    }
    for (long i = 0; i < length && text[i]; i++) {
        if (is_blank(text[i])) {
            if (!space)
                b[position++] = ' ';
            space = true;
        } else {
            b[position++] = text[i];
            space = false;
        }
    }
    // Ended after each append, so the buffer is a complete string between calls; position stays on
    // the NUL, where the next append continues.
    b[position] = 0;
    return position;
}

extern "C" long object_refpage_text_from_node(t_xmltree_node* x, char** buffer, long position,
                                             char** title, long want_title)
{
    if (!x || !buffer)
        return position;
    if (is_element(x)) {
        if (search_silent(x->name))
            return position;
        if (want_title && title &&
            (x->name == rs().wbtobject || x->name == rs().vignette || x->name == rs().tutorial)) {
            std::string t = attr_text(x, rs().title);
            if (t.empty())
                t = attr_text(x, rs().name);
            // The recursion can meet several of these elements, and the last one's title remains.
            // *title must therefore start as null or as sysmem memory.
            sysmem_freeptr(*title);
            *title = copy_text(t);
        }
        // The name attribute of each visited element is searchable along with the page's words; an
        // empty one is ignored by the append.
        std::string name = attr_text(x, rs().name);
        position = object_refpage_text_from_node_append(buffer, position, name.c_str(),
                                                        (long)name.size());
    } else if (is_textlike(x)) {
        long length = 0;
        const char* t = char_text(x, &length);
        position = object_refpage_text_from_node_append(buffer, position, t, length);
    }
    // Each child continues from the position the one before it returned, which keeps the text in
    // document order.
    for (t_xmltree_node* c = x->firstchild; c; c = c->nextsibling)
        position = object_refpage_text_from_node(c, buffer, position, title, want_title);
    return position;
}
