// kiv_recent.cpp: the application object's recent-items messages: filling
// the menus, opening a chosen item, and sending the lists.

#include "app/kiv_internal.h"
#include "files/recent_internal.h"
#include "kiv/atoms.h"
#include "kiv/memory.h"

namespace {

void kiv_recentfile(t_kiv*, t_symbol* type, t_symbol* pathname, t_atom_long time)
{
    recent_recentfile(type, pathname, time);
}

void kiv_recentproject(t_kiv*, t_symbol* type, t_symbol* pathname, t_atom_long time)
{
    recent_recentproject(type, pathname, time);
}

// Menu fills: (menu, command).
void kiv_listrecent(t_kiv*, t_object* menu, t_object* command) { recent_enumerate(menu, command); }

void kiv_listrecentprojects(t_kiv*, t_object* menu, t_object* command)
{
    recent_project_enumerate(menu, command);
}

// Menu commands: the second argument is the chosen item's ID.
void kiv_openrecent(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    // The ID sits in the second argument, so a message with fewer than two is dropped.
    // recent_fromcmd turns the ID into the entry that recent_openentry takes; project IDs go
    // through recent_project_fromcmd instead, so the two menus must not share a handler.
    if (ac >= 2 && av)
        recent_openentry(recent_fromcmd(atom_getlong(av + 1)));
}

void kiv_openrecentproject(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    if (ac >= 2 && av)
        recent_openentry(recent_project_fromcmd(atom_getlong(av + 1)));
}

void kiv_recentbyname(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    // The name must arrive as a symbol; a number in first place is ignored instead of being read
    // as a name.
    if (ac >= 1 && av && atom_gettype(av) == A_SYM)
        recent_openentry(recent_fromname(atom_getsym(av)));
}

void kiv_recentprojectbyname(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    if (ac >= 1 && av && atom_gettype(av) == A_SYM)
        recent_openentry(recent_project_fromname(atom_getsym(av)));
}

// Each path name goes to the receiver as a message of its own, in list order.
void kiv_sendlist(t_symbol* receiver, void (*getlist)(long*, t_atom**))
{
    // Shared by both list messages: getlist is the only thing that differs. Both outputs start
    // empty, so a getlist that fills in nothing sends nothing and frees nothing.
    long count = 0;
    t_atom* list = nullptr;
    getlist(&count, &list);
    // The path itself is the message selector and carries no arguments, so a list of three paths
    // reaches the receiver as three messages.
    for (long i = 0; list && i < count; i++)
        kiv_reply(receiver, atom_getsym(list + i), 0, nullptr);
    // The array handed back by getlist belongs to this function, and is released only after the
    // last reply has read its symbol.
    if (list)
        sysmem_freeptr(list);
}

void kiv_sendrecentlist(t_kiv*, t_symbol* receiver) { kiv_sendlist(receiver, recent_getlist); }

void kiv_sendrecentprojectlist(t_kiv*, t_symbol* receiver)
{
    kiv_sendlist(receiver, recent_project_getlist);
}

const t_kiv_message s_messages[] = {
    {"recentfile", (method)kiv_recentfile},
    {"recentproject", (method)kiv_recentproject},
    {"listrecent", (method)kiv_listrecent},
    {"listrecentprojects", (method)kiv_listrecentprojects},
    {"openrecent", (method)kiv_openrecent},
    {"openrecentproject", (method)kiv_openrecentproject},
    {"recentbyname", (method)kiv_recentbyname},
    {"recentprojectbyname", (method)kiv_recentprojectbyname},
    {"sendrecentlist", (method)kiv_sendrecentlist},
    {"sendrecentprojectlist", (method)kiv_sendrecentprojectlist},
};

}  // namespace

// Hands out the table itself, not a copy; it is static, so the pointer stays good for the life of
// the process. The count may be left out by passing null.
extern "C" const t_kiv_message* kiv_recent_messages(long* count)
{
    if (count)
        *count = (long)(sizeof(s_messages) / sizeof(s_messages[0]));
    return s_messages;
}
