// pending.cpp: stands in for the parts of the parameter system not built
// yet: the remote-object server and the parameter context menus.
// yet: the colour roles and the preset box.

#include "params/pending.h"

#include <cstdarg>
#include <mutex>
#include <utility>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/attributes.h"
#include "kiv/binbuf.h"
#include "kiv/dispatch.h"

// ---- remote objects (remote path synchronisation) ----
// No remote-object server runs in this edition: there is no peer URL and no
// peer object, so nothing is ever sent and no socket opens. Tests stand a
// peer in to see what would be sent.
namespace {
const t_remote_peer* s_remote_peer = nullptr;
}  // namespace

extern "C" const char* kivserver_getremoteurl(void)
{
    return s_remote_peer ? s_remote_peer->url : nullptr;
}

extern "C" void* remote_object_get(const char* url, t_symbol* id, void*, void*)
{
    if (!s_remote_peer || !s_remote_peer->get || !url || !id)
        return nullptr;
    return s_remote_peer->get(url, id);
}

extern "C" t_kiv_err remote_object_method_typed(void* handle, t_symbol* s, long ac, t_atom* av,
                                                t_atom* rv, void*, void*)
{
    if (!s_remote_peer || !s_remote_peer->send || !handle || !s)
        return -1;
    return s_remote_peer->send(handle, s, ac, av, rv);
}

extern "C" void remote_setpeer(const t_remote_peer* peer) { s_remote_peer = peer; }

// ---- the remote-object server (application object: startkivserver) ----
extern "C" void* kivserver_new(void) { return nullptr; }
extern "C" void kivserver_start(void*, long, t_atom*) {}
extern "C" void kivserver_free(void*) {}
char g_kivremote_cpost_enable = 0;
extern "C" void parameter_free(void) {}

// ---- colour roles and presets of the user-interface classes ----
namespace {

struct ColorRole {
    t_class* c;
    t_symbol* attrname;
    t_symbol* role;
};

// Classes register while their bundles load, which may be on any thread.
std::mutex s_color_roles_lock;
std::vector<ColorRole>& color_roles()
{
    static std::vector<ColorRole> roles;
    return roles;
}

}  // namespace

extern "C" void class_parameter_register_default_color(t_class* c, t_symbol* attrname,
                                                       t_symbol* role)
{
    if (!c || !attrname || !role)
        return;
    {
        std::lock_guard<std::mutex> hold(s_color_roles_lock);
        bool found = false;
        for (ColorRole& r : color_roles())
            if (r.c == c && r.attrname == attrname) {
                r.role = role;
                found = true;
            }
        if (!found)
            color_roles().push_back({c, attrname, role});
    }
    if (t_object* attr = (t_object*)class_attr_get(c, attrname))
        defaults_register(c, attr);
}

extern "C" t_symbol* class_parameter_default_color_role(t_class* c, t_symbol* attrname)
{
    std::lock_guard<std::mutex> hold(s_color_roles_lock);
    for (const ColorRole& r : color_roles())
        if (r.c == c && r.attrname == attrname)
            return r.role;
    return nullptr;
}

extern "C" void preset_int(t_object* x, long n)
{
    void* store = gensym("_preset")->thing;
    if (!store || !x)
        return;
    binbuf_vinsert(store, "ossl", x, object_classname(x), gensym("int"), n);
}

extern "C" void preset_store(const char* fmt, ...)
{
    void* store = gensym("_preset")->thing;
    if (!store || !fmt)
        return;
    // A binbuf message holds at most a short's count of atoms.
    std::vector<t_atom> atoms;
    va_list ap;
    va_start(ap, fmt);
    for (const char* f = fmt; *f && atoms.size() < 32767; f++) {
        t_atom a;
        if (*f == 'o')
            atom_setobj(&a, va_arg(ap, void*));
        else if (*f == 's')
            atom_setsym(&a, va_arg(ap, t_symbol*));
        else if (*f == 'l')
            atom_setlong(&a, va_arg(ap, long));
        else
            break;
        atoms.push_back(a);
    }
    va_end(ap);
    if (!atoms.empty())
        binbuf_insert(store, nullptr, (short)atoms.size(), atoms.data());
}

// ---- creation table ----
extern "C" void* vpreset_new(long) { return nullptr; }

// ---- parameter context menus and colours (box context menu) ----
extern "C" long object_parameter_getcontextmenuitems(t_object*, long, const char**, char*)
{
    return 0;
}
extern "C" void object_parameter_contextaction(t_object*, long) {}
