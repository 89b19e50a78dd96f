// startup_sequence_main.cpp: runs the application's start-up and shutdown in
// a process of its own, as the runtime does, without the unit tests' start-up.
// Console lines go to standard output as "console: TEXT", so the test that
// runs this program sees them beside the system log.
//
// With the arguments "settings DOCUMENT" the run is a short session in
// between: the toolkit is up as in the application, and each settings store
// that is read when first used is used once, as the user would use it.

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/startup.h"
#include "app/sysinfo.h"
#include "files/recent_internal.h"
#include "files/userhistory_internal.h"
#include "graphics/colour_selector.h"
#include "graphics/font_panel.h"
#include "kernel/post_internal.h"
#include "kiv/paths.h"
#include "kiv/recent.h"
#include "kiv/symbols.h"

namespace {

void startup_console(void*, t_object*, long, const char* text)
{
    std::printf("console: %s\n", text ? text : "");
}

// The inspector's recent list and the MIDI driver's file are read at
// start-up and written at shutdown; the other stores wait for their first use.
void use_settings(const char* document)
{
    // An object box entered: the user history.
    userhistory_add(gensym("newobj"), gensym("metro"), gensym("object"), gensym(""));
    // The font panel shown: its recent and favourite lists.
    fontpanel_getinstance();
    // A colour stored in a swatch of the picker.
    {
        ColourSelectorWithSwatches picker(31, 4, 7);
        picker.getNumSwatches();
        picker.setSwatchColour(0, juce::Colours::red);
    }
    // A document opened: the recent files.
    short folder = 0;
    char name[PATH_NAME_SIZE] = "";
    if (document && path_frompathname(document, &folder, name) == 0)
        recent_add(name, folder, KIV_FOURCC('J', 'S', 'O', 'N'), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    post_setobserver(startup_console, nullptr);
    const bool session = argc > 1 && !std::strcmp(argv[1], "settings");
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> toolkit;
    if (session)
        toolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    short result = kiv_startup();
    std::printf("appname: %s\n", g_kiv_appname);
    std::printf("startup: %d\n", result);
    if (session)
        use_settings(argc > 2 ? argv[2] : nullptr);
    kiv_shutdown();
    std::fflush(stdout);
    return result;
}
