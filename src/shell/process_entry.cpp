// process_entry.cpp: the runtime's process entry inside libkiv. The runtime
// executable is only a thin caller, so the whole application lives in the
// library that plug-ins bind to. The toolkit's runner makes the one
// KivApplication, whose initialise runs the start-up sequence.

#include <string>
#include <vector>

#include "app/startup.h"
#include "kiv/runtime.h"
#include "shell/kiv_application.h"
#include "shell/quit_signals.h"
#include "toolkit/utf8_text.h"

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
    return juce::JUCEApplicationBase::main(argc, pointers.data());
}

extern "C" KIV_API short kiv_runtime_startup(void) { return kiv_startup(); }
