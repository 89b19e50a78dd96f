// sysinfo.h: the system information taken once at start-up.
#pragma once

extern "C" {

// The application's name (UTF-8): the bundle's executable name, or "Kiv".
extern char g_kiv_appname[256];
// The application bundle's file name (the last component of its path).
extern char g_kiv_appfilename[512];
// The system version in the old 'sysv' layout: 0xMMmf.
extern unsigned int g_system_version;

// Reads the system version and the application's names, once.
void sysinfo_acquire(void);
// Fills the two names from the running executable's bundle.
void sysinfo_copyappname(void);
// The same for a given executable path (tests point it at a bundle layout).
void sysinfo_copyappname_from(const char* exe);
// How many times sysinfo_acquire has read the version (1 after start-up).
long sysinfo_versionreads(void);
// Binds "__#appname#__" to g_kiv_appname and returns that symbol.
struct symbol* sysinfo_getappname(void);
// "... Version %d.%d.%d %s": the system's version and machine name.
const char* sysinfo_getosversion(void);

}  // extern "C"
