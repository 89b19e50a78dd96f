// param_colors.cpp: the colour roles. User-interface classes tie colour
// attributes to named roles; the host may send one table of role colours,
// which then becomes the named defaults ("class_attr") of a private defaults
// object. Without a host table a role reads its built-in colour.
//
// Classes register while their bundles load, on whatever thread loads them,
// and the host's table may come while a view asks for a colour: one lock
// guards the table, the registrations and the role list.

#include <cstdio>
#include <mutex>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/geometry.h"
#include "kiv/parameters.h"
#include "params/parameter_system.h"

namespace {

// A built-in colour with no alpha of its own; object_parameter_color_get adds an alpha of 1 when
// it falls back to this table.
struct RoleColor {
    const char* name;
    double red, green, blue;
};

// In list order: a role's index is its position.
constexpr RoleColor kRoles[] = {
    {"surface_bg", 0.666667, 0.698039, 0.717647},
    {"control_bg", 0.572549, 0.615686, 0.658824},
    {"control_text_bg", 0.909804, 0.909804, 0.909804},
    {"control_fg", 0, 0.019608, 0.078431},
    {"control_fg_on", 0, 0, 0},
    {"control_fg_off", 0, 0, 0},
    {"control_selection", 0.917647, 0.94902, 0.054902},
    {"control_zombie", 0.815686, 0.847059, 0.886275},
    {"value_arc", 0.94902, 0.376471, 0},
    {"value_bar", 0.94902, 0.756863, 0.309804},
    {"active_automation", 1, 0, 0.380392},
    {"inactive_automation", 0.752941, 0.784314, 0.839216},
    {"macro_assigned", 0, 0.854902, 0.282353},
    {"contrast_frame", 0.27451, 0.32549, 0.4},
    {"key_assignment", 1, 0.392157, 0},
    {"midi_assignment", 0.266667, 0.215686, 1},
    {"macro_assignment", 0, 0.854902, 0.282353},
    {"assignment_text_bg", 0.85098, 0.866667, 0.886275},
    {"control_fg_zombie", 0.403922, 0.454902, 0.54902},
    {"value_arc_zombie", 0.752941, 0.784314, 0.839216},
    {"numbox_triangle", 1, 0.380392, 0},
    {"macro_title", 0.85098, 0.866667, 0.886275},
    {"selection", 0.976471, 0.823529, 0.054902},
    {"led_bg", 0.498039, 0.52549, 0.576471},
};

// One record per register call. Roles and attribute names are compared by pointer elsewhere, which
// works because gensym gives one symbol per spelling.
struct Registration {
    t_class* c;
    t_symbol* attrname;
    t_symbol* role;
    t_symbol* defaultname;
};

// The t_object header has to stay the first member, since the object system and the casts here
// treat a pointer to this struct as a pointer to its header.
struct t_param_global {
    t_object ob;
    t_hashtab* colors;    // role -> owned t_jrgba block; the table frees none
    std::vector<Registration>* registrations;
    t_linklist* roles;    // the role symbols, in list order
    t_object* defaults;   // the private "defaults" object
};

// Recursive because the entry points nest: registering a colour takes the lock, then calls
// param_global_getinstance, which may go through param_global_init into param_global_new, and each
// of them locks again on the same thread.
std::recursive_mutex s_lock;
t_class* s_class = nullptr;
t_param_global* s_instance = nullptr;

// Joins class and attribute name, so class "dial" with attribute "bgcolor" gives "dial_bgcolor".
// Text beyond 511 characters is cut off, so two very long names could end up sharing one default.
t_symbol* defaultname_of(t_class* c, t_symbol* attrname)
{
    char name[512];
    snprintf(name, sizeof name, "%s_%s", c->c_sym ? c->c_sym->name : "", attrname->name);
    return gensym(name);
}

// Returns the table's own block, not a copy, so use the pointer only while holding s_lock:
// parameter_free releases these blocks. A null result means the host has sent no colour for this
// role.
t_jrgba* color_of(t_param_global* x, t_symbol* role)
{
    t_object* found = nullptr;
    if (!x->colors || hashtab_lookup(x->colors, role, &found) || !found)
        return nullptr;
    return (t_jrgba*)found;
}

// The name is initialised on the defaults object before its value is written as four floats in the
// order red, green, blue, alpha.
void set_named_default(t_param_global* x, t_symbol* name, const t_jrgba& c)
{
    if (!x->defaults)
        return;
    object_method(x->defaults, gensym("initnameddefault"), name);
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    object_attr_setvalueof(x->defaults, name, 4, av);
}

// Linear search by symbol pointer. With the built-in list "surface_bg" gives 0 and "control_bg"
// gives 1; an unknown role, or a list already freed, gives -1.
long role_index(t_param_global* x, t_symbol* role)
{
    if (!x->roles)
        return -1;
    long n = (long)linklist_getsize(x->roles);
    for (long i = 0; i < n; i++)
        if ((t_symbol*)linklist_getindex(x->roles, i) == role)
            return i;
    return -1;
}

// A colour from the host's table entry: four numbers, else opaque black.
t_jrgba read_color(t_dictionary* d, t_symbol* key)
{
    t_jrgba c = {0, 0, 0, 1};
    long ac = 0;
    t_atom* av = nullptr;
    // Integer atoms count as numbers and atoms past the fourth are ignored. An entry of 1 0 0 has
    // only three values, so it reads as opaque black, not red.
    if (!dictionary_getatoms(d, key, &ac, &av) && ac >= 4 && av) {
        bool numbers = true;
        for (long i = 0; i < 4; i++)
            numbers = numbers &&
                      (atom_gettype(av + i) == A_FLOAT || atom_gettype(av + i) == A_LONG);
        if (numbers)
            c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                 atom_getfloat(av + 3)};
    }
    return c;
}

// Works in two passes: first the host's entries are merged into the role table, then every
// registered attribute is refreshed from that table. A role left out of this dictionary keeps the
// colour it got from an earlier one.
void param_global_colors_changed(t_param_global* x, t_dictionary* d)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (!x || !x->colors || !d)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    for (long i = 0; i < n && keys; i++) {
        t_jrgba c = read_color(d, keys[i]);
        t_jrgba* kept = color_of(x, keys[i]);
        // A known role is overwritten in its existing block, so repeated tables neither allocate
        // again nor leave old blocks behind.
        if (!kept) {
            kept = (t_jrgba*)sysmem_newptrclear(sizeof(t_jrgba));
            if (!kept)
                continue;
            hashtab_storeflags(x->colors, keys[i], (t_object*)kept, OBJ_FLAG_DATA);
        }
        *kept = c;
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    // A role outside the built-in list is skipped silently, while a listed role with no host
    // colour is logged and its default left as it was.
    for (const Registration& r : *x->registrations) {
        if (role_index(x, r.role) < 0)
            continue;
        t_jrgba* c = color_of(x, r.role);
        if (!c) {
            cpost("missing colorname in ColorsChanged(): %s\n", r.role->name);
            continue;
        }
        set_named_default(x, r.defaultname, *c);
    }
}

// Valid indexes run from 0 to the list size minus 1; anything else gives null, as does a list that
// parameter_free has released.
t_symbol* param_global_index_to_colorname(t_param_global* x, long index)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (!x || !x->roles || index < 0 || index >= (long)linklist_getsize(x->roles))
        return nullptr;
    return (t_symbol*)linklist_getindex(x->roles, index);
}

long param_global_colorname_to_index(t_param_global* x, t_symbol* role)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    return x ? role_index(x, role) : -1;
}

t_object* param_global_getdefaults(t_param_global* x) { return x ? x->defaults : nullptr; }

void param_global_free(t_param_global*) {}

}  // namespace

// Holds the class to a single instance: once s_instance is set, later calls return that same
// object. Before the class is registered the result is null.
extern "C" void* param_global_new(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    defaults_getinstance();
    if (s_instance || !s_class)
        return s_instance;
    auto* x = (t_param_global*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->colors = hashtab_new(0);
    if (x->colors) {
        hashtab_flags(x->colors, OBJ_FLAG_DATA);
        // Publishes the table through the symbol's thing, which is where
        // object_parameter_color_get looks for it, without going through the instance.
        gensym("navo_current_colors")->thing = (t_object*)x->colors;
    }
    x->registrations = new std::vector<Registration>();
    x->roles = linklist_new();
    if (x->roles) {
        // The entries are symbols, not objects, so the data flag keeps the list from freeing them
        // when it is itself freed.
        linklist_flags(x->roles, OBJ_FLAG_DATA);
        for (const RoleColor& r : kRoles)
            linklist_append(x->roles, gensym(r.name));
        gensym("navo_color_list")->thing = (t_object*)x->roles;
    }
    x->defaults = (t_object*)object_new(gensym("nobox"), gensym("defaults"));
    s_instance = x;
    gensym("param_global_instance")->thing = &x->ob;
    return x;
}

// Can be called repeatedly: the class is registered once, and the closing param_global_new call
// returns the existing instance if there is one.
extern "C" void param_global_init(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (!s_class) {
        t_class* c = class_new("param_global", (method)param_global_new,
                               (method)param_global_free, (long)sizeof(t_param_global), nullptr,
                               0);
        if (!c)
            return;
        // A_CANT marks methods that take raw C arguments, so they can be called from C but not by
        // a typed message.
        class_addmethod(c, (method)param_global_colors_changed, "colors_changed", A_CANT, 0);
        class_addmethod(c, (method)param_global_index_to_colorname, "index_to_colorname", A_CANT,
                        0);
        class_addmethod(c, (method)param_global_colorname_to_index, "colorname_to_index", A_CANT,
                        0);
        class_addmethod(c, (method)param_global_getdefaults, "getdefaults", A_CANT, 0);
        class_register(gensym("nobox"), c);
        // Has to be set before param_global_new runs below, because that function refuses to
        // allocate without a class.
        s_class = c;
    }
    param_global_new();
}

extern "C" t_object* param_global_getinstance(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (!s_instance)
        param_global_init();
    return s_instance ? &s_instance->ob : nullptr;
}

// Works whether the host's table comes before or after registration: a colour already in the table
// is applied at once at the end, and a later one arrives through param_global_colors_changed.
extern "C" void class_parameter_register_default_color(t_class* c, t_symbol* attrname,
                                                       t_symbol* role)
{
    if (!c || !attrname || !role)
        return;
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    auto* x = (t_param_global*)param_global_getinstance();
    if (!x)
        return;
    t_symbol* name = defaultname_of(c, attrname);
    // Earlier records for the same attribute stay. When the table changes they are applied in
    // order under the same default name, so if both roles have colours the newest record's colour
    // is the one left standing.
    x->registrations->push_back({c, attrname, role, name});
    // The attribute's own default becomes an Object Default, which the
    // private defaults object copies.
    if (t_object* attr = (t_object*)class_attr_get(c, attrname))
        defaults_register(c, attr);
    if (x->defaults)
        object_method(x->defaults, gensym("initnameddefault"), name);
    if (t_jrgba* kept = color_of(x, role))
        set_named_default(x, name, *kept);
}

// Only looks things up and never creates the instance, so asking before any setup gives null.
extern "C" t_symbol* class_parameter_default_color_role(t_class* c, t_symbol* attrname)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    if (!s_instance)
        return nullptr;
    // Registering again moves the attribute: the newest record answers.
    const std::vector<Registration>& list = *s_instance->registrations;
    // If an attribute was registered with "surface_bg" and then with "control_bg", the backward
    // walk meets "control_bg" first.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->c == c && it->attrname == attrname)
            return it->role;
    return nullptr;
}

// Tries the host's table, then the built-in colours, and returns 0 when either has the role.
// Without a host colour "value_arc" gives 0.94902, 0.376471, 0 and alpha 1.
extern "C" t_kiv_err object_parameter_color_get(t_object*, t_symbol* role, t_jrgba* out)
{
    if (!out)
        return -1;
    {
        // The colour is copied out while the lock is held, since the block may be overwritten or
        // freed afterwards. The built-in search below needs no lock because kRoles is constant.
        std::lock_guard<std::recursive_mutex> hold(s_lock);
        auto* colors = (t_hashtab*)gensym("navo_current_colors")->thing;
        t_object* found = nullptr;
        if (colors && role && !hashtab_lookup(colors, role, &found) && found) {
            *out = *(t_jrgba*)found;
            return 0;
        }
    }
    for (const RoleColor& r : kRoles)
        if (role && role == gensym(r.name)) {
            *out = {r.red, r.green, r.blue, 1};
            return 0;
        }
    // For an unknown or null role only alpha is written; red, green and blue keep whatever the
    // caller had there, so check the result before using them.
    out->alpha = 1;
    return -1;
}

// Empties the instance but keeps it, along with its defaults object. Afterwards
// param_global_colors_changed returns early for lack of a table, and colour queries fall back to
// the built-in values.
extern "C" void parameter_free(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    auto* x = (t_param_global*)param_global_getinstance();
    if (!x)
        return;
    delete x->registrations;
    // Replaced by an empty vector rather than null, because registration and role lookup
    // dereference this pointer without a check.
    x->registrations = new std::vector<Registration>();
    if (x->colors) {
        long n = 0;
        t_symbol** keys = nullptr;
        hashtab_getkeys(x->colors, &n, &keys);
        // The blocks have to go before the table, as its keys are the way to reach them and the
        // table does not free its values.
        for (long i = 0; i < n && keys; i++) {
            t_object* found = nullptr;
            if (!hashtab_lookup(x->colors, keys[i], &found) && found)
                sysmem_freeptr(found);
        }
        if (keys)
            sysmem_freeptr(keys);
        hashtab_chuck(x->colors);
        x->colors = nullptr;
    }
    // Clearing the published pointer keeps object_parameter_color_get from reading the table just
    // released.
    if (gensym("navo_current_colors")->thing)
        gensym("navo_current_colors")->thing = nullptr;
    if (x->roles) {
        object_free(x->roles);
        x->roles = nullptr;
    }
    gensym("navo_color_list")->thing = nullptr;
}
