// filedb_state.h: the file database's process-wide state, shared by the
// store and the indexer.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "kiv/base.h"
#include "kiv/pathlists.h"
#include "kiv/systhread.h"

struct t_pathcache_state {
    std::atomic<t_object*> db{nullptr};
    std::string filename;    // the database file's name
    std::string nativepath;  // its rooted native path
    short prefspath = 0;
    bool usetransactions = false;
    long log = 0;

    std::atomic<bool> freeing{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> updating{false};  // inside pathcache_update
    std::atomic<bool> initialbuild{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> launched{false};
    std::atomic<bool> roles_defined{false};
    // The file's integrity is checked once per database object: while we
    // hold it open nobody else writes it, and the check reads the whole
    // file, on the main thread, at every pass.
    std::atomic<bool> integrity_checked{false};

    std::mutex init_lock;
    bool inited = false;

    // The worker threads; never both at once.
    std::mutex thread_lock;
    t_systhread update_thread = 0;
    t_systhread addfolder_thread = 0;
    std::atomic<bool> pass_running{false};
    std::atomic<bool> addfolder_running{false};
    t_pathlink* pass_list = nullptr;  // the pass's copy of the search list

    void* addfolder_q = nullptr;
    void* virtual_q = nullptr;
};

extern t_pathcache_state g_pc;

void* pathcache_update_do(void* unused);
void pathcache_role_add(t_symbol* role, long showsuffix);
void pathcache_roles_clear(void);
void pathcache_roledefs_clear(void);
void pathcache_types_clear(void);
void pathcache_filters_clear(void);
void pathcache_queues_clear(void);
void pathcache_bind_ready(void);
