// filedb_readers.h: the file database for readers outside the files module.
// They share the store's one connection instead of opening their own, so
// they see the rows a running pass means rather than its half-written marks.
#pragma once

#include <initializer_list>

#include "kiv/base.h"

// Whether the store has its database open.
bool pathcache_isopen(void);
// Runs one statement that only reads, every value bound to a "?": 0 with a
// result (the caller frees it), -1 while the store is off, else the
// database's code.
long pathcache_read(t_object** result, const char* sql, std::initializer_list<const char*> values);
