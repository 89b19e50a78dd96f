// collective_merge.h: comparing an open collective's entries with the disk
// files of the same names, and writing the chosen versions to disk.
#pragma once

#include "kiv/kernel.h"
#include "kiv/collectives.h"

extern "C" {

// ---- merging with disk files ----

// Merge states, in the order they are tested.
enum {
    XPCENTRY_MERGE_NOTONDISK = 1,
    XPCENTRY_MERGE_COLLECTIVENEWER = 2,
    XPCENTRY_MERGE_DISKNEWER = 3,
    XPCENTRY_MERGE_OTHERSIZE = 4,
    XPCENTRY_MERGE_SAME = 5
};

// Merge actions.
enum {
    XPCENTRY_ACTION_NONE = 0,
    XPCENTRY_ACTION_LEAVE = 1,
    XPCENTRY_ACTION_USECOLLECTIVE = 2,
    XPCENTRY_ACTION_USEDISK = 3
};

// One merge (or comparison): folders are made at most once each, 0 until then.
typedef struct xpcentrymerge {
    t_xpcoll* m_coll;
    t_object* m_object;       // told about patchers kept from disk; may be null
    long m_flags;             // bit 0: the top-level entry too; bit 1: stay inside the device folder
    t_symbol* m_devicename;
    short m_parent;
    const char* m_folder;     // may be null
    short m_outer;
    short m_device;
    short m_discarded;
} t_xpcentrymerge;

long xpcoll_initmerge(t_xpcoll* x, long flags);
long xpcentry_initmerge(t_xpcentry* e, t_xpcentrymerge* m);
long xpcentry_mergestate(t_xpcentry* e);
long xpcentry_isconflict(t_xpcentry* e);
long xpcentry_isunresolvedconflict(t_xpcentry* e);
long xpcentry_mergeaction(t_xpcentry* e);
void xpcentry_setmergeaction(t_xpcentry* e, long action);
long xpcoll_numconflicts(t_xpcoll* x);
long xpcoll_numunresolvedconflicts(t_xpcoll* x);
void xpcoll_updatenumconflicts(t_xpcoll* x);
void xpcoll_dirtynumconflicts(t_xpcoll* x);
long xpcentry_countconflicts(t_xpcentry* e, void* counts);
long xpcoll_nummergeaction(t_xpcoll* x, long action);
long xpcoll_nummergeactionusecollective(t_xpcoll* x);
long xpcoll_nummergeactionusedisk(t_xpcoll* x);
long xpcentry_countmergeaction(t_xpcentry* e, void* counts);
long xpcoll_merge(t_xpcoll* x, t_object* obj, short parent, const char* folder, long flags);
void xpcentry_merge(t_xpcentry* e, t_xpcentrymerge* m);
short xpcentrymerge_createdevicefilesfolder(t_xpcentrymerge* m);
short xpcentrymerge_creatediscardedfilesfolder(t_xpcentrymerge* m);
void xpcentrymerge_adddevicefilesfoldertosearchpath(t_xpcentrymerge* m);
long xpcentry_ismachosubfile(t_xpcentry* e);
// Copies the entry's bundle from its disk place into dest: 0, or -1.
short xpcoll_copymachoextern(t_xpcoll* x, t_xpcentry* e, short dest);
// The "xpcoll" class's merge messages.
void xpcoll_addmergemethods(t_class* c);

}  // extern "C"
