// refpage_merge.cpp: merging a hand-written edits page over a generated
// reference page. Elements of the two pages are paired by their paths (the
// parent's path, "/", then the element's id, name or tag), so an edit finds
// the generated element it documents wherever the generator put it.

#include "docs/refpage.h"
#include "docs/refpage_nodes.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "object/xmltree_internal.h"

namespace {

using refnode::is_element;
using refnode::attr_text;
using refnode::first_named;
using refnode::first_child_named;

struct MergeSyms {
    t_symbol* element = gensym("element");
    t_symbol* text = gensym("text");
    t_symbol* comment = gensym("comment");
    t_symbol* cdata = gensym("cdata");
    t_symbol* name = gensym("name");
    t_symbol* id = gensym("id");
    t_symbol* module = gensym("module");
    t_symbol* category = gensym("category");
    t_symbol* title = gensym("title");
    t_symbol* priv = gensym("private");
    t_symbol* wbtobject = gensym("wbtobject");
    t_symbol* digest = gensym("digest");
    t_symbol* description = gensym("description");
    t_symbol* discussion = gensym("discussion");
    t_symbol* method = gensym("method");
    t_symbol* methodlist = gensym("methodlist");
    t_symbol* inletlist = gensym("inletlist");
    t_symbol* outletlist = gensym("outletlist");
    t_symbol* metadatalist = gensym("metadatalist");
    t_symbol* objarglist = gensym("objarglist");
    t_symbol* attributelist = gensym("attributelist");
    t_symbol* examplelist = gensym("examplelist");
    t_symbol* seealsolist = gensym("seealsolist");
    t_symbol* arglist = gensym("arglist");
    t_symbol* misc = gensym("misc");
    t_symbol* palette = gensym("palette");
    t_symbol* list = gensym("list");
};

const MergeSyms& ms()
{
    static const MergeSyms s;
    return s;
}

void set_attr_text(t_xmltree_node* e, t_symbol* name, const std::string& value)
{
    auto* x = (t_xmltree_element*)e;
    t_xmltree_attribute* a = xmltree_element_getattributenode(x, name);
    if (!a) {
        xmltree_element_setattribute_sym(x, name, gensym(""));
        a = xmltree_element_getattributenode(x, name);
    }
    if (a)
        xmltree_node_setnodevalasstring(&a->node, value.c_str());
}

t_xmltree_node* root_of(t_xmltree_document* d)
{
    return d ? first_child_named(&d->node, ms().wbtobject) : nullptr;
}

t_refpage_node* find_record(t_linklist* list, t_symbol* path)
{
    void* found = nullptr;
    if (linklist_findfirst(list, &found, object_refpage_refnode_find, path) >= 0)
        return (t_refpage_node*)found;
    return nullptr;
}

// Puts a copy in the place of an element, which is freed.
void replace_with(t_xmltree_node* old, t_xmltree_node* copy)
{
    if (old->parent)
        xmltree_node_replacechild(old->parent, copy, old);
}

// After ref: before its next sibling, or last in its parent.
void insert_after(t_xmltree_node* ref, t_xmltree_node* copy)
{
    if (ref->nextsibling)
        xmltree_node_insertbefore(ref->parent, copy, ref->nextsibling);
    else
        xmltree_node_appendchild(ref->parent, copy);
}

bool plain_text_is_placeholder(t_xmltree_node* e)
{
    long length = 0;
    char* t = object_refpage_xmltree_text_fromelement((t_xmltree_element*)e, &length, 0);
    // Null both for no text and for the placeholder.
    sysmem_freeptr(t);
    return t == nullptr;
}

bool is_context(t_symbol* tag)
{
    const MergeSyms& s = ms();
    return tag == s.metadatalist || tag == s.inletlist || tag == s.outletlist ||
           tag == s.objarglist || tag == s.methodlist || tag == s.attributelist ||
           tag == s.examplelist || tag == s.seealsolist;
}

void merge_root(t_xmltree_node* g, t_xmltree_node* e, bool* skip_first)
{
    std::string gname = attr_text(g, ms().name), ename = attr_text(e, ms().name);
    if (ename != gname &&
        object_refpage_objname2objname(gensym(ename.c_str())) == gensym(gname.c_str())) {
        set_attr_text(g, ms().name, ename);
        *skip_first = true;
    }
    std::string module = attr_text(e, ms().module);
    if (!module.empty())
        set_attr_text(g, ms().module, module);
    bool has_category = false;
    std::string category = attr_text(e, ms().category, &has_category);
    if (has_category)
        xmltree_element_setattribute_sym((t_xmltree_element*)g, ms().category,
                                         gensym(category.c_str()));
    std::string title = attr_text(e, ms().title);
    if (!title.empty())
        set_attr_text(g, ms().title, title);
    if (xmltree_element_getattribute_long((t_xmltree_element*)e, ms().priv))
        xmltree_element_setattribute_long((t_xmltree_element*)g, ms().priv, 1);
}

}  // namespace

// ---- path records ----

extern "C" void object_refpage_xmltree_to_nodelist(t_xmltree_node* x, t_linklist* list,
                                                   const char* prefix)
{
    if (!x || !list)
        return;
    for (t_xmltree_node* c = x->firstchild; c; c = c->nextsibling) {
        if (!is_element(c))
            continue;
        bool has_id = false, has_name = false;
        std::string key = attr_text(c, ms().id, &has_id);
        if (!has_id) {
            key = attr_text(c, ms().name, &has_name);
            if (has_name && c->name == ms().wbtobject)
                key = object_refpage_objname2objname(gensym(key.c_str()))->name;
        }
        if (!has_id && !has_name)
            key = c->name ? c->name->name : "";
        std::string path = std::string(prefix ? prefix : "") + "/" + key;
        auto* record = (t_refpage_node*)sysmem_newptrclear(sizeof(t_refpage_node));
        if (!record)
            return;
        record->path = gensym(path.c_str());
        record->element = (t_object*)c;
        linklist_append(list, record);
        object_refpage_xmltree_to_nodelist(c, list, path.c_str());
    }
}

extern "C" void object_refpage_nodelist_free(t_linklist* list)
{
    if (!list)
        return;
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++)
        sysmem_freeptr(linklist_getindex(list, i));
    linklist_chuck(list);
}

// ---- cloning and replacing ----

extern "C" t_xmltree_node* object_refpage_xmltree_clone(t_xmltree_document* doc,
                                                        t_xmltree_node* x)
{
    if (!doc || !x)
        return nullptr;
    const MergeSyms& s = ms();
    if (x->type == s.text || x->type == s.comment || x->type == s.cdata) {
        auto* c = (t_xmltree_charnode*)x;
        std::string text = c->text ? std::string(c->text, (size_t)c->length) : std::string();
        t_xmltree_charnode* copy = nullptr;
        if (x->type == s.text)
            copy = xmltree_document_createtextnode(doc, nullptr);
        else if (x->type == s.comment)
            copy = xmltree_document_createcomment(doc, nullptr);
        else
            copy = xmltree_document_createcdatasection(doc, nullptr);
        if (copy && !text.empty())
            xmltree_charnode_appendbytes(copy, text.data(), (long)text.size());
        return copy ? &copy->node : nullptr;
    }
    if (!is_element(x))
        return nullptr;
    t_xmltree_element* copy = xmltree_document_createelement(doc, x->name);
    if (!copy)
        return nullptr;
    long n = x->attributes ? (long)linklist_getsize(x->attributes) : 0;
    for (long i = 0; i < n; i++) {
        auto* a = (t_xmltree_node*)linklist_getindex(x->attributes, i);
        if (!a || !a->name)
            continue;
        t_xmltree_attribute* ca = xmltree_document_createattribute(doc, a->name);
        if (!ca)
            continue;
        if (a->valuekind == 2)
            xmltree_node_setnodevalasstring(&ca->node, a->valuetext ? a->valuetext : "");
        else if (a->valuekind == 1)
            xmltree_node_nodevalue(&ca->node, nullptr, a->valuecount, a->value);
        ca->specified = ((t_xmltree_attribute*)a)->specified;
        xmltree_element_setattributenode(copy, ca);
    }
    for (t_xmltree_node* c = x->firstchild; c; c = c->nextsibling)
        if (t_xmltree_node* cc = object_refpage_xmltree_clone(doc, c))
            xmltree_node_appendchild(&copy->node, cc);
    return &copy->node;
}

extern "C" void object_refpage_replace_node(t_xmltree_document* edits,
                                            t_xmltree_document* generated, t_symbol* name,
                                            long insert)
{
    if (!edits || !generated || !name)
        return;
    t_xmltree_node* e = first_named(&edits->node, name);
    t_xmltree_node* g = first_named(&generated->node, name);
    if (!e || (!g && !insert))
        return;
    if (g) {
        if (t_xmltree_node* copy = object_refpage_xmltree_clone(generated, e))
            replace_with(g, copy);
        return;
    }
    t_xmltree_node* after = nullptr;
    for (t_symbol* tag : {ms().outletlist, ms().inletlist, ms().metadatalist, ms().description})
        if (!after)
            after = first_named(&generated->node, tag);
    // A page with none of those gets the section at the end of its root.
    t_xmltree_node* root = root_of(generated);
    if (!after && !root)
        return;
    t_xmltree_node* copy = object_refpage_xmltree_clone(generated, e);
    if (!copy)
        return;
    if (after)
        insert_after(after, copy);
    else
        xmltree_node_appendchild(root, copy);
}

extern "C" void object_refpage_replace_node_multiple(t_xmltree_document* edits,
                                                     t_xmltree_document* generated,
                                                     t_symbol* name)
{
    if (!edits || !generated || !name)
        return;
    t_linklist* elist = xmltree_document_getelementsbytagname(edits, name);
    if (!elist)
        return;
    long n = (long)linklist_getsize(elist);
    for (long i = 0; i < n; i++) {
        auto* e = (t_xmltree_node*)linklist_getindex(elist, i);
        std::string parent = e && e->parent ? attr_text(e->parent, ms().name) : std::string();
        if (parent.empty())
            continue;
        // Gathered again for every edit: an earlier one may have replaced
        // the element a stale list would still hold.
        t_linklist* glist = xmltree_document_getelementsbytagname(generated, name);
        void* found = nullptr;
        if (glist)
            linklist_findfirst(glist, &found, object_refpage_matchparent_find,
                               gensym(parent.c_str()));
        if (glist)
            linklist_chuck(glist);
        t_xmltree_node* root = root_of(generated);
        if (!found && (name == ms().arglist || !root))
            continue;
        t_xmltree_node* copy = object_refpage_xmltree_clone(generated, e);
        if (!copy)
            continue;
        if (found)
            replace_with((t_xmltree_node*)found, copy);
        else
            xmltree_node_appendchild(root, copy);
    }
    linklist_chuck(elist);
}

// ---- merging ----

extern "C" long object_refpage_merge(t_xmltree_document* generated, t_xmltree_document* edits)
{
    if (!generated || !edits)
        return -1;
    t_linklist* glist = linklist_new();
    t_linklist* elist = linklist_new();
    if (!glist || !elist) {
        if (glist)
            linklist_chuck(glist);
        if (elist)
            linklist_chuck(elist);
        return -1;
    }
    object_refpage_xmltree_to_nodelist(&generated->node, glist, "");
    object_refpage_xmltree_to_nodelist(&edits->node, elist, "");
    const MergeSyms& s = ms();

    t_xmltree_node* groot = root_of(generated);
    t_xmltree_node* eroot = root_of(edits);
    bool skip_first = false;
    if (groot && eroot)
        merge_root(groot, eroot, &skip_first);

    bool documents_list = false;
    t_symbol* context = nullptr;
    // Elements inside a replaced one are gone with it: their records are
    // skipped by their path.
    std::string replaced;
    long n = (long)linklist_getsize(glist);
    for (long i = skip_first ? 1 : 0; i < n; i++) {
        auto* gr = (t_refpage_node*)linklist_getindex(glist, i);
        std::string path = gr->path->name;
        if (!replaced.empty() && path.compare(0, replaced.size(), replaced) == 0)
            continue;
        auto* g = (t_xmltree_node*)gr->element;
        if (is_context(g->name))
            context = g->name;
        t_refpage_node* er = find_record(elist, gr->path);
        if (!er)
            continue;
        auto* e = (t_xmltree_node*)er->element;
        if (context != s.inletlist && context != s.outletlist) {
            std::string ename = attr_text(e, s.name);
            if (!ename.empty()) {
                bool has_id = false;
                attr_text(e, s.id, &has_id);
                if (e->name == s.method && ename == "list")
                    documents_list = true;
                else if (has_id)
                    set_attr_text(g, s.name, ename);
            }
        }
        if (t_xmltree_node* discussion = first_child_named(e, s.discussion))
            if (t_xmltree_node* copy = object_refpage_xmltree_clone(generated, discussion))
                xmltree_node_appendchild(g, copy);
        bool digest = g->name == s.digest, description = g->name == s.description;
        if (!digest && !description)
            continue;
        if (digest && context == s.attributelist && !plain_text_is_placeholder(g))
            continue;
        if (t_xmltree_node* copy = object_refpage_xmltree_clone(generated, e)) {
            replace_with(g, copy);
            replaced = path + "/";
        }
    }

    if (!documents_list && groot) {
        std::string name =
            object_refpage_objname2objname(gensym(attr_text(groot, s.name).c_str()))->name;
        const std::string methods = "/" + name + "/methodlist";
        t_refpage_node* elistmethod = find_record(elist, gensym((methods + "/list").c_str()));
        t_refpage_node* gmethods = find_record(glist, gensym(methods.c_str()));
        if (elistmethod && gmethods)
            if (t_xmltree_node* copy = object_refpage_xmltree_clone(
                    generated, (t_xmltree_node*)elistmethod->element))
                xmltree_node_appendchild((t_xmltree_node*)gmethods->element, copy);
    }
    object_refpage_nodelist_free(glist);
    object_refpage_nodelist_free(elist);

    object_refpage_replace_node_multiple(edits, generated, s.arglist);
    object_refpage_replace_node_multiple(edits, generated, s.misc);
    object_refpage_replace_node(edits, generated, s.metadatalist, 0);
    if (t_xmltree_node* root = root_of(generated))
        object_refpage_insert_finderdata(generated,
                                         gensym(attr_text(root, s.name).c_str()));
    object_refpage_replace_node(edits, generated, s.objarglist, 1);
    object_refpage_replace_node(edits, generated, s.examplelist, 0);
    object_refpage_replace_node(edits, generated, s.seealsolist, 0);
    object_refpage_replace_node(edits, generated, s.palette, 1);
    return 0;
}

extern "C" t_kiv_err object_refpage_write(t_xmltree_document* doc, short folder, const char* name)
{
    if (!doc || !name || !name[0])
        return -1;
    // The writer writes over its file in place: a page cut short by a
    // failed write would replace the good one. So the page is written beside
    // it and put in its place once whole.
    char temp[1024];
    snprintf_zero(temp, sizeof temp, ".%s.%ld.writing", name, (long)getpid());
    char tempfull[4096];
    if (path_topotentialname(folder, temp, tempfull, 0)) {
        object_error((t_object*)doc, "%s: can't write in that folder", name);
        return -1;
    }
    t_atom a;
    atom_setsym(&a, gensym(tempfull));
    // A write that failed leaves the old page where it is.
    t_kiv_err err = xmltree_document_write_refpage(doc, gensym("write"), 1, &a);
    if (!err)
        err = path_overwritefile(temp, folder, name, KIV_FOURCC('T', 'E', 'X', 'T'));
    path_deletefile(temp, folder);
    if (err) {
        object_error((t_object*)doc, "%s: can't write", name);
        return -1;
    }
    return 0;
}

extern "C" void object_refpage_manual_merge(short source_folder, short target_folder,
                                            const char* source_name, const char* target_name,
                                            long rewrite)
{
    if (!source_name || !target_name)
        return;
    char name[2048];
    strncpy_zero(name, source_name, sizeof name);
    short resolved = 0;
    if (path_resolvefile(name, source_folder, &resolved))
        return;
    if (!rewrite) {
        path_copyfile(resolved, name, target_folder, target_name);
        return;
    }
    char full[4096];
    if (path_topathname(resolved, name, full))
        return;
    auto* doc = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (!doc)
        return;
    if (object_refpage_read(doc, full) == 0)
        object_refpage_write(doc, target_folder, target_name);
    object_free(doc);
}

extern "C" long object_refpage_insert_finderdata(t_xmltree_document* doc, t_symbol* name)
{
    t_xmltree_node* root = root_of(doc);
    if (!root || !name || !first_child_named(root, ms().metadatalist))
        return 0;
    // The object database files no categories under a class name in this
    // edition, so there is never a tag to add.
    return 0;
}
