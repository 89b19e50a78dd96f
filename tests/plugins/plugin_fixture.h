// plugin_fixture.h: the object plug-ins as a box finds them. The tests put
// the application's extensions folder on the search path and read the
// application's init declarations, then make objects by class name through
// the object creator, so the real bundles load and run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "support/plugin_init.h"
#include "support/patch_fixture.h"

#include "kernel/creation_internal.h"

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
        ASSERT_TRUE(declare_plugin_init_files());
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
