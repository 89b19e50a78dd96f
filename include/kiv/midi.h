/* midi.h: the MIDI system as drivers and MIDI objects see it. Ports are
   records that drivers keep pointers to, and drivers are objects whose first
   fields after the header the system reads, so both layouts are fixed. */
#ifndef KIV_MIDI_H
#define KIV_MIDI_H

#include <stddef.h>

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _midiport t_midiport;

/* A driver's send function: (driver, port, count 1-3, byte 1, byte 2, byte 3). */
typedef void (*t_midisendfn)(t_object* driver, t_midiport* port, long count, long b1, long b2,
                             long b3);

/* The head of every driver object. */
typedef struct _mididriver {
    t_object ob;
    t_symbol* name;    /* the driver's name: its preferences file, listings */
    char accepted;     /* set while answering mididriverinfo to take part */
    char pad[7];
    t_midisendfn sendfn;
} t_mididriver;

KIV_STATIC_ASSERT(offsetof(t_mididriver, name) == 32, "driver name after the header");
KIV_STATIC_ASSERT(offsetof(t_mididriver, accepted) == 40, "accepted flag at 40");
KIV_STATIC_ASSERT(offsetof(t_mididriver, sendfn) == 48, "send function at 48");

struct _midiport {
    t_symbol* name;       /* compared by identity */
    t_object* driver;     /* null once the port was deleted */
    t_atom_long driverref;
    t_atom_long id;
    short abbrev;         /* 0 none, 1 "a" ... 26 "z" */
    short offset;         /* channel offset, a multiple of 16 */
    char enabled;
    char dynamic;
    char saved;
    char deletemark;
    t_atom_long data1;
    t_atom_long reserved[2];
    t_atom_long parsekind; /* (status >> 4) & 7 of the last status byte */
    t_atom_long parsechan; /* (status & 15) + offset */
    t_atom_long insysex;
    t_atom_long pktlen;
    unsigned char* pktbytes;
};

KIV_STATIC_ASSERT(sizeof(struct _midiport) == 104, "port record is 104 bytes");
KIV_STATIC_ASSERT(offsetof(struct _midiport, driver) == 8, "driver second");
KIV_STATIC_ASSERT(offsetof(struct _midiport, driverref) == 16, "driverref third");
KIV_STATIC_ASSERT(offsetof(struct _midiport, id) == 24, "id fourth");
KIV_STATIC_ASSERT(offsetof(struct _midiport, abbrev) == 32, "abbrev at 32");
KIV_STATIC_ASSERT(offsetof(struct _midiport, offset) == 34, "offset at 34");
KIV_STATIC_ASSERT(offsetof(struct _midiport, enabled) == 36, "enabled at 36");
KIV_STATIC_ASSERT(offsetof(struct _midiport, deletemark) == 39, "deletemark at 39");
KIV_STATIC_ASSERT(offsetof(struct _midiport, data1) == 40, "data1 at 40");
KIV_STATIC_ASSERT(offsetof(struct _midiport, parsekind) == 64, "parse state at 64");
KIV_STATIC_ASSERT(offsetof(struct _midiport, pktlen) == 88, "packet length at 88");
KIV_STATIC_ASSERT(offsetof(struct _midiport, pktbytes) == 96, "packet bytes at 96");

/* Creation flags of sysmidi_createport. */
enum { MIDIPORT_ENABLED = 1, MIDIPORT_DYNAMIC = 2, MIDIPORT_SAVED = 4 };

/* ---- for drivers ---- */
KIV_API t_midiport* sysmidi_createport(t_atom_long id, t_atom_long driverref, t_symbol* name,
                                       t_object* driver, t_atom_long isinput, t_atom_long flags);
KIV_API t_atom_long sysmidi_uniqueid(void);
/* Any thread. A packet holds one message or one piece of a system
   exclusive; one that does not fit is dropped and counted. */
KIV_API void sysmidi_enqbigpacket(t_midiport* port, const unsigned char* bytes, t_atom_long count,
                                  t_atom_long nostamp, double time);
KIV_API void sysmidi_deletemarked(t_atom_long isinput);
typedef void (*t_midiportfn)(t_midiport* port, void* arg);
KIV_API void sysmidi_iterate(t_midiportfn fn, void* arg, t_atom_long isinput);
KIV_API t_atom_long sysmidi_numinports(void);
KIV_API t_atom_long sysmidi_numoutports(void);
KIV_API t_symbol* sysmidi_indextoname(t_atom_long index, t_atom_long isinput);
KIV_API t_midiport* sysmidi_idtoport(t_atom_long id, t_atom_long isinput);
KIV_API t_midiport* sysmidi_data1toport(t_atom_long data1, t_atom_long isinput);

/* ---- inside the system ---- */
KIV_API void sysmidi_sendbytes(t_midiport* port, t_atom_long count, t_atom_long b1, t_atom_long b2,
                               t_atom_long b3);
KIV_API t_atom_long sysmidi_usingdriver(void);
KIV_API t_atom_long sysmidi_hasdriver(void);
KIV_API void sysmidi_openports(void);
KIV_API t_atom_long sysmidi_inchans(void);
KIV_API t_atom_long sysmidi_outchans(void);
KIV_API t_atom_long sysmidi_parseport(t_symbol* name, t_atom_long isinput, short* abbrev,
                                      short* found);
KIV_API t_object* sysmidi_getinstance(void);
KIV_API void sysmidi_listinfo(void);
KIV_API void sysmidi_setup(void);
KIV_API void sysmidi_resume(void);
KIV_API void sysmidi_suspend(void);
KIV_API void sysmidi_critical_enter(void);
KIV_API void sysmidi_critical_exit(void);

KIV_API t_midiport* sysmidi_nametoport(t_symbol* name, t_atom_long isinput);
KIV_API t_atom_long sysmidi_nametoid(t_symbol* name, t_atom_long isinput);
KIV_API t_symbol* sysmidi_idtoname(t_atom_long id, t_atom_long isinput);
KIV_API t_atom_long sysmidi_idtooffset(t_atom_long id, t_atom_long isinput);
KIV_API t_atom_long sysmidi_idtoindex(t_atom_long id, t_atom_long isinput);
KIV_API t_midiport* sysmidi_abbrevtoport(t_atom_long abbrev, t_atom_long isinput);
KIV_API t_atom_long sysmidi_abbrevtoid(t_atom_long abbrev, t_atom_long isinput);
KIV_API t_midiport* sysmidi_offsettoport(t_atom_long offset, t_atom_long isinput);
KIV_API t_atom_long sysmidi_offsettoid(t_atom_long offset, t_atom_long isinput);
KIV_API t_atom_long sysmidi_chantoid(t_atom_long channel, t_atom_long isinput);
KIV_API t_atom_long sysmidi_rawport(t_atom_long n, t_atom_long isinput);
KIV_API t_midiport* sysmidi_indextoport(t_atom_long index, t_atom_long isinput);
KIV_API t_atom_long sysmidi_indextoid(t_atom_long index, t_atom_long isinput);
KIV_API t_atom_long sysmidi_porttoindex(t_midiport* port, t_atom_long isinput);
KIV_API t_atom_long sysmidi_numdriverports(t_object* sysmidi, t_object* driver, t_atom_long isinput);
KIV_API t_midiport* sysmidi_indextodriverport(t_object* sysmidi, t_object* driver,
                                              t_atom_long index, t_atom_long isinput);
KIV_API t_object* sysmidi_idtodriver(t_object* sysmidi, t_atom_long id, t_atom_long isinput);

/* Port menus. flags bit 0: no "All Devices by Channel" item. The dialogs
   answer 1 when a choice was made (*port null for all devices). The item
   list is an array of symbols the caller frees with sysmem_freeptr. */
KIV_API long sysmidi_inputdialog(t_symbol* classname, long flags, t_midiport** port);
KIV_API long sysmidi_outputdialog(t_symbol* classname, long flags, t_midiport** port);
KIV_API t_symbol** sysmidi_listportitems(long flags, t_midiport* current, long isinput,
                                         long* count, t_symbol*** items);

KIV_EXTERN_C_END

#endif
