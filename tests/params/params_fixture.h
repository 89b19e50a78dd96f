// params_fixture.h: what the parameter tests share: patcher files written
// to a folder of the test's own on the search path and loaded as a user
// opens them (the load sequence registers the parameters), box entries with
// saved parameter settings, the companions behind the boxes, and the
// extensions folder on the search path so custom units find "sprintf".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/loader.h"
#include "kiv/pathlists.h"
#include "params/params_internal.h"
#include "patcher/patcher_internal.h"
#include "support/bundle_host.h"
#include "support/queue_drain.h"
#include "kiv/jpatchercontroller.h"
#include "object/json_internal.h"

// A box entry: an object box holding `text`, with the saved attributes of
// the held object and the saved sub-attributes of its valueof attribute
// (JSON members without braces; empty for none).
inline std::string box_entry(const std::string& id, const std::string& text,
                             const std::string& valueof = "", bool enabled = true,
                             const std::string& extra = "")
{
    std::ostringstream out;
    out << "{ \"box\" : { \"id\" : \"" << id << "\", \"kivclass\" : \"newobj\", \"text\" : \""
        << text << "\", \"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ]";
    if (enabled)
        out << ", \"saved_object_attributes\" : { \"parameter_enable\" : 1 }";
    if (!valueof.empty())
        out << ", \"saved_attribute_attributes\" : { \"valueof\" : { " << valueof << " } }";
    if (!extra.empty())
        out << ", " << extra;
    out << " } }";
    return out.str();
}

// A patcher file holding the box entries.
inline std::string patcher_file(const std::vector<std::string>& boxes)
{
    std::ostringstream out;
    out << "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
           "\"rect\" : [ 40.0, 80.0, 640.0, 480.0 ], \"boxes\" : [ ";
    for (size_t i = 0; i < boxes.size(); i++)
        out << (i ? ", " : "") << boxes[i];
    out << " ], \"lines\" : [ ] } }\n";
    return out.str();
}

// A folder on the search path while it lives.
class SearchFolder {
public:
    explicit SearchFolder(const std::string& folder) : folder_(folder)
    {
        added_ = path_addnamed(PATHLIST_SEARCH, folder_.c_str(), 0, 0) == 0;
    }
    ~SearchFolder()
    {
        if (added_)
            path_removenamed(0, folder_.c_str());
    }
    SearchFolder(const SearchFolder&) = delete;
    SearchFolder& operator=(const SearchFolder&) = delete;

private:
    std::string folder_;
    bool added_ = false;
};

class ParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree_.root().empty());
        search_ = std::make_unique<SearchFolder>(tree_.root());
        path_ = posix_folder_id(tree_.root());
        ASSERT_NE(path_, 0);
        default_ = path_getdefault();
        drain_queue();
    }
    void TearDown() override
    {
        drain_queue();
        for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it)
            object_free(*it);
        loaded_.clear();
        drain_queue();
        search_.reset();
        if (default_ < 0)
            path_setdefault(default_, 0);
        else
            path_setdefaultlist(nullptr);
    }

    void write(const std::string& name, const std::string& text) { tree_.file(name, text); }

    // Writes and opens a patcher file; it is freed with the test.
    t_object* load(const std::string& name, const std::vector<std::string>& boxes)
    {
        write(name, patcher_file(boxes));
        auto* p = (t_object*)fileload(name.c_str(), path_);
        if (p)
            loaded_.push_back(p);
        return p;
    }

    // Saves a patcher as its file would hold it and opens that file.
    t_object* resave(t_object* p, const std::string& name)
    {
        t_dictionary* d = dictionary_new();
        bool ok = !jpatcher_appendtodictionary(p, d) && !dictionary_write(d, name.c_str(), path_);
        object_free(d);
        if (!ok)
            return nullptr;
        auto* again = (t_object*)fileload(name.c_str(), path_);
        if (again)
            loaded_.push_back(again);
        return again;
    }

    // Frees a patcher before the test ends.
    void unload(t_object* p)
    {
        for (auto it = loaded_.begin(); it != loaded_.end(); ++it)
            if (*it == p) {
                loaded_.erase(it);
                break;
            }
        object_free(p);
    }

    static t_object* box(t_object* p, const char* id)
    {
        return jpatcher_getboxfromid(p, gensym(id));
    }
    static t_object* owner(t_object* p, const char* id)
    {
        t_object* b = box(p, id);
        return b ? jbox_get_object(b) : nullptr;
    }
    static t_param_object* companion(t_object* p, const char* id)
    {
        return param_object_of(owner(p, id));
    }
    static std::string longname(t_object* p, const char* id)
    {
        t_param_object* x = companion(p, id);
        return x ? x->parameter_longname->name : "<none>";
    }

    TempTree tree_;
    std::unique_ptr<SearchFolder> search_;
    short path_ = 0;
    short default_ = 0;
    std::vector<t_object*> loaded_;
};

// A patcher's name table as "name=box id" texts, sorted.
inline std::vector<std::string> table_names(t_object* patcher)
{
    std::vector<std::string> out;
    t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(patcher));
    long n = 0;
    t_symbol** keys = nullptr;
    if (!htab || hashtab_getkeys(htab, &n, &keys) || !keys)
        return out;
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    sysmem_freeptr(keys);
    std::sort(out.begin(), out.end());
    return out;
}

// The saved sub-attributes of a gain parameter: Float 0..100, exponent 2.
inline const char* const kGainSettings =
    "\"parameter_longname\" : \"gain\", \"parameter_type\" : 0, \"parameter_mmin\" : 0.0, "
    "\"parameter_mmax\" : 100.0, \"parameter_exponent\" : 2.0";

// Atoms as typed text: "L3", "F2.5", "Sgain", one blank between.
inline std::string typed_text(long ac, const t_atom* av)
{
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i)
            out += ' ';
        char buf[64];
        switch (av[i].type) {
        case A_LONG:
            snprintf(buf, sizeof buf, "L%lld", (long long)av[i].value.w_long);
            out += buf;
            break;
        case A_FLOAT:
            snprintf(buf, sizeof buf, "F%g", av[i].value.w_float);
            out += buf;
            break;
        case A_SYM:
            out += std::string("S") + av[i].value.w_sym->name;
            break;
        default:
            out += "?";
        }
    }
    return out;
}

// An attribute's value as typed text.
inline std::string attr_text(void* x, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::string out = object_attr_getvalueof(x, gensym(name), &ac, &av) ? "<error>"
                                                                         : typed_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return out;
}

// Sets an attribute from message text ("10 1000", "a b c").
inline t_kiv_err attr_set(void* x, const char* name, const char* text)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text))
        return -1;
    t_kiv_err err = object_attr_setvalueof(x, gensym(name), ac, av);
    if (av)
        sysmem_freeptr(av);
    return err;
}
