// objectpalette.h: the object palette, the one pop-up patcher of picture
// boxes by category from which a user puts a new object into a patcher
// view, and what its tests look at.
#pragma once

#include <string>
#include <vector>

#include "kiv/base.h"
#include "kiv/jgraphics.h"

extern "C" {

// Builds the palette on first use (later calls only answer) and returns its
// patcher; the instance goes to `out`. A rectangle with a non-zero width or
// height is kept whole; else the model's size applies.
t_object* objectpalette_startup(t_object** out, const t_rect* rect);
// A start-up step: the palette keeps no preference of its own (the view
// keeps its rectangle).
void objectpalette_definepreferences(void);

}  // extern "C"

// The grid for n pictures in a palette rectangle with the model's spacing.
struct PaletteGrid {
    long rows = 1;
    long columns = 1;
    double cell = 64;
    double xstride = 64, ystride = 64, iconsize = 52;
};
PaletteGrid objectpalette_layout(const t_rect& rect, const t_rect& spacing, long n);

// Test only: what the palette holds now. No message, attribute, preference,
// file or export reaches these.
struct ObjectPaletteState {
    t_object* palette = nullptr;
    t_object* patcher = nullptr;
    t_object* tabs = nullptr;
    t_symbol* current = nullptr;
    t_symbol* remembered = nullptr;
    bool protomode = false;
    long total = 0;
    t_rect rect{0, 0, 0, 0};
    t_rect spacing{0, 0, 0, 0};
    t_jrgba colour{0, 0, 0, 0};
    PaletteGrid grid;
    // Category names in list order, each one's flags and entry actions.
    std::vector<t_symbol*> categories;
    std::vector<long> flags;
    std::vector<std::vector<t_symbol*>> actions;
    std::vector<t_object*> shown;
    std::string search;
};
ObjectPaletteState objectpalette_test_state(void);
// Frees the palette so that the next start-up reads its files again.
void objectpalette_test_reset(void);
