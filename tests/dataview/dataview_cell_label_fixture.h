// dataview_cell_label_fixture.h: what the label cell tests share: a client
// that answers every question a label cell asks from a script, keeps the
// values it is given and notes what it is told, put in place of a scripted
// view's client, with a column of label cells in the view's default
// section; and the same shown in a window.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataview/cell_label.h"
#include "dataview/dataview_view_fixture.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jgraphics.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/string_object.h"
#include "support/kept_classes.h"

// An atom as the notes write it: numbers plainly, symbols with a blank in
// single quotes, string objects in double quotes.
inline std::string label_atom_text(const t_atom* a)
{
    char word[256];
    switch (atom_gettype(a)) {
    case A_LONG:
        std::snprintf(word, sizeof word, "%lld", (long long)atom_getlong(a));
        return word;
    case A_FLOAT:
        std::snprintf(word, sizeof word, "%g", atom_getfloat(a));
        return word;
    case A_SYM: {
        const std::string s = atom_getsym(a)->name;
        return s.find(' ') == std::string::npos ? s : "'" + s + "'";
    }
    case A_OBJ:
        if (auto* o = (t_object*)atom_getobj(a); o && object_classname_compare(o, gensym("string")))
            return "\"" + std::string(string_getptr((t_string*)o)) + "\"";
        return "object";
    default:
        return "?";
    }
}

inline std::string label_atoms_text(long count, const t_atom* atoms)
{
    std::string text;
    for (long i = 0; i < count; i++)
        text += (i ? " " : "") + label_atom_text(atoms + i);
    return text;
}

inline t_atom sym_atom(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

inline t_atom long_atom(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

inline t_atom float_atom(double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return a;
}

// What the client answers, by row reference, and what it was told, one
// line a message: "set 1 1 2 ms", "begin 1", "end 1", "selected 1" ...
struct LabelScript {
    std::map<long, long> options;        // the label cells' options
    std::map<long, std::string> texts;   // "getcelltext"
    // "getcelltextlength": the text's length unless a test sets one.
    std::optional<long> length;
    std::map<long, std::vector<t_atom>> values;  // "getcellvalue", kept from writes
    std::vector<std::string> units;             // "getcellunitsyms"
    std::vector<t_atom> menu;                   // "getcellmenu"
    long current = -1;
    std::string filter;       // "getcellfilterval"; empty answers none
    std::string description;  // "getcelldescription"
    std::vector<t_fourcc> fileTypes;
    std::function<long(long row)> editable;  // "getcelleditable"; yes without it
    // Applied to each value written, before it is kept: a client's clamp.
    std::function<void(std::vector<t_atom>&)> clamp;
    // Called after each note, for a client that deletes things as it hears.
    std::function<void(const std::string& line)> heard;
    t_jsurface* icon = nullptr;
    std::vector<std::string> told;
    // The sizes "getcelltext" was asked with.
    std::vector<long> textSizes;
    // "modal" as the view last set it on the client.
    char modal = 0;

    std::vector<std::string> toldOf(const std::string& word) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : told)
            if (line.compare(0, word.size() + 1, word + " ") == 0 || line == word)
                lines.push_back(line);
        return lines;
    }
    void tell(const std::string& line)
    {
        told.push_back(line);
        if (heard)
            heard(line);
    }
};

struct t_labelclient {
    t_object ob;
    LabelScript* script;
    char modal;
};

namespace labelclient {

inline long row_of(void* row) { return number_of(row); }

inline void getcelltext(t_labelclient* x, t_symbol*, void* row, char* text, long size)
{
    x->script->textSizes.push_back(size);
    auto it = x->script->texts.find(row_of(row));
    if (it != x->script->texts.end() && size > 0)
        std::snprintf(text, (size_t)size, "%s", it->second.c_str());
}

inline void getcelltextlength(t_labelclient* x, t_symbol*, void* row, long* length)
{
    if (x->script->length) {
        *length = *x->script->length;
        return;
    }
    auto it = x->script->texts.find(row_of(row));
    *length = it == x->script->texts.end() ? 0 : (long)it->second.size();
}

inline void getcellvalue(t_labelclient* x, t_symbol*, void* row, long* count, t_atom* values)
{
    auto it = x->script->values.find(row_of(row));
    if (it == x->script->values.end()) {
        *count = 0;
        return;
    }
    const long n = std::min(*count, (long)it->second.size());
    for (long i = 0; i < n; i++)
        values[i] = it->second[(size_t)i];
    *count = n;
}

inline void setvalue(t_labelclient* x, t_symbol*, void* row, long count, t_atom* values)
{
    std::vector<t_atom> kept;
    for (long i = 0; i < count; i++) {
        // A string object lives for the message only: kept as its text.
        if (atom_gettype(values + i) == A_OBJ)
            kept.push_back(sym_atom(label_atom_text(values + i).c_str()));
        else
            kept.push_back(values[i]);
    }
    x->script->tell("set " + std::to_string(row_of(row)) + " " + label_atoms_text(count, values));
    if (x->script->clamp)
        x->script->clamp(kept);
    x->script->values[row_of(row)] = kept;
}

inline void getcellunitsyms(t_labelclient* x, t_symbol*, void*, long* count, t_atom** units)
{
    const std::vector<std::string>& u = x->script->units;
    if (u.empty())
        return;
    *units = (t_atom*)sysmem_newptr(sizeof(t_atom) * u.size());
    for (size_t i = 0; i < u.size(); i++)
        atom_setsym(*units + i, gensym(u[i].c_str()));
    *count = (long)u.size();
}

inline void getcellmenu(t_labelclient* x, t_symbol*, void*, long* count, t_atom* items,
                        char** enabled, long* current)
{
    const std::vector<t_atom>& m = x->script->menu;
    const long n = std::min(*count, (long)m.size());
    for (long i = 0; i < n; i++)
        items[i] = m[(size_t)i];
    *count = n;
    // Flags the cell frees and does not use: the first item disabled.
    *enabled = (char*)sysmem_newptrclear(n > 0 ? (unsigned long)n : 1);
    *current = x->script->current;
}

inline t_symbol* getcellfilterval(t_labelclient* x, t_symbol*, void*)
{
    return x->script->filter.empty() ? nullptr : gensym(x->script->filter.c_str());
}

inline void getcelldescription(t_labelclient* x, t_symbol*, void*, char* text, long size)
{
    std::snprintf(text, (size_t)size, "%s", x->script->description.c_str());
}

inline void getcellfiletypes(t_labelclient* x, t_symbol*, void*, long* count, t_fourcc** types,
                             char* alloc)
{
    const std::vector<t_fourcc>& t = x->script->fileTypes;
    if (t.empty())
        return;
    *types = (t_fourcc*)sysmem_newptr(sizeof(t_fourcc) * t.size());
    std::memcpy(*types, t.data(), sizeof(t_fourcc) * t.size());
    *count = (long)t.size();
    *alloc = 1;
}

inline long getcelleditable(t_labelclient* x, t_symbol*, void* row)
{
    return x->script->editable ? x->script->editable(row_of(row)) : 1;
}

inline void getcellicon(t_labelclient* x, t_symbol*, void*, t_jsurface** icon)
{
    *icon = x->script->icon;
}

inline void rowcomp(t_labelclient* x, t_symbol*, void* row, long* kind, long* options)
{
    auto it = x->script->options.find(row_of(row));
    if (it == x->script->options.end())
        return;
    *kind = kDataViewCellLabel;
    *options = it->second;
}

inline void paintcell(t_labelclient* x, t_object*, t_symbol*, void* row, long, double, double)
{
    x->script->tell("paint " + std::to_string(row_of(row)));
}

template <int N>
void told(t_labelclient* x, t_symbol*, void* row)
{
    static const char* const what[] = {"selected", "contextualclick", "begin", "end"};
    x->script->tell(std::string(what[N]) + " " + std::to_string(row_of(row)));
}

inline t_kiv_err setmodal(t_labelclient* x, void*, long count, t_atom* values)
{
    x->modal = count > 0 ? (char)atom_getlong(values) : 0;
    x->script->modal = x->modal;
    x->script->tell("modal " + std::to_string((int)x->modal));
    return 0;
}

// With `answersLength` the client answers "getcelltextlength"; without it
// the cell is never told a length.
inline t_class* client_class(bool answersLength)
{
    static t_class* classes[2] = {nullptr, nullptr};
    t_class*& c = classes[answersLength ? 1 : 0];
    if (c)
        return c;
    c = test_keepclass(class_new(answersLength ? "dvlabel_client" : "dvlabel_plainclient",
                                 nullptr, nullptr, (long)sizeof(t_labelclient), nullptr, 0));
    class_addmethod(c, (method)getcelltext, "getcelltext", A_CANT, 0);
    if (answersLength)
        class_addmethod(c, (method)getcelltextlength, "getcelltextlength", A_CANT, 0);
    class_addmethod(c, (method)getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)setvalue, "setvalue", A_CANT, 0);
    class_addmethod(c, (method)getcellunitsyms, "getcellunitsyms", A_CANT, 0);
    class_addmethod(c, (method)getcellmenu, "getcellmenu", A_CANT, 0);
    class_addmethod(c, (method)getcellfilterval, "getcellfilterval", A_CANT, 0);
    class_addmethod(c, (method)getcelldescription, "getcelldescription", A_CANT, 0);
    class_addmethod(c, (method)getcellfiletypes, "getcellfiletypes", A_CANT, 0);
    class_addmethod(c, (method)getcelleditable, "getcelleditable", A_CANT, 0);
    class_addmethod(c, (method)getcellicon, "getcellicon", A_CANT, 0);
    class_addmethod(c, (method)rowcomp, "rowcomp", A_CANT, 0);
    class_addmethod(c, (method)paintcell, "paintcell", A_CANT, 0);
    class_addmethod(c, (method)told<0>, "selected", A_CANT, 0);
    class_addmethod(c, (method)told<1>, "contextualclick", A_CANT, 0);
    class_addmethod(c, (method)told<2>, "beginchange", A_CANT, 0);
    class_addmethod(c, (method)told<3>, "endchange", A_CANT, 0);
    class_addattr(c, attr_offset_new("modal", gensym("char"), 0, nullptr, (method)setmodal,
                                     (long)offsetof(t_labelclient, modal)));
    class_register(gensym("nobox"), c);
    return c;
}

}  // namespace labelclient

// The client in place of a scripted view's own, with a column "a" of label
// cells in the default section. Freed after the view.
struct LabelClient {
    LabelClient(ScriptedView& dv, bool answersLength = true)
    {
        auto* x = (t_labelclient*)object_alloc(labelclient::client_class(answersLength));
        x->script = &script;
        client = (t_object*)x;
        jdataview_setclient(dv.view, client);
        section = jdataview_defaultsection(dv.view);
        column = dv.column("a", 160);
        jcolumn_setrowcomponentmsg(column, gensym("rowcomp"));
        jcolumn_setvaluemsg(column, gensym("setvalue"), gensym("beginchange"),
                            gensym("endchange"));
    }
    ~LabelClient() { object_free(client); }
    LabelClient(const LabelClient&) = delete;
    LabelClient& operator=(const LabelClient&) = delete;

    // Label rows with those options.
    void rows(ScriptedView& dv, std::initializer_list<std::pair<long, long>> rowOptions)
    {
        for (const auto& r : rowOptions) {
            script.options[r.first] = r.second;
            jdataview_addrowtosection(dv.view, section, ref(r.first));
        }
    }
    LabelCustomComponent* cell(DataViewComponent* c, int row)
    {
        return dynamic_cast<LabelCustomComponent*>(
            c->getSectionCellComponent(section, (int)jcolumn_getid(column), row));
    }

    LabelScript script;
    t_object* client = nullptr;
    t_jsection* section = nullptr;
    t_jcolumn* column = nullptr;
};
