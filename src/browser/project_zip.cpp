// project_zip.cpp: the project's watchers and what it does when they report,
// its open actions, unpacking zipped projects and reading a project again.

#include "browser/project_zip.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include "app/prefs_internal.h"
#include "browser/project.h"
#include "browser/project_organize.h"
#include "kiv/alerts.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/eventcontext.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/filewatcher.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "kiv/translation.h"
#include "loader/collective_internal.h"
#include "shell/alerts_testing.h"
#include "shell/jdialog.h"
#include "tools/jed.h"

// Watches a project's folders and item files, and answers their reports by updating one item,
// sorting the folder or rebuilding the search path. A report that names a file concerns an item;
// one without a name concerns the project folder. Open actions run once their exact text is found
// in a record of allowed texts, kept under this name in the preferences folder, or once the user
// agrees. Unpacking and reloading both hand over to project_load. The watcher functions share the
// project's watchers array, whose slots follow the order of the watched folder names.
extern "C" const char* const k_project_openactions_record = "openactions-allowed.txt";

namespace {

const char* const k_openactions = "openactions.txt";
// The project folder itself first, then the category folders but
// "externals", whose bundles are never sorted.
const char* const k_watched[PROJECT_NUMCATEGORIES] = {"", "patchers", "media", "data", "code",
                                                      "other"};

const char* pname(t_project* x) { return x->name ? x->name->name : ""; }

// Null, a failed conversion and an empty result all give an empty string, so callers need to test
// nothing but empty().
std::string native_name(const char* pathname)
{
    char out[PATH_NAME_SIZE] = "";
    if (!pathname || path_nameconform(pathname, out, 3, 3) || !out[0])
        return "";
    return out;
}

// Folder 0 gives an empty string, which callers read as no place on disk. An empty name stands for
// the folder itself, as folder_exists uses it.
std::string native_path(short folder, const char* name)
{
    char full[PATH_NAME_SIZE];
    if (!folder || path_topathname(folder, name ? name : "", full))
        return "";
    return native_name(full);
}

// ---- watchers ----

void free_watcher(void** slot)
{
    // Clearing the slot makes a second call harmless and lets project_filewatchers_start see that
    // a new watcher is needed.
    if (*slot) {
        object_free((t_object*)*slot);
        *slot = nullptr;
    }
}

bool folder_exists(short folder)
{
    std::string p = native_path(folder, "");
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long update_open_patcher(t_project* x, t_dataspec* spec, void*)
{
    if (spec->openpatcher && project_spec_ispatcher(spec)) {
        // Their files are looked up through the project again.
        eventcontext_begin(class_unknown, variant_none, nullptr, &x->ob);
        object_method(spec->openpatcher, gensym("updatepathids"));
        eventcontext_end();
    }
    return PROJECT_ITER_CONTINUE;
}

// A null or empty name means that the folder itself changed. The folder comes as a full word, as
// message arguments do, and is narrowed to the short that the path functions take.
void project_filechanged(t_project* x, char* name, t_atom_long folder_word)
{
    if (!x)
        return;
    short folder = (short)folder_word;
    if (name && name[0]) {
        long category = 0;
        t_dataspec* spec = project_items_find(x, name, &category);
        if (!spec)
            return;
        // Dependencies are brought up to date first, so that the notification and the refresh come
        // after the new state is in place.
        project_update_dependencies_forspec(x, spec);
        project_notify_item(x, gensym("modified"), name, folder);
        project_refresh(x);
        return;
    }
    short projectfolder = project_has_path(x) ? project_getprojectfolder(x) : 0;
    // A category folder's own changes concern no item.
    if (!projectfolder || folder != projectfolder)
        return;
    if (!folder_exists(projectfolder)) {
        // Every watcher may report the loss: the first one tells.
        bool watching = false;
        for (void* w : x->watchers)
            watching |= w != nullptr;
        // The free below empties the slots, so a later report of the same loss finds no watcher
        // and posts nothing.
        if (watching)
            object_error(&x->ob,
                         "project %s: its folder is gone; its folders are no longer watched",
                         pname(x));
        project_filewatchers_free(x);
        return;
    }
    // A file put into the folder from outside is no item yet: every file is
    // sorted, as when the project is read, so it reaches its category folder.
    if (x->autoorganize && project_organize_setup(x, 1))
        return;
    // Reached when autoorganize is off or the sorting returns 0. The search path must be rebuilt
    // before the open patchers look up their files again. The start at the end does nothing while
    // autoorganize is off.
    project_filewatchers_stop(x);
    project_searchpath_rebuild(x);
    project_iterate_specs(x, update_open_patcher, nullptr);
    project_filewatchers_start(x);
}

// ---- open actions ----

std::string hex_digest(const std::string& bytes)
{
    // JUCE writes SHA-256 as 64 lowercase hex characters, the one form is_digest accepts.
    juce::SHA256 digest(bytes.data(), bytes.size());
    return digest.toHexString().toStdString();
}

// Both fields must match for a text to count as allowed: the same text in another project, or a
// changed text in the same one, is asked about again.
struct Allowance {
    std::string digest;
    std::string project;
};

bool is_digest(const std::string& s)
{
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The texts allowed so far: lines of a digest, a space and the project file's
// path. False when the record is damaged: then it allows nothing.
bool read_allowances(short prefs, std::vector<Allowance>* out)
{
    out->clear();
    char** h = nullptr;
    long size = 0;
    int64_t date = 0;
    // Having no record yet is not damage: the list stays empty and the answer is true.
    if (path_getfilemoddate(k_project_openactions_record, prefs, &date))
        return true;
    if (readtohandle(k_project_openactions_record, prefs, &h, &size) || !h)
        return false;
    // Built with an explicit size, so that a zero byte in the file stays in the string and is
    // caught by the line test below.
    std::string text(*h, (size_t)size);
    sysmem_freehandle(h);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // A digest holds no space, so the first one ends it and the path may contain more: a
        // digest followed by "/a b.kivproj" keeps that whole path.
        size_t space = line.find(' ');
        if (space == std::string::npos || !is_digest(line.substr(0, space)) ||
            space + 1 >= line.size() || line.find('\0') != std::string::npos) {
            out->clear();
            return false;
        }
        out->push_back({line.substr(0, space), line.substr(space + 1)});
    }
    return true;
}

// The manager is looked up without creating one, so asking does not start the toolkit. The dialog
// also needs the message thread, hence the second test.
bool toolkit_answers()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm && mm->isThisTheMessageThread();
}

// What the alert shows of the text: its control bytes made visible, so that
// nothing it holds stays hidden from the user.
std::string shown_text(const std::string& bytes)
{
    std::string s;
    s.reserve(bytes.size());
    // Newline and tab stay because they lay out the text. The byte is unsigned, so values from 128
    // up are not taken for control bytes and UTF-8 passes unchanged; a byte 7 shows as a question
    // mark.
    for (unsigned char c : bytes)
        s += (c < 32 && c != '\n' && c != '\t') || c == 127 ? '?' : (char)c;
    return s;
}

// Asks the user; only "Run" answers true. Without the toolkit, with the
// dialogs suppressed or on Escape nothing runs.
bool user_allows(t_project* x, const std::string& bytes)
{
    char message[512];
    snprintf(message, sizeof message, "The project \"%s\" has open actions. Run them?", pname(x));
    std::string explanation = shown_text(bytes);
    short answer = alerts_testing_take(message, explanation.c_str());
    if (!answer) {
        if (g_kiv_testing_dialogsuppress || !toolkit_answers())
            return false;
        answer = advise_explain(message, explanation.c_str(), str_tr("Run"), str_tr("Don't Run"),
                                nullptr);
    }
    return answer == 1;
}

// Rewrites the whole record with the new line added. The list comes by value, so the caller's copy
// stays as it was.
void record_allowance(const std::string& project, const std::string& digest,
                      std::vector<Allowance> kept, short prefs)
{
    // A name that breaks the line form cannot be recorded; it is asked again.
    if (project.find('\n') != std::string::npos)
        return;
    kept.push_back({digest, project});
    std::string text;
    // Older digests of this project drop out. With A for p and B for q on record, allowing C for p
    // writes B for q and C for p.
    for (const Allowance& a : kept)
        if (a.project != project || a.digest == digest)
            text += a.digest + " " + a.project + "\n";
    prefs_writefile(prefs, k_project_openactions_record, text.data(), text.size());
}

// Looks in the record first and asks the user only if the text is not there. Without a project
// path or a preferences folder there is no key or no place to record under, so it refuses without
// asking.
bool allowed(t_project* x, short folder, const std::string& bytes)
{
    char file[PATH_NAME_SIZE];
    snprintf(file, sizeof file, "%s.kivproj", pname(x));
    std::string project = native_path(folder, file);
    std::string digest = hex_digest(bytes);
    short prefs = 0;
    if (project.empty() || preferences_path("", 1, &prefs))
        return false;
    std::vector<Allowance> known;
    if (!read_allowances(prefs, &known))
        object_error(&x->ob, "the record of allowed open actions is damaged; it allows none");
    for (const Allowance& a : known)
        if (a.digest == digest && a.project == project)
            return true;
    if (!user_allows(x, bytes))
        return false;
    record_allowance(project, digest, known, prefs);
    return true;
}

// ---- commands ----

long cmd_showopenactions(t_project* x)
{
    short folder = project_has_path(x) ? project_getprojectfolder(x) : 0;
    if (!folder)
        return 0;
    int64_t date = 0;
    // The file is created only when its date can't be read, so existing text is kept. The editor
    // then has a file to open.
    if (path_getfilemoddate(k_openactions, folder, &date)) {
        t_filehandle fh = nullptr;
        if (short err = path_createsysfile(k_openactions, folder, KIV_FOURCC('T', 'E', 'X', 'T'),
                                           &fh)) {
            object_error(&x->ob, "can't create %s: error %d", k_openactions, err);
            return 0;
        }
        sysfile_close(fh);
    }
    jed_openfile(k_openactions, folder);
    return 0;
}

// Runs after the current event, by the project's registered name: a project
// freed meanwhile is not reached.
void reload_deferred(t_object*, t_symbol* registered, short, t_atom*)
{
    auto* x = registered ? (t_project*)object_findregistered(gensym("nobox"), registered) : nullptr;
    short folder = x && project_has_path(x) ? project_getprojectfolder(x) : 0;
    if (!folder)
        return;
    // The file name is copied out, and the folder was fetched above, because neither can be read
    // from the project after the free.
    char file[PATH_NAME_SIZE];
    snprintf(file, sizeof file, "%s.kivproj", pname(x));
    object_free(&x->ob);
    project_load(file, folder);
}

// Reloading frees the project, which must not happen inside its own method. So the work is
// deferred and gets the registered name instead of the pointer; a project without such a name is
// not reloaded.
long cmd_reloadproject(t_project* x)
{
    t_symbol *space = nullptr, *registered = nullptr;
    if (!object_findregisteredbyptr(&space, &registered, x) && registered)
        defer_low(nullptr, (t_deferfn)reload_deferred, registered, 0, nullptr);
    return 0;
}

long en_haspath(t_project* x) { return project_has_path(x) ? 1 : 0; }

}  // namespace

// ---- zipped projects ----

extern "C" t_object* project_unpack(const char* filename, short path)
{
    if (!filename || !filename[0])
        return nullptr;
    // With path 0 native_path gives nothing, and the file name is then taken as a whole path. With
    // a folder given there is no second try.
    std::string archive = native_path(path, filename);
    if (archive.empty() && path == 0)
        archive = native_name(filename);
    if (archive.empty()) {
        error("can't unpack %s: file not found", filename);
        return nullptr;
    }
    auto* zip = kivzlib_load() ? nullptr
                               : (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    if (!zip) {
        error("can't unpack %s: the zip class is missing", filename);
        return nullptr;
    }
    char potential[PATH_NAME_SIZE] = "";
    project_getdefaultpotentialpath(potential, 0);
    std::string projects = native_name(potential);
    char name[PATH_NAME_SIZE] = "";
    short folder = 0;
    // The unpacker reports success as null and fills in name and folder. A missing projects folder
    // is given a non-null value, so that one test below covers both failures.
    void* failed = projects.empty()
                       ? (void*)1
                       : object_method(zip, gensym("unkivzip"), archive.c_str(), projects.c_str(),
                                       name, &folder);
    object_free(zip);
    if (failed || !name[0])
        return nullptr;
    // The archive is already unpacked here. The setting decides only about opening, so a null
    // result does not have to mean that the unpacking failed.
    t_object* kiv = gensym("kiv")->thing;
    if (!kiv || !object_attr_getlong(kiv, gensym("openkivzip")))
        return nullptr;
    return project_load(name, folder);
}

// ---- watchers ----

extern "C" void project_filewatchers_start(t_project* x)
{
    // Can be called repeatedly: it makes watchers that are lacking, starts those that are stopped
    // and frees those whose category folder is gone.
    if (!x || !x->autoorganize || !project_has_path(x))
        return;
    short folder = project_getprojectfolder(x);
    if (!folder)
        return;
    for (long i = 0; i < PROJECT_NUMCATEGORIES; i++) {
        short sub = 0;
        bool exists = i == 0 || (path_getpath(folder, k_watched[i], &sub) == 0 && sub);
        if (!exists) {
            free_watcher(&x->watchers[i]);
            continue;
        }
        if (!x->watchers[i])
            x->watchers[i] = filewatcher_new(&x->ob, folder, k_watched[i]);
        if (x->watchers[i] && !object_attr_getlong(x->watchers[i], gensym("started")))
            filewatcher_start(x->watchers[i]);
    }
}

// Stopped watchers stay in their slots for project_filewatchers_start to run again;
// project_filewatchers_free is what gives them up.
extern "C" void project_filewatchers_stop(t_project* x)
{
    if (!x)
        return;
    for (void* w : x->watchers)
        if (w)
            filewatcher_stop(w);
}

extern "C" void project_filewatchers_free(t_project* x)
{
    if (!x)
        return;
    for (void*& w : x->watchers)
        free_watcher(&w);
}

// Replaces the item's watcher. With folder 0 it calls itself once with the located folder, which
// is not 0, so it goes no deeper; a file that can't be located leaves the item unwatched.
extern "C" void project_watch_dataspec_forfile(t_project* x, t_dataspec* spec, short folder)
{
    if (!x || !spec)
        return;
    if (folder == 0) {
        char name[PATH_NAME_SIZE];
        snprintf(name, sizeof name, "%s", spec->name ? spec->name->name : "");
        short found = 0;
        long islocal = 0;
        if (name[0] && project_locate_dataspec(x, spec, name, &found, &islocal) == 0 && found)
            project_watch_dataspec_forfile(x, spec, found);
        else
            free_watcher(&spec->watcher);
        return;
    }
    // The old watcher goes before the tests, so an item that is missing or has no folder or name
    // ends up with none.
    free_watcher(&spec->watcher);
    if (spec->missing || folder == PROJECT_NOPATH || !spec->name)
        return;
    spec->watcher = filewatcher_new(&x->ob, folder, spec->name->name);
    if (spec->watcher)
        filewatcher_start(spec->watcher);
}

// ---- open actions ----

extern "C" void project_openactions_read(t_project* x)
{
    short folder = x && project_has_path(x) ? project_getprojectfolder(x) : 0;
    if (!folder)
        return;
    int64_t date = 0;
    if (path_getfilemoddate(k_openactions, folder, &date))
        return;
    char** h = nullptr;
    long size = 0;
    // A failed read (a file that is no text, say) has been reported.
    if (readtohandle(k_openactions, folder, &h, &size) || !h)
        return;
    // The bytes asked about are the bytes run: the file is not read again.
    std::string bytes(*h, (size_t)size);
    // Nothing is parsed or sent before this answer. The handle is kept during the question because
    // binbuf_text needs it afterwards, so a refusal has to free it here.
    if (!allowed(x, folder, bytes)) {
        sysmem_freehandle(h);
        return;
    }
    void* b = binbuf_new();
    short parsed = b ? binbuf_text(b, h, size) : (short)-1;
    sysmem_freehandle(h);
    // Each message goes to the object bound to its receiver's name.
    if (!parsed)
        binbuf_eval(b, 0, nullptr, nullptr);
    else
        object_error(&x->ob, "%s: can't read its messages", k_openactions);
    if (b)
        object_free(b);
}

extern "C" void project_zip_classinit(t_class* c)
{
    // A_CANT keeps this message from being sent from a patcher, since its arguments are raw C
    // values.
    class_addmethod(c, (method)project_filechanged, "filechanged", A_CANT, 0);
    class_addcommand(c, (method)cmd_showopenactions, (method)en_haspath, nullptr,
                     "showopenactions");
    class_addcommand(c, (method)cmd_reloadproject, (method)en_haspath, nullptr, "reloadproject");
}
