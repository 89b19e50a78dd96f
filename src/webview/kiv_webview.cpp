// kiv_webview.cpp: the program behind each view of a web view box. It shows
// one WebKit view in a GtkPlug embedded in the box's host window, tells the
// box what the page does (titles, visited URLs, errors, resources, links to
// the kiv: and kivmessage: schemes) and does what the box asks (load,
// reload, clipboard commands, their tests, find), all as lines on the socket
// it was given. It ends with its socket or its parent.
//
//   kiv-webview --fd N --host XID --parent PID --version TEXT [--trusted DIR]...
//
// Pages run in WebKit's sandbox. Pages whose path and real path lie in a
// trusted folder, named by the application's own spelling of their URL, may
// use kiv: links and load nothing from the network; no page navigates
// anywhere but http, https, file URLs and about:blank, downloads nothing,
// opens no window or keeps navigating faster than anyone follows links.

#include <gtk/gtk.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/percent_escapes.h"
#include "docs/webview_lines.h"

namespace {

// Titles and error texts go to the box cut to what it keeps.
constexpr size_t kTextMax = 1023;
// URLs past this are no page the box records.
constexpr size_t kUrlMax = 4096;
constexpr guint kLoadTimeoutSeconds = 30;
// WebKit keeps every navigation that a later one overtook before it was
// decided until the page's process ends (some 5 KB each here), so a page
// that clicks links in a loop would grow this process without end. Pages
// get a store of navigations that fills again at a rate no page a person
// follows comes near (its frames loading, links clicked, a script's
// kivmessage: links at the display's rate); one that empties it is stopped.
constexpr double kNavigationsPerSecond = 100;
constexpr double kNavigationBurst = 1000;

struct App {
    int fd = -1;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    t_webview_reader reader;
    std::vector<std::string> trusted;  // as named and as they are, each ending in "/"
    std::string filterdir;
    // The page the view shows was trusted when it was committed.
    bool pagetrusted = false;
    bool gottitle = false;
    unsigned loadserial = 0;  // which load a late answer belongs to
    int resources = 0, completed = 0, failed = 0;
    guint loadtimer = 0;
    bool ready = false;  // the trusted pages' filter is in place
    double navigations = kNavigationBurst;  // what the page may still start
    gint64 navigationtime = 0;  // when that was counted, in microseconds
    bool stopping = false;  // the page's process is being ended for it
    std::vector<std::string> waiting;  // commands that came before it was
};

App s_app;

void quit() { gtk_main_quit(); }

void send_fields(const std::vector<std::string>& fields)
{
    const std::string line = webview_line(fields);
    if (line.size() - 1 > kWebviewLineMax)
        return;
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = send(s_app.fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            quit();
            return;
        }
        done += (size_t)n;
    }
}

std::string cut_text(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() <= kTextMax)
        return s;
    size_t cut = kTextMax;
    while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80)
        cut--;
    s.resize(cut);
    return s;
}

// ---- where a page lies ----

// Trust and the trusted pages' filter compare one spelling of a file URL:
// the path decoded, without empty, "." or ".." segments, and escaped again
// as the application escapes names for URLs. WebKit's filter sees only the
// URL's text, so a page counts as trusted only under that spelling; any
// other spelling of the same file (an escaped letter, a doubled slash) would
// get the folder's rights without its filter.

// As path_tourl escapes a path: what RFC 3986 allows in one stays.
std::string url_escaped(const std::string& path)
{
    return percent_escape(path, kPercentPathPlain);
}

// The absolute path without empty, "." and ".." segments, read as written:
// the real place is checked apart.
bool normal_path(const std::string& path, std::string* out)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::vector<std::string> segments;
    for (size_t at = 1; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    out->clear();
    for (const std::string& segment : segments)
        *out += "/" + segment;
    if (out->empty())
        *out = "/";
    return true;
}

// The file URL's path, decoded: none for a URL of another host, or whose
// escapes are broken or stand for a slash or a zero byte (no file name).
bool url_path(const std::string& address, std::string* path)
{
    if (g_ascii_strncasecmp(address.c_str(), "file://", 7) != 0)
        return false;
    const size_t start = 7;
    if (address.size() <= start || address[start] != '/')
        return false;
    path->clear();
    for (size_t i = start; i < address.size(); ++i) {
        if (address[i] != '%') {
            *path += address[i];
            continue;
        }
        const int hi = i + 2 < address.size() ? percent_hexvalue(address[i + 1]) : -1;
        const int lo = hi >= 0 ? percent_hexvalue(address[i + 2]) : -1;
        if (lo < 0)
            return false;
        const char c = (char)(hi * 16 + lo);
        if (c == '/' || c == 0)
            return false;
        *path += c;
        i += 2;
    }
    return true;
}

std::string folder_url(const std::string& folder) { return "file://" + url_escaped(folder); }

// Whether the text lies below a trusted folder's URL, as the filter compares
// it; case does not count, as it does not for the filter's condition on the page.
bool named_in_trusted(const std::string& address)
{
    for (const std::string& folder : s_app.trusted) {
        const std::string url = folder_url(folder);
        if (address.size() >= url.size() &&
            !g_ascii_strncasecmp(address.c_str(), url.c_str(), url.size()))
            return true;
    }
    return false;
}

bool in_trusted(const std::string& path)
{
    for (const std::string& folder : s_app.trusted)
        if (path.compare(0, folder.size(), folder) == 0)
            return true;
    return false;
}

// Where a file URL lies: trusted when its path and its real path both lie in
// a trusted folder (a page reached through a link from elsewhere would
// escape the filter that holds trusted pages to local files, and a link in
// the folder to a page elsewhere would lend that page the folder's rights)
// and its text is the one spelling of that path; inside when only the
// spelling differs, as the file is the folder's own; named when its text
// lies in a trusted folder's, which the filter lets in as a frame, but the
// file does not.
enum class Place { elsewhere, named, inside, trusted };

Place url_place(const char* uri)
{
    if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0)
        return Place::elsewhere;
    // The page's query and fragment name no file.
    const std::string address(uri, std::strcspn(uri, "?#"));
    std::string decoded, path;
    char real[PATH_MAX];
    if (url_path(address, &decoded) && normal_path(decoded, &path) && in_trusted(path) &&
        realpath(path.c_str(), real) && in_trusted(real))
        return folder_url(path) == address ? Place::trusted : Place::inside;
    return named_in_trusted(address) ? Place::named : Place::elsewhere;
}

bool url_trusted(const char* uri) { return url_place(uri) == Place::trusted; }

// ---- reports ----

void report_resources()
{
    send_fields({"resource", std::to_string(s_app.resources), std::to_string(s_app.completed),
                 std::to_string(s_app.failed)});
}

void report_visit(const char* title)
{
    const char* uri = webkit_web_view_get_uri(s_app.view);
    send_fields({"title", cut_text(title)});
    if (uri && *uri && std::strlen(uri) <= kUrlMax)
        send_fields({"history", uri});
}

void title_read(GObject* view, GAsyncResult* result, gpointer data)
{
    const unsigned serial = GPOINTER_TO_UINT(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    gchar* title = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    if (value)
        g_object_unref(value);
    if (serial == s_app.loadserial && !s_app.gottitle && (!title || !*title)) {
        const char* uri = webkit_web_view_get_uri(s_app.view);
        report_visit(uri && *uri ? uri : "Untitled");
    }
    g_free(title);
    send_fields({"finish"});
}

// A page that gave no title is titled by its URL. WebKit tells of a title
// after the load has finished, so the page itself is asked whether it has
// one; one it has is told when WebKit tells it.
void finish_load()
{
    webkit_web_view_evaluate_javascript(s_app.view, "document.title", -1, "kiv-clipboard",
                                        nullptr, nullptr, title_read,
                                        GUINT_TO_POINTER(s_app.loadserial));
}

void stop_load_timer()
{
    if (s_app.loadtimer) {
        g_source_remove(s_app.loadtimer);
        s_app.loadtimer = 0;
    }
}

gboolean load_timed_out(gpointer)
{
    s_app.loadtimer = 0;
    send_fields({"error", "The page took longer than 30 seconds to load."});
    // The stop ends in a cancelled load, which reports nothing more.
    webkit_web_view_stop_loading(s_app.view);
    return G_SOURCE_REMOVE;
}

// ---- signals of the view ----

void on_title(WebKitWebView* view, GParamSpec*, gpointer)
{
    const char* title = webkit_web_view_get_title(view);
    // A new load clears the title first; that is no title of a page.
    if (!title || !*title)
        return;
    report_visit(title);
    s_app.gottitle = true;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        s_app.loadserial++;
        s_app.gottitle = false;
        s_app.resources = s_app.completed = s_app.failed = 0;
        stop_load_timer();
        s_app.loadtimer = g_timeout_add_seconds(kLoadTimeoutSeconds, load_timed_out, nullptr);
        break;
    case WEBKIT_LOAD_COMMITTED:
        // Titles before this were the old page's.
        s_app.gottitle = false;
        // Only what the page was when it came decides what it may do: a
        // later change of its location within the page never does.
        s_app.pagetrusted = url_trusted(webkit_web_view_get_uri(view));
        break;
    case WEBKIT_LOAD_FINISHED:
        stop_load_timer();
        finish_load();
        break;
    default:
        break;
    }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError* error, gpointer)
{
    stop_load_timer();
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    if (g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
        finish_load();
        return TRUE;
    }
    send_fields({"error", cut_text(error && error->message ? error->message : "load failed")});
    // No error page of WebKit's own: the box reports the error.
    return TRUE;
}

void on_resource_finished(WebKitWebResource*, gpointer)
{
    s_app.completed++;
    report_resources();
}

void on_resource_failed(WebKitWebResource*, GError*, gpointer)
{
    s_app.failed++;
    report_resources();
}

void on_resource_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer)
{
    s_app.resources++;
    g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), nullptr);
    g_signal_connect(resource, "failed", G_CALLBACK(on_resource_failed), nullptr);
    report_resources();
}

bool navigation_allowed(const char* uri)
{
    const char* scheme = g_uri_peek_scheme(uri);
    if (!scheme)
        return false;
    if (!std::strcmp(scheme, "about"))
        return !std::strcmp(uri, "about:blank");
    return !std::strcmp(scheme, "http") || !std::strcmp(scheme, "https") ||
           !std::strcmp(scheme, "file");
}

// A kiv: or kivmessage: link goes to the box undecoded and never loads. kiv:
// acts only from a trusted page, and never at the end of a redirect, which
// a trusted page's link to a server could otherwise be made to reach. The
// decision does not tell which frame navigates: the trusted pages' filter
// lets no frame of another page in (see trusted_rules), so what navigates
// on a trusted page is the page or a frame of the documentation itself.
void scheme_link(WebKitNavigationAction* action, const char* uri, bool kiv)
{
    if (kiv && (!s_app.pagetrusted || webkit_navigation_action_is_redirect(action)))
        return;
    const std::string text = uri + (kiv ? 4 : 11);
    const std::string kind = kiv ? "0" : "1";
    if (webview_line({"scheme", kind, text}).size() - 1 > kWebviewLineMax)
        send_fields({"schemedropped", kind});
    else
        send_fields({"scheme", kind, text});
}

gboolean stop_page(gpointer)
{
    const std::string rate = std::to_string((int)kNavigationsPerSecond);
    send_fields({"error", "The page started more than " + rate +
                              " navigations a second and was stopped."});
    webkit_web_view_terminate_web_process(s_app.view);
    s_app.stopping = false;
    s_app.navigations = kNavigationBurst;
    return G_SOURCE_REMOVE;
}

// Counts one navigation of the page; false once the page is past the rate.
bool navigation_counted()
{
    const gint64 now = g_get_monotonic_time();
    if (s_app.navigationtime)
        s_app.navigations = std::min(kNavigationBurst,
                                     s_app.navigations + (double)(now - s_app.navigationtime) *
                                                             kNavigationsPerSecond / 1e6);
    s_app.navigationtime = now;
    if (s_app.stopping)
        return false;
    if (s_app.navigations >= 1) {
        s_app.navigations -= 1;
        return true;
    }
    // Not from inside WebKit's own call.
    s_app.stopping = true;
    g_idle_add(stop_page, nullptr);
    return false;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the view cannot show would be a download.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri || !navigation_counted()) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    const bool kiv = !std::strncmp(uri, "kiv:", 4);
    const bool message = !std::strncmp(uri, "kivmessage:", 11);
    if (kiv || message) {
        webkit_policy_decision_ignore(decision);
        scheme_link(action, uri, kiv);
        return TRUE;
    }
    // A name in a trusted folder for a file elsewhere passes the trusted
    // pages' filter, which sees names only: from a trusted page it would be
    // a frame of another page, so it is no navigation at all.
    if (!navigation_allowed(uri) || (s_app.pagetrusted && url_place(uri) == Place::named)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A page that opens a window replaces itself in this view.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_request(view, request);
        return TRUE;
    }
    return FALSE;
}

// Whatever still asks for a new view loads its page here instead.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer)
{
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && navigation_allowed(uri))
        webkit_web_view_load_request(view, request);
    return nullptr;
}

const char* action_name(WebKitContextMenuAction a)
{
    switch (a) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return "open-link";
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return "open-link-in-new-window";
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return "download-link";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return "copy-link";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return "copy-image";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return "copy-image-url";
    case WEBKIT_CONTEXT_MENU_ACTION_STOP: return "stop";
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return "reload";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return "copy";
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return "cut";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return "paste";
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return "delete";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return "select-all";
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION: return "separator";
    default: return "other";
    }
}

bool dropped_action(WebKitContextMenuAction a)
{
    switch (a) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        return true;
    default:
        return false;
    }
}

// No new windows, downloads or history moves of WebKit's own; the box tells
// what is left, so that what a user is offered can be checked.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult*, gpointer)
{
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* i = items; i; i = i->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
        if (dropped_action(webkit_context_menu_item_get_stock_action(item)))
            webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    std::vector<std::string> fields = {"menu"};
    bool any = false;
    for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next) {
        auto a = webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(i->data));
        fields.push_back(action_name(a));
        any = any || a != WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
    }
    send_fields(fields);
    return any ? FALSE : TRUE;
}

void on_download(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    webkit_download_cancel(download);
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    webkit_permission_request_deny(request);
    return TRUE;
}

void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
{
    // Only a page stopped for its navigations ends this way; it was told.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    send_fields({"error", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                              ? "The page used too much memory and was closed."
                              : "The page's process ended."});
}

// ---- commands of the box ----

// The clipboard tests, in a world of their own so the page's scripts cannot
// change what they read. The selection's start decides, as for the
// platform's own menu commands.
const char* const k_can_script = R"JS((function (what) {
  var s = window.getSelection();
  if (!s || s.rangeCount == 0) return false;
  var r = s.getRangeAt(0), n = r.startContainer;
  var editable = function (e) { return !!e && e.nodeType == 1 && e.isContentEditable; };
  if (what == "copy") {
    if (n.nodeType == 1) return n.textContent.length > 0 && !r.collapsed;
    if (n.nodeType == 3) return r.toString().length > 0;
    return false;
  }
  if (what == "cut")
    return n.nodeType == 3 && r.toString().length > 0 && editable(n.parentNode);
  if (what == "paste") {
    if (n.nodeType == 1) return editable(n);
    if (n.nodeType == 3) return editable(n.parentNode);
    return false;
  }
  return false;
}))JS";

void can_answered(GObject* view, GAsyncResult* result, gpointer data)
{
    auto* id = static_cast<std::string*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    bool yes = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value)
        g_object_unref(value);
    if (error)
        g_error_free(error);
    send_fields({"answer", *id, yes ? "1" : "0"});
    delete id;
}

void ask_can(const std::string& id, const std::string& what)
{
    const std::string script = std::string(k_can_script) + "(\"" + what + "\")";
    webkit_web_view_evaluate_javascript(s_app.view, script.c_str(), -1, "kiv-clipboard",
                                        nullptr, nullptr, can_answered, new std::string(id));
}

struct FindStep {
    std::string text;
    bool backward;
};

void find_new(FindStep* step)
{
    WebKitFindController* find = webkit_web_view_get_find_controller(s_app.view);
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (step->backward)
        options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(find, step->text.c_str(), options, G_MAXUINT);
    delete step;
}

void selection_cleared(GObject* view, GAsyncResult* result, gpointer data)
{
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (value)
        g_object_unref(value);
    find_new(static_cast<FindStep*>(data));
}

// A new text is looked for from the top of the page, so that the first
// step forward shows the first match and the first step back the last.
void find(const std::string& text, bool isnew, bool backward)
{
    WebKitFindController* find = webkit_web_view_get_find_controller(s_app.view);
    if (!isnew && webkit_find_controller_get_search_text(find)) {
        if (backward)
            webkit_find_controller_search_previous(find);
        else
            webkit_find_controller_search_next(find);
        return;
    }
    webkit_find_controller_search_finish(find);
    webkit_web_view_evaluate_javascript(s_app.view, "window.getSelection().removeAllRanges()",
                                        -1, "kiv-clipboard", nullptr, nullptr,
                                        selection_cleared, new FindStep{text, backward});
}

void load(const std::string& url)
{
    webkit_web_view_load_uri(s_app.view, url.empty() ? "about:blank" : url.c_str());
}

void run_command(const std::vector<std::string>& f)
{
    const std::string& word = f[0];
    if (word == "load" && f.size() == 2)
        load(f[1]);
    else if (word == "reload" && f.size() == 1)
        webkit_web_view_reload(s_app.view);
    else if (word == "cut" && f.size() == 1)
        webkit_web_view_execute_editing_command(s_app.view, WEBKIT_EDITING_COMMAND_CUT);
    else if (word == "copy" && f.size() == 1)
        webkit_web_view_execute_editing_command(s_app.view, WEBKIT_EDITING_COMMAND_COPY);
    else if (word == "paste" && f.size() == 1)
        webkit_web_view_execute_editing_command(s_app.view, WEBKIT_EDITING_COMMAND_PASTE);
    else if (word == "selectall" && f.size() == 1)
        webkit_web_view_execute_editing_command(s_app.view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    else if (word == "can" && f.size() == 3)
        ask_can(f[1], f[2]);
    else if (word == "find" && f.size() == 4)
        find(f[1], f[2] == "1", f[3] == "backward");
    else if (word == "script" && f.size() == 2)
        webkit_web_view_evaluate_javascript(s_app.view, f[1].c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    else
        quit();  // no box sends that: not ours to guess at
}

void handle_line(const std::string& line)
{
    std::vector<std::string> fields;
    if (!webview_split(line.data(), line.size(), &fields)) {
        quit();
        return;
    }
    if (!s_app.ready) {
        s_app.waiting.push_back(line);
        return;
    }
    run_command(fields);
}

gboolean on_socket(gint fd, GIOCondition condition, gpointer)
{
    char buffer[8192];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;
    if (n <= 0 || (condition & (G_IO_ERR | G_IO_NVAL))) {
        quit();
        return G_SOURCE_REMOVE;
    }
    webview_reader_feed(&s_app.reader, buffer, (size_t)n);
    std::string line;
    for (;;) {
        WebviewRead r = webview_reader_next(&s_app.reader, &line);
        if (r == WebviewRead::none)
            break;
        if (r == WebviewRead::toolong) {
            quit();
            return G_SOURCE_REMOVE;
        }
        handle_line(line);
    }
    return G_SOURCE_CONTINUE;
}

// ---- start ----

// The content blocker's own pattern syntax: its operators escaped.
std::string pattern_text(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::strchr(".*+?()[]{}|^$\\", c))
            out += '\\';
        out += c;
    }
    return out;
}

// On trusted pages everything but local files and in-page data is blocked,
// so no remote script or frame ever runs with their rights. Their frames may
// hold only pages of the trusted folders: a frame of another page could
// otherwise follow kiv: links with the page's rights.
std::string trusted_rules()
{
    std::string tops;
    std::vector<std::string> folders;
    for (const std::string& folder : s_app.trusted) {
        gchar* quoted = g_strescape(("^" + pattern_text(folder_url(folder))).c_str(), nullptr);
        if (!tops.empty())
            tops += ",";
        tops += std::string("\"") + quoted + "\"";
        folders.push_back(quoted);
        g_free(quoted);
    }
    std::string rules = "[{\"trigger\":{\"url-filter\":\".*\",\"url-filter-is-case-sensitive\":"
                        "true,\"if-top-url\":[" + tops + "]},\"action\":{\"type\":\"block\"}}";
    for (const char* local : {"^file:", "^data:", "^blob:", "^about:"})
        rules += std::string(",{\"trigger\":{\"url-filter\":\"") + local +
                 "\",\"if-top-url\":[" + tops +
                 "]},\"action\":{\"type\":\"ignore-previous-rules\"}}";
    const std::string frames =
        "\"resource-type\":[\"document\"],\"load-context\":[\"child-frame\"],"
        "\"url-filter-is-case-sensitive\":true,\"if-top-url\":[" + tops + "]";
    rules +=
        ",{\"trigger\":{\"url-filter\":\".*\"," + frames + "},\"action\":{\"type\":\"block\"}}";
    for (const std::string& folder : folders)
        rules += ",{\"trigger\":{\"url-filter\":\"" + folder + "\"," + frames +
                 "},\"action\":{\"type\":\"ignore-previous-rules\"}}";
    return rules + "]";
}

void become_ready()
{
    s_app.ready = true;
    std::vector<std::string> waiting;
    waiting.swap(s_app.waiting);
    for (const std::string& line : waiting) {
        std::vector<std::string> fields;
        if (webview_split(line.data(), line.size(), &fields))
            run_command(fields);
    }
}

void filter_saved(GObject* store, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
    if (!filter) {
        // Without the filter trusted pages would load from the network.
        send_fields({"error", cut_text(error ? error->message : "no content filter")});
        if (error)
            g_error_free(error);
        quit();
        return;
    }
    webkit_user_content_manager_add_filter(s_app.content, filter);
    webkit_user_content_filter_unref(filter);
    become_ready();
}

void remove_folder(const std::string& path)
{
    GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
    if (dir) {
        while (const char* name = g_dir_read_name(dir)) {
            const std::string child = path + "/" + name;
            if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR))
                remove_folder(child);
            else
                g_unlink(child.c_str());
        }
        g_dir_close(dir);
    }
    g_rmdir(path.c_str());
}

// A trusted folder counts as named (in the one spelling pages are compared
// in) and as it really is, as pages may be reached either way.
void add_trusted(const char* folder)
{
    char real[PATH_MAX];
    std::string named;
    if (!folder || !normal_path(folder, &named) || !realpath(folder, real))
        return;
    for (std::string path : {named, std::string(real)}) {
        if (path.back() != '/')
            path += '/';
        if (std::find(s_app.trusted.begin(), s_app.trusted.end(), path) == s_app.trusted.end())
            s_app.trusted.push_back(path);
    }
}

void add_script()
{
    // The page's one way to reach us: a method that only answers a text.
    const char* source =
        "Object.defineProperty(window, 'KivScript', {value: Object.freeze({exec: function () {"
        " return 'A String\\n'; }}), writable: false, configurable: false, enumerable: false});";
    WebKitUserScript* script = webkit_user_script_new(
        source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(s_app.content, script);
    webkit_user_script_unref(script);
}

void configure(WebKitSettings* settings, const char* version)
{
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_settings_set_enable_dns_prefetching(settings, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_user_agent_with_application_details(settings, "Kiv", version);
}

}  // namespace

int main(int argc, char** argv)
{
    int fd = -1;
    unsigned long host = 0;
    long parent = 0;
    const char* version = "";
    std::vector<const char*> trusted;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* key = argv[i];
        const char* value = argv[i + 1];
        if (!std::strcmp(key, "--fd"))
            fd = std::atoi(value);
        else if (!std::strcmp(key, "--host"))
            host = std::strtoul(value, nullptr, 0);
        else if (!std::strcmp(key, "--parent"))
            parent = std::atol(value);
        else if (!std::strcmp(key, "--version"))
            version = value;
        else if (!std::strcmp(key, "--trusted"))
            trusted.push_back(value);
    }
    if (fd < 0 || !host || parent <= 0) {
        std::fprintf(stderr, "kiv-webview: started without its socket, window or parent\n");
        return 2;
    }
    // It goes with the box's process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if ((long)getppid() != parent)
        return 0;
    std::signal(SIGPIPE, SIG_IGN);
    s_app.fd = fd;
    for (const char* t : trusted)
        add_trusted(t);

    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        send_fields({"error", "The web view cannot open the display."});
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(context, "download-started", G_CALLBACK(on_download), nullptr);

    s_app.content = webkit_user_content_manager_new();
    add_script();
    s_app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", s_app.content, nullptr));
    configure(webkit_web_view_get_settings(s_app.view), version);
    g_signal_connect(s_app.view, "notify::title", G_CALLBACK(on_title), nullptr);
    g_signal_connect(s_app.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(s_app.view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(s_app.view, "resource-load-started", G_CALLBACK(on_resource_started),
                     nullptr);
    g_signal_connect(s_app.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(s_app.view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(s_app.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(s_app.view, "permission-request", G_CALLBACK(on_permission), nullptr);
    g_signal_connect(s_app.view, "web-process-terminated", G_CALLBACK(on_web_process_ended),
                     nullptr);

    GtkWidget* plug = gtk_plug_new((Window)host);
    gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(s_app.view));
    // The box's window may go first; the plug then has nothing to show in.
    g_signal_connect(plug, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { quit(); }), nullptr);
    gtk_widget_show_all(plug);

    g_unix_fd_add(fd, (GIOCondition)(G_IO_IN | G_IO_HUP | G_IO_ERR), on_socket, nullptr);

    // The filter is compiled into a folder of the process's own, gone at
    // its end; commands wait until it is in place.
    const char* base = g_get_user_runtime_dir();
    gchar* dir = g_build_filename(base && *base ? base : g_get_tmp_dir(), "kiv-webview-XXXXXX",
                                  nullptr);
    if (!g_mkdtemp_full(dir, 0700)) {
        send_fields({"error", "The web view cannot make its folder."});
        g_free(dir);
        return 1;
    }
    s_app.filterdir = dir;
    g_free(dir);
    if (s_app.trusted.empty()) {
        become_ready();
    } else {
        WebKitUserContentFilterStore* store =
            webkit_user_content_filter_store_new(s_app.filterdir.c_str());
        const std::string rules = trusted_rules();
        GBytes* bytes = g_bytes_new(rules.data(), rules.size());
        webkit_user_content_filter_store_save(store, "trusted", bytes, nullptr, filter_saved,
                                              nullptr);
        g_bytes_unref(bytes);
        g_object_unref(store);
    }
    gtk_main();
    remove_folder(s_app.filterdir);
    return 0;
}
