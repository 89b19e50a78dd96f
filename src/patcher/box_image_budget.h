// box_image_budget.h: one budget of bytes shared by every cached image of a
// box: the image a box component is buffered in and the boxes' layers, in
// every view. Each is bounded by the screens on its own, but a patcher of
// hundreds of screen-sized boxes would still hold gigabytes; a box whose
// image does not fit paints without it.
#pragma once

#include <cstddef>

// The budget: 128 MB, some thirty screens of 1280 by 800 at four bytes a
// pixel.
constexpr size_t kBoxImageBudget = (size_t)128 << 20;

// Counts that many bytes more when they fit within the budget (true), else
// counts nothing (false). Every byte counted is given back by
// boximage_release when its image goes.
bool boximage_reserve(size_t bytes);
void boximage_release(size_t bytes);
// The bytes counted now.
size_t boximage_held(void);
