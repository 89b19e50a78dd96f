// sysinfo.cpp: the system version and the application's names, taken once
// at start-up. The name is the bundle's "CFBundleExecutable", so a renamed
// application shows its own name in menus and dialogs.

#include "app/sysinfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "object/charset_internal.h"
#include "platform/plist.h"

char g_kiv_appname[256] = "Kiv";
char g_kiv_appfilename[512] = "";
// The version as the old 'sysv' query gave it: 0xMMmf, one nibble each for
// minor and fix, capped at 15.
unsigned int g_system_version = 0;

namespace {

bool s_acquired = false;
long s_versionreads = 0;

struct OsVersion {
    int major = 0, minor = 0, fix = 0;
};

OsVersion sysinfo_readversion(void)
{
    OsVersion v;
    struct utsname u;
    if (uname(&u) == 0)
        std::sscanf(u.release, "%d.%d.%d", &v.major, &v.minor, &v.fix);
    return v;
}

// Copies at most size - 1 bytes and never ends inside a UTF-8 sequence.
void sysinfo_copyutf8(char* dst, size_t size, const std::string& src)
{
    size_t n = src.size();
    if (n >= size) {
        n = size - 1;
        while (n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// A name with non-ASCII bytes is stored in its composed form, so it matches
// the names typed or read from files.
void sysinfo_conform(char* buf, size_t size)
{
    char* made = nullptr;
    long madesize = 0;
    if (kivstring_conform(buf, (long)std::strlen(buf), &made, &madesize) && made) {
        sysinfo_copyutf8(buf, size, made);
        sysmem_freeptr(made);
    }
}

}  // namespace

// The bundle is NAME.app when the executable runs from NAME.app/Contents/
// Linux/; otherwise the executable stands for it and has no Info.plist.
extern "C" void sysinfo_copyappname_from(const char* exe)
{
    std::string item = exe ? exe : "";
    std::string plist;
    size_t a = item.rfind('/');
    if (a != std::string::npos) {
        std::string linux_dir = item.substr(0, a);
        const std::string tail = "/Contents/Linux";
        if (linux_dir.size() > tail.size()
            && linux_dir.compare(linux_dir.size() - tail.size(), tail.size(), tail) == 0) {
            std::string bundle = linux_dir.substr(0, linux_dir.size() - tail.size());
            if (bundle.size() > 4 && bundle.compare(bundle.size() - 4, 4, ".app") == 0) {
                item = bundle;
                plist = bundle + "/Contents/Info.plist";
            }
        }
    }
    size_t slash = item.rfind('/');
    sysinfo_copyutf8(g_kiv_appfilename, sizeof g_kiv_appfilename,
                     slash == std::string::npos ? item : item.substr(slash + 1));
    sysinfo_conform(g_kiv_appfilename, sizeof g_kiv_appfilename);
    std::string name = plist.empty() ? "" : plist_string(plist, "CFBundleExecutable");
    sysinfo_copyutf8(g_kiv_appname, sizeof g_kiv_appname, name.empty() ? "Kiv" : name);
    sysinfo_conform(g_kiv_appname, sizeof g_kiv_appname);
}

extern "C" void sysinfo_copyappname(void)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    sysinfo_copyappname_from(exe);
}

extern "C" void sysinfo_acquire(void)
{
    if (s_acquired)
        return;
    s_acquired = true;
    s_versionreads++;
    OsVersion v = sysinfo_readversion();
    auto nibble = [](int n) { return (unsigned)(n < 0 ? 0 : n > 15 ? 15 : n); };
    g_system_version = ((unsigned)(v.major < 0 ? 0 : v.major) << 8) | (nibble(v.minor) << 4) | nibble(v.fix);
    sysinfo_copyappname();
}

extern "C" long sysinfo_versionreads(void) { return s_versionreads; }

extern "C" struct symbol* sysinfo_getappname(void)
{
    t_symbol* s = gensym("__#appname#__");
    s->thing = reinterpret_cast<t_object*>(g_kiv_appname);
    return s;
}

extern "C" const char* sysinfo_getosversion(void)
{
    static char text[512];
    OsVersion v = sysinfo_readversion();
    struct utsname u;
    const char* machine = uname(&u) == 0 ? u.machine : "";
    std::snprintf(text, sizeof text, "Mac OS X Version %d.%d.%d %s", v.major, v.minor, v.fix,
                  machine);
    return text;
}
