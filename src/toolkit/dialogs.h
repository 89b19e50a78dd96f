// dialogs.h: the platform's open, save and text panels in plain C values,
// the document types of the application bundle's Info.plist, and the
// system facts the rest of the system asks the platform for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

extern "C" {

// ---- the native-edit flag: set while an open or save panel is up, so the
// edit commands reach the panel's text fields ----
void cocoa_utils_setnativeedit(long on);
long cocoa_utils_nativeedit(void);

// ---- panels ----
// The wildcard patterns of the types' registered suffixes, "*.a,*.b", into
// out (size bytes, cut on a pattern); "" for no types.
void cocoa_utils_typestopatterns(const t_fourcc* types, short count, char* out, size_t size);
// 0 when a file (or, with choosefolder, a folder) was chosen: its name (at
// most 512 bytes with the terminator) and folder; 1 when cancelled, with
// the folder the panel was showing in *outpath. type, when given, receives
// the chosen file's type.
short cocoa_utils_openfiledialog(const char* prompt, short path, char* name, short* outpath,
                                 t_fourcc* type, const t_fourcc* types, short count,
                                 short choosefolder);
// 0 when saved: the name (in: the start name when defname is null), the
// folder and the type; -1 when cancelled. view is ignored: panels are modal
// to the application. With autoextension the name gets the suffix of its
// type when it has none (save_name.h); a name that exists is asked about.
short cocoa_utils_savedialog(void* view, char* name, short* outpath, t_fourcc* type,
                             const t_fourcc* types, short count, short startpath,
                             const char* defname, short autoextension);
// 1 with a new UTF-8 block in *text (freed with sysmem_freeptr), 0 when
// cancelled.
long cocoa_utils_textdialog(const char* message, const char* initial, long ignored, char** text);

// ---- the application bundle's document types ----
// The first four characters big-endian, a missing fourth one a blank.
t_fourcc cocoa_utils_string_to_ostype(const char* text);
// The first extension of the entry of that name in a static 128-byte
// buffer ("" when none), and its first OS type (0 when none).
const char* cocoa_utils_cfbundletype_extension(const char* name);
t_fourcc cocoa_utils_cfbundletype_to_ostype(const char* name);

// ---- system information ----
// $XDG_DATA_HOME/Kiv (default ~/.local/share/Kiv), made when missing: 0 and
// its path ID, or -1.
short cocoa_utils_appsupportfolderpath(short* path);
// Overlay scroll bars: always 0 here.
long cocoa_utils_getscrollbarpreference(void);

}  // extern "C"

// Gives the component the keyboard focus once its window has it (the window
// takes the focus itself when it is activated); stops once given.
void cocoa_utils_focuswhenshown(juce::Component* target);
// A new block of the text's UTF-8 bytes and a terminator, cleared first.
void cocoa_utils_nstoc(const juce::String& text, char** out);
// The names of the document types whose OS types hold the type; the type's
// own four characters when none does.
std::vector<std::string> cocoa_utils_ostype_to_cfbundletypes(t_fourcc type);
// The document type names a save panel accepts for the type list, the one
// whose extension is defname's suffix first.
std::vector<std::string> cocoa_utils_savetypes(const t_fourcc* types, short count,
                                               const char* defname);
// The patterns the open panel filters with: "," and ":" cut like ";", each
// piece trimmed, empty ones dropped.
juce::StringArray cocoa_utils_patternlist(const char* patterns);
// Whether the open panel shows the entry: every entry for no patterns; a
// name matching a pattern (case ignored); a symbolic link when it resolves
// to a folder or to a file whose full path matches; any other folder.
bool cocoa_utils_shouldshow(const juce::StringArray& patterns, const juce::File& file);
// Where the document types are read from (tests point it at a bundle of
// their own; "" goes back to the application bundle's).
void cocoa_utils_setinfoplist(const char* path);
