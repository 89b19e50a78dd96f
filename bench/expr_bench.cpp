// expr_bench.cpp: evaluating ($i1 * 3 + $i2) % 7 through the compiled node
// array (ex_eval, directly on the instance), through the box (an int into
// the right inlet's method and one into the left, as a patch would send), and
// the same arithmetic in C++, in the same run.

#include <benchmark/benchmark.h>

#include "builtins/expr_internal.h"
#include "kiv/kernel.h"

namespace {

t_object* make_expr()
{
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, "($i1 * 3 + $i2) % 7");
    t_object* x = (t_object*)newinstance(gensym("expr"), (short)ac, av);
    sysmem_freeptr(av);
    return x;
}

void BM_ExprEvaluator(benchmark::State& state)
{
    t_expr* x = (t_expr*)make_expr();
    t_atom_long i = 0;
    for (auto _ : state) {
        x->exp_var[0].ex_cont.v_int = i;
        x->exp_var[1].ex_cont.v_int = i >> 3;
        t_ex_ex r;
        ex_eval(x, x->exp_stack, &r);
        benchmark::DoNotOptimize(r.ex_cont.v_int);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_ExprEvaluator)->Iterations(1000000);

void BM_ExprObjectMessages(benchmark::State& state)
{
    t_object* x = make_expr();
    t_atom a;
    t_symbol* in1 = gensym("in1");
    t_symbol* sint = gensym("int");
    t_atom_long i = 0;
    for (auto _ : state) {
        atom_setlong(&a, i >> 3);
        typedmess(x, in1, 1, &a);
        atom_setlong(&a, i);
        typedmess(x, sint, 1, &a);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_ExprObjectMessages)->Iterations(1000000);

void BM_NativeArithmetic(benchmark::State& state)
{
    t_atom_long i = 0;
    for (auto _ : state) {
        t_atom_long a = i, b = i >> 3;
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        t_atom_long r = (a * 3 + b) % 7;
        benchmark::DoNotOptimize(r);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeArithmetic)->Iterations(1000000);

}  // namespace
