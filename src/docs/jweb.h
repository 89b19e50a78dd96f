// jweb.h: the web view box's record and what its files share: the box
// (jweb.cpp), its components (web_component.cpp), its history
// (web_history.cpp) and its page messages (web_scheme.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "docs/web_instance.h"

extern "C" {

typedef struct _jweb {
    t_jbox b;
    void* outlet;
    t_symbol* url;
    t_symbol* lastnavigated;
    t_symbol* title;
    t_linklist* components;  // MyWebComponent*, one per view; the views own them
    char viewaction;
    char scrollbars;
    char res_report;
    char autosize;
    double rightmargin;
    double bottommargin;
    t_linklist* history;
    t_linklist* historystack;
    t_atom_long stackposition;
    char recordnext;
    t_symbol* previousurl;
    t_symbol* previoustitle;
    t_symbol* pendingurl;
    char patcher_title;
    t_symbol* patcher_title_prefix;
    char enablefind;
    t_object* findview;
    char* findtext;
} t_jweb;

// A visited page: one per distinct URL of a box's history.
typedef struct _jweb_history {
    t_object ob;
    t_symbol* url;
    t_symbol* title;
    t_atom_long views;
    t_atom_long last_access;
} t_jweb_history;

// The view actions the box applies to every component in turn.
enum {
    JWEB_ACTION_NONE = 0,
    JWEB_ACTION_NAVIGATE = 1,
    JWEB_ACTION_BACK = 2,
    JWEB_ACTION_FORWARD = 3,
    JWEB_ACTION_RELOAD = 4,
    JWEB_ACTION_HIDE = 6,
    JWEB_ACTION_FINDNEXT = 7,
    JWEB_ACTION_FINDPREV = 8
};

void jweb_initclass(void);

// ---- the box (jweb.cpp) ----
// Reads the URL at once (the deferred step of "read").
void jweb_doread(t_jweb* x, t_symbol* s, short ac, t_atom* av);
// The reports of a component's page, with the box as context.
void jweb_titlecallback(void* box, const char* title);
void jweb_historycallback(void* box, const char* url);
void jweb_errorcallback(void* box, const char* text);
void jweb_endedcallback(void* box, const char* text);
void jweb_resourcecallback(void* box, int32_t count, int32_t completed, int32_t failed);
WebLink jweb_kivurlcallback(void* box, int32_t kind, const char* text);

// ---- history (web_history.cpp) ----
void jweb_history_init(void);
t_jweb_history* jweb_history_add(t_jweb* x, char* url, t_symbol* title);
t_symbol* jweb_history_back(t_jweb* x);
t_symbol* jweb_history_forward(t_jweb* x);
void jweb_history_canback(t_jweb* x, long* flag);
void jweb_history_canforward(t_jweb* x, long* flag);
void jweb_history_get(t_jweb* x);
void jweb_history_write(t_jweb* x, t_symbol* s, long ac, t_atom* av);
void jweb_history_read(t_jweb* x, t_symbol* s, long ac, t_atom* av);
void jweb_history_sort(t_jweb* x);
short jweb_history_getpath(void);
// Frees the box's history list, its entries and its stack.
void jweb_history_free(t_jweb* x);

// ---- page messages and documentation search (web_scheme.cpp) ----
// What a kiv: or kivmessage: link reports: its text, undecoded. A text too
// long or holding a line break is dropped with a console line.
void jweb_schemereport(t_jweb* x, int32_t kind, const char* text);
// The same without the console line, for links of a page, which its web
// view counts: what became of the link, and the decoded text's length.
WebLink jweb_schemelink(t_jweb* x, int32_t kind, const char* text, size_t* length);
void jweb_schememessage(t_jweb* x, int32_t kind, const char* text);
long make_atom(t_atom* a, const char* s);
void jweb_refwindowsearch(t_jweb* x, const char* text);

}  // extern "C"

class MyWebComponent;
// The box's component in that view: null when there is none or the box is
// no jweb box.
MyWebComponent* jweb_getcomponent(t_object* box, t_object* view);

// Whether a kiv: link may send the application object this message: only
// openfilefront, showdoc and docintro.
bool webscheme_kivmessage(t_symbol* selector);
// The text after a link's scheme with its escapes decoded, those of "/"
// left as they are; false when an escape is broken or the bytes are not
// UTF-8.
bool webscheme_unescape_link(const std::string& text, std::string* out);
// The pieces of a link's text, split at the slashes that separate them.
std::vector<std::string> webscheme_split(const std::string& text);
// A piece decoded once more: "+" becomes a blank, every escape its byte;
// bytes that are no UTF-8 character become U+FFFD.
std::string webscheme_unescape_piece(const std::string& piece);
// Whether the decoded text or one of its pieces holds a line feed or a
// carriage return, which would start a line of its own wherever the
// message is written.
bool webscheme_breaksline(const std::string& text);
// The text with what may not stand in a URL escaped, as UTF-8 bytes.
std::string webscheme_escape(const std::string& text);
