// kivzlib_limits.h: the most that "unzip" takes out of one archive. An
// external bundle holds tens of files and a few MB; the bounds leave room for
// large ones while an archive that would fill the disk or the folder is
// refused before anything is written.
#pragma once

constexpr long long k_unzip_max_members = 10000;
constexpr long long k_unzip_max_bytes = 256LL * 1024 * 1024;

// The most "unkivzip" takes out of one zipped project, unless lowered with
// "setunkivziplimits". A project may hold large media, so the bound on bytes
// is high; it is counted from the bytes actually written.
constexpr long long k_unkivzip_max_members = 100000;
constexpr long long k_unkivzip_max_bytes = 8LL * 1024 * 1024 * 1024;
