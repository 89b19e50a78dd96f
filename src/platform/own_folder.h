// own_folder.h: whether a folder is the user's own, fit to keep private
// files in (settings, sockets, temporary files): a folder, no link, of the
// effective user, that nobody else may write.
#pragma once

#include <string>
#include <sys/types.h>

// Why the folder is not such a folder ("PATH belongs to another user"), or
// "" when it is. With `mode` given its mode must be exactly that; without,
// it must only be writable by its owner alone.
std::string own_folder_fault(const std::string& path, mode_t mode = 0);
