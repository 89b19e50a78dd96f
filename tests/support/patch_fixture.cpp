// patch_fixture.cpp: objects by class name, wires, probes and console lines.

#include "support/patch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "kiv/kernel.h"

// Builds small object patches for tests and records what flows through them. make() and probe()
// put objects on objects_, connect() joins an outlet to a receiver and notes the pair in wires_,
// and send() turns text into a typed message. What reaches a probe is formatted by probe_log() and
// handed to the owning Patch's record(), so log_ keeps the order of arrival. Wires come down
// before the objects they join are freed, which is why the destructor and free() both begin with
// them.
struct PatchProbe {
    // Stays the first member: the same address serves as the kernel's t_object and as the
    // PatchProbe.
    t_object ob;
    Patch* patch;
    t_symbol* name;
};

namespace {

t_class* s_probe_class = nullptr;
t_class* s_standin_box_class = nullptr;

void probe_log(PatchProbe* x, t_symbol* s, long ac, const t_atom* av)
{
    std::string line = std::string(x->name->name) + ": " + s->name;
    std::string rest = Patch::atoms_text(ac, av);
    // A bang brings no atoms, so its line ends as "out: bang" without a trailing blank.
    if (!rest.empty())
        line += " " + rest;
    x->patch->record(line);
}

void probe_bang(PatchProbe* x) { probe_log(x, gensym("bang"), 0, nullptr); }

void probe_int(PatchProbe* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    probe_log(x, gensym("int"), 1, &a);
}

void probe_float(PatchProbe* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    probe_log(x, gensym("float"), 1, &a);
}

void probe_list(PatchProbe* x, t_symbol*, long ac, t_atom* av)
{
    probe_log(x, gensym("list"), ac, av);
}

void probe_anything(PatchProbe* x, t_symbol* s, long ac, t_atom* av) { probe_log(x, s, ac, av); }

void* probe_new(t_symbol*, long, t_atom*) { return object_alloc(s_probe_class); }

void* standin_box_new(t_symbol*, long, t_atom*) { return object_alloc(s_standin_box_class); }

void fixture_classes()
{
    // The class pointers last for the whole process: the first Patch registers both classes and
    // later ones return here.
    if (s_probe_class)
        return;
    t_class* c = class_new("patchprobe", (method)probe_new, nullptr, sizeof(PatchProbe), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)probe_bang, "bang", 0);
    class_addmethod(c, (method)probe_int, "int", A_LONG, 0);
    class_addmethod(c, (method)probe_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)probe_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)probe_anything, "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    s_probe_class = c;
    // Named "box" so that errors posted against the box being made read as
    // coming from a box, as they do in a patcher.
    c = class_new("patchbox", (method)standin_box_new, nullptr, sizeof(t_object), nullptr,
                  A_GIMME, 0);
    class_register(gensym("nobox"), c);
    s_standin_box_class = c;
}

const char* kind_name(long kind)
{
    switch (kind) {
    case 1:
        return "error";
    case 2:
        return "warning";
    case 3:
        return "bug";
    // Any kind outside 1 to 3 reads as "post".
    default:
        return "post";
    }
}

}  // namespace

Patch::Patch() { fixture_classes(); }

Patch::~Patch()
{
    // A connection to an object itself is not undone when the object goes,
    // so the wires come down before anything is freed.
    for (const Wire& w : wires_)
        outlet_rm(outlet_nth(w.from, w.outlet), w.receiver);
    wires_.clear();
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        object_free(*it);
}

t_object* Patch::make(const char* text)
{
    long ac = 0;
    t_atom* av = nullptr;
    // The count is tested before av[0] is read. Text such as "5" also ends here, since a number
    // cannot name a class.
    if (atom_setparse(&ac, &av, text) || ac < 1 || av[0].type != A_SYM) {
        sysmem_freeptr(av);
        ADD_FAILURE() << "not box text: " << text;
        return nullptr;
    }
    t_symbol* bound = gensym("#B");
    // The earlier binding is kept and put back after newinstance(), so a make() that runs during
    // another creation leaves the outer box bound.
    t_object* outer = bound->thing;
    auto* box = static_cast<t_object*>(object_new_typed(gensym("nobox"), gensym("patchbox"), 0,
                                                        nullptr));
    bound->thing = box;
    // For "t b i" ac is 3: the first atom names the class, and the 2 atoms from av + 1 are its
    // arguments.
    auto* made = static_cast<t_object*>(newinstance(av[0].value.w_sym, (short)(ac - 1), av + 1));
    bound->thing = outer;
    // Freed only once "#B" points elsewhere, so the symbol is not left bound to a dead box.
    object_free(box);
    sysmem_freeptr(av);
    if (made)
        objects_.push_back(made);
    return made;
}

t_object* Patch::adopt(t_object* obj)
{
    if (obj)
        objects_.push_back(obj);
    return obj;
}

void Patch::unwire(t_object* obj)
{
    for (auto it = wires_.begin(); it != wires_.end();) {
        // A wire goes when the object is at either end; erase() already yields the next wire, so
        // only the other branch steps on.
        if (it->from == obj || it->to == obj) {
            outlet_rm(outlet_nth(it->from, it->outlet), it->receiver);
            it = wires_.erase(it);
        } else {
            ++it;
        }
    }
}

void Patch::forget(t_object* obj)
{
    // Compares the pointer without following it and leaves outlet_rm() out, because the outlet
    // died with the object.
    for (auto it = wires_.begin(); it != wires_.end();)
        it = it->from == obj ? wires_.erase(it) : it + 1;
}

void Patch::free(t_object* obj)
{
    unwire(obj);
    auto it = std::find(objects_.begin(), objects_.end(), obj);
    // Taken off the list so that the destructor does not free it a second time; an object that was
    // not listed is still freed below.
    if (it != objects_.end())
        objects_.erase(it);
    object_free(obj);
}

t_object* Patch::probe(const char* name)
{
    auto* x = static_cast<PatchProbe*>(object_new_typed(gensym("nobox"), gensym("patchprobe"), 0,
                                                        nullptr));
    // probe_new() sets neither field and probe_log() reads both, so they are filled in before the
    // probe is handed out.
    x->patch = this;
    x->name = gensym(name);
    objects_.push_back(&x->ob);
    return &x->ob;
}

t_object* Patch::make_probed(const char* text, const char* prefix)
{
    t_object* x = make(text);
    if (x)
        probe_outlets(x, prefix);
    return x;
}

void Patch::probe_outlets(t_object* x, const char* prefix)
{
    long n = outlet_count(x);
    for (long i = 0; i < n; i++)
        connect(x, i, probe((prefix + std::to_string(i)).c_str()));
}

std::string Patch::assist(t_object* x, long kind, long index)
{
    // Starts empty, so an object that writes nothing gives an empty string.
    char text[512] = "";
    object_method(x, gensym("assist"), nullptr, (void*)(t_ptr_int)kind, (void*)(t_ptr_int)index,
                  text);
    return text;
}

void Patch::connect(t_object* from, long outlet, t_object* to, long inlet)
{
    struct outlet* o = outlet_nth(from, outlet);
    void* in = inlet ? inlet_nth(to, inlet) : to;
    // A failed ASSERT_TRUE returns from connect() only: no wire is noted, and the calling test
    // runs on.
    ASSERT_TRUE(o) << "no outlet " << outlet;
    ASSERT_TRUE(in) << "no inlet " << inlet;
    EXPECT_EQ(outlet_add(o, in), 0) << "outlet " << outlet << " to inlet " << inlet;
    // The resolved receiver is stored because outlet_rm() later needs the same pointer that
    // outlet_add() was given.
    wires_.push_back({from, outlet, to, in});
}

void Patch::send(t_object* to, const char* message, long inlet)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, message) || ac < 1) {
        sysmem_freeptr(av);
        ADD_FAILURE() << "not a message: " << message;
        return;
    }
    // "set 3" goes out as set with one atom, "1 2" as list with both atoms, and a lone "2.5" as
    // float.
    if (av[0].type == A_SYM)
        send(to, av[0].value.w_sym, ac - 1, av + 1, inlet);
    else if (ac > 1)
        send(to, gensym("list"), ac, av, inlet);
    else
        send(to, gensym(av[0].type == A_LONG ? "int" : "float"), 1, av, inlet);
    // Released after the send, which passes pointers into this array.
    sysmem_freeptr(av);
}

void Patch::send(t_object* to, t_symbol* selector, long ac, t_atom* av, long inlet)
{
    void* target = inlet ? inlet_nth(to, inlet) : to;
    if (!target) {
        ADD_FAILURE() << "no inlet " << inlet;
        return;
    }
    typedmess(static_cast<t_object*>(target), selector, (short)ac, av);
}

std::vector<std::string> Patch::take()
{
    std::vector<std::string> out;
    // The swap leaves log_ empty, so the next take() returns just the lines recorded since this
    // one.
    out.swap(log_);
    return out;
}

std::vector<std::string> Patch::console() const
{
    std::vector<std::string> out;
    for (const auto& line : capture_.lines()) {
        out.push_back(std::string(kind_name(line.kind)) + " " + line.consolename + ": " + line.text);
    }
    return out;
}

std::string Patch::atoms_text(long ac, const t_atom* av)
{
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i)
            out += " ";
        char buf[64];
        switch (av[i].type) {
        case A_LONG:
            snprintf(buf, sizeof buf, "%lld", (long long)av[i].value.w_long);
            out += buf;
            break;
        case A_FLOAT:
            // Enough digits to tell 1 from 0.9999999999999999.
            snprintf(buf, sizeof buf, "%.17g", av[i].value.w_float);
            out += buf;
            break;
        // Written without quotes, so one symbol holding a blank looks the same as two symbols.
        case A_SYM:
            out += av[i].value.w_sym->name;
            break;
        case A_OBJ:
            out += "<obj>";
            break;
        default:
            out += "<?>";
            break;
        }
    }
    return out;
}
