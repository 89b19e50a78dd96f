// patcher_classes.h: registers the patcher model's classes at start-up.
#pragma once

extern "C" {
// The patcher, its cords, text fields, object boxes, placeholders, message
// and comment boxes and inlet and outlet boxes; each registers once.
void jpatcher_initclasses(void);
// The patcher library's start-up (start-up step 34): its 60 steps in order,
// each announced in the system log; a second call does nothing.
void jpatcher_api_init(void);
// Registers ".json" as a JSON file through the application object.
void jpatcher_registerfileformats(void);
}
