/* kiv_api.c: the outside API framework. The application offers it the
   addresses of its interface functions, one "fset_" entry each; this one
   takes a few and keeps them, which is all code linked against it needs to
   reach the running application. */

#include <string.h>

#define KIVAPI_EXPORT __attribute__((visibility("default")))

static long s_abi;

/* The functions this framework takes, in the order of its entries. */
enum { KEPT_POST, KEPT_GENSYM, KEPT_OBJECT_POST, KEPT_OUTLET_INT, KEPT_TYPEDMESS, KEPT_COUNT };
static const char* const s_names[KEPT_COUNT] = {
    "post", "gensym", "object_post", "outlet_int", "typedmess",
};
static void* s_kept[KEPT_COUNT];

KIVAPI_EXPORT void abi_set(long version)
{
    s_abi = version;
}

KIVAPI_EXPORT void fset_post(void* fn) { s_kept[KEPT_POST] = fn; }
KIVAPI_EXPORT void fset_gensym(void* fn) { s_kept[KEPT_GENSYM] = fn; }
KIVAPI_EXPORT void fset_object_post(void* fn) { s_kept[KEPT_OBJECT_POST] = fn; }
KIVAPI_EXPORT void fset_outlet_int(void* fn) { s_kept[KEPT_OUTLET_INT] = fn; }
KIVAPI_EXPORT void fset_typedmess(void* fn) { s_kept[KEPT_TYPEDMESS] = fn; }

/* What the application handed over: the interface version it announced,
   and the address kept for a name (null when none came). */
KIVAPI_EXPORT long kivapi_abi(void)
{
    return s_abi;
}

KIVAPI_EXPORT void* kivapi_function(const char* name)
{
    int i;
    if (!name)
        return 0;
    for (i = 0; i < KEPT_COUNT; i++)
        if (!strcmp(s_names[i], name))
            return s_kept[i];
    return 0;
}
