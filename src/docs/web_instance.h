// web_instance.h: the box's side of one web view: the kiv-webview program
// started for a host window, the reports it sends handed to the box's
// functions on the message thread, and the commands a box gives its page.
// The names are the web view delegate's and wrappers' own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KivWeb;

typedef void (*t_webtextfn)(void* context, const char* text);
typedef void (*t_webresourcefn)(void* context, int32_t count, int32_t completed,
                                int32_t failed);
// What became of a page's kiv: or kivmessage: link: taken, or dropped and why.
enum class WebLink { taken, broken, toolong, linebreak };
typedef WebLink (*t_webschemefn)(void* context, int32_t kind, const char* text);
typedef void (*t_webfinishfn)(void* context);

// Starts the program showing its page in the X window hostwindow; every
// report goes to its function with the context first. Null when the program
// cannot be started (the reason is posted).
KivWeb* NewKivWebInstance(unsigned long hostwindow, void* context);
// Ends the program; no report comes after this.
void FreeKivWebInstance(KivWeb* instance);

void SetTitleCallback(KivWeb* instance, t_webtextfn fn);
void SetResourceCallback(KivWeb* instance, t_webresourcefn fn);
void SetHistoryCallback(KivWeb* instance, t_webtextfn fn);
void SetErrorCallback(KivWeb* instance, t_webtextfn fn);
// A page's links reach the box at most 100 a second; the rest, and those the
// box drops as too long or holding a line break, are counted and told in one
// console line once the page has sent none for a second.
void SetKivUrlCallback(KivWeb* instance, t_webschemefn fn);
void SetFinishLoadCallback(KivWeb* instance, t_webfinishfn fn);
// The program ended or was stopped for what it sent (the error report when
// none is set).
void SetEndedCallback(KivWeb* instance, t_webtextfn fn);

void CutSelected(KivWeb* instance);
void CopySelected(KivWeb* instance);
void PasteSelected(KivWeb* instance);
void SelectAll(KivWeb* instance);
// Whether the command applies, as the page answers within 200 ms; no when
// it does not answer or there is no instance (select all: always yes).
long CanCut(KivWeb* instance);
long CanCopy(KivWeb* instance);
long CanPaste(KivWeb* instance);
long CanSelectAll(KivWeb* instance);

// Shows the next or previous match of the text in the page; a new text is
// looked for from the top of the page.
void SearchForward(KivWeb* instance, const char* text, long isnew);
void SearchBackward(KivWeb* instance, const char* text, long isnew);

// The page loads the URL; reloads the page it shows.
void webinstance_navigate(KivWeb* instance, const char* url);
void webinstance_reload(KivWeb* instance);

// ---- the reports, as read from the program ----

enum class WebReportKind { title, history, error, resource, scheme, schemedropped, finish,
                           answer, menu };
struct t_webreport {
    WebReportKind kind = WebReportKind::finish;
    std::string text;          // title, history, error, scheme
    int32_t scheme = 0;        // scheme, schemedropped: 0 kiv:, 1 kivmessage:
    int32_t counts[3] = {};    // resource: requests, completed, failed
    uint64_t id = 0;           // answer
    bool yes = false;          // answer
    std::vector<std::string> items;  // menu: the context menu's actions
};
// The report a line holds: false for anything the program never sends (an
// unknown word, missing or extra fields, numbers out of range, text that is
// not UTF-8).
bool webreport_parse(const std::string& line, t_webreport* out);

// ---- tests ----

// The program's process ID, 0 once it is gone.
long webinstance_pid(KivWeb* instance);
// Runs a script in the page, as the page's own scripts run.
void webinstance_script(KivWeb* instance, const char* script);
// Every report line each instance reads is shown to fn as well (null: none).
void webinstance_setobserver(void (*fn)(KivWeb* instance, const char* line));
// The program started for new instances, in place of the application's own.
void webinstance_setprogram(const char* path);
// The folders whose pages are trusted, in place of the application's
// documentation folders (empty: those again).
void webinstance_settrustedfolders(const std::vector<std::string>& folders);
// The folders whose pages are trusted: the documentation folders (or those
// set above) and the folder of the documentation search's results pages.
std::vector<std::string> webinstance_trustedfolders(void);
// Whether a file (a native path) lies, as it really is, in a documentation
// folder.
bool webinstance_indocs(const char* path);
