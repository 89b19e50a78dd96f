// expr_support.h: compiling expression text straight into an instance and
// reading its result as the probes print it, plus a small table object of the
// class the table functions look for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "builtins/expr_internal.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

// "int 6", "float 3.5" (%.17g), "symbol tab", or "failed".
inline std::string expr_result_text(const t_ex_ex& r)
{
    char buf[64];
    switch (r.ex_type) {
    case ET_INT:
        snprintf(buf, sizeof buf, "int %lld", (long long)r.ex_cont.v_int);
        return buf;
    case ET_FLT:
        snprintf(buf, sizeof buf, "float %.17g", r.ex_cont.v_flt);
        return buf;
    case ET_SYM:
        return std::string("symbol ") + (r.ex_cont.v_sym ? r.ex_cont.v_sym->name : "(none)");
    default:
        snprintf(buf, sizeof buf, "kind %ld", r.ex_type);
        return buf;
    }
}

// One instance compiled from text; freed with the holder.
class Compiled {
public:
    explicit Compiled(const char* text)
    {
        x_ = (t_expr*)object_alloc(expr_getclass());
        ok_ = ex_new(x_, text) == 0;
    }
    ~Compiled() { object_free(x_); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    bool ok() const { return ok_; }
    t_expr* x() { return x_; }

    // The result of one evaluation, "failed" when it fails.
    std::string eval()
    {
        if (!ok_)
            return "not compiled";
        t_ex_ex r = {};
        if (!ex_eval(x_, x_->exp_stack, &r))
            return "failed";
        return expr_result_text(r);
    }

private:
    t_expr* x_ = nullptr;
    bool ok_ = false;
};

// Console texts of a capture, as "kind name: text" like Patch::console.
inline std::vector<std::string> console_of(const PostCapture& capture)
{
    std::vector<std::string> out;
    for (const auto& line : capture.lines()) {
        const char* kind = line.kind == 1 ? "error" : line.kind == 2 ? "warning" : "post";
        out.push_back(std::string(kind) + " " + line.classname + ": " + line.text);
    }
    return out;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& line)
{
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

// A named table of 64-bit integers, bound to its name while it lives. Its
// class answers the two methods table_get asks for.
struct TestTableData {
    t_object ob;
    t_atom_long* values;
    t_atom_long** handle;
    long count;
};

inline void* testtable_gettabhandle(TestTableData* x) { return x->handle; }
inline void* testtable_getsize(TestTableData* x) { return (void*)(t_ptr_int)x->count; }

inline t_class* testtable_class()
{
    static t_class* c = [] {
        // Another test binary may register a table class of the same name;
        // take it only when it is ours.
        t_class* k = class_new("tabledata", nullptr, nullptr, (long)sizeof(TestTableData),
                               nullptr, 0);
        class_addmethod(k, (method)testtable_gettabhandle, "gettabhandle", A_CANT, 0);
        class_addmethod(k, (method)testtable_getsize, "getsize", A_CANT, 0);
        if (!class_findbyname(gensym("nobox"), gensym("tabledata")))
            class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class TestTable {
public:
    TestTable(const char* name, std::vector<t_atom_long> values) : name_(gensym(name))
    {
        x_ = (TestTableData*)object_alloc(testtable_class());
        values_ = values;
        x_->values = values_.data();
        x_->handle = &x_->values;
        x_->count = (long)values_.size();
        old_ = name_->thing;
        name_->thing = &x_->ob;
    }
    ~TestTable()
    {
        name_->thing = old_;
        object_free(x_);
    }
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

    const std::vector<t_atom_long>& values() const { return values_; }

private:
    t_symbol* name_;
    TestTableData* x_ = nullptr;
    t_object* old_ = nullptr;
    std::vector<t_atom_long> values_;
};
