// expr_internal.h: the compiled form of an expression, the compiler and the
// evaluator, shared by the expr and if objects and the expression functions.
#pragma once

#include "kiv/base.h"

struct kivclass;

extern "C" {

// Node kinds; the numbers show in diagnostics.
enum {
    ET_END = 0,   // end of a token list or node array
    ET_INT = 1,   // integer constant or result
    ET_FLT = 2,   // float constant or result
    ET_OP = 3,    // operator (value: operator word)
    ET_STR = 4,   // name, token only (value: the interned name)
    ET_TBL = 5,   // table by name (value: its name symbol)
    ET_FUNC = 6,  // function call (value: the function entry)
    ET_SYM = 7,   // symbol constant or result
    ET_VSYM = 8,  // quoted symbol variable "$sN" (value: variable index)
    ET_LP = 9,    // parenthesis group, token only (value: its closing token)
    ET_LB = 16,   // bracket group, token only (value: its closing token)
    ET_II = 17,   // $iN
    ET_FI = 18,   // $fN
    ET_SI = 19,   // $sN, a table name
    ET_VI = 20    // $~N
};

// Operator words: precedence in the upper 16 bits, number in the lower.
enum {
    OP_SEMI = 0x10001,
    OP_COMMA = 0x20002,
    OP_LOR = 0x30003,
    OP_LAND = 0x40004,
    OP_OR = 0x50005,
    OP_XOR = 0x60006,
    OP_AND = 0x70007,
    OP_NE = 0x80008,
    OP_EQ = 0x80009,
    OP_GE = 0x9000a,
    OP_GT = 0x9000b,
    OP_LE = 0x9000c,
    OP_LT = 0x9000d,
    OP_SR = 0xa000e,
    OP_SL = 0xa000f,
    OP_SUB = 0xb0010,
    OP_ADD = 0xb0011,
    OP_MOD = 0xc0012,
    OP_DIV = 0xc0013,
    OP_MUL = 0xc0014,
    OP_UMINUS = 0xd0015,
    OP_NOT = 0xd0016,   // ~
    OP_LNOT = 0xd0017,  // !
    OP_RB = 0xe0018,
    OP_LB = 0xe0019,
    OP_RP = 0xe001a,
    OP_LP = 0xe001b
};

#define EX_NVARS 9
#define EX_MAXFUNCARGS 10

struct ex_funcs;

// One token or node: a value word and a kind.
typedef struct ex_ex {
    union {
        t_atom_long v_int;
        double v_flt;
        t_symbol* v_sym;
        long v_index;
        long v_op;
        struct ex_funcs* v_func;
        struct ex_ex* v_ptr;
    } ex_cont;
    long ex_type;
} t_ex_ex;

// The instance every compiled expression lives in (class "expr").
typedef struct expr {
    t_object exp_ob;
    void* exp_outlet;
    t_ex_ex* exp_stack;            // compiled nodes, ended by ET_END; null until compiled
    t_ex_ex exp_var[EX_NVARS];     // current value and kind of each variable
    t_ex_ex exp_res;               // result of the last evaluation
} t_expr;

typedef void (*t_ex_func)(long argc, t_ex_ex* argv, t_ex_ex* result, t_expr* x);

// One entry of the function table.
typedef struct ex_funcs {
    const char* f_name;
    t_ex_func f_func;
    long f_argc;
} t_ex_funcs;

extern t_ex_funcs g_ex_funcs[];

// Compiler: 0 when compiled, 1 when not (the reason is posted). Safe to call
// from several threads: compilations are serialised.
long ex_new(t_expr* x, const char* text);
// Evaluates the subtree at node into result; the node after the subtree, or
// null when the evaluation failed.
t_ex_ex* ex_eval(t_expr* x, t_ex_ex* node, t_ex_ex* result);
// Joins atoms into one text line of at most size - 1 characters.
void argstostr(long argc, t_atom* argv, char* buf, long size);
// Posts the tokens from the given one to the end of the list.
void ex_print(t_ex_ex* token);
// Reports a run-time error against the instance, cut at 255 characters.
void run_err(t_expr* x, const char* fmt, ...) KIV_FORMAT(2, 3);
// The class "expr" (made on first call).
struct kivclass* expr_getclass(void);
// Registers the box class "expr".
void expr_initclass(void);

// The compiler's steps (ex_new runs them under its lock). ex_lex reads the
// cursor's text into a token array ended by ET_END and gives its count;
// ex_match resolves groups, names and minus signs up to the closing operator
// (0 at the top) and gives the token where it stopped; ex_parse writes the
// tokens [from, to) in prefix order at out and gives the next free node; argc,
// when not null, counts function arguments.
t_ex_ex* ex_lex(t_expr* x, long* count);
t_ex_ex* ex_match(t_expr* x, t_ex_ex* from, long closing_op);
t_ex_ex* ex_parse(t_expr* x, t_ex_ex* from, t_ex_ex* to, t_ex_ex* out, long* argc);

// Function calls and table access, called by the evaluator.
t_ex_ex* eval_func(t_expr* x, t_ex_ex* node, t_ex_ex* result);
t_ex_ex* eval_tab(t_expr* x, t_ex_ex* node, t_ex_ex* result);
long kiv_ex_tab(t_expr* x, t_symbol* name, t_ex_ex* index, t_ex_ex* result);
t_atom_long ex_tablesum(const t_atom_long* entries, long count, long low, long high);

}  // extern "C"
