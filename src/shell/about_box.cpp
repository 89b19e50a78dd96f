// about_box.cpp: the about box, an ordinary locked patcher built in code,
// and the menus of patcher templates and preference editors.

#include "shell/about_box.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kiv/application.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/packages.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "kiv/typed_calls.h"
#include "app/prefs_internal.h"
#include "app/sysinfo.h"
#include "kiv_build_settings.h"
#include "shell/menus_internal.h"

namespace {

struct t_sysabout {
    t_object ob;
    t_object* patcher;
    t_object* updater;
};

t_class* s_about_class = nullptr;
t_sysabout* s_about = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

// A file of the application's Resources folder, found beside the library
// or the program when either lies in a bundle's Contents/Linux; empty
// outside a bundle or when the folder lacks it.
std::string resource_path(const char* name)
{
    std::string candidates[2];
    Dl_info info = {};
    char real[PATH_MAX];
    if (dladdr((void*)&resource_path, &info) && info.dli_fname && realpath(info.dli_fname, real))
        candidates[0] = real;
    if (realpath("/proc/self/exe", real))
        candidates[1] = real;
    const std::string tail = "/Contents/Linux";
    for (const std::string& file : candidates) {
        std::string folder = file.substr(0, file.rfind('/'));
        if (folder.size() < tail.size() ||
            folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::string path = folder.substr(0, folder.size() - 5) + "Resources/" + name;
        if (std::ifstream(path))
            return path;
    }
    return "";
}

// A text of the application's Resources folder; empty outside a bundle.
std::string resource_text(const char* name)
{
    const std::string path = resource_path(name);
    std::ifstream in(path);
    if (path.empty() || !in)
        return "";
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Quotes text for an attribute list: backslashes and double quotes escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

t_kiv_err sysabout_notify(t_sysabout* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == S("free") && sender == x->patcher)
        x->patcher = nullptr;
    return 0;
}

long sysabout_updatecommand(t_sysabout* x, t_symbol* cmd, long* handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled((t_object*)x, cmd);
}

void sysabout_free(t_sysabout* x)
{
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
}

// A box of a class that could not be made (its plug-in is missing).
bool is_placeholder(t_object* box) { return box && object_classname(box) == S("juibogus"); }

// A box made from attributes takes the class's default rectangle over a
// position given without one, so the position is set again once it exists.
void place(t_object* box, double x, double y)
{
    if (!box)
        return;
    t_atom at[2];
    atom_setfloat(at, x);
    atom_setfloat(at + 1, y);
    object_attr_setvalueof(box, S("patching_position"), 2, at);
}

void window_flags(t_object* p, const char* flag)
{
    t_atom a[2];
    atom_setsym(a, S("flags"));
    atom_setsym(a + 1, S(flag));
    typedmess(p, S("window"), 2, a);
}

t_object* build_patcher(t_sysabout* x)
{
    t_rect area{0, 0, 1024, 768};
    jmonitor_getdisplayrect(1, 0, &area);
    const double left = area.x + area.width / 2 - 272, top = area.y + area.height / 2 - 249;
    t_dictionary* d = dictionary_sprintf(
        "@defrect %.6f %.6f 545. 499. @presentation 0 @noedit 1 @toolbarid \"\"", left, top);
    t_atom a;
    atom_setobj(&a, d);
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), d ? 1 : 0, &a);
    if (d)
        object_free(d);
    if (!p)
        return nullptr;
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setsym(p, S("title"), S(" "));
    object_attr_setlong(p, S("noedit"), 1);
    window_flags(p, "nozoom");
    window_flags(p, "nominimize");
    window_flags(p, "nogrow");
    typedmess(p, S("window"), 1, (atom_setsym(&a, S("exec")), &a));
    if (object_attach_byptr(x, p) != 0) {
        object_register(S("nobox"), symbol_unique(), p);
        object_attach_byptr(x, p);
    }

    char version[256];
    sysabout_getversion(version);
    const std::string title = std::string(version) + " (64-bit)";
    newobject_sprintf(p,
                      "@kivclass comment @patching_rect 17 0 220 12 @fixwidth 1 @text %s "
                      "@textcolor .96 .96 .96 1. @bgcolor 1. 1. 1. 0.",
                      quoted(title).c_str());
    t_object* button = newobject_sprintf(p,
                      "@kivclass textbutton @varname about_tb @patching_rect 255 3 240 12 "
                      "@text %s @bgovercolor 0 0 0 0 @bgoncolor 0 0 0 0 @bgoveroncolor 0 0 0 0 "
                      "@textcolor 0.96 0.96 0.96 1 @textovercolor 1 1 1 1 "
                      "@textoncolor 0.196 0.81 0.976 1 @bgcolor 0 0 0 0 @underline 1 @border 0",
                      quoted(str_tr("Copy support information to clipboard")).c_str());
    newobject_sprintf(p,
                      "@kivclass message @hidden 1 @varname about_mm "
                      "@patching_rect 301. 239. 180. 32. @text \";kiv copysupportinfotoclipboard\"");
    // Until the button's plug-in is installed its placeholder would show as a
    // striped strip with the class name, and has no outlet for the cord.
    if (is_placeholder(button)) {
        object_free(button);
    } else {
        t_atom script[6];
        atom_setsym(script, S("hidden"));
        atom_setsym(script + 1, S("connect"));
        atom_setsym(script + 2, S("about_tb"));
        atom_setlong(script + 3, 0);
        atom_setsym(script + 4, S("about_mm"));
        atom_setlong(script + 5, 0);
        typedmess(p, S("script"), 6, script);
    }
    const char* style = "@fixwidth 1 @fontname Arial @fontsize 11.6 @textcolor .9 .9 .9 1. "
                        "@bgcolor 1. 1. 1. 0.";
    place(newobject_sprintf(p, "@kivclass comment @patching_position 17 294 %s @text %s", style,
                            quoted(resource_text("about-credits.txt")).c_str()),
          17, 294);
    place(newobject_sprintf(p, "@kivclass comment @patching_position 17 385 %s @text %s", style,
                            quoted(resource_text("about-legal.txt")).c_str()),
          17, 385);
    // The picture lies in the bundle's Resources, which the search path need
    // not hold: named by its path there, else by name on the search path.
    std::string picture_file = resource_path("aboutkiv.png");
    if (picture_file.empty())
        picture_file = "aboutkiv.png";
    t_object* picture = newobject_sprintf(
        p, "@kivclass fpic @patching_rect 0. 0. 545 499 @pic %s @autofit 1",
        quoted(picture_file).c_str());
    // A placeholder would cover the window with stripes, under which the light
    // texts cannot be read: until the picture's plug-in is installed the
    // window takes the picture's colour instead.
    if (is_placeholder(picture)) {
        object_free(picture);
        t_atom bg[4];
        atom_setfloat(bg, 0.15);
        atom_setfloat(bg + 1, 0.18);
        atom_setfloat(bg + 2, 0.27);
        atom_setfloat(bg + 3, 1);
        object_attr_setvalueof(p, S("bgcolor"), 4, bg);
    }
    return p;
}

void about_initclass(void)
{
    if (s_about_class)
        return;
    t_class* c = class_new("sysabout", nullptr, (method)sysabout_free, (long)sizeof(t_sysabout),
                           nullptr, 0, 0);
    class_addmethod(c, (method)sysabout_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)sysabout_updatecommand, "updatecommand", A_CANT, 0);
    class_register(S("nobox"), c);
    s_about_class = c;
}

// ---- templates and preference editors ----

t_linklist* s_template_folders = nullptr;
bool s_templates_looked = false;
bool s_templates_filled = false;
t_hashtab* s_template_table = nullptr;

short s_editor_folder = 0;
bool s_editor_looked = false;
t_hashtab* s_editor_table = nullptr;

// The audio status editor is the audio plug-in's own window.
long skip_audio_status(t_fourcc, const char* name, short)
{
    return std::strstr(name, "Audio Status") ? 1 : 0;
}

}  // namespace

extern "C" {

void* sysabout_show(long)
{
    about_initclass();
    if (!s_about) {
        s_about = (t_sysabout*)object_alloc(s_about_class);
        if (!s_about)
            return nullptr;
        s_about->patcher = nullptr;
        // This edition has no update checker.
        s_about->updater = nullptr;
    }
    if (!s_about->patcher)
        s_about->patcher = build_patcher(s_about);
    if (t_object* p = s_about->patcher) {
        typedmess(p, S("vis"), 0, nullptr);
        if (t_object* view = object_attr_getobj(p, S("firstview"))) {
            object_attr_setobj(view, S("owner"), (t_object*)s_about);
            // The patcher's title is a blank, which a window manager's frame
            // and the Window menu would show as nothing: the window is named
            // for the box, over the view's own title.
            char title[256];
            snprintf_tr(title, sizeof title, "About %s",
                        g_kiv_appname[0] ? g_kiv_appname : "Kiv");
            object_attr_setsym(view, S("title"), S(title));
        }
    }
    return s_about;
}

t_object* sysabout_get(void) { return (t_object*)s_about; }
t_object* sysabout_getpatcher(void) { return s_about ? s_about->patcher : nullptr; }

const char* sysabout_getversion(char* text)
{
    if (text)
        std::snprintf(text, 256, "Beta %s %s", str_tr("Version"), KIV_VERSION_TEXT);
    return text;
}

void sysabout_post(const char*, ...) {}

void templates_enumerate(t_object* cmd, t_object* menu)
{
    const bool first = !s_templates_filled;
    s_templates_filled = true;
    if (!s_templates_looked) {
        s_template_folders = packages_createsubpathlist("templates", 1);
        s_templates_looked = true;
    }
    if (!s_template_folders || linklist_getsize(s_template_folders) == 0)
        return;
    if (s_template_table)
        object_free(s_template_table);
    s_template_table = hashtab_new(0);
    long n = linklist_getsize(s_template_folders);
    for (long i = 0; i < n; i++) {
        short folder = (short)(t_ptr_int)linklist_getindex(s_template_folders, i);
        jmenu_enumerate_path(menu, cmd, folder, 1 | 2 | (i ? 8 : 0), nullptr, TYPELIST_DOCUMENTS,
                             s_template_table);
        if (first)
            jcommand_watchpath((t_jcommand*)cmd, folder, 1 | 2 | (i ? 8 : 0));
    }
}

void templates_setfolders(long count, const short* folders, long filled)
{
    if (s_template_folders)
        object_free(s_template_folders);
    s_template_folders = linklist_new();
    linklist_flags(s_template_folders, OBJ_FLAG_DATA);
    for (long i = 0; folders && i < count; i++)
        linklist_append(s_template_folders, (void*)(t_ptr_int)folders[i]);
    s_templates_looked = true;
    s_templates_filled = filled != 0;
}

void prefeditors_setfolder(short path)
{
    s_editor_folder = path;
    s_editor_looked = true;
}

void prefeditors_enumerate(t_object* cmd, t_object* menu)
{
    if (!s_editor_looked) {
        s_editor_looked = true;
        if (nameinpath("preference-editors", &s_editor_folder))
            s_editor_folder = 0;
    }
    if (!s_editor_folder)
        return;
    if (s_editor_table)
        object_free(s_editor_table);
    s_editor_table = hashtab_new(0);
    jmenu_enumerate_path(menu, cmd, s_editor_folder, 2 | 4, (method)skip_audio_status,
                         TYPELIST_DOCUMENTS, s_editor_table);
}

void prefeditors_fromcmd(t_atom_long id)
{
    post("prefeditors_fromcmd cmd %lx", (unsigned long)id);
    char name[PATH_NAME_SIZE];
    short path = 0;
    t_fourcc type = 0;
    if (s_editor_table && !jmenu_enumerate_getfile(s_editor_table, id, &type, name, &path, nullptr))
        onecopy_fileload(name, path);
}

}  // extern "C"
