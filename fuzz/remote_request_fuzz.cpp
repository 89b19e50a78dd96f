// remote_request_fuzz.cpp: the bytes a peer sends the remote-object server,
// through an in-memory connection into the request reader and the request
// handlers, as a handler thread hands them to the main thread. A request
// may make only the target's own class, whose methods answer or change
// nothing outside the object; it may call any method and attribute of it.

#include <cstddef>
#include <cstring>

#include "fuzz_startup.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "params/remote_internal.h"

namespace {

t_class* s_class = nullptr;

struct t_fuzzecho {
    t_object ob;
    t_atom_long value;
};

void* fuzzecho_new() { return object_alloc(s_class); }

t_kiv_err fuzzecho_echo(t_object*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac > 0 && rv)
        *rv = av[0];
    return 0;
}

bool harmless(t_symbol* name_space, t_symbol* classname)
{
    return name_space == gensym("nobox") && classname == gensym("fuzzecho");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    s_class =
        class_new("fuzzecho", (method)fuzzecho_new, nullptr, (long)sizeof(t_fuzzecho), nullptr, 0);
    class_addmethod(s_class, (method)fuzzecho_echo, "echo", A_GIMMEBACK, 0);
    class_addattr(s_class, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr,
                                           (long)offsetof(t_fuzzecho, value)));
    class_register(gensym("nobox"), s_class);
    kivserver_setclassfilter(harmless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A server of its own for each input, so ids start at 1 every time.
    void* server = kivserver_new();
    t_object* conn = kivremote_memconnection_new(reinterpret_cast<const char*>(data), (long)size);
    // Requests one after another, so later ones meet the objects earlier
    // ones made; a request that cannot be read ends the input.
    while (conn && kivserver_serveinline(server, conn)) {
    }
    if (conn)
        object_free(conn);
    kivserver_forgetall(server);
    kivserver_free(server);
    return 0;
}
