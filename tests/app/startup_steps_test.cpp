// startup_steps_test.cpp: the start-up steps this layer owns, run alone.

#include <gtest/gtest.h>

#include "app/standalone.h"
#include "app/startup.h"
#include "kernel/qelem_internal.h"
#include "support/queue_drain.h"

namespace {

// Runs kernel_init with standalone mode off and on, expecting 0 and 1 queued elements. Draining
// first makes the count that call's own; the saved mode returns at the end.
TEST(StartupSteps, KernelInitQueuesTheFileCheckOnlyInStandaloneMode)
{
    const struct {
        short standalone;
        long queued;
    } cases[] = {{0, 0}, {1, 1}};
    short saved = kiv_getstandalone();
    for (const auto& c : cases) {
        drain_queue();
        kiv_setstandalone(c.standalone);
        kernel_init();
        EXPECT_EQ(qelem_queue_count(), c.queued) << c.standalone;
        drain_queue();
    }
    kiv_setstandalone(saved);
}

}  // namespace
