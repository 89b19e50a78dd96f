// menu_commands.h: the application object's menu messages, by name, for its
// class set-up.
#pragma once

#include "app/kiv_internal.h"
#include "shell/menus_internal.h"

extern "C" {
const t_kiv_message* kiv_menu_messages(long* count);
// Test access: how often "optionsdirty" marked the preferences changed.
long kiv_optionsdirty_count(void);
// The Window menu filled from these owners instead of the open windows (the
// benchmark has no display).
void interface_listwindows_of(t_object* menu, t_object* command, long count, t_object** owners);
}  // extern "C"
