// editor_fixture.cpp: the text editor tests' fixture.

#include "editor/editor_fixture.h"

#include <fstream>
#include <sstream>

#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/jwind.h"

namespace {

// Builds the owner objects and editors that the text editor tests run on. recordingowner_new makes
// an owner whose class has just the handlers a test asks for, and those handlers write into the
// owner's fields or answer from them. EditorTest turns a temporary folder into a path id, and its
// make and open put the editors they return in one list, which the destructor frees. An owner is
// not in that list, so the test frees it with recordingowner_free.
t_class* s_owner_classes[16] = {};

void owner_edclose(t_recordingowner* o, t_handle h, long length, t_object*)
{
    ++o->closes;
    // Copied by length, so the text needs no ending NUL and the copy outlives the handle.
    o->closedtext->assign(*h, (size_t)length);
}

long owner_edsave(t_recordingowner* o, t_handle h, long length, const char*, short)
{
    ++o->saves;
    o->savedtext->assign(*h, (size_t)length);
    return o->edsaveanswer;
}

void owner_getsyntax(t_recordingowner* o, t_symbol** out, t_object*) { *out = o->syntax; }

long owner_setrect(t_recordingowner* o, t_object*, double* r)
{
    for (int i = 0; i < 4; ++i)
        o->setrect[i] = r[i];
    return o->setrectanswer;
}

// The caller gets a pointer into the owner's own string, good only until status changes or the
// owner is freed.
void owner_geterrorstatus(t_recordingowner* o, char** out) { *out = (char*)o->status->c_str(); }

}  // namespace

t_recordingowner* recordingowner_new(bool answerssyntax, bool saves, bool rects, bool status)
{
    // One bit per optional handler gives each mix its own class: getsyntax with setrect is 1 + 4 =
    // 5, so jedtestowner5, and the largest key, 15, still fits the 16 slots.
    int key = (answerssyntax ? 1 : 0) | (saves ? 2 : 0) | (rects ? 4 : 0) | (status ? 8 : 0);
    if (!s_owner_classes[key]) {
        std::string name = "jedtestowner" + std::to_string(key);
        t_class* c = class_new(name.c_str(), nullptr, nullptr, (long)sizeof(t_recordingowner),
                               nullptr, 0, 0);
        class_addmethod(c, (method)owner_edclose, "edclose", A_CANT, 0);
        if (answerssyntax)
            class_addmethod(c, (method)owner_getsyntax, "getsyntax", A_CANT, 0);
        if (saves)
            class_addmethod(c, (method)owner_edsave, "edsave", A_CANT, 0);
        if (rects)
            class_addmethod(c, (method)owner_setrect, "setrect", A_CANT, 0);
        if (status)
            class_addmethod(c, (method)owner_geterrorstatus, "geterrorstatus", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_owner_classes[key] = c;
    }
    auto* o = (t_recordingowner*)object_alloc(s_owner_classes[key]);
    o->syntax = nullptr;
    o->edsaveanswer = 1;
    o->closes = o->saves = 0;
    // object_alloc knows the struct only by its size and runs no C++ constructors, so the strings
    // are held by pointer and made here.
    o->closedtext = new std::string;
    o->savedtext = new std::string;
    o->setrectanswer = 0;
    o->status = new std::string;
    return o;
}

void recordingowner_free(t_recordingowner* o)
{
    delete o->closedtext;
    delete o->savedtext;
    delete o->status;
    object_free(o);
}

EditorTest::EditorTest()
{
    jed_initclass();
    folder = posix_folder_id(tree.root());
}

EditorTest::~EditorTest()
{
    // A test that frees an editor itself must also take it out of made, or it would be freed
    // twice.
    for (t_jed* x : made)
        object_free(x);
}

t_jed* EditorTest::make(t_object* owner, int width, int height)
{
    auto* x = (t_jed*)jed_new(owner, 1);
    if (x) {
        x->frame->setSize(width, height);
        made.push_back(x);
    }
    return x;
}

t_jed* EditorTest::open(const std::string& name)
{
    // The new editor is told by its window, one that was not listed before the call and whose
    // assoc is a jed. A call that adds no such window gives null.
    std::vector<t_object*> before;
    for (long i = 0; i < jwind_getcount(); ++i)
        before.push_back(jwind_getat(i));
    jed_openfile(name.c_str(), folder);
    for (long i = 0; i < jwind_getcount(); ++i) {
        t_object* w = jwind_getat(i);
        if (!w || std::find(before.begin(), before.end(), w) != before.end())
            continue;
        t_object* assoc = ((t_jwind*)w)->assoc;
        if (assoc && object_classname_compare(assoc, gensym("jed"))) {
            made.push_back((t_jed*)assoc);
            return (t_jed*)assoc;
        }
    }
    return nullptr;
}

std::string EditorTest::read(const std::string& name)
{
    std::ifstream in(tree.path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
