// jdrag_internal.h: the drag model's records and the calls of the
// application that make, read and drop drags.
#pragma once

#include <cstdint>

#include "kiv/kernel.h"
#include "kiv/jdrag.h"
#include "kiv/linklist.h"

struct t_jdrag {
    t_object ob;
    t_linklist* items;    // of t_dragitem; every drag the system makes holds one
    t_linklist* actions;  // of t_dropaction, offered by the current target
    int32_t globalx, globaly;
    int32_t locationx, locationy;
    int64_t selectdropped;
    t_object* anchorbox;
    t_linklist* inquiry;  // of t_draginquiry; non-null in inquiry mode
    int32_t inquirydone;
};

struct t_dragitem {
    t_object ob;
    t_object* source;
    void* second;
};

struct t_dropaction {
    t_object ob;
    t_jdrag* owner;
    char* description;
    t_symbol* selector;
    t_object* receiver;
    void* arg;
};

struct t_draginquiry {
    t_symbol* role;
    t_symbol* message;
};

extern "C" {

void jdrag_initclass(void);
t_jdrag* jdrag_new(void);
void jdrag_free(t_jdrag* x);
void jdrag_addsource(t_jdrag* x, t_object* source, void* second);
const char* jdrag_tostring(t_jdrag* x);
// The drag named by a "%p" text while it exists, else null.
t_jdrag* jdrag_fromstring(const char* text);
void jdrag_clearactions(t_jdrag* x);
// A new array (sysmem_freeptr it) of each item's name.
void jdrag_attribute_getnames(t_jdrag* x, long* count, t_atom** names);
// The item's file name without folders or a document suffix.
t_symbol* jdrag_getitemsymbol(t_jdrag* x, long index);
// The roles the object accepts while unlocked: a new list of inquiry
// records (jdrag_freeinquirylist) or the answer of its "getfilesquery".
long jdrag_inquire(t_object* obj, t_linklist** list);
void jdrag_freeinquirylist(t_linklist* list);
// Runs one drop: the first action, the second with Option, or one chosen
// from a menu when there are more than two.
void jdrag_process_drop(t_jdrag* x, t_object* receiver, t_object* view, t_symbol* selector,
                        double px, double py);
// The option key for the drop; set by the view's toolkit side.
void jdrag_setoptiondown(long down);
t_symbol* jdrag_color_tostring(double red, double green, double blue, double alpha);

}  // extern "C"
