// undo.cpp: commands, command groups and the undo object. Undoing replays a
// group's messages to the controller, which records their reverse into a
// fresh group; that group lands on the other stack. Serial numbers stay with
// a transaction across undo and redo, so a patcher can tell whether it is
// back where it was saved.

#include "patcher/undo_internal.h"

#include <cstring>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/memory.h"
#include "kiv/string_object.h"

namespace {

// Filled in by jundo_initclass. Entries are told apart by comparing their class with these
// pointers, so they must be set before a group is walked; the constructors see to that.
t_class* s_command_class = nullptr;
t_class* s_group_class = nullptr;
t_class* s_undo_class = nullptr;

// Null stays null, while an empty string gets a one-byte copy, so a missing name and an empty one
// remain distinct. Null also comes back when the allocation fails.
char* copy_text(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    auto* out = static_cast<char*>(sysmem_newptr((unsigned long)n));
    if (out)
        memcpy(out, text, n);
    return out;
}

void set_text(char** field, const char* text)
{
    // The copy is made before the old string is freed, so text may point into the field's present
    // value, as when a name obtained from a getname function is passed back to setname.
    char* fresh = copy_text(text);
    if (*field)
        sysmem_freeptr(*field);
    *field = fresh;
}

bool is_group(t_object* o) { return o && object_class(o) == s_group_class; }
bool is_command(t_object* o) { return o && object_class(o) == s_command_class; }

// ---- command ----

void command_free(t_jundo_command* x)
{
    // The command owns the objects in its atoms, so they go with it. The loop depends on argc
    // being 0 whenever argv is null, which jundo_command_new ensures.
    for (t_atom_long i = 0; i < x->argc; i++)
        if (atom_gettype(x->argv + i) == A_OBJ)
            if (auto* o = static_cast<t_object*>(atom_getobj(x->argv + i)))
                object_free(o);
    if (x->argv)
        sysmem_freeptr(x->argv);
    if (x->name)
        sysmem_freeptr(x->name);
}

// The dump copies what it can show: dictionaries whole, strings as their
// text, other objects by class name, so that the dump never shares an
// object with the command.
void dump_atoms(long argc, const t_atom* argv, t_dictionary* d, t_symbol* key)
{
    // Starting from a plain copy leaves numbers and symbols as they are; only atoms that hold
    // objects are replaced below.
    std::vector<t_atom> out((size_t)argc);
    for (long i = 0; i < argc; i++) {
        out[(size_t)i] = argv[i];
        if (atom_gettype(argv + i) != A_OBJ)
            continue;
        auto* o = static_cast<t_object*>(atom_getobj(const_cast<t_atom*>(argv + i)));
        t_symbol* cls = o ? object_classname(o) : gensym("");
        if (cls == gensym("dictionary")) {
            t_dictionary* copy = dictionary_new();
            dictionary_clone_to_existing(reinterpret_cast<t_dictionary*>(o), copy);
            atom_setobj(&out[(size_t)i], copy);
        } else if (cls == gensym("string")) {
            atom_setsym(&out[(size_t)i], gensym(string_getptr(reinterpret_cast<t_string*>(o))));
        } else {
            atom_setsym(&out[(size_t)i], cls);
        }
    }
    dictionary_appendatoms(d, key, argc, out.data());
}

// ---- command group ----

void group_free(t_jundo_commandgroup* x)
{
    if (x->commands)
        object_free(x->commands);
    if (x->name)
        sysmem_freeptr(x->name);
}

// The entries as they stand: what they record while they run goes to the
// front of some group, never into the walk.
std::vector<t_object*> entries_of(t_jundo_commandgroup* x)
{
    // The vector holds bare pointers and keeps nothing alive: an entry must not be freed while a
    // caller is still walking the result. A null group gives an empty vector.
    std::vector<t_object*> out;
    void* item = x && x->commands ? linklist_getindex(x->commands, 0) : nullptr;
    while (item) {
        out.push_back(static_cast<t_object*>(item));
        // Reset on each turn so that the loop ends if linklist_next finds no successor and leaves
        // the variable alone.
        void* next = nullptr;
        linklist_next(x->commands, item, &next);
        item = next;
    }
    return out;
}

// A group runs its own entries through this function again, so nesting of any depth is replayed in
// order. An entry of neither class yields -1.
t_kiv_err entry_execute(t_object* entry, t_object* target)
{
    if (is_group(entry))
        return jundo_commandgroup_execute(reinterpret_cast<t_jundo_commandgroup*>(entry), target);
    if (is_command(entry))
        return jundo_command_execute(reinterpret_cast<t_jundo_command*>(entry), target);
    return -1;
}

t_kiv_err entry_dump(t_object* entry, t_dictionary* d)
{
    if (is_group(entry))
        return jundo_commandgroup_appendtodictionary(
            reinterpret_cast<t_jundo_commandgroup*>(entry), d);
    if (is_command(entry))
        return jundo_command_appendtodictionary(reinterpret_cast<t_jundo_command*>(entry), d);
    return -1;
}

const char* entry_name(t_object* entry)
{
    if (is_group(entry))
        return jundo_commandgroup_getname(reinterpret_cast<t_jundo_commandgroup*>(entry));
    if (is_command(entry))
        return jundo_command_getname(reinterpret_cast<t_jundo_command*>(entry));
    return nullptr;
}

// ---- undo object ----

void undo_free(t_jundo* x)
{
    // Either stack can be null here, because jundo_new frees a half-built object when one of them
    // could not be created.
    if (x->undostack)
        object_free(x->undostack);
    if (x->redostack)
        object_free(x->redostack);
}

t_jundo_commandgroup* stack_of(t_jundo* x, long stack)
{
    if (!x)
        return nullptr;
    if (stack == 0)
        return x->undostack;
    if (stack == 1)
        return x->redostack;
    return nullptr;
}

long group_size(t_jundo_commandgroup* g)
{
    return g && g->commands ? (long)linklist_getsize(g->commands) : 0;
}

void clear_group(t_jundo_commandgroup* g)
{
    if (g && g->commands)
        linklist_clear(g->commands);
}

// Replays the top group of one stack while a fresh group stands in for the
// other, then puts that group on the other stack.
t_kiv_err replay(t_jundo* x, bool undo)
{
    // The group leaves its stack before its messages run. With an empty stack the pop fails and
    // nothing has changed yet.
    t_jundo_commandgroup* popped = nullptr;
    if (t_kiv_err err = jundo_popcommand(x, undo ? 0 : 1, &popped))
        return err;
    t_jundo_commandgroup* fresh = jundo_commandgroup_new(popped->name);
    if (!fresh) {
        object_free(popped);
        return -1;
    }
    // A transaction numbered 5 becomes a redo group numbered 5 when undone, and an undo group
    // numbered 5 again when redone, so jundo_topserialnumber returns to its former value.
    fresh->serialnumber = popped->serialnumber;
    // A reference to the field itself, so the swap takes effect for code that reaches the stack
    // through x while the messages run.
    t_jundo_commandgroup*& other = undo ? x->redostack : x->undostack;
    t_jundo_commandgroup* real = other;
    other = fresh;
    if (undo) {
        x->context = 1;
        x->insideundo = 1;
    } else {
        x->insideredo = 1;
    }
    // The result is not looked at: entries that fail do not stop the replay, and the step still
    // moves to the other stack.
    jundo_commandgroup_execute(popped, x->owner);
    object_free(popped);
    // The real stack must be back in place before the push below; otherwise the fresh group would
    // be inserted into itself.
    other = real;
    if (undo) {
        x->insideundo = 0;
        x->context = 0;
        // Pushing directly, not through jundo_pushcommand, keeps the serial number copied above.
        // The group is pushed even if nothing was recorded into it, so an empty step still counts
        // as one to redo.
        jundo_commandgroup_push(x->redostack, &fresh->ob);
    } else {
        // Pushed while insideredo still holds: the redo stack below stays
        // and no new number is drawn.
        jundo_commandgroup_push(x->undostack, &fresh->ob);
        x->insideredo = 0;
    }
    return 0;
}

}  // namespace

extern "C" {

void jundo_initclass(void)
{
    // The undo class is assigned last, so a non-null pointer means the other two classes are
    // registered as well. The constructors call this first, so no separate setup call is needed.
    if (s_undo_class)
        return;
    t_class* c = class_new("jundo_command", nullptr, (method)command_free,
                           (long)sizeof(t_jundo_command), nullptr, 0);
    class_addmethod(c, (method)jundo_command_execute, "execute", A_CANT, 0);
    class_addmethod(c, (method)jundo_command_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)jundo_command_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_addattr(c, attr_offset_new("serialnumber", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_jundo_command, serialnumber)));
    class_register(gensym("nobox"), c);
    s_command_class = c;

    c = class_new("jundo_commandgroup", nullptr, (method)group_free,
                  (long)sizeof(t_jundo_commandgroup), nullptr, 0);
    class_addmethod(c, (method)jundo_commandgroup_execute, "execute", A_CANT, 0);
    class_addmethod(c, (method)jundo_commandgroup_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)jundo_commandgroup_appendtodictionary, "appendtodictionary",
                    A_CANT, 0);
    // jundo_topserialnumber reads the number through this attribute and not from the field, so the
    // name must stay the same in both places.
    class_addattr(c, attr_offset_new("serialnumber", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_jundo_commandgroup, serialnumber)));
    class_register(gensym("nobox"), c);
    s_group_class = c;

    c = class_new("jundo", nullptr, (method)undo_free, (long)sizeof(t_jundo), nullptr, 0);
    class_addmethod(c, (method)jundo_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_undo_class = c;
}

// ---- command ----

t_jundo_command* jundo_command_new(const char* name, t_symbol* message, long argc, t_atom* argv)
{
    jundo_initclass();
    auto* x = static_cast<t_jundo_command*>(object_alloc(s_command_class));
    if (!x)
        return nullptr;
    x->name = copy_text(name);
    x->message = message;
    x->serialnumber = 0;
    // Set before the allocation below, since object_free on the failure path runs command_free,
    // which reads both fields.
    x->argc = 0;
    x->argv = nullptr;
    if (argc > 0 && argv) {
        x->argv = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (unsigned long)argc));
        if (!x->argv) {
            object_free(x);
            return nullptr;
        }
        // Only the atoms are copied, not the objects they point to, which belong to the command
        // from here on. If the allocation above failed, argc is still 0 and the objects are left
        // to the caller.
        memcpy(x->argv, argv, sizeof(t_atom) * (size_t)argc);
        x->argc = argc;
    }
    return x;
}

t_kiv_err jundo_command_execute(t_jundo_command* x, t_object* target)
{
    if (!x || !target || !x->message)
        return -1;
    // The reply is dropped; a caller learns only the error code of the message.
    t_atom rv;
    atom_setlong(&rv, 0);
    return object_method_typed(target, x->message, (long)x->argc, x->argv, &rv);
}

const char* jundo_command_getname(t_jundo_command* x) { return x ? x->name : nullptr; }

t_symbol* jundo_command_getmessage(t_jundo_command* x) { return x ? x->message : nullptr; }

t_kiv_err jundo_command_getargs(t_jundo_command* x, long* argc, t_atom** argv)
{
    // The array handed out is the command's own, not a copy, so it must not be freed and is valid
    // only as long as the command lives.
    if (!x || !argc || !argv)
        return -1;
    *argc = (long)x->argc;
    *argv = x->argv;
    return 0;
}

void jundo_command_setname(t_jundo_command* x, const char* name)
{
    if (x)
        set_text(&x->name, name);
}

t_kiv_err jundo_command_appendtodictionary(t_jundo_command* x, t_dictionary* d)
{
    if (!x || !d)
        return -1;
    t_dictionary* inner = dictionary_new();
    if (!inner)
        return -1;
    dictionary_appendstring(inner, gensym("name"), x->name ? x->name : "");
    dictionary_appendsym(inner, gensym("message"), x->message ? x->message : gensym(""));
    dump_atoms((long)x->argc, x->argv, inner, gensym("argv"));
    return dictionary_appenddictionary(d, gensym("command"), reinterpret_cast<t_object*>(inner));
}

// ---- command group ----

t_jundo_commandgroup* jundo_commandgroup_new(const char* name)
{
    jundo_initclass();
    auto* x = static_cast<t_jundo_commandgroup*>(object_alloc(s_group_class));
    if (!x)
        return nullptr;
    x->name = copy_text(name);
    x->serialnumber = 0;
    x->commands = linklist_new();
    // The object is freed with its list still null, which is why group_free tests for that.
    if (!x->commands) {
        object_free(x);
        return nullptr;
    }
    return x;
}

t_kiv_err jundo_commandgroup_push(t_jundo_commandgroup* x, t_object* entry)
{
    if (!x || !entry)
        return -1;
    // Index 0 is the top of the group and the first to run. If A then B is replayed and their
    // reverses are pushed as they occur, the list reads B', A', so the next replay takes the steps
    // back in the right order.
    linklist_insertindex(x->commands, entry, 0);
    return 0;
}

t_kiv_err jundo_commandgroup_append(t_jundo_commandgroup* x, t_object* entry)
{
    if (!x || !entry)
        return -1;
    // Unlike a push, this puts the entry last, so it runs after those already in the group.
    return linklist_append(x->commands, entry) < 0 ? -1 : 0;
}

t_kiv_err jundo_commandgroup_pop(t_jundo_commandgroup* x, t_object** entry)
{
    // An empty group fails without writing to the output.
    if (!x || !entry || !group_size(x))
        return -1;
    *entry = static_cast<t_object*>(linklist_getindex(x->commands, 0));
    // The entry is unlinked but stays alive, and the caller now owns it; replay, for one, frees
    // the group it popped.
    linklist_chuckindex(x->commands, 0);
    return 0;
}

t_kiv_err jundo_commandgroup_execute(t_jundo_commandgroup* x, t_object* target)
{
    if (!x)
        return -1;
    // The results of single entries are ignored, so a failing command doesn't keep later ones from
    // running, and any non-null group reports 0.
    for (t_object* entry : entries_of(x))
        entry_execute(entry, target);
    return 0;
}

long jundo_commandgroup_getsize(t_jundo_commandgroup* x) { return group_size(x); }

long jundo_commandgroup_numcommands(t_jundo_commandgroup* x) { return group_size(x); }

t_kiv_err jundo_commandgroup_getindex(t_jundo_commandgroup* x, long index, t_object** entry)
{
    // Counted from the top, so index 0 is the entry that a pop would take. The entry remains in
    // the group and is only lent to the caller.
    if (!x || !entry || index < 0 || index >= group_size(x))
        return -1;
    *entry = static_cast<t_object*>(linklist_getindex(x->commands, index));
    return *entry ? 0 : -1;
}

t_kiv_err jundo_commandgroup_getcommand(t_jundo_commandgroup* x, long index, t_object** entry)
{
    return jundo_commandgroup_getindex(x, index, entry);
}

t_kiv_err jundo_commandgroup_getargsiftopmatches(t_jundo_commandgroup* x, t_symbol* s,
                                                 long* argc, t_atom** argv)
{
    if (!x || !s || !group_size(x))
        return -1;
    void* last = nullptr;
    // This looks at the end of the list, the entry that runs last, whereas a pop takes index 0.
    linklist_last(x->commands, &last);
    auto* entry = static_cast<t_object*>(last);
    // A mismatch also returns 0 but leaves argc and argv unwritten, so a caller must preset them
    // to tell the two outcomes apart.
    if (!is_command(entry) || reinterpret_cast<t_jundo_command*>(entry)->message != s)
        return 0;
    if (!argc || !argv)
        return -1;
    auto* c = reinterpret_cast<t_jundo_command*>(entry);
    *argc = (long)c->argc;
    *argv = c->argv;
    return 0;
}

namespace {
// Walks depth first and hands only commands to fn. In a group holding A, a nested group of B and
// C, then D, a non-zero result for B passes up through both levels, and neither C nor D is
// visited.
long funall(t_jundo_commandgroup* x, t_jundo_commandfn fn, void* arg)
{
    for (t_object* entry : entries_of(x)) {
        if (is_group(entry)) {
            if (long r = funall(reinterpret_cast<t_jundo_commandgroup*>(entry), fn, arg))
                return r;
        } else if (is_command(entry)) {
            if (long r = fn(reinterpret_cast<t_jundo_command*>(entry), arg))
                return r;
        }
    }
    return 0;
}
}  // namespace

void jundo_commandgroup_funall_break(t_jundo_commandgroup* x, t_jundo_commandfn fn, void* arg)
{
    // The value that stopped the walk is not returned, so a callback has to pass its findings back
    // through arg.
    if (x && fn)
        funall(x, fn, arg);
}

const char* jundo_commandgroup_getname(t_jundo_commandgroup* x) { return x ? x->name : nullptr; }

void jundo_commandgroup_setname(t_jundo_commandgroup* x, const char* name)
{
    if (x)
        set_text(&x->name, name);
}

t_kiv_err jundo_commandgroup_appendtodictionary(t_jundo_commandgroup* x, t_dictionary* d)
{
    if (!x || !d)
        return -1;
    t_dictionary* head = dictionary_new();
    if (!head)
        return -1;
    dictionary_appendstring(head, gensym("name"), x->name ? x->name : "");
    // The head holds only the name; the entries follow in a separate "commands" array next to it
    // in d. If that array cannot be created, d keeps the head although -1 is returned.
    dictionary_appenddictionary(d, gensym("commandgroup"), reinterpret_cast<t_object*>(head));
    t_atomarray* list = atomarray_new(0, nullptr);
    if (!list)
        return -1;
    // Makes the array responsible for the entry dictionaries appended below, so they are freed
    // along with it.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    for (t_object* entry : entries_of(x)) {
        t_dictionary* one = dictionary_new();
        if (!one)
            continue;
        // The result is ignored: an entry of unknown class still takes its place in the array, as
        // an empty dictionary.
        entry_dump(entry, one);
        t_atom a;
        atom_setobj(&a, one);
        atomarray_appendatom(list, &a);
    }
    return dictionary_appendatomarray(d, gensym("commands"), reinterpret_cast<t_object*>(list));
}

// ---- undo object ----

t_jundo* jundo_new(t_object* owner)
{
    jundo_initclass();
    auto* x = static_cast<t_jundo*>(object_alloc(s_undo_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    // Each stack is itself a command group whose entries are the transactions, so pushing,
    // popping, sizing and dumping use the group functions. These names appear only as labels, for
    // instance in the dump.
    x->undostack = jundo_commandgroup_new("undostack");
    x->redostack = jundo_commandgroup_new("redostack");
    x->context = 0;
    x->insideredo = 0;
    x->insideundo = 0;
    // Numbering starts at 1 because jundo_topserialnumber answers 0 for an empty stack.
    x->nextserial = 1;
    if (!x->undostack || !x->redostack) {
        object_free(x);
        return nullptr;
    }
    return x;
}

t_kiv_err jundo_pushcommand(t_jundo* x, long stack, t_jundo_commandgroup* group)
{
    t_jundo_commandgroup* target = stack_of(x, stack);
    if (!target || !group)
        return -1;
    // Only a push to the undo stack outside a redo draws a number. After groups 1, 2 and 3 and two
    // undos, a new edit discards the redo groups 2 and 3 and becomes 4, so a number is not given
    // to a second edit.
    if (stack == 0 && !x->insideredo) {
        // While an undo replays, the stand-in for the redo stack is the one
        // being filled, so the real redo stack is untouched here.
        if (!x->insideundo)
            clear_group(x->redostack);
        group->serialnumber = x->nextserial++;
    }
    // From here the stack holds the group. When -1 was returned above, it still belongs to the
    // caller.
    return jundo_commandgroup_push(target, &group->ob);
}

t_kiv_err jundo_popcommand(t_jundo* x, long stack, t_jundo_commandgroup** group)
{
    t_jundo_commandgroup* source = stack_of(x, stack);
    if (!source || !group)
        return -1;
    t_object* entry = nullptr;
    // The cast below relies on stack entries being groups, which the parameter type of
    // jundo_pushcommand provides for. The caller takes over the popped group and must free it.
    if (jundo_commandgroup_pop(source, &entry))
        return -1;
    *group = reinterpret_cast<t_jundo_commandgroup*>(entry);
    return 0;
}

t_jundo_commandgroup* jundo_topcommand(t_jundo* x, long stack)
{
    t_jundo_commandgroup* source = stack_of(x, stack);
    // A null source counts as size 0, so a bad stack number and an empty stack both give null. The
    // group returned stays on its stack and must not be freed.
    if (!group_size(source))
        return nullptr;
    return static_cast<t_jundo_commandgroup*>(linklist_getindex(source->commands, 0));
}

const char* jundo_topname(t_jundo* x, long stack)
{
    t_jundo_commandgroup* top = jundo_topcommand(x, stack);
    return top ? entry_name(&top->ob) : nullptr;
}

long jundo_topserialnumber(t_jundo* x, long stack)
{
    t_jundo_commandgroup* top = jundo_topcommand(x, stack);
    return top ? object_attr_getlong(top, gensym("serialnumber")) : 0;
}

long jundo_canundo(t_jundo* x) { return x && group_size(x->undostack) ? 1 : 0; }

long jundo_canredo(t_jundo* x) { return x && group_size(x->redostack) ? 1 : 0; }

// Returns -1 for a null object or when there is nothing to undo; otherwise 0, whatever the
// replayed messages returned.
t_kiv_err jundo_undo(t_jundo* x) { return x ? replay(x, true) : -1; }

t_kiv_err jundo_redo(t_jundo* x) { return x ? replay(x, false) : -1; }

t_jundo_commandgroup* jundo_getundostack(t_jundo* x, long stack) { return stack_of(x, stack); }

long jundo_getcurrentcontext(t_jundo* x) { return x ? x->context : 0; }

long jundo_insideundo(t_jundo* x) { return x ? x->insideundo : 0; }

long jundo_insideredo(t_jundo* x) { return x ? x->insideredo : 0; }

t_kiv_err jundo_appendtodictionary(t_jundo* x, t_dictionary* d)
{
    if (!x || !d)
        return -1;
    t_dictionary* inner = dictionary_new();
    if (!inner)
        return -1;
    t_dictionary* undo = dictionary_new();
    t_dictionary* redo = dictionary_new();
    // Both stacks go through the group dump, which descends into nested groups, so the result
    // shows the full history: "undo" holds "undostack" and "redostack", each with its head and its
    // list of commands, top entry first.
    jundo_commandgroup_appendtodictionary(x->undostack, undo);
    jundo_commandgroup_appendtodictionary(x->redostack, redo);
    dictionary_appenddictionary(inner, gensym("undostack"), reinterpret_cast<t_object*>(undo));
    dictionary_appenddictionary(inner, gensym("redostack"), reinterpret_cast<t_object*>(redo));
    return dictionary_appenddictionary(d, gensym("undo"), reinterpret_cast<t_object*>(inner));
}

}  // extern "C"
