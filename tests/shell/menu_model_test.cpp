// menu_model_test.cpp: commands, menus and their native rows without a
// display: identifiers, shortcut texts, the old item texts, interface files
// with bad entries, running commands, enumerated and folder menus, and the
// application object's menu messages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/temp_tree.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/menus.h"
#include "shell/menu_commands.h"
#include "shell/native_menus.h"
#include "support/patch_fixture.h"
#include "support/syslog_capture.h"

namespace {

using Lines = std::vector<std::string>;

t_symbol* S(const char* s) { return gensym(s); }

// The message symbol is passed twice, so it also serves as the label: rows() shows "inv_lock" for
// a command built with nothing but that message. Optional texts left null reach jcommand_new as
// null pointers, not as symbols.
t_jcommand* command(const char* message, const char* target = "menumodel_receiver",
                    long flags = 0, const char* shortcut = nullptr, const char* enummsg = nullptr,
                    const char* enumtarget = nullptr, const char* invmsg = nullptr,
                    const char* invlabel = nullptr)
{
    return jcommand_new(S(message), S(message), S(target), enumtarget ? S(enumtarget) : nullptr,
                        enummsg ? S(enummsg) : nullptr, invmsg ? S(invmsg) : nullptr,
                        invlabel ? S(invlabel) : nullptr, shortcut ? S(shortcut) : nullptr,
                        flags, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

// The names are handed over as symbol atoms when the menu is created, so a command must exist
// before a menu that names it. Without names the menu starts empty and items come later through
// jmenu_add.
t_jmenu* menu(const char* id, std::vector<const char*> names = {})
{
    std::vector<t_atom> atoms(names.size());
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(&atoms[i], S(names[i]));
    return (t_jmenu*)jmenu_new(S(id), S(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               0, (long)atoms.size(), atoms.data());
}

Lines rows(t_jm* native)
{
    Lines out;
    // Native rows count from 1, so the loop includes the item count itself. The buffer holds 511
    // bytes and the terminator, the length that ALongTextIsCutTo511Bytes expects.
    for (long r = 1; r <= jm_itemcount(native); r++) {
        char text[512];
        jm_gettext(native, r, text);
        out.push_back(text);
    }
    return out;
}

// Binds a probe to the symbol that command() targets by default, so running such a command leaves
// a line like "got: run_toggle 0" for p.take() to fetch.
class MenuModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_obj_init();
        jmenu_init();
        receiver_ = p.probe("got");
        S("menumodel_receiver")->thing = receiver_;
    }
    // The symbol lives on between tests while the probe belongs to this test's patch. TearDown
    // runs before the members are destroyed, so the binding is gone before its object is.
    void TearDown() override { S("menumodel_receiver")->thing = nullptr; }
    Patch p;
    t_object* receiver_ = nullptr;
};

// ---- identifiers and shortcuts ----

TEST(MenuIds, TheFirstItemIs4353AndCopyIsAlways4100)
{
    // The threadsafe style starts the test binary anew for the statement, where a plain fork would
    // inherit the identifiers already handed out by earlier tests. "copy" is added first yet takes
    // no number from the sequence: the next two items still get 4353 and 4354.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A process of its own, so no item was made before.
    EXPECT_EXIT(
        {
            jmenu_init();
            t_jmenu* m = menu("ids_menu");
            t_jmenuitem* copy = jmenu_add(m, command("copy"));
            t_jmenuitem* first = jmenu_add(m, command("ids_first"));
            t_jmenuitem* second = jmenu_add(m, command("ids_second"));
            std::exit(copy->id == 4100 && first->id == 4353 && second->id == 4354 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

struct ShortcutCase {
    const char* text;
    // 0 means the text is no shortcut, 1 a character or named key, 2 a function key whose number
    // is in fkey.
    short kind;
    long key;
    short fkey;
    // A sum of bits: ctrl+shift gives 5, opt and alt both give 2, and a bare key gives 0.
    short modifiers;
    short keycode;
};

TEST(Shortcuts, TextsBecomeKeysWithTheirModifiers)
{
    // "F0" names no function key and is refused, while a lone "F" is the plain letter, so an F at
    // the start does not settle the kind. Function keys share the key value 16 and differ in fkey.
    const ShortcutCase cases[] = {
        {"ctrl+shift+s", 1, 's', 0, 5, 0}, {"opt+F12", 2, 16, 12, 2, 0},
        {"F0", 0, 0, 0, 0, 0},             {"delete", 1, 9, 0, 0, 23},
        {"F5", 2, 16, 5, 0, 0},            {"s", 1, 's', 0, 0, 0},
        {"alt+x", 1, 'x', 0, 2, 0},        {"F", 1, 'F', 0, 0, 0},
    };
    for (const auto& c : cases) {
        t_jmenu_shortcut s{0, 0, 0, 0, 0};
        jmenu_parseshortcut(c.text, &s);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        // For a refused text only the kind counts; what the parser leaves in the other fields is
        // not specified here.
        if (c.kind == 0)
            continue;
        EXPECT_EQ(s.key, c.key) << c.text;
        EXPECT_EQ(s.fkey, c.fkey) << c.text;
        EXPECT_EQ(s.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(s.keycode, c.keycode) << c.text;
    }
}

TEST(Shortcuts, TheToolkitKeysAndTheFirstDefinitionWins)
{
    KivMenuModel model;
    model.defineKeyPress(9001, 2, 16, 0, 5);
    // This definition has no modifiers and a capital letter, yet the key press found below is a
    // small s with the command modifier: the model adds the modifier and lowers the case.
    model.defineKeyPress(9002, 1, 'S', 0, 0);
    // A repeated identifier is ignored. If the later call won, the lookup for 9002 would give q
    // instead of s.
    model.defineKeyPress(9002, 1, 'q', 1, 0);
    model.defineKeyPress(9003, 1, 'x', 4, 0);
    ASSERT_NE(model.keyPressFor(9001), nullptr);
    // Function keys count from 1, so number 5 is F1Key + 4. Unlike the letter, it gets no command
    // modifier.
    EXPECT_EQ(*model.keyPressFor(9001), juce::KeyPress(juce::KeyPress::F1Key + 4));
    ASSERT_NE(model.keyPressFor(9002), nullptr);
    EXPECT_EQ(*model.keyPressFor(9002),
              juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
    // Control (Super) is matched by our own listener, not by JUCE's mappings.
    EXPECT_EQ(model.keyPressFor(9003), nullptr);
    t_atom_long id = 0;
    // Both calls pass the same key press. Only the second argument, which tells whether Control is
    // held, turns the miss into a match and fills in the identifier.
    juce::KeyPress x('x', juce::ModifierKeys::commandModifier, 0);
    EXPECT_FALSE(model.matchControlShortcut(x, false, &id));
    EXPECT_TRUE(model.matchControlShortcut(x, true, &id));
    EXPECT_EQ(id, 9003);
}

// ---- the old item calls ----

TEST(OldMenuCalls, ItemTextsKeepShortcutsAndNeverReadAsSeparators)
{
    t_jm* m = (t_jm*)sysmenu_new(0, "old");
    for (const char* t : {"Open/O", "-x", "", "-", "Plain"})
        sysmenu_appenditem(m, t);
    // A space is put before "-x" and stands in for the empty text, so neither can be taken for a
    // separator. A lone "-" is kept, and so is the "/O" part.
    EXPECT_EQ(rows(m), (Lines{"Open/O", " -x", " ", "-", "Plain"}));
    // Inserting after row 0 makes this the first row, and the same rule for a leading dash applies
    // as when appending.
    sysmenu_insertitem(m, 0, "-first");
    EXPECT_EQ(rows(m)[0], " -first");
    // Six rows exist by now. Deleting from row 3 onward leaves " -first" and "Open/O".
    sysmenu_deleteitemsfrom(m, 3);
    EXPECT_EQ(sysmenu_itemcount(m), 2);
    // Rows past the end do nothing.
    sysmenu_settext(m, 9, "x");
    // Starts at a value the call would not produce, so the 0 below proves that the output is
    // written even for a row that does not exist.
    long on = 7;
    EXPECT_EQ(sysmenu_getcheck(m, 9, &on), 0);
    EXPECT_EQ(on, 0);
    sysmenu_dispose(m);
}

TEST(OldMenuCalls, ALongTextIsCutTo511Bytes)
{
    t_jm* m = (t_jm*)sysmenu_new(0, "long");
    std::string text(2000, 'a');
    sysmenu_appendrawitem(m, text.c_str());
    EXPECT_EQ(rows(m)[0].size(), 511u);
    sysmenu_dispose(m);
}

// Menu texts from plug-ins and the interface file need not be UTF-8. The
// toolkit would copy such text past the end of the string it makes (the
// sanitizer build sees it); each byte that begins no character shows as
// U+FFFD instead.
TEST(OldMenuCalls, BytesThatAreNotUtf8ShowAsReplacementCharacters)
{
    struct Case {
        const char* bytes;
        const char* shown;
    };
    // Each bad byte gets its own mark: the two bytes of the overlong slash give two, and so do the
    // two bytes of the unfinished character. "<end>" closes the visible text, so the bad byte
    // behind it never shows.
    const Case cases[] = {
        {"Open \x80 the most recent patcher", "Open \xEF\xBF\xBD the most recent patcher"},
        {"Caf\xE9 cr\xE8me", "Caf\xEF\xBF\xBD cr\xEF\xBF\xBD" "me"},
        {"Overlong \xC0\xAF slash", "Overlong \xEF\xBF\xBD\xEF\xBF\xBD slash"},
        {"Cut short \xE2\x82", "Cut short \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Shown<end>\x80 kept behind", "Shown"},
    };
    t_jm* m = (t_jm*)sysmenu_new(0, "bytes");
    for (const Case& c : cases)
        sysmenu_appendrawitem(m, c.bytes);
    // The texts are read from the JUCE menu rather than through rows(), because the conversion
    // under test happens on the way into the toolkit's strings. The caller owns the menu returned.
    std::unique_ptr<juce::PopupMenu> shown(jm_jucemenu(m, nullptr, true));
    Lines got, expected;
    for (juce::PopupMenu::MenuItemIterator it(*shown); it.next();)
        got.push_back(it.getItem().text.toStdString());
    for (const Case& c : cases)
        expected.push_back(c.shown);
    EXPECT_EQ(got, expected);
    sysmenu_dispose(m);
}

// ---- the interface file ----

TEST_F(MenuModel, BadEntriesAreReportedAndTheRestIsBuilt)
{
    TempTree tree;
    // Messages count entries from 1, so the 7 is entry 2. "bad_later" does get defined, but only
    // after "bad_menu" refers to it, so at that moment it is as unknown as "nothing".
    tree.file("bad.json", R"({"interface": {
        "commands": [
            {"message": "bad_good", "label": "Good"},
            7,
            {"label": "No message"},
            {"message": "bad_good", "label": "Again"}
        ],
        "menus": [
            {"id": "bad_menu", "label": "Bad", "commands": ["bad_good", "bad_later", "nothing"]},
            {"id": "bad_later", "label": "Later", "commands": ["bad_good"]}
        ],
        "menubar": {"menus_runtime": ["nomenu", "bad_menu"]},
        "toolbars": [{"id": "bad_empty", "commands": []}]
    }})");
    SyslogCapture log;
    ASSERT_EQ(jmenu_interface_fromfile("bad.json", posix_folder_id(tree.root())), 0);
    // The list is exact and in order: the unknown menu in the menu bar and the empty toolbar add
    // no console line. The duplicate command goes to the system log instead, checked next.
    EXPECT_EQ(p.console(),
              (Lines{"error : jmenu: commands: entry 2 is not an object",
                     "error : jmenu: command \"No message\" has no \"message\", skipped",
                     "error : jmenu: bad_later: reference to undefined command or submenu",
                     "error : jmenu: nothing: reference to undefined command or submenu"}));
    EXPECT_NE(log.text().find("jcommand_new: duplicate command for bad_good\n"), std::string::npos);
    auto* m = (t_jmenu*)jmenu_lookup(S("bad_menu"));
    ASSERT_NE(m, nullptr);
    // The later definition is the one menus find.
    EXPECT_EQ(rows(m->native), Lines{"Again"});
    // A toolbar without commands is not registered at all, so looking it up finds nothing.
    EXPECT_EQ(jtoolbar_lookup(S("bad_empty")), nullptr);
    EXPECT_NE(jmenu_interface_getdictionary(), nullptr);
    jmenu_interface_forget();
}

TEST_F(MenuModel, RuntimeListsComeFirstAndMacLabelsOnlyWithoutAPlainOne)
{
    TempTree tree;
    tree.file("variants.json", R"({"interface": {
        "commands": [{"message": "var_a", "label": "A", "label_mac": "Mac A"},
                     {"message": "var_b", "label_mac": "Mac B"}],
        "menus": [{"id": "var_menu", "commands": ["var_b"], "commands_runtime": ["var_a"]},
                  {"id": "var_mac", "commands_mac": ["var_b"]}]
    }})");
    ASSERT_EQ(jmenu_interface_fromfile("variants.json", posix_folder_id(tree.root())), 0);
    // The runtime list replaces the plain one instead of joining it; a merged menu would show "Mac
    // B" as well.
    EXPECT_EQ(rows(((t_jmenu*)jmenu_lookup(S("var_menu")))->native), Lines{"A"});
    // Here neither the menu nor its command has a plain variant, so both the "commands_mac" list
    // and the "label_mac" text are used.
    EXPECT_EQ(rows(((t_jmenu*)jmenu_lookup(S("var_mac")))->native), Lines{"Mac B"});
    jmenu_interface_forget();
}

// ---- running commands ----

TEST_F(MenuModel, ACheckedToggleSendsZeroThenMarksThePreferences)
{
    t_jmenu* m = menu("run_menu");
    // Flag 1 makes a toggle: it sends the state to change to, not the present one. The item is
    // checked below, so running it sends 0.
    t_jcommand* toggle = command("run_toggle", "menumodel_receiver", 1);
    t_jmenuitem* item = jmenu_add(m, toggle);
    jmenu_checkitem(m, item->index, 1);
    // The counter is shared by the whole process, so the test compares differences, never the
    // absolute count.
    long dirty = kiv_optionsdirty_count();
    EXPECT_EQ(jmenu_process(item->id, nullptr), 0);
    EXPECT_EQ(p.take(), Lines{"got: run_toggle 0"});
    EXPECT_EQ(kiv_optionsdirty_count() - dirty, 1);
    // Flag 2: the preferences stay as they were.
    t_jcommand* quiet = command("run_quiet", "menumodel_receiver", 1 | 2);
    t_jmenuitem* q = jmenu_add(m, quiet);
    jmenu_process(q->id, nullptr);
    // This item was never checked, so the toggle sends 1.
    EXPECT_EQ(p.take(), Lines{"got: run_quiet 1"});
    EXPECT_EQ(kiv_optionsdirty_count() - dirty, 1);
    // An identifier that belongs to no item gives -1, where a command that ran gives 0.
    EXPECT_EQ(jmenu_process(999999, nullptr), -1);
    object_free(m);
}

TEST_F(MenuModel, AnItemShowingTheInvertedLabelSendsTheInvertedMessage)
{
    t_jmenu* m = menu("inv_menu");
    t_jcommand* c = command("inv_lock", "menumodel_receiver", 0, nullptr, nullptr, nullptr,
                            "inv_unlock", "Unlock");
    t_jmenuitem* item = jmenu_add(m, c);
    jmenu_process(item->id, nullptr);
    jmenu_command_invert(S("inv_lock"), 1);
    EXPECT_EQ(rows(m->native), Lines{"Unlock"});
    jmenu_process(item->id, nullptr);
    // A command without the toggle flag sends its item's identifier as the argument, so the
    // expected lines are built from the identifier assigned at run time.
    const std::string id = std::to_string((long)item->id);
    EXPECT_EQ(p.take(), (Lines{"got: inv_lock " + id, "got: inv_unlock " + id}));
    // An update puts the label back.
    jmenu_update((t_object*)m, nullptr);
    EXPECT_EQ(rows(m->native), Lines{"inv_lock"});
    object_free(m);
}

// ---- enumerated items and folder menus ----

struct Enumerator {
    // The header must stay the first member, since the code casts between t_object* and
    // Enumerator* freely.
    t_object ob;
    long count;
};

// Called through the command's enumeration message with the menu to fill and the command the
// entries belong to. It only appends; a count changed in between shows up at the next rebuild.
void enumerator_fill(Enumerator* x, t_object* m, t_object* c)
{
    for (long i = 0; i < x->count; i++)
        jmenu_addenum(m, c, ("entry " + std::to_string(i)).c_str());
}

Enumerator* enumerator(const char* name, long count)
{
    // The class is made and registered once per process, however often an enumerator is created.
    static t_class* cls = [] {
        t_class* k = class_new("menumodel_enumerator", nullptr, nullptr, (long)sizeof(Enumerator),
                               nullptr, 0);
        class_addmethod(k, (method)enumerator_fill, "fill", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto* x = (Enumerator*)object_alloc(cls);
    x->count = count;
    // The command names its enumerator by symbol, so the object must be bound here before a menu
    // with that command is built.
    S(name)->thing = (t_object*)x;
    return x;
}

TEST_F(MenuModel, RebuildingASubmenuCommandKeepsItsHolderItem)
{
    Enumerator* e = enumerator("menumodel_enum", 2);
    // Flag 8 gathers the entries in a submenu of their own, found under the command's name with
    // "_submenu" added. The parent menu then holds a single item for it.
    t_jcommand* c = command("enum_recent", "kiv", 8, nullptr, "fill", "menumodel_enum");
    t_jmenu* m = menu("enum_parent", {"enum_recent"});
    ASSERT_EQ(m->items->size(), 1u);
    t_jmenuitem* holder = (*m->items)[0];
    auto* sub = (t_jmenu*)jmenu_lookup(S("enum_recent_submenu"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(holder->submenu, sub);
    EXPECT_EQ(rows(sub->native), (Lines{"entry 0", "entry 1"}));
    e->count = 3;
    jmenu_command_invalidate(S("enum_recent"), nullptr, nullptr);
    ASSERT_EQ(m->items->size(), 1u);
    // The holder must be the very same item, not an equal one, so a pointer kept from before the
    // rebuild stays valid.
    EXPECT_EQ((*m->items)[0], holder);
    // The submenu is looked up afresh because the rebuild may replace it; the holder has to point
    // at the current one.
    EXPECT_EQ(holder->submenu, (t_jmenu*)jmenu_lookup(S("enum_recent_submenu")));
    EXPECT_EQ(rows(holder->submenu->native), (Lines{"entry 0", "entry 1", "entry 2"}));
    // The native row needs the new submenu too, or the menu on screen would open the old list.
    EXPECT_EQ(jm_row(m->native, 1)->submenu, holder->submenu->native);
    // Nothing bound: one stand-in until the next rebuild.
    t_jcommand* lonely = command("enum_lonely", "kiv", 0, nullptr, "fill", "menumodel_nobody");
    jmenu_add(m, lonely);
    EXPECT_EQ(rows(m->native).back(), "standin");
    object_free(m);
    object_free(e);
    (void)c;
}

TEST_F(MenuModel, FolderMenusGiveNamesAndSubmenusAndNoStaleRows)
{
    TempTree tree;
    tree.folder("clips");
    tree.folder("clips/more");
    tree.file("clips/tool.kivpat", R"({"patcher":{}})");
    tree.file("clips/more/deep.kivpat", R"({"patcher":{}})");
    short folder = posix_folder_id(tree.path("clips"));
    struct Case {
        long flags;
        Lines top;
    };
    // Flag 1 adds subfolders as submenus, and flag 4 appends "..." to file names, inside submenus
    // as well: 7 gives "tool..." and "deep...", but the folder row stays "more".
    const Case cases[] = {
        {3, {"more", "tool"}},
        {7, {"more", "tool..."}},
        {2, {"tool"}},
    };
    for (const auto& c : cases) {
        t_jmenu* m = menu("folder_menu");
        t_jcommand* cmd = command("folder_item");
        t_hashtab* table = hashtab_new(0);
        jmenu_enumerate_path((t_object*)m, (t_object*)cmd, folder, c.flags, nullptr,
                             TYPELIST_DOCUMENTS, table);
        // Folder entries come in no fixed order, so the rows are sorted before comparing.
        Lines top = rows(m->native);
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, c.top) << c.flags;
        if (c.flags & 1) {
            auto* sub = (t_jmenu*)jmenu_lookup(S("enumeratepath_more"));
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(rows(sub->native), Lines{c.flags & 4 ? "deep..." : "deep"});
            EXPECT_EQ(sub->label, S("more"));
        }
        // Rebuilt twice: the native rows follow the items.
        for (int again = 0; again < 2; again++) {
            jmenu_enumerate_path((t_object*)m, (t_object*)cmd, folder, c.flags, nullptr,
                                 TYPELIST_DOCUMENTS, table);
            // The same menu is filled again each time. Rows left over from an earlier pass would
            // make the native count exceed the items and shift every index, which must equal the
            // item's row counted from 1.
            EXPECT_EQ((long)m->items->size(), jm_itemcount(m->native)) << c.flags;
            for (size_t i = 0; i < m->items->size(); i++)
                EXPECT_EQ((*m->items)[i]->index, (short)(i + 1));
        }
        t_fourcc type = 0;
        char name[512];
        short path = 0;
        // The table is searched by the full file name, although the menu shows it without its
        // extension, and returns the folder the file lies in.
        EXPECT_EQ(jmenu_enumerate_getfilebyname(table, S("tool.kivpat"), &type, name, &path,
                                                nullptr),
                  0);
        EXPECT_EQ(path, folder);
        object_free(table);
        object_free(m);
        object_free(cmd);
    }
}

// Returning 0 ends the enumeration, here at the very first call.
long no_entries(long, void*, char*, void**) { return 0; }

TEST_F(MenuModel, ADataEnumerationThatEndsAtOnceLeavesNoItems)
{
    t_jmenu* m = menu("data_menu");
    t_jcommand* cmd = command("data_item");
    // An item from before makes the empty result meaningful: the enumeration clears old entries
    // even when it supplies none.
    jmenu_addenum((t_object*)m, (t_object*)cmd, "old");
    jmenu_enumerate_data((t_object*)m, (t_object*)cmd, 0, (method)no_entries, nullptr, nullptr);
    EXPECT_TRUE(m->items->empty());
    EXPECT_EQ(jm_itemcount(m->native), 0);
    object_free(m);
    object_free(cmd);
}

// ---- the application object's menu messages ----

TEST_F(MenuModel, KeyCommandsAreStoredAndFoundAgain)
{
    t_object* kiv = S("kiv")->thing;
    p.send(kiv, "definecommand a patcher insertobj toggle");
    t_atom args[2];
    // The lookup takes the context before the key, the reverse of the "definecommand" message
    // above.
    atom_setsym(args, S("patcher"));
    atom_setsym(args + 1, S("a"));
    t_atom rv;
    // A private method: a list and the caller's return atom.
    auto lookup = [&] {
        // The call is untyped, so the argument count is widened to pointer size to be passed like
        // the other arguments.
        object_method(kiv, S("lookupcommand"), S("lookupcommand"), (void*)(t_ptr_int)2, args, &rv);
    };
    lookup();
    // A stored command comes back as an atom array object; a key without a definition, tried at
    // the end, yields a symbol instead.
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)atom_getobj(&rv), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(av), 1);
    EXPECT_EQ(atom_getsym(av + 2), S("insertobj"));
    atom_setsym(args + 1, S("b"));
    lookup();
    EXPECT_EQ(atom_getsym(&rv), S(""));
}

TEST_F(MenuModel, SnapToGridNotifiesOnlyOnAChange)
{
    t_object* kiv = S("kiv")->thing;
    t_jmenu* m = menu("snap_menu");
    jmenu_add(m, command("snaptogrid", "kiv", 1));
    p.send(kiv, "snaptogrid 1");
    long state = -1;
    jmenu_command_getstate(S("snaptogrid"), &state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(g_kiv_snaptogrid, 1);
    // A second 1 is no change: nothing is set (a mark set meanwhile stays).
    jmenu_command_setstate(S("snaptogrid"), 5);
    p.send(kiv, "snaptogrid 1");
    jmenu_command_getstate(S("snaptogrid"), &state);
    EXPECT_EQ(state, 5);
    // The grid setting is global, so it is switched off again for the tests that follow.
    p.send(kiv, "snaptogrid 0");
    object_free(m);
}

TEST_F(MenuModel, AnIntegerAttributeOfTheApplicationSetsOnlyTheCheckMark)
{
    t_jmenu* m = menu("attr_menu");
    t_jcommand* c = command("overdrive", "kiv", 1);
    t_jmenuitem* item = jmenu_add(m, c);
    kiv_setoverdrive(nullptr, 1);
    // The command's name matches an integer attribute of its target, so the attribute's value
    // becomes the check mark. The enabled state is not derived from it: the command's own setting
    // stays at -1.
    jmenuitem_enable(item, 1);
    EXPECT_EQ(jcommand_getenable(c, nullptr), -1);
    long state = 0;
    jmenu_command_getstate(S("overdrive"), &state);
    EXPECT_EQ(state, 1);
    jmenu_update((t_object*)m, nullptr);
    EXPECT_EQ(item->enabled, 1);
    // Overdrive belongs to the whole process and is put back to off.
    kiv_setoverdrive(nullptr, 0);
    object_free(m);
}

}  // namespace
