// plugin_fixture.h: the object plug-ins as a box finds them. The tests put
// the application's extensions folder on the search path and read the
// application's init declarations, then make objects by class name through
// the object creator, so the real bundles load and run.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "support/patch_fixture.h"

#include "kernel/creation_internal.h"

// The "kiv objectfile NAME FILE;" lines of an init file, declared as the
// application object declares them.
inline int declare_init_file(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    int declared = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string receiver, selector, object, file;
        words >> receiver >> selector >> object >> file;
        if (receiver != "kiv" || selector != "objectfile" || file.empty())
            continue;
        if (file.back() == ';')
            file.pop_back();
        nametab_add(gensym(object.c_str()), gensym(file.c_str()), nullptr);
        declared++;
    }
    return declared;
}

class PluginTest : public ::testing::Test {
public:
    struct Input {
        long inlet;
        const char* message;
    };

protected:
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the plug-in bundles";
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
        static const bool declared = declare_init_file(KIV_INIT_DIR "/ovk-objectmappings.txt") == 29 &&
                                     declare_init_file(KIV_INIT_DIR "/metro-objectmappings.txt") == 2;
        ASSERT_TRUE(declared);
    }
    void TearDown() override { path_removenamed(0, KIV_PLUGINS_DIR); }

    // Sends each message (into the given inlet) and returns what the probes
    // got, in order.
    std::vector<std::string> run(t_object* x, const std::vector<Input>& inputs)
    {
        for (const Input& in : inputs)
            patch.send(x, in.message, in.inlet);
        return patch.take();
    }

    Patch patch;
};
