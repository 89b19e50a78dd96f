// audio_external_test.cpp: a bundle linked to libkiv alone uses the audio
// glue classes by name, as an audio external does; this binary answers for
// libkiv.so, so the bundle binds to the classes registered here.

#include <dlfcn.h>

#include "audioglue/audio_glue_fixture.h"
#include "kiv/bundle.h"
#include "files/temp_tree.h"
#include "support/bundle_host.h"

namespace {

struct ExternalRun {
    const char* path;
    long opened;
    long format;
    long length;
    float values[4];
    long typecount;
};

TEST(AudioExternal, ABundleMakesTheClassesByNameAndCallsThem)
{
    ASSERT_TRUE(binary_serves_as_libkiv());
    jsoundfile_initclass();
    jaudiowrapper_initclass();
    TempTree tree;
    const std::string path = tree.path("external.raw");
    write_bytes(path, "");  // named by path, the file must exist
    ExternalRun run{path.c_str(), -1, 0, 0, {}, 0};
    void* handle = dlopen(KIV_AUDIO_EXTERNAL_BUNDLE "/Contents/Linux/audioexternal.so",
                          RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = (t_bundle_main)dlsym(handle, "main");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(&run), 0);
    dlclose(handle);
    EXPECT_EQ(run.opened, 0);
    EXPECT_EQ(run.format, (long)KIV_FOURCC('D', 'A', 'T', 'A'));
    EXPECT_EQ(run.length, 4);
    EXPECT_EQ(std::vector<float>(run.values, run.values + 4),
              (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
    EXPECT_GE(run.typecount, 1);  // ALSA at least
}

}  // namespace
