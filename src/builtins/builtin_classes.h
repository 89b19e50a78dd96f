// builtin_classes.h: registers the built-in box classes at start-up.
#pragma once

extern "C" {
// Registers every built-in box class, in the order the start-up sequence
// gives; each class registers once.
void builtins_initclasses(void);
}
