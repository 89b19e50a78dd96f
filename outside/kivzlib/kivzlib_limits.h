// kivzlib_limits.h: the most that "unzip" takes out of one archive. An
// external bundle holds tens of files and a few MB; the bounds leave room for
// large ones while an archive that would fill the disk or the folder is
// refused before anything is written.
#pragma once

constexpr long long k_unzip_max_members = 10000;
constexpr long long k_unzip_max_bytes = 256LL * 1024 * 1024;
