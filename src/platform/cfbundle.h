// cfbundle.h: bundles and frameworks on disk (NAME.framework/Contents/Linux/
// NAME.so, or the executable its Info.plist names), found and loaded the way
// the application's start-up expects of its platform.
#pragma once

struct cfbundle;
typedef struct cfbundle t_cfbundle;

extern "C" {

// The application bundle's private frameworks folder
// (NAME.app/Contents/Frameworks) into out: 0, or -1 when there is none.
short cfbundle_privateframeworksfolder(char* out, long size);
// The folder of the application's executables (NAME.app/Contents/Linux),
// where its helper programs lie, into out: 0, or -1 when there is none.
short cfbundle_executablesfolder(char* out, long size);
// A bundle made from a folder; null when the folder is not there. The
// executable is not loaded yet.
t_cfbundle* cfbundle_create(const char* folder);
// Loads the bundle's executable once: 1 when it is loaded, else 0.
long cfbundle_loadexecutable(t_cfbundle* b);
// A function of the bundle by name, loading the executable first; null when
// it cannot be loaded or has no such name.
void* cfbundle_getfunction(t_cfbundle* b, const char* name);
// Unloads the executable when it was loaded.
void cfbundle_unloadexecutable(t_cfbundle* b);
// Releases the bundle (unloading it first).
void cfbundle_release(t_cfbundle* b);
// The bundle's folder as it was made; "" for null.
const char* cfbundle_folder(const t_cfbundle* b);
// Tests point the private frameworks folder elsewhere (a test binary lies in
// no application bundle); null or "" goes back to the bundle's own.
void cfbundle_setprivateframeworksfolder(const char* folder);

}  // extern "C"
