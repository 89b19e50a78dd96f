// fake_kiv.h: an application object of the test's own, bound to "kiv" for
// the fixture's lifetime, with the two settings the shell reads: a
// registered object with "eventinterval" and "quitting" attributes that
// announces their changes as the real one does.
#pragma once

#include <cstddef>
#include <string>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"

struct fake_kiv {
    t_object ob;
    t_atom_long eventinterval;
    char quitting;
};

class FakeKiv {
public:
    explicit FakeKiv(t_atom_long eventinterval)
    {
        static t_class* c = nullptr;
        if (!c) {
            c = class_new("shelltest_kiv", nullptr, nullptr, (long)sizeof(fake_kiv), nullptr, 0);
            class_addattr(c, attr_offset_new("eventinterval", gensym("long"), 0, nullptr, nullptr,
                                             offsetof(fake_kiv, eventinterval)));
            class_addattr(c, attr_offset_new("quitting", gensym("char"), 0, nullptr, nullptr,
                                             offsetof(fake_kiv, quitting)));
            class_register(gensym("nobox"), c);
        }
        static long serial = 0;
        x_ = (fake_kiv*)object_alloc(c);
        x_->eventinterval = eventinterval;
        x_->quitting = 0;
        std::string name = "shelltest_kiv_" + std::to_string(++serial);
        object_register(gensym("nobox"), gensym(name.c_str()), x_);
        old_ = gensym("kiv")->thing;
        gensym("kiv")->thing = &x_->ob;
    }
    ~FakeKiv()
    {
        gensym("kiv")->thing = old_;
        object_unregister(x_);
        object_free(x_);
    }
    FakeKiv(const FakeKiv&) = delete;
    FakeKiv& operator=(const FakeKiv&) = delete;

    t_object* object() const { return (t_object*)&x_->ob; }
    char quitting() const { return x_->quitting; }

private:
    fake_kiv* x_ = nullptr;
    t_object* old_ = nullptr;
};
