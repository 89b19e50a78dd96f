// patcher_probe.h: what the patcher-loading tests share: a box class that
// records how it was made, patcher files laid out in a test's own folder on
// the search path, and the application object's binding held for a test.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "loader/loader_bundles.h"
#include "loader/loader_internal.h"
#include "patcher/patcher_internal.h"

// How one "kivprobe" box was made.
struct ProbeMade {
    std::vector<std::string> args;   // longs as digits, symbols as their names
    short nounlock;                  // the protected-load flag at that moment
    t_object* comment_binding;       // what `//` was bound to
};

inline std::vector<ProbeMade>& probes_made()
{
    static std::vector<ProbeMade> made;
    return made;
}

// The file a "kivscribble" box spoils when it is made.
inline std::string& scribble_target()
{
    static std::string target;
    return target;
}

namespace probe_detail {

inline void* probe_new(t_symbol*, long ac, t_atom* av)
{
    ProbeMade m;
    for (long i = 0; i < ac; i++)
        m.args.push_back(av[i].type == A_LONG ? std::to_string((long long)av[i].value.w_long)
                                              : std::string(atom_getsym(av + i)->name));
    m.nounlock = loader_getnounlock();
    m.comment_binding = gensym("//")->thing;
    probes_made().push_back(m);
    static t_class* c = class_findbyname(gensym("box"), gensym("kivprobe"));
    return object_alloc(c);
}

inline void* scribble_new(t_symbol*, long, t_atom*)
{
    std::ofstream(scribble_target()) << "{ \"patcher\" : ";
    static t_class* c = class_findbyname(gensym("box"), gensym("kivscribble"));
    return object_alloc(c);
}

inline void register_box(const char* name, method mnew)
{
    if (class_findbyname(gensym("box"), gensym(name)))
        return;
    t_class* c = class_new(name, mnew, nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
}

}  // namespace probe_detail

// A patcher file in the writer's layout whose boxes hold these texts.
inline std::string patcher_text(const std::vector<std::string>& boxes)
{
    std::ostringstream out;
    out << "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n\t\t\"classnamespace\" : \"box\",\n"
           "\t\t\"rect\" : [ 40.0, 80.0, 640.0, 480.0 ],\n\t\t\"boxes\" : [ ";
    for (size_t i = 0; i < boxes.size(); i++) {
        out << (i ? ", " : "") << "\t\t\t{\n\t\t\t\t\"box\" : \t\t\t\t{\n\t\t\t\t\t\"id\" : \"obj-"
            << i + 1 << "\",\n\t\t\t\t\t\"kivclass\" : \"newobj\",\n\t\t\t\t\t\"text\" : \""
            << boxes[i] << "\"\n\t\t\t\t}\n\n\t\t\t}\n";
    }
    out << " ],\n\t\t\"lines\" : [  ]\n\t}\n\n}\n";
    return out.str();
}

// A folder of patcher files on the search path; patchers it loads are freed
// with it.
class PatcherFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_initclass();
        probe_detail::register_box("kivprobe", (method)probe_detail::probe_new);
        probe_detail::register_box("kivscribble", (method)probe_detail::scribble_new);
        probes_made().clear();
        default_ = path_getdefault();
        ASSERT_FALSE(tree_.root().empty());
        search_ = std::make_unique<OnSearchPath>(tree_.root());
        path_ = posix_folder_id(tree_.root());
        ASSERT_NE(path_, 0);
    }
    void TearDown() override
    {
        for (void* p : loaded_)
            object_free(p);
        search_.reset();
        // Top-level loads make the file's folder the default; it goes with the tree.
        if (default_ < 0)
            path_setdefault(default_, 0);
        else
            path_setdefaultlist(nullptr);
    }

    // Copies a fixture of tests/fixtures/patchers into the folder.
    void fixture(const std::string& name)
    {
        std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/patchers/" + name);
        std::stringstream text;
        text << in.rdbuf();
        tree_.file(name, text.str());
    }
    void write(const std::string& name, const std::string& text) { tree_.file(name, text); }
    // Puts the folder on the search list again, so the path cache knows the
    // files written since.
    void research()
    {
        search_.reset();
        search_ = std::make_unique<OnSearchPath>(tree_.root());
    }
    // Keeps a loaded patcher to free it after the test.
    template <typename T> T* keep(T* p)
    {
        if (p)
            loaded_.push_back(p);
        return p;
    }

    TempTree tree_;
    std::unique_ptr<OnSearchPath> search_;
    short path_ = 0;
    short default_ = 0;
    std::vector<void*> loaded_;
};

// Binds `kiv` to a stand-in application object that records "showdoc", and
// puts the old binding back afterwards.
class AppBinding {
public:
    AppBinding()
    {
        static t_class* c = nullptr;
        if (!c) {
            c = class_new("kivtestapp", (method)app_new, nullptr, sizeof(t_object), nullptr, 0);
            class_addmethod(c, (method)app_showdoc, "showdoc", A_GIMME, 0);
            class_register(gensym("nobox"), c);
        }
        app_ = static_cast<t_object*>(object_new(gensym("nobox"), gensym("kivtestapp")));
        previous_ = gensym("kiv")->thing;
        gensym("kiv")->thing = app_;
        shown().clear();
    }
    ~AppBinding()
    {
        gensym("kiv")->thing = previous_;
        object_free(app_);
    }
    t_object* object() const { return app_; }
    static std::vector<std::string>& shown()
    {
        static std::vector<std::string> s;
        return s;
    }

private:
    static void* app_new()
    {
        return object_alloc(class_findbyname(gensym("nobox"), gensym("kivtestapp")));
    }
    static void app_showdoc(t_object*, t_symbol*, long ac, t_atom* av)
    {
        shown().push_back(ac > 0 ? atom_getsym(av)->name : "");
    }
    t_object* app_ = nullptr;
    t_object* previous_ = nullptr;
};
