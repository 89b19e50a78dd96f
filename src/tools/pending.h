// pending.h: what the system needs of the tool windows not built yet.
#pragma once

#include "kiv/base.h"

#include "tools/clue.h"
#include "tools/console.h"
#include "tools/file_preferences.h"
#include "tools/jed.h"
#include "tools/wiretap.h"

