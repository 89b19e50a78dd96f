// commands.cpp: the menu commands a class exposes, each with an optional
// enabler, kept in two read-only tables among the class's extras.

#include "kiv/kernel.h"
#include "kiv/attr_attrs.h"

namespace {

// Stores a class's commands and enablers under their message symbols, then finds and calls them
// for any object of that class. class_addcommand fills two tables hung on the class, and the
// object_ functions read them through lookup_function. Commands must therefore be added to the
// class before its objects are asked for them.
typedef long (*t_command_fn)(t_object* x, t_symbol* s, long argc, t_atom* argv, t_atom* rv);
typedef long (*t_enabler_fn)(t_object* x, t_symbol* s);

struct CommandSymbols {
    t_symbol* commandtab = gensym("commandtab");
    t_symbol* enablertab = gensym("enablertab");
};

const CommandSymbols& syms()
{
    // Built on the first call, so gensym runs when a table is first needed and not while statics
    // are being initialised at load.
    static const CommandSymbols s;
    return s;
}

// Made while the class is set up and never changed after, so lookups run
// without the table's lock. Functions are stored as plain data.
t_hashtab* command_table(t_class* c, t_symbol* key)
{
    if (auto* table = (t_hashtab*)class_extra_lookup(c, key))
        return table;
    t_hashtab* table = hashtab_new(0);
    if (!table)
        return nullptr;
    hashtab_flags(table, OBJ_FLAG_DATA);
    hashtab_readonly(table, 1);
    // A nonzero result means the class did not take the table, so it is freed here.
    if (class_extra_store(c, key, (t_object*)table)) {
        object_free(table);
        return nullptr;
    }
    return table;
}

t_kiv_err lookup_function(t_object* x, t_symbol* key, t_symbol* command, method* fn)
{
    // Cleared first, so every failing path leaves the caller a null function.
    if (fn)
        *fn = nullptr;
    t_class* c = x && x->messlist ? object_class(x) : nullptr;
    auto* table = c ? (t_hashtab*)class_extra_lookup(c, key) : nullptr;
    if (!table)
        return -1;
    t_object* found = nullptr;
    if (t_kiv_err err = hashtab_lookup(table, command, &found))
        return err;
    if (fn)
        *fn = (method)found;
    return 0;
}

}  // namespace

extern "C" KIV_API void* class_addcommand(t_class* c, method cmd, method enabler, method handler,
                                          const char* message)
{
    if (!c || !cmd || !message)
        return nullptr;
    // Both tables must exist before anything is registered, even with no enabler, so a failure
    // here adds no method.
    t_hashtab* commands = command_table(c, syms().commandtab);
    t_hashtab* enablers = command_table(c, syms().enablertab);
    if (!commands || !enablers)
        return nullptr;
    t_symbol* name = gensym(message);
    // With a handler, the message runs the handler while the table still holds cmd, which is what
    // object_handlecommand calls.
    class_addmethod(c, handler ? handler : cmd, message, A_GIMMEBACK, 0);
    hashtab_storeflags(commands, name, (t_object*)cmd, OBJ_FLAG_DATA);
    if (enabler)
        hashtab_storeflags(enablers, name, (t_object*)enabler, OBJ_FLAG_DATA);
    return nullptr;
}

extern "C" KIV_API t_kiv_err object_getcommand(t_object* x, t_symbol* command, method* cmd)
{
    return lookup_function(x, syms().commandtab, command, cmd);
}

extern "C" KIV_API t_kiv_err object_getenabler(t_object* x, t_symbol* command, method* enabler)
{
    return lookup_function(x, syms().enablertab, command, enabler);
}

extern "C" KIV_API t_kiv_err object_handlecommand(t_object* x, t_symbol* s, long argc,
                                                  t_atom* argv, t_atom* rv)
{
    method cmd = nullptr;
    if (lookup_function(x, syms().commandtab, s, &cmd) || !cmd)
        return 0;
    // The cast is unchecked: cmd must have been written with exactly this five-argument signature.
    return ((t_command_fn)cmd)(x, s, argc, argv, rv);
}

extern "C" KIV_API long object_commandenabled(t_object* x, t_symbol* s)
{
    method enabler = nullptr;
    // A command stored without an enabler also answers 0; object_getenabler tells that apart from
    // an enabler returning 0.
    if (lookup_function(x, syms().enablertab, s, &enabler) || !enabler)
        return 0;
    return ((t_enabler_fn)enabler)(x, s);
}
