// patcher_classes.cpp: the patcher model's classes in their start-up order,
// and the start-up of the patcher library as a whole, which also runs the
// class set-ups of the user-interface subsystems built on it. The patcher
// class comes first: the box classes look up its symbols.

#include "patcher/patcher_classes.h"

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "object/indexmap_internal.h"
#include "patcher/box_internal.h"
#include "patcher/jinlet_internal.h"
#include "patcher/messagebox_internal.h"
#include "patcher/objectbox_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"

// The set-ups of the subsystems not built yet. Weak: left null, a step only
// announces itself until its subsystem defines the function. Not hidden, so
// a definition the interface exports keeps its visibility.
#define KIV_WEAK_STEP __attribute__((weak))

extern "C" {
// A weak function without a definition has a null address, so the start-up table can hold it and
// test it before the call.
KIV_WEAK_STEP void jgraphics_init(void);
KIV_WEAK_STEP void mgraphics_initclass(void);
KIV_WEAK_STEP void patcherview_initclass(void);
KIV_WEAK_STEP void jwind_initclass(void);
KIV_WEAK_STEP void jpatchercontroller_initclass(void);
KIV_WEAK_STEP void jundo_initclass(void);
KIV_WEAK_STEP void jsoundfile_initclass(void);
KIV_WEAK_STEP void localize_init(void);
KIV_WEAK_STEP void clipboard_initclass(void);
KIV_WEAK_STEP void jkivwindow_initclass(void);
KIV_WEAK_STEP void jweb_initclass(void);
KIV_WEAK_STEP void jglbox_initclass(void);
KIV_WEAK_STEP void qd_initclass(void);
KIV_WEAK_STEP void jbpatcher_initclass(void);
KIV_WEAK_STEP void jpatcherholder_initclass(void);
KIV_WEAK_STEP void jpopupholder_initclass(void);
KIV_WEAK_STEP void jgraphics_tester_initclass(void);
KIV_WEAK_STEP void jdatatest_initclass(void);
KIV_WEAK_STEP void indexmap_initclass(void);
KIV_WEAK_STEP void jdataview_initclass(void);
KIV_WEAK_STEP void jdatatree_initclass(void);
KIV_WEAK_STEP void jinspector_initclass(void);
KIV_WEAK_STEP void jdrag_initclass(void);
KIV_WEAK_STEP void wiretap_initclass(void);
KIV_WEAK_STEP void jclue_initclass(void);
KIV_WEAK_STEP void docwindow_initclass(void);
KIV_WEAK_STEP void refbarwindow_initclass(void);
KIV_WEAK_STEP void jed_initclass(void);
KIV_WEAK_STEP void drawercontroller_initclass(void);
KIV_WEAK_STEP void jpreset_initclass(void);
KIV_WEAK_STEP void boxlayer_initclass(void);
KIV_WEAK_STEP void navowind_initclass(void);
KIV_WEAK_STEP void dependencylist_initclass(void);
KIV_WEAK_STEP void dependency_initclass(void);
KIV_WEAK_STEP void objectpalette_definepreferences(void);
// This one returns a long, so its address doesn't fit the table's void function type;
// objdata_init_step wraps it.
KIV_WEAK_STEP long objdata_init(void);
KIV_WEAK_STEP void explorer_initclass(void);
KIV_WEAK_STEP void details_initclass(void);
KIV_WEAK_STEP void obc_initclass(void);
KIV_WEAK_STEP void iconpalette_initclass(void);
KIV_WEAK_STEP void querykind_initclass(void);
KIV_WEAK_STEP void querylist_initclass(void);
KIV_WEAK_STEP void refbar_initclass(void);
KIV_WEAK_STEP void rolodex_initclass(void);
KIV_WEAK_STEP void projectview_initclass(void);
KIV_WEAK_STEP void jpluginwrapper_initclass(void);
KIV_WEAK_STEP void jaudiowrapper_initclass(void);
KIV_WEAK_STEP void colorpanel_initclass(void);
KIV_WEAK_STEP void markup_initclass(void);
KIV_WEAK_STEP void dictionaryview_initclass(void);
KIV_WEAK_STEP void helpover_initclass(void);
}

// A shorter sequence that sets up just the patcher, its editing classes and the basic boxes,
// without the symbol, cord or window steps of jpatcher_api_init. It keeps no done flag, so each
// call runs all the set-ups again. The calls are direct, with no null test, so the weak functions
// among them must be linked in wherever this is used.
extern "C" void jpatcher_initclasses(void)
{
    jpatcher_initclass();
    // Every patcher gets an editing controller with its undo stack.
    jundo_initclass();
    // The full start-up runs the controller before the undo class, the reverse of the order here.
    jpatchercontroller_initclass();
    clipboard_initclass();
    textfield_initclass();
    jnewobj_initclass();
    jbogus_initclass();
    jmessage_initclass();
    jcomment_initclass();
    jinlet_initclass();
    joutlet_initclass();
    // The data view's row maps.
    indexmap_initclass();
}

// Announces the .json extension by sending a fileformat message to the object bound to the symbol
// "kiv".
extern "C" void jpatcher_registerfileformats(void)
{
    // The binding is looked up at the moment of the call. If no object is bound yet, the format is
    // not registered and nothing reports it, so that object has to exist before start-up reaches
    // this step.
    t_object* kiv = gensym("kiv")->thing;
    if (!kiv)
        return;
    // The message carries two symbols in a fixed order: the extension with its dot, then the
    // format's name.
    t_atom a[2];
    atom_setsym(a, gensym(".json"));
    atom_setsym(a + 1, gensym("JSON"));
    typedmess(kiv, gensym("fileformat"), 2, a);
}

namespace {
// The category database answers whether it loaded; start-up goes on either way.
void objdata_init_step(void)
{
    // The table holds the address of this wrapper, which is never null, so the loop's own test
    // can't tell whether objdata_init is present. The check has to be made here.
    if (objdata_init)
        objdata_init();
}
}  // namespace

// Runs the library's start-up steps once, in table order, however many times it is called.
extern "C" void jpatcher_api_init(void)
{
    static bool done = false;
    if (done)
        return;
    // Set before the first step, not after the last, so a step that calls back into this function
    // returns at once instead of starting the sequence over. Such a nested caller must not assume
    // that the later steps have run.
    done = true;
    // Pairs a step's function with its name for the log. The function may be null, the name may
    // not.
    struct step {
        const char* name;
        void (*fn)(void);
    };
// Writes the name and the address from one word, so they can't drift apart: STEP(qd_initclass)
// becomes {"qd_initclass", qd_initclass}.
#define STEP(fn) {#fn, fn}
    // The order of the entries is the order of the calls. The symbols come first because later
    // classes look them up, the patcher class precedes the box classes, and the file format is
    // registered last.
    const step steps[] = {
        STEP(jpatcher_syms_init),
        STEP(jgraphics_init),
        STEP(mgraphics_initclass),
        STEP(jpatcher_initclass),
        STEP(patcherview_initclass),
        STEP(jwind_initclass),
        STEP(jpatchline_initclass),
        STEP(jpatchercontroller_initclass),
        STEP(jundo_initclass),
        STEP(jsoundfile_initclass),
        STEP(localize_init),
        STEP(jnewobj_initclass),
        STEP(textfield_initclass),
        STEP(jinlet_initclass),
        STEP(joutlet_initclass),
        STEP(clipboard_initclass),
        STEP(jkivwindow_initclass),
        STEP(jweb_initclass),
        STEP(jglbox_initclass),
        STEP(qd_initclass),
        STEP(jbpatcher_initclass),
        STEP(jpatcherholder_initclass),
        STEP(jpopupholder_initclass),
        STEP(jgraphics_tester_initclass),
        STEP(jdatatest_initclass),
        STEP(indexmap_initclass),
        STEP(jdataview_initclass),
        STEP(jdatatree_initclass),
        STEP(jinspector_initclass),
        STEP(jdrag_initclass),
        STEP(wiretap_initclass),
        STEP(jbogus_initclass),
        STEP(jclue_initclass),
        STEP(docwindow_initclass),
        STEP(refbarwindow_initclass),
        STEP(jed_initclass),
        STEP(drawercontroller_initclass),
        STEP(jpreset_initclass),
        STEP(boxlayer_initclass),
        STEP(navowind_initclass),
        STEP(dependencylist_initclass),
        STEP(dependency_initclass),
        STEP(objectpalette_definepreferences),
        {"objdata_init", objdata_init_step},
        STEP(explorer_initclass),
        STEP(details_initclass),
        STEP(obc_initclass),
        STEP(iconpalette_initclass),
        STEP(querykind_initclass),
        STEP(querylist_initclass),
        STEP(refbar_initclass),
        STEP(rolodex_initclass),
        STEP(projectview_initclass),
        STEP(jpluginwrapper_initclass),
        STEP(jaudiowrapper_initclass),
        STEP(colorpanel_initclass),
        STEP(markup_initclass),
        STEP(dictionaryview_initclass),
        STEP(helpover_initclass),
        STEP(jpatcher_registerfileformats),
    };
#undef STEP
    // Adding or dropping an entry stops the build until this number is changed too, so a step
    // can't vanish from the table unnoticed.
    static_assert(sizeof steps / sizeof steps[0] == 60, "the library's start-up steps");
    // No result is collected, so a step that goes wrong has no way to stop the ones after it.
    for (const step& s : steps) {
        // The name is logged before the call, so if a step crashes, the last such line names it.
        // The line appears for undefined steps as well and is no proof that anything ran.
        cpost("startup call: %s\n", s.name);
        if (s.fn)
            s.fn();
    }
    // Not steps of their own, but patchers use them: the message and comment
    // boxes.
    jmessage_initclass();
    // Outside the table, these two calls are neither logged nor counted in the 60. They come after
    // the loop, when the patcher class and its symbols are already set up.
    jcomment_initclass();
}
