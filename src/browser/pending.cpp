// pending.cpp: stands in for projects until they are built.

#include "browser/pending.h"

// ---- unpacking projects (opening documents) ----
extern "C" void project_unpack(const char*, short) {}

// ---- the project's folder watchers, folder organisation and open actions ----
extern "C" void project_filewatchers_start(t_project*) {}

extern "C" void project_filewatchers_stop(t_project*) {}

extern "C" void project_filewatchers_free(t_project*) {}

extern "C" void project_watch_dataspec_forfile(t_project*, t_dataspec*, short) {}

extern "C" long project_organize_setup(t_project*, long) { return 0; }

extern "C" void project_openactions_read(t_project*) {}

// ---- the side-drawer controller (patcher window frame) ----
#include "kiv/attributes.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "tools/console.h"

namespace {
enum { kDrawerTabsMax = 16 };
struct t_drawercontroller {
    t_object ob;
    t_object* view;
    t_object* activeview;
    t_symbol* activeviewname;
    long tabcount;
    t_symbol* tabs[kDrawerTabsMax];
    t_atom_long drawerwidth;
};
t_class* s_drawerclass = nullptr;

void drawercontroller_initclass()
{
    if (s_drawerclass)
        return;
    t_class* c = class_new("drawercontroller", nullptr, nullptr,
                           (long)sizeof(t_drawercontroller), nullptr, 0);
    class_addattr(c, attr_offset_new("activeview", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_drawercontroller, activeview)));
    class_addattr(c, attr_offset_new("activeviewname", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_drawercontroller, activeviewname)));
    class_addattr(c, attr_offset_array_new("tabs", gensym("symbol"), kDrawerTabsMax, 0, nullptr,
                                           nullptr, (long)offsetof(t_drawercontroller, tabcount),
                                           (long)offsetof(t_drawercontroller, tabs)));
    class_addattr(c, attr_offset_new("drawerwidth", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_drawercontroller, drawerwidth)));
    class_register(gensym("nobox"), c);
    s_drawerclass = c;
}
}  // namespace

extern "C" t_object* drawercontroller_new(t_object* view)
{
    drawercontroller_initclass();
    auto* x = (t_drawercontroller*)object_alloc(s_drawerclass);
    if (!x)
        return nullptr;
    x->view = view;
    x->drawerwidth = 250;
    return &x->ob;
}

extern "C" void drawercontroller_clicked(t_object* controller, t_symbol* tab)
{
    if (controller && tab)
        reinterpret_cast<t_drawercontroller*>(controller)->activeviewname = tab;
}

extern "C" t_symbol* drawercontroller_defaulttab(t_object* controller)
{
    auto* x = reinterpret_cast<t_drawercontroller*>(controller);
    return x && x->tabcount > 0 ? x->tabs[0] : nullptr;
}

extern "C" void drawercontroller_reference(t_object* controller, long)
{
    drawercontroller_clicked(controller, gensym("Reference"));
}

extern "C" void drawercontroller_kivwindow(t_object*, long) { jkivwindow_show(); }

// ---- the object explorer (inserting objects into a view) ----

namespace {
struct ExplorerRequest {
    long count = 0;
    t_object* controller = nullptr;
    double x = 0, y = 0;
};
ExplorerRequest s_explorer;
}  // namespace

extern "C" long drawercontroller_objectexplorer(t_object* controller, long, double x, double y)
{
    s_explorer.count++;
    s_explorer.controller = controller;
    s_explorer.x = x;
    s_explorer.y = y;
    return 0;
}

extern "C" long drawercontroller_test_explorerrequests(t_object** controller, double* x, double* y)
{
    if (controller)
        *controller = s_explorer.controller;
    if (x)
        *x = s_explorer.x;
    if (y)
        *y = s_explorer.y;
    return s_explorer.count;
}
