// startup_sequence_main.cpp: runs the application's start-up and shutdown in
// a process of its own, as the runtime does, without the unit tests' start-up.
// Console lines go to standard output as "console: TEXT", so the test that
// runs this program sees them beside the system log.

#include <cstdio>

#include "app/startup.h"
#include "app/sysinfo.h"
#include "kernel/post_internal.h"

namespace {

void startup_console(void*, t_object*, long, const char* text)
{
    std::printf("console: %s\n", text ? text : "");
}

}  // namespace

int main()
{
    post_setobserver(startup_console, nullptr);
    short result = kiv_startup();
    std::printf("appname: %s\n", g_kiv_appname);
    std::printf("startup: %d\n", result);
    kiv_shutdown();
    std::fflush(stdout);
    return result;
}
