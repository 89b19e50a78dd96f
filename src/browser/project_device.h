// project_device.h: device projects of the host edition, carried inside their
// device patcher, and new projects made in a folder of their own.
// Main thread only.
#pragma once

#include "browser/project.h"
#include "kiv/base.h"
#include "kiv/dictionary.h"

extern "C" {

// A device project for the device patcher; null outside the host edition.
// Handed to outside code.
KIV_API t_object* project_newfromdevice(t_symbol* name, t_object* patcher);
// The device project a device patcher's "project" dictionary describes; null
// outside the host edition or for a patcher without a device name.
t_object* project_newfrompatcherdictionary(t_object* patcher, t_dictionary* d);
// Makes the project the patcher's own (freeing one it had) and gives it an
// item standing for the patcher.
void project_embed_in_existing_patcher(t_project* x, t_object* patcher);

// A new project in a new folder `name` of `folder`; name holds PATH_NAME_SIZE
// bytes and receives the name taken. With replace an empty folder of that
// name is reused; one with content, or a file of that name, is refused.
t_project* project_newatpath(char* name, short folder, long noautoopen, long replace);
// Asks for a name and a folder, then makes the project there.
t_project* project_newfrommenu(void);
// Refused in this edition, which saves no patcher.
t_project* project_newfrompatcher(t_object* patcher);

}  // extern "C"
