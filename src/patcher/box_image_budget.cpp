// box_image_budget.cpp: the bytes every cached box image holds together,
// counted against one budget as the images are made and freed.

#include "patcher/box_image_budget.h"

#include <atomic>

namespace {

std::atomic<size_t> s_held{0};

}  // namespace

bool boximage_reserve(size_t bytes)
{
    size_t held = s_held.load(std::memory_order_relaxed);
    do {
        if (held > kBoxImageBudget || bytes > kBoxImageBudget - held)
            return false;
    } while (!s_held.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}

void boximage_release(size_t bytes) { s_held.fetch_sub(bytes, std::memory_order_relaxed); }

size_t boximage_held(void) { return s_held.load(std::memory_order_relaxed); }
