// fuzz_startup.cpp: the one start-up every fuzz target runs before its first
// input.

#include "fuzz_startup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "kernel/creation_internal.h"
#include "kernel/eventcontext_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/proxy_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/systhread_internal.h"
#include "files/fileformats_internal.h"
#include "files/paths_internal.h"
#include "loader/xpcoll_internal.h"
#include "kiv/memory.h"
#include "kiv/pathlists.h"
#include "object/charset_internal.h"
#include "object/json_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_classes.h"
#include "patcher/patcher_internal.h"
#include "builtins/builtin_classes.h"
#include "params/preset.h"

namespace {

// The user's real preferences must never be touched by a fuzzing run.
void fuzz_sethome(void)
{
    std::string home = KIV_FUZZ_HOME;
    mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("KIV_SYSLOG", "", 1);
}

}  // namespace

void fuzz_startup(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzz_sethome();
    kiv_startup_headless();
    // The headless start-up leaves the preset box out; seeds hold presets.
    jpreset_initclass();
}

t_handle fuzz_handle(const uint8_t* data, size_t size)
{
    t_handle h = sysmem_newhandle((long)size);
    if (h && size)
        std::memcpy(*h, data, size);
    return h;
}
