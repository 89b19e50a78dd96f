// kiv_files.h: what the application object's file and service messages do
// besides answering messages.
#pragma once

#include <cstddef>

#include "app/kiv_internal.h"

extern "C" {

// True for the web and file URLs the desktop may open: http, https and file,
// no leading '-' and no control characters.
long kiv_url_allowed(const char* url);
// Opens an allowed URL with "xdg-open" (no shell); 0, -1 for a URL not
// allowed, else the spawn's error number.
long kiv_launchurl(const char* url);
// The full path of NAME.html on the search path; NAME is a bare name.
long kiv_htmlref_locate(const char* name, char* full, size_t size);
// 'aaaa', 'mmmm' or 'iiii' for the kind words; 0 for anything else.
t_fourcc kiv_makekivd_kind(t_symbol* s);
// The work of `makekivd`: 0 when the device file was written.
long kiv_makekivd_file(long ac, t_atom* av);
// The patcher `openfilefront` remembers under the name; null without one.
t_object* kiv_openfront_lookup(t_symbol* name);
// The file, window and service messages, by name.
const t_kiv_message* kiv_files_messages(long* count);
// The diagnostic and memory messages, by name.
const t_kiv_message* kiv_diag_messages(long* count);

// `kivinwmenu` 0: the Window menu a menubar object builds leaves out the
// console command.
extern bool g_kiv_nostatusitem;

}  // extern "C"
