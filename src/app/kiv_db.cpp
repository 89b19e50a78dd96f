// kiv_db.cpp: the application object's messages to the file database, and
// the "db.enable" setting the database reads.

#include "app/kiv_internal.h"
#include "files/filedb_internal.h"

namespace {

// Connects "db." message names to the file database's own functions through a table that
// kiv_db_messages hands out. Handlers that already take what the message carries are listed
// directly, while reset and flushorphans go through small wrappers that drop the object argument.
// The enable setting is read separately, straight from its global.
void kiv_db_reset(t_kiv*) { pathcache_reset(); }
void kiv_db_flushorphans(t_kiv*) { pathcache_flushorphans(); }
void kiv_db_object_typed(t_kiv* x, t_symbol* s) { pathcache_object_typed(x, s); }
void kiv_db_updatemetadata(t_kiv* x, t_atom_long id) { pathcache_update_metadata_summary(x, id); }

const t_kiv_message kDbMessages[] = {
    {"db.reset", (method)kiv_db_reset},
    {"db.dump", (method)pathcache_dump},
    {"db.log", (method)pathcache_db_log},
    {"db.filter", (method)pathcache_db_filter},
    {"db.flushorphans", (method)kiv_db_flushorphans},
    {"db.object_addinternal", (method)pathcache_object_addinternal},
    {"db.addvirtual", (method)pathcache_addvirtual},
    {"db.object_typed", (method)kiv_db_object_typed},
    {"db.addmetadata", (method)pathcache_addmetadata},
    {"db.addobjectmetadata", (method)pathcache_addobjectmetadata},
    {"db.updatemetadata", (method)kiv_db_updatemetadata},
    {"db.exportmetadata", (method)pathcache_exportmetadata},
    {"db.importmetadata", (method)pathcache_importmetadata},
    {"db.search", (method)pathcache_db_search},
    {"db.simpledocsearch", (method)pathcache_db_simpledocsearch},
};

}  // namespace

// Writes through count without testing it, so the caller must pass a real address; the table is
// static and stays valid.
extern "C" const t_kiv_message* kiv_db_messages(long* count)
{
    *count = (long)(sizeof kDbMessages / sizeof kDbMessages[0]);
    return kDbMessages;
}

// Reads the global on each call, so a changed setting shows at once.
extern "C" long kiv_getenabledatabase(void) { return g_kiv_enabledatabase; }
