// process_entry.cpp: the runtime's process entry inside libkiv. The runtime
// executable is only a thin caller, so the whole application lives in the
// library that plug-ins bind to. It makes the one KivApplication, whose
// initialise runs the start-up sequence, and runs the message loop as the
// toolkit's runner would, through our own loop: the toolkit's read freed
// memory after a modal loop run from one of its callbacks.

#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "kiv/runtime.h"
#include "shell/kiv_application.h"
#include "shell/quit_signals.h"
#include "toolkit/event_loop.h"
#include "toolkit/utf8_text.h"

// The arguments the toolkit's runner hands it (the application's command
// line, and the executable's file from the first); it declares them in no
// header.
namespace juce {
extern int juce_argc;
extern const char* const* juce_argv;
}  // namespace juce

namespace {

juce::JUCEApplicationBase* kivapplication_create() { return new KivApplication(); }

}  // namespace

extern "C" KIV_API int kiv_runtime_main(int argc, char** argv)
{
    // What the launcher left ignored is read before the toolkit puts in a
    // handler of its own.
    quitsignals_note();
    juce::JUCEApplicationBase::createInstance = &kivapplication_create;
    // The toolkit makes its argument strings as UTF-8 unchecked (and the
    // executable's file from the first), so it is handed them well-formed.
    // They live until the toolkit's runner returns, at the end of the run.
    std::vector<std::string> args;
    std::vector<const char*> pointers;
    for (int i = 0; i < argc; i++)
        args.push_back(utf8_string(argv[i]).toStdString());
    for (const std::string& a : args)
        pointers.push_back(a.c_str());
    pointers.push_back(nullptr);
    // What the toolkit's runner does, with our loop in place of its own.
    juce::juce_argc = argc;
    juce::juce_argv = pointers.data();
    juce::ScopedJuceInitialiser_GUI toolkit;
    const std::unique_ptr<juce::JUCEApplicationBase> app(kivapplication_create());
    if (!app->initialiseApp())
        return app->shutdownApp();
    toolkit_dispatch_until(-1);
    return app->shutdownApp();
}

extern "C" KIV_API short kiv_runtime_startup(void) { return kiv_startup(); }
