// pending.h: what the kernel and the other layers take from the application
// shell, gathered in one include.
#pragma once

// ---- the system log, alerts, time, keys and the pointer ----
#include "platform/input_state.h"
#include "shell/alerts.h"
#include "shell/input_queries.h"
#include "kiv/systime.h"

// ---- the start-up window, the about box, templates and preference editors ----
#include "shell/about_box.h"

// ---- the calendar (fast path cache dump, database wrapper) ----
#include "shell/systime_internal.h"
// ---- menus, commands and the menu bar ----
#include "shell/menus_internal.h"
// ---- the font and colour panels ----
#include "shell/panels.h"
// ---- the preferred language and language names (translation) ----
#include "shell/languages.h"
// ---- the dialogs and the dialog switch ----
#include "shell/jdialog.h"
