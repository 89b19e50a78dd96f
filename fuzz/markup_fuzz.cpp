// markup_fuzz.cpp: mark-up text parsed into a mark-up component that is not
// on screen, as the markup box and the completion pane parse theirs.

#include <cstdlib>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "fuzz_startup.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

MarkupComponent* s_component;
t_hashtab* s_elements;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    // Nothing is shown: a display name that cannot connect keeps the
    // toolkit off every server.
    setenv("DISPLAY", ":kiv-no-display", 1);
    // Kept to the end of the process: ended at exit, it would run after the
    // toolkit's own end-of-run statics had gone.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI;
    (void)gui;
    layout_initclass();
    s_component = new MarkupComponent(nullptr, true);
    s_component->setSize(400, 200);
    s_elements = hashtab_new(0);
    const t_jrgba red = {1, 0, 0, 1};
    hashtab_storeflags(s_elements, gensym("o"),
                       (t_object*)element_new(gensym("o"), gensym("object %s"), 1, 0, 0, 1,
                                              nullptr),
                       OBJ_FLAG_DATA);
    hashtab_storeflags(s_elements, gensym("em"),
                       (t_object*)element_new(gensym("em"), gensym("%s"), 0, 1, 1, 0, &red),
                       OBJ_FLAG_DATA);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser takes terminated text; a zero byte ends it early.
    std::string text(reinterpret_cast<const char*>(data), size);
    auto* x = (t_layout*)object_new(gensym("nobox"), gensym("layout"));
    if (!x)
        return 0;
    t_jrgba black = {0, 0, 0, 1}, blue = {0, 0, 1, 1};
    object_method(x, gensym("setcomponent"), s_component);
    object_method(x, gensym("setinitialfont"), gensym("Arial"), (void*)(t_atom_long)11, &black);
    object_method(x, gensym("setlinkstyle"), (void*)(t_atom_long)0, (void*)(t_atom_long)1,
                  &blue);
    object_method(x, gensym("initparsing"), (void*)text.c_str(), s_elements);
    object_method(x, gensym("parse"));
    layout_geterrorstring(x);
    object_free(x);
    // Hit-test and draw what was laid out.
    HypertextComponent* h = s_component->getLayout();
    h->getLinkAt({10.0f, 10.0f});
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    juce::Graphics g(image);
    h->paintEntireComponent(g, false);
    return 0;
}
