// audio_engine.cpp: loading the outside audio engine. The engine is not part
// of the system: start-up only finds "KivAudioAPI.framework" among the
// application's private frameworks and calls its "z_sysinit" once; without
// it the system runs with no engine.

#include <cstring>
#include <string>

#include "app/startup.h"
#include "kiv/post.h"
#include "platform/cfbundle.h"

namespace {

// Main thread only: loaded at start-up, released at shutdown.
t_cfbundle* s_ad_bundle = nullptr;

}  // namespace

extern "C" void ad_load(void)
{
    char folder[4096];
    if (cfbundle_privateframeworksfolder(folder, sizeof folder) != 0) {
        post("unable to get frameworks URL to load audio lib!");
        return;
    }
    std::string url = folder;
    if (url.empty() || url.size() + sizeof "/KivAudioAPI.framework" > sizeof folder) {
        post("unable to get URL for audio lib bundle!");
        return;
    }
    if (url.back() != '/')
        url += '/';
    url += "KivAudioAPI.framework";
    // A second load would leak the first handle; keep the one we have.
    if (!s_ad_bundle)
        s_ad_bundle = cfbundle_create(url.c_str());
    if (!s_ad_bundle) {
        post("unable to create bundle for audio lib!");
        return;
    }
    auto z_sysinit = reinterpret_cast<long (*)(long)>(cfbundle_getfunction(s_ad_bundle, "z_sysinit"));
    if (!z_sysinit) {
        post("unable to get init function from audio lib!");
        return;
    }
    z_sysinit(0);
}

extern "C" void ad_unload(void)
{
    if (!s_ad_bundle)
        return;
    cfbundle_release(s_ad_bundle);
    s_ad_bundle = nullptr;
}
