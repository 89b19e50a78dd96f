// patcher_classes.h: registers the patcher model's classes at start-up.
#pragma once

extern "C" {
// The patcher, its cords, text fields, object boxes, placeholders, message
// and comment boxes and inlet and outlet boxes; each registers once.
void jpatcher_initclasses(void);
}
