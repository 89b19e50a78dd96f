// pending.h: what the built modules need of projects before they are built.
#pragma once

extern "C" {

void project_shutdown(void);

}  // extern "C"
