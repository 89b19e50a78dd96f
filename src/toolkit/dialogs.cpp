// dialogs.cpp: the open, save and text panels as JUCE's own modal choosers
// and alerts (never the desktop's native ones, so they behave alike on every
// desktop and tests can drive them), the bundle's document types, and the
// few system facts asked of the platform.

#include "toolkit/dialogs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "kiv/fileformats.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "kiv/post.h"
#include "platform/cfbundle.h"
#include "platform/own_folder.h"
#include "platform/printable.h"
#include "toolkit/toolkit_hooks.h"
#include "platform/plist.h"
#include "toolkit/save_name.h"
#include "toolkit/utf8_text.h"

namespace {

long s_nativeedit = 0;
std::string s_infoplist;  // set by tests; else the application bundle's

// The edit commands go to the panel while it is up, on every way out.
struct NativeEdit {
    NativeEdit() { cocoa_utils_setnativeedit(1); }
    ~NativeEdit() { cocoa_utils_setnativeedit(0); }
};

bool have_toolkit() { return juce::MessageManager::getInstanceWithoutCreating() != nullptr; }

// The folder of a path ID in the system's form; "" when it has none.
juce::String native_folder(short path)
{
    if (!path)
        return {};
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    if (path_topathname(path, "", full) || path_nameconform(full, native, 1, 5))
        return {};
    return utf8_string(native);
}

// Copies a file name, cut to the 512 bytes callers provide on a character
// boundary.
void put_name(char* out, const char* name)
{
    size_t n = strnlen(name, 511);
    while (n > 0 && n < strlen(name) && ((unsigned char)name[n] & 0xC0) == 0x80)
        n--;
    memcpy(out, name, n);
    out[n] = 0;
}

// The file's folder and name as a path ID and name; a file that need not
// exist yet when potential.
bool file_topath(const juce::File& f, char* name, short* path, bool potential)
{
    char leaf[PATH_NAME_SIZE] = "";
    short folder = 0;
    const std::string full = f.getFullPathName().toStdString();
    short err = potential ? path_frompotentialpathname(full.c_str(), &folder, leaf)
                          : path_frompathname(full.c_str(), &folder, leaf);
    if (err)
        return false;
    if (path)
        *path = folder;
    if (name)
        put_name(name, leaf);
    return true;
}

// A folder's own path ID; 0 when it has none.
short folder_topath(const juce::File& f)
{
    char leaf[PATH_NAME_SIZE] = "";
    short parent = 0, folder = 0;
    if (!file_topath(f, leaf, &parent, false))
        return 0;
    if (!leaf[0])
        return parent;
    return path_getpath(parent, leaf, &folder) ? (short)0 : folder;
}

// The filter of the open panel (cocoa_utils_shouldshow).
struct PatternFilter : juce::FileFilter {
    explicit PatternFilter(juce::StringArray p) : juce::FileFilter({}), patterns(std::move(p)) {}
    bool isFileSuitable(const juce::File& f) const override
    {
        return cocoa_utils_shouldshow(patterns, f);
    }
    bool isDirectorySuitable(const juce::File&) const override { return true; }
    juce::StringArray patterns;
};

// Gives the target the keys once its window has the focus. Until then the
// editing keys that reach the window go to the target too, so a user who
// types as soon as the window shows loses none of it to a window with no
// field focused yet; Return and Escape keep what they do for the window.
// Deletes itself when done, or when the target goes: at once, not at its
// next look, so a dialog closed just before the program ends leaves none.
class FocusWhenShown : private juce::Timer,
                       private juce::ComponentListener,
                       private juce::KeyListener {
public:
    explicit FocusWhenShown(juce::Component* target) : target_(target), watched_(target)
    {
        target->addComponentListener(this);
        follow_top();
        startTimer(20);
    }
    ~FocusWhenShown() override
    {
        if (top_)
            top_->removeKeyListener(this);
        if (watched_)
            watched_->removeComponentListener(this);
    }

private:
    void componentBeingDeleted(juce::Component&) override
    {
        watched_ = nullptr;
        delete this;
    }
    // A dialog's content is put into its window as the window is made.
    void componentParentHierarchyChanged(juce::Component&) override { follow_top(); }
    void follow_top()
    {
        juce::Component* top = target_ ? target_->getTopLevelComponent() : nullptr;
        if (top == top_.getComponent())
            return;
        if (top_)
            top_->removeKeyListener(this);
        top_ = top;
        if (top_)
            top_->addKeyListener(this);
    }
    // Called for a key no component with the focus took.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (!target_ || !target_->isShowing() || target_->hasKeyboardFocus(false) ||
            key.isKeyCode(juce::KeyPress::returnKey) || key.isKeyCode(juce::KeyPress::escapeKey))
            return false;
        target_->grabKeyboardFocus();
        return target_->keyPressed(key);
    }
    void timerCallback() override
    {
        if (!target_ || target_->hasKeyboardFocus(false) || ++tries_ > 500) {
            delete this;
            return;
        }
        follow_top();
        auto* peer = target_->getPeer();
        // A window that wants the keys itself takes them from its field
        // when the toolkit hears of the window's focus after the field took
        // it (the window manager can be that slow): a dialog's window
        // leaves them to its fields, and keys still reach it through them.
        if (target_->isShowing())
            target_->getTopLevelComponent()->setWantsKeyboardFocus(false);
        if (target_->isShowing() && peer && peer->isFocused()) {
            target_->grabKeyboardFocus();
            // Given once: from here on the focus is the user's.
            if (target_->hasKeyboardFocus(false))
                delete this;
        }
    }
    juce::Component::SafePointer<juce::Component> target_;
    juce::Component* watched_;
    juce::Component::SafePointer<juce::Component> top_;
    int tries_ = 0;
};

juce::TextEditor* name_box(juce::Component& browser)
{
    for (auto* c : browser.getChildren())
        if (auto* e = dynamic_cast<juce::TextEditor*>(c))
            return e;
    return nullptr;
}

// The user's home folder. The toolkit's own reads $HOME without checking
// its bytes, and a name that is not UTF-8 would be copied past the end of
// the toolkit's string.
juce::File home_folder()
{
    const char* home = std::getenv("HOME");
    if (!home)
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return juce::File(home[0] == '/' ? utf8_string(home) : juce::String("/"));
}

// Runs a chooser box over the browser; true when the user confirmed. The
// name box takes the keys when the box shows (Return there confirms), and
// Escape there cancels, as it does elsewhere in the box. The box is a window
// the window manager frames and names: the title given, else what it does.
// prepare, when given, sees the box before it shows.
bool run_chooser(const juce::String& title, juce::FileBrowserComponent& browser, bool save,
                 bool folders = false,
                 const std::function<void(juce::FileChooserDialogBox&)>& prepare = nullptr)
{
    const char* does = save ? "Save" : folders ? "Choose a Folder" : "Open";
    juce::String heading = title.isNotEmpty() ? title : utf8_string(toolkit_hooks::str_tr(does));
    juce::FileChooserDialogBox box(heading, {}, browser, save,
                                   browser.findColour(juce::AlertWindow::backgroundColourId));
    box.setUsingNativeTitleBar(true);
    if (prepare)
        prepare(box);
    juce::Component::SafePointer<juce::TextEditor> name(name_box(browser));
    if (name) {
        name->onEscapeKey = [&box] { box.exitModalState(0); };
        // The browser would only go into the named folder: Return chooses it.
        if (folders)
            name->onReturnKey = [&box, &browser] {
                if (browser.currentFileIsValid())
                    box.exitModalState(1);
            };
        if (!name->isReadOnly()) {
            // First in the focus order at every level, so the toolkit gives
            // it the keys the moment the window has them: a name typed as
            // the box appears goes into the name box, not the folder's
            // path box or the list.
            for (juce::Component* c = name; c->getParentComponent(); c = c->getParentComponent())
                c->setExplicitFocusOrder(1);
            cocoa_utils_focuswhenshown(name);
        }
    }
    return box.show(600, 440);
}

// ---- the bundle's document types ----

using DocType = PlistDocumentType;

std::string infoplist_path()
{
    if (!s_infoplist.empty())
        return s_infoplist;
    char frameworks[PATH_NAME_SIZE];
    if (cfbundle_privateframeworksfolder(frameworks, sizeof frameworks))
        return {};
    std::string f = frameworks;
    size_t slash = f.rfind('/');
    return slash == std::string::npos ? std::string() : f.substr(0, slash) + "/Info.plist";
}

// Read each time: the file is small and a panel is shown rarely.
std::vector<DocType> document_types()
{
    std::vector<DocType> r;
    const std::string path = infoplist_path();
    if (!path.empty())
        plist_documenttypes(path, &r);
    return r;
}

const DocType* find_type(const std::vector<DocType>& all, const std::string& name)
{
    for (const auto& t : all)
        if (t.name == name)
            return &t;
    return nullptr;
}

std::string fourcc_text(t_fourcc type)
{
    char s[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
    return std::string(s, strnlen(s, 4));
}

}  // namespace

extern "C" void cocoa_utils_setnativeedit(long on) { s_nativeedit = on != 0; }

extern "C" long cocoa_utils_nativeedit(void) { return s_nativeedit; }

extern "C" void cocoa_utils_typestopatterns(const t_fourcc* types, short count, char* out,
                                            size_t size)
{
    if (!out || !size)
        return;
    out[0] = 0;
    std::string text;
    for (short i = 0; types && i < count; i++) {
        t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
        short n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (short k = 0; k < n && k < FILEFORMAT_MAXSUFFIXES; k++) {
            std::string one = (text.empty() ? "*" : ",*") + std::string(suffixes[k]->name);
            if (text.size() + one.size() + 1 > size)
                break;
            text += one;
        }
    }
    memcpy(out, text.c_str(), text.size() + 1);
}

juce::StringArray cocoa_utils_patternlist(const char* patterns)
{
    juce::String text = utf8_string(patterns);
    text = text.replaceCharacter(',', ';').replaceCharacter(':', ';');
    juce::StringArray list;
    list.addTokens(text, ";", "");
    list.trim();
    list.removeEmptyStrings();
    return list;
}

bool cocoa_utils_shouldshow(const juce::StringArray& patterns, const juce::File& file)
{
    if (patterns.isEmpty())
        return true;
    auto matches = [&](const juce::String& name) {
        for (int i = patterns.size(); --i >= 0;)
            if (name.matchesWildcard(patterns[i], true))
                return true;
        return false;
    };
    if (matches(file.getFileName()))
        return true;
    if (file.isSymbolicLink()) {
        // Followed through chains; a link that leads nowhere is hidden.
        juce::File target = file.getLinkedTarget();
        for (int hops = 0; target.isSymbolicLink() && hops < 32; hops++)
            target = target.getLinkedTarget();
        if (target.isDirectory())
            return true;
        return target.existsAsFile() && matches(target.getFullPathName());
    }
    return file.isDirectory();
}

extern "C" short cocoa_utils_openfiledialog(const char* prompt, short path, char* name,
                                            short* outpath, t_fourcc* type,
                                            const t_fourcc* types, short count,
                                            short choosefolder)
{
    if (!have_toolkit())
        return 1;
    char patterns[4096] = "";
    if (!choosefolder)
        cocoa_utils_typestopatterns(types, count, patterns, sizeof patterns);
    PatternFilter filter(cocoa_utils_patternlist(patterns));
    NativeEdit edit;
    int flags = juce::FileBrowserComponent::openMode
                | (choosefolder ? juce::FileBrowserComponent::canSelectDirectories
                                : juce::FileBrowserComponent::canSelectFiles);
    juce::String start = native_folder(path);
    juce::File startfile = start.isNotEmpty() ? juce::File(start) : home_folder();
    juce::FileBrowserComponent browser(flags, startfile, choosefolder ? nullptr : &filter,
                                       nullptr);
    bool ok = run_chooser(utf8_string(prompt), browser, false,
                          choosefolder != 0);
    if (ok && browser.getNumSelectedFiles() > 0) {
        juce::File chosen = browser.getSelectedFile(0);
        if (choosefolder) {
            // A folder answers its own path ID, with no file name.
            if (short folder = folder_topath(chosen)) {
                if (outpath)
                    *outpath = folder;
                if (name)
                    name[0] = 0;
                return 0;
            }
        } else {
            char leaf[512] = "";
            short folder = 0;
            if (file_topath(chosen, leaf, &folder, false)) {
                if (outpath)
                    *outpath = folder;
                if (name)
                    put_name(name, leaf);
                if (type) {
                    *type = 0;
                    getfiletype(leaf, folder, type);
                }
                return 0;
            }
        }
        return 1;
    }
    // The folder the panel last showed, for the caller to remember.
    if (short last = folder_topath(browser.getRoot()); last && outpath)
        *outpath = last;
    return 1;
}

std::vector<std::string> cocoa_utils_ostype_to_cfbundletypes(t_fourcc type)
{
    const std::string text = fourcc_text(type).substr(0, 15);
    std::vector<std::string> names;
    for (const auto& t : document_types())
        for (const auto& os : t.ostypes)
            if (os.substr(0, 15) == text) {
                names.push_back(t.name);
                break;
            }
    if (names.empty())
        names.push_back(fourcc_text(type));
    return names;
}

extern "C" const char* cocoa_utils_cfbundletype_extension(const char* name)
{
    static char extension[128];
    extension[0] = 0;
    auto all = document_types();
    if (const DocType* t = find_type(all, name ? name : ""); t && !t->extensions.empty())
        strncpy_zero(extension, t->extensions[0].c_str(), sizeof extension);
    return extension;
}

extern "C" t_fourcc cocoa_utils_string_to_ostype(const char* text)
{
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text && text[i]; i++)
        c[i] = text[i];
    return KIV_FOURCC((unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2],
                      (unsigned char)c[3]);
}

extern "C" t_fourcc cocoa_utils_cfbundletype_to_ostype(const char* name)
{
    auto all = document_types();
    const DocType* t = find_type(all, name ? name : "");
    return t && !t->ostypes.empty() ? cocoa_utils_string_to_ostype(t->ostypes[0].c_str()) : 0;
}

std::vector<std::string> cocoa_utils_savetypes(const t_fourcc* types, short count,
                                               const char* defname)
{
    std::vector<std::string> names;
    // A list of plain text alone asks for no particular type.
    if (!types || count <= 0 || (count == 1 && types[0] == KIV_FOURCC('T', 'E', 'X', 'T')))
        return names;
    for (short i = 0; i < count; i++)
        for (auto& n : cocoa_utils_ostype_to_cfbundletypes(types[i]))
            names.push_back(n);
    const char* dot = defname ? strrchr(defname, '.') : nullptr;
    if (names.size() > 1 && dot && dot[1]) {
        for (size_t i = 0; i < names.size(); i++)
            if (!strcmp(cocoa_utils_cfbundletype_extension(names[i].c_str()), dot + 1)) {
                std::string first = names[i];
                names.erase(names.begin() + (long)i);
                names.insert(names.begin(), first);
                break;
            }
    }
    return names;
}

namespace {

// The type a save records for a name: the accepted type whose extension it
// carries, else the one offered first; current when that has no type.
t_fourcc saved_type(const std::string& ext, const std::vector<std::string>& accepted,
                    const t_fourcc* types, short count, t_fourcc current)
{
    const std::string* recorded = accepted.empty() ? nullptr : &accepted[0];
    for (auto& n : accepted)
        if (!ext.empty() && ext == cocoa_utils_cfbundletype_extension(n.c_str())) {
            recorded = &n;
            break;
        }
    if (recorded) {
        t_fourcc t = cocoa_utils_cfbundletype_to_ostype(recorded->c_str());
        return t ? t : current;
    }
    return types && count > 0 ? types[0] : current;
}

}  // namespace

extern "C" short cocoa_utils_savedialog(void*, char* name, short* outpath, t_fourcc* type,
                                        const t_fourcc* types, short count, short startpath,
                                        const char* defname, short autoextension)
{
    if (!have_toolkit())
        return -1;
    NativeEdit edit;
    const char* start = defname ? defname : (name ? name : "");
    // A type asked for first goes to the front of the list.
    std::vector<t_fourcc> ordered(types, types + (types && count > 0 ? count : 0));
    for (size_t i = 1; type && i < ordered.size(); i++)
        if (ordered[i] == *type) {
            ordered.erase(ordered.begin() + (long)i);
            ordered.insert(ordered.begin(), *type);
            break;
        }
    std::vector<std::string> accepted =
        cocoa_utils_savetypes(ordered.data(), (short)ordered.size(), start);
    juce::String folder = native_folder(startpath);
    juce::File dir = folder.isNotEmpty() ? juce::File(folder) : home_folder();
    juce::File initial = *start ? dir.getChildFile(juce::File::createLegalFileName(
                                      utf8_string(start)))
                                : dir;
    // The accepted types' extensions show the files of those types; the
    // first is the one offered.
    juce::StringArray patterns;
    for (auto& n : accepted)
        if (const char* ext = cocoa_utils_cfbundletype_extension(n.c_str()); *ext)
            patterns.addIfNotAlreadyThere("*." + utf8_string(ext));
    PatternFilter filter(patterns);
    juce::FileBrowserComponent browser(juce::FileBrowserComponent::saveMode
                                           | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::doNotClearFileNameOnRootChange,
                                       initial, &filter, nullptr);
    SaveNameRule rule;
    rule.autoextension = autoextension != 0;
    rule.types.assign(ordered.begin(), ordered.end());
    rule.proposed = start;
    // A name without a suffix of the types is saved as the type offered first.
    rule.type = saved_type("", accepted, types, count, type ? *type : 0);
    if (!rule.type && !ordered.empty())
        rule.type = ordered[0];
    auto confirm = [&](juce::FileChooserDialogBox& box) { savename_confirm(box, browser, rule); };
    if (!run_chooser({}, browser, true, false, confirm) || browser.getNumSelectedFiles() == 0)
        return -1;
    juce::File chosen = browser.getSelectedFile(0);
    char leaf[512] = "";
    short path = 0;
    if (!file_topath(chosen, leaf, &path, true))
        return -1;
    if (name)
        put_name(name, leaf);
    if (outpath)
        *outpath = path;
    if (type)
        *type = saved_type(chosen.getFileExtension().substring(1).toStdString(), accepted, types,
                           count, *type);
    return 0;
}

void cocoa_utils_focuswhenshown(juce::Component* target)
{
    if (target)
        new FocusWhenShown(target);
}

void cocoa_utils_nstoc(const juce::String& text, char** out)
{
    if (!out)
        return;
    size_t n = text.getNumBytesAsUTF8();
    *out = (char*)sysmem_newptrclear((long)n + 1);
    if (*out)
        memcpy(*out, text.toRawUTF8(), n);
}

extern "C" long cocoa_utils_textdialog(const char* message, const char* initial, long,
                                       char** text)
{
    if (text)
        *text = nullptr;
    if (!have_toolkit())
        return 0;
    juce::AlertWindow alert(utf8_string(message), {},
                            juce::MessageBoxIconType::NoIcon);
    juce::TextEditor field("text");
    field.setSize(200, 24);
    field.setText(utf8_string(initial), false);
    field.onReturnKey = [&alert] { alert.exitModalState(1); };
    field.onEscapeKey = [&alert] { alert.exitModalState(0); };
    alert.addCustomComponent(&field);
    alert.addButton(utf8_string(toolkit_hooks::str_tr("OK")), 1,
                    juce::KeyPress(juce::KeyPress::returnKey));
    alert.addButton(utf8_string(toolkit_hooks::str_tr("Cancel")), 0,
                    juce::KeyPress(juce::KeyPress::escapeKey));
    // The text is selected and takes the keys once the alert is on screen.
    field.setSelectAllWhenFocused(true);
    cocoa_utils_focuswhenshown(&field);
    int r = alert.runModalLoop();
    alert.removeCustomComponent(0);
    if (r != 1)
        return 0;
    cocoa_utils_nstoc(field.getText(), text);
    return text && *text ? 1 : 0;
}

void cocoa_utils_setinfoplist(const char* path) { s_infoplist = path ? path : ""; }

extern "C" short cocoa_utils_appsupportfolderpath(short* path)
{
    const char* data = getenv("XDG_DATA_HOME");
    juce::File base = data && data[0] == '/' ? juce::File(utf8_string(data))
                                             : home_folder().getChildFile(".local/share");
    juce::File kiv = base.getChildFile("Kiv");
    // Kept to the user's own folder, as the settings are: another user who
    // made it first in a shared data home could plant links there under
    // the names the user saves to.
    const std::string where = kiv.getFullPathName().toStdString();
    if (!base.isDirectory() && !base.createDirectory())
        return -1;
    if (mkdir(where.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const std::string fault = own_folder_fault(where);
    if (!fault.empty()) {
        error("%s: nothing is kept there", printable_text(fault.c_str()).c_str());
        return -1;
    }
    short folder = folder_topath(kiv);
    if (!folder)
        return -1;
    if (path)
        *path = folder;
    return 0;
}

extern "C" long cocoa_utils_getscrollbarpreference(void) { return 0; }
