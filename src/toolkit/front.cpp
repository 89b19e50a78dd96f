// front.cpp: the toolkit's own, round-trip-free answer to whether one of
// our windows may be in front.

#include "toolkit/front.h"

#include <juce_gui_basics/juce_gui_basics.h>

long toolkit_behind(void)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm)
        return 1;
    // Off its thread the toolkit's own state cannot be read safely.
    return mm->isThisTheMessageThread() && !juce::Process::isForegroundProcess() ? 1 : 0;
}
