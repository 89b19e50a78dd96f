// helpover.h: the operator help hover: a small borderless patcher under a
// box with the operator's name as a link, a short description and a button
// to the operator documentation.
#pragma once

#include "kiv/kernel.h"

extern "C" {
void helpover_initclass(void);
// A hover for the box; the hover patcher file of the operator when one is
// found along the search path, else a patcher built here. Null for a help
// name that could leave the search path ("/", "..").
t_object* helpover_new(t_object* ownerview, t_symbol* ns, t_object* box, t_symbol* helpname,
                       const char* description);
// The hover patcher file for the operator, opened; null when there is none
// or the name is refused.
t_object* helpover_filesearch(t_symbol* ns, t_symbol* domain, t_symbol* helpname);
// The file name an operator's hover files use ("<=" is "lte").
const char* helpover_filename(const char* name);
// Whether a help name may be looked up as a file.
long helpover_nameok(const char* name);
}
