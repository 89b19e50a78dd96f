// process_entry.cpp: the runtime's process entry inside libkiv. The runtime
// executable is only a thin caller, so the whole application lives in the
// library that plug-ins bind to. The toolkit's runner makes the one
// KivApplication, whose initialise runs the start-up sequence.

#include "app/startup.h"
#include "kiv/runtime.h"
#include "shell/kiv_application.h"
#include "shell/quit_signals.h"

namespace {

juce::JUCEApplicationBase* kivapplication_create() { return new KivApplication(); }

}  // namespace

extern "C" KIV_API int kiv_runtime_main(int argc, char** argv)
{
    // What the launcher left ignored is read before the toolkit puts in a
    // handler of its own.
    quitsignals_note();
    juce::JUCEApplicationBase::createInstance = &kivapplication_create;
    return juce::JUCEApplicationBase::main(argc, (const char**)argv);
}

extern "C" KIV_API short kiv_runtime_startup(void) { return kiv_startup(); }
