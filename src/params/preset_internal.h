// preset_internal.h: the preset box's record and what its slot logic and its
// grid (painting and the mouse) share.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <vector>

#include "kiv/geometry.h"
#include "kiv/jbox.h"
#include "kiv/kernel.h"

// Slot numbers run from 1 to this; saved data naming any other is skipped.
constexpr t_atom_long kPresetMaxSlots = 2048;
constexpr size_t kPresetNameMax = 512;
constexpr size_t kPresetMaxTypes = 64;

struct PresetSlot {
    char stored = 0;
    char legacy_byte = 0;
    // Records [length, object, class name, selector, arguments...]; a new
    // slot holds one 0.
    std::vector<t_atom> data;
};

struct t_jpreset {
    t_jbox b;
    char embed;
    char recalling;
    char store_pending;
    char showtrack;
    char legacy_pending;
    char reformat_pending;
    t_atom_long current;
    t_atom_long pressed;
    t_atom_long hover;
    std::vector<PresetSlot>* slots;
    t_symbol* file_type;
    void* recalled_outlet;
    void* stored_outlet;
    void* exclude_outlet;
    void* include_outlet;
    t_atom_long spacing;
    t_atom_long bubblesize;
    t_atom_long margin;
    t_jrgba bgcolor;
    t_jrgba bordercolor;
    t_jrgba textcolor;
    t_jrgba circlecolor;
    t_jrgba emptycolor;
    t_jrgba stored1;
    t_jrgba stored2;
    t_jrgba active1;
    t_jrgba active2;
    t_jrgba clicked1;
    t_jrgba clicked2;
    t_symbol* storage_name;
    t_object* storage;
    t_object* storage_box;
    t_atom_long save_only;
    // The objects the records hold, each attached so that its freeing
    // nulls its records.
    std::set<t_object*>* attached;
};

// The old-format list that "#N vpreset" makes and the next preset takes.
struct t_vpreset {
    t_object ob;
    std::vector<PresetSlot>* slots;
};

// Calls fn for each whole record of the data, in order, and stops at the
// first whose length is below 4 or runs past the end.
void preset_walk_records(const std::vector<t_atom>& data,
                         const std::function<void(size_t at, size_t length)>& fn);

void jpreset_store(t_jpreset* x, t_atom_long n);
void jpreset_execute(t_jpreset* x, t_atom_long n);
void jpreset_clear(t_jpreset* x, t_atom_long n);
// 0 clicked, 1 active, 2 stored, 3 empty.
long jpreset_getstate(t_jpreset* x, t_atom_long n);

// The grid's geometry for a box of that size.
struct PresetGrid {
    long columns;
    long rows;
    double pitch;
};
PresetGrid jpreset_grid(const t_jpreset* x, double width, double height);
// The slot under a point of the box.
t_atom_long jpreset_slot_at(const t_jpreset* x, const PresetGrid& g, double px, double py);
// The bubble of slot n.
t_rect jpreset_bubble(const t_jpreset* x, const PresetGrid& g, t_atom_long n);

// Adds paint, the mouse methods and getdrawparams.
void jpreset_grid_addmethods(t_class* c);
