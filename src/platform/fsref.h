// fsref.h: our platform reference of a file or folder. Identity is (device,
// inode) of the item itself with its interned real path, which is also how
// the item is reached again. The last component is never followed when the reference is made
// without resolution, so a reference can name a symbolic link (our alias).
#pragma once

#include <sys/stat.h>

#include "kiv/paths.h"

extern "C" {

// 0, or the file layer's code for the failure (-43 when the item is missing).
// With follow set, a symbolic link at the end is resolved (chains followed).
short fsref_frompath(const char* posixpath, t_fsref* out, long follow);
// The reference of an item already reached and looked at (a walk by
// descriptors): the path as walked, which holds no link, and its stat. The
// disk is not asked again, so a name changed since cannot redirect it.
short fsref_fromstat(const char* realpath, const struct stat* st, t_fsref* out);
// The named item in the folder, matched ignoring case with an exact match
// first; follow as above.
short fsref_child(const t_fsref* folder, const char* name, t_fsref* out, long follow);
short fsref_parent(const t_fsref* ref, t_fsref* out);
// Resolves a symbolic link in place (chains followed when chains is set);
// a reference that is no link stays as it is. 0, or -43 for a broken link.
short fsref_resolvealias(t_fsref* ref, long chains, long* isfolder, long* wasalias);

long fsref_isvalid(const t_fsref* ref);
// Both name the same item: same device, inode and real path.
long fsref_equal(const t_fsref* a, const t_fsref* b);
long fsref_isfolder(const t_fsref* ref);
long fsref_isalias(const t_fsref* ref);
// The root folder of the volume ("/": its parent is itself).
long fsref_isroot(const t_fsref* ref);

// The real path as the disk spells it (for system calls); "" when unset.
const char* fsref_path(const t_fsref* ref);
// The path / the last component in composed form, bounded by size: 0, or -1
// when it does not fit or the reference is unset.
short fsref_getpath(const t_fsref* ref, char* out, long size);
short fsref_getname(const t_fsref* ref, char* out, long size);
// lstat of the item, refreshed: 0 or the code.
short fsref_stat(const t_fsref* ref, struct stat* st);

}  // extern "C"
