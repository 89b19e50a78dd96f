// own_folder.cpp: the check of a folder that holds the user's private files.
// A folder another user made first, or one they may write, would let them
// plant links under the names of those files, or read them.

#include "platform/own_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::string own_folder_fault(const std::string& path, mode_t mode)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return path + " is a link";
    if (!S_ISDIR(st.st_mode))
        return path + " is not a folder";
    if (st.st_uid != ::geteuid())
        return path + " belongs to another user";
    if (mode ? (st.st_mode & 07777) != mode : (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char octal[16];
        std::snprintf(octal, sizeof octal, "%04o", (unsigned)(st.st_mode & 07777));
        return path + " has mode " + octal + (mode ? "" : ", which lets other users write it");
    }
    return "";
}
