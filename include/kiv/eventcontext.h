/* eventcontext.h: why the code running now runs (start-up, a user action, a
   queue element, a clock, MIDI input, loading ...), one nested context per
   thread, and the user gesture spanning one mouse interaction with a box. */
#ifndef KIV_EVENTCONTEXT_H
#define KIV_EVENTCONTEXT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Kinds. Kind 9 (parameter setting) and kind 10 (pasting patcher contents)
   have no name of their own and report as "class_other". */
enum {
    class_unknown = 0,
    class_startup = 1,
    class_ui = 2,
    class_queue = 3,
    class_scheduler = 4,
    class_sysqueue = 5,
    class_audio = 6,
    class_midi = 7,
    class_loading = 8
};

/* Variants. Parameter setting uses 0x901 to 0x905. */
enum {
    variant_none = 0,
    variant_command = 0x100,
    variant_mouse = 0x200,
    variant_keyboard = 0x300,
    variant_entertext = 0x301,
    variant_paint = 0x302,
    variant_window = 0x303,
    variant_construction = 0x400,
    variant_loadbang = 0x401
};

/* Valid only until its end: readers must not keep it. */
typedef struct _eventcontext {
    long kind;
    long variant;
    void* data;
    struct object* object;
    struct _eventcontext* previous;
    /* 1 while a pool record is taken; always 0 in heap records. Accessed
       atomically only. */
    uint32_t inuse;
} t_eventcontext;

KIV_STATIC_ASSERT(sizeof(t_eventcontext) == 48, "event context record is 48 bytes");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, previous) == 32, "previous link fifth");
KIV_STATIC_ASSERT(offsetof(t_eventcontext, inuse) == 40, "in-use word last");

/* The new record, now the calling thread's current context. */
KIV_API t_eventcontext* eventcontext_begin(long kind, long variant, void* data,
                                           struct object* object);
/* Ends the calling thread's current context; the previous one becomes current. */
KIV_API void eventcontext_end(void);
KIV_API t_eventcontext* eventcontext_get(void);
/* Makes the record (or none) current without touching it; returns the one
   that was current. */
KIV_API t_eventcontext* eventcontext_set(t_eventcontext* context);

typedef struct _usergesture t_usergesture;
typedef void (*t_usergesture_fn)(void* arg);

/* A new gesture record made current; a gesture that was current is replaced
   without being ended. Kind 1 is a mouse gesture on a box. */
KIV_API t_usergesture* usergesture_begin(long kind);
/* Runs the current gesture's subscribers in the order added and frees it. */
KIV_API void usergesture_end(void);
/* 1 when added to the current gesture; 0 without a gesture or when the same
   function and argument are listed already. */
KIV_API long usergesture_add_navo_undo_subscriber(t_usergesture_fn fn, void* arg);

KIV_EXTERN_C_END

#endif
