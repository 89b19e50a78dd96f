// expr_lex.cpp: expression text from atoms, the number reader, the lexer, and
// the compile entry that runs lexer, matcher and parser over one text.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "builtins/expr_internal.h"
#include "kiv/kernel.h"

namespace {

// The lexer's position in the text being compiled. One compilation at a time
// owns it; ex_new holds the lock for the whole compilation.
const char* s_cursor = nullptr;
// std::mutex is not recursive, so code reached from ex_lex, ex_match or ex_parse must not call
// ex_new: the same thread would try to lock it twice.
std::mutex s_compile_lock;

// Counted in tokens: the first size of ex_lex's array and the step by which it grows.
const long kTokenChunk = 200;

// Plain range tests, so the answer does not depend on the locale and bytes outside ASCII are
// refused. Digits count, but a name cannot begin with one because getoken sends a leading digit to
// atoif first.
bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '#';
}

// Digits are left out because atoif tests them before it calls this. In a decimal number a letter
// matched here makes the number malformed, so 12ab and 1e5 are errors rather than a number
// followed by a name.
bool is_hex_letter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads a number at *text into tok and moves *text past it; 0 when read, 1 on
// a malformed number (posted). Fractions are accumulated in single precision,
// digit by digit, as stored patches expect ('0.1' is the float nearest 0.1).
int atoif(const char** text, t_ex_ex* tok)
{
    const char* start = *text;
    const char* p = start;
    // A bad character sets this flag and the scan goes on, so the message can quote the whole
    // malformed run and *text still ends up past it.
    bool bad = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // Unsigned, so that too many digits wrap around instead of overflowing a signed type. 0x1F
        // is read as 1 * 16 + 15 = 31, and 0x with no digit after it gives 0.
        t_atom_ulong v = 0;
        for (;; p++) {
            char c = *p;
            if (c >= '0' && c <= '9')
                v = v * 16 + (t_atom_ulong)(c - '0');
            else if (is_hex_letter(c))
                v = v * 16 + (t_atom_ulong)((c | 0x20) - 'a' + 10);
            else if (c == '.')
                bad = true;
            else
                break;
        }
        tok->ex_type = ET_INT;
        tok->ex_cont.v_int = (t_atom_long)v;
    }
    else {
        t_atom_ulong whole = 0;
        bool point = false;
        double value = 0;
        float divisor = 10.0f;
        for (;; p++) {
            char c = *p;
            if (c >= '0' && c <= '9') {
                if (!point) {
                    whole = whole * 10 + (t_atom_ulong)(c - '0');
                }
                else {
                    // Each digit's share is rounded to float and then added in double, so 0.25
                    // becomes 0.2f + 0.05f, about 0.2500000037. Dividing in double would give
                    // other values.
                    value += (double)((float)(c - '0') / divisor);
                    divisor *= 10.0f;
                }
            }
            else if (c == '.') {
                if (point)
                    bad = true;
                point = true;
            }
            else if (is_hex_letter(c))
                bad = true;
            else
                break;
        }
        // The point alone decides the kind: 1 is an integer, 1. is the float 1.0, and a point with
        // no digits is the float 0.0.
        if (point) {
            tok->ex_type = ET_FLT;
            tok->ex_cont.v_flt = (double)(t_atom_long)whole + value;
        }
        else {
            tok->ex_type = ET_INT;
            tok->ex_cont.v_int = (t_atom_long)whole;
        }
    }
    *text = p;
    if (bad) {
        // The text goes on after the number, so the precision limits the output to the characters
        // scanned.
        error("expr: syntax error %.*s", (int)(p - start), start);
        return 1;
    }
    return 0;
}

void set_op(t_ex_ex* tok, long op)
{
    tok->ex_type = ET_OP;
    tok->ex_cont.v_op = op;
}

// Reads one token at the cursor: 0 when read, 1 on an error (posted).
int getoken(t_expr* x, t_ex_ex* tok)
{
    t_object* ob = (t_object*)x;
    if (!s_cursor) {
        object_error(ob, "getoken: expression string not set\n");
        return 1;
    }
    while (*s_cursor == ' ' || *s_cursor == '\t')
        s_cursor++;
    const char* start = s_cursor;
    tok->ex_cont.v_int = 0;
    char c = *s_cursor;
    // The cursor stays on the terminating zero, so a further call gives ET_END again instead of
    // reading past the text.
    if (!c) {
        tok->ex_type = ET_END;
        return 0;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
        if (atoif(&s_cursor, tok)) {
            object_error(ob, "syntax error %s", start);
            return 1;
        }
        return 0;
    }
    // c is consumed here and next only looks ahead; at the end of the text it is the zero, which
    // completes no operator. A two-character operator must step the cursor once more, or its
    // second half would be read as a token of its own.
    s_cursor++;
    char next = *s_cursor;
    switch (c) {
    case '+': set_op(tok, OP_ADD); return 0;
    // A minus is lexed as subtraction even where it is a sign; ex_match knows the token before it
    // and changes it to OP_UMINUS.
    case '-': set_op(tok, OP_SUB); return 0;
    case '*': set_op(tok, OP_MUL); return 0;
    case '/': set_op(tok, OP_DIV); return 0;
    case '%': set_op(tok, OP_MOD); return 0;
    case '^': set_op(tok, OP_XOR); return 0;
    case '~': set_op(tok, OP_NOT); return 0;
    case ',': set_op(tok, OP_COMMA); return 0;
    case '(': set_op(tok, OP_LP); return 0;
    case ')': set_op(tok, OP_RP); return 0;
    case '[': set_op(tok, OP_LB); return 0;
    case ']': set_op(tok, OP_RB); return 0;
    case '!':
        if (next == '=') {
            s_cursor++;
            set_op(tok, OP_NE);
        }
        else
            set_op(tok, OP_LNOT);
        return 0;
    case '&':
        if (next == '&') {
            s_cursor++;
            set_op(tok, OP_LAND);
        }
        else
            set_op(tok, OP_AND);
        return 0;
    case '|':
        if (next == '|') {
            s_cursor++;
            set_op(tok, OP_LOR);
        }
        else
            set_op(tok, OP_OR);
        return 0;
    case '<':
    case '>':
        if (next == '=') {
            s_cursor++;
            set_op(tok, c == '<' ? OP_LE : OP_GE);
        }
        else if (next == c) {
            s_cursor++;
            set_op(tok, c == '<' ? OP_SL : OP_SR);
        }
        else
            set_op(tok, c == '<' ? OP_LT : OP_GT);
        return 0;
    case '=':
        if (next == '=') {
            s_cursor++;
            set_op(tok, OP_EQ);
            return 0;
        }
        object_error(ob, " =");
        return 1;
    case ';':
        object_error(ob, "expr: ';' not implemented\n");
        return 1;
    case '$': {
        long kind;
        switch (next) {
        case 'i': case 'I': kind = ET_II; break;
        case 'f': case 'F': kind = ET_FI; break;
        case 's': case 'S': kind = ET_SI; break;
        case '~': kind = ET_VI; break;
        default:
            object_error(ob, "syntax error %s", start);
            return 1;
        }
        s_cursor++;
        t_ex_ex num = {};
        // The digit test is needed because atoif also accepts a leading point. A point after the
        // digits, as in $i1.5, gives ET_FLT and is refused by the kind test.
        if (!(*s_cursor >= '0' && *s_cursor <= '9') || atoif(&s_cursor, &num) ||
            num.ex_type != ET_INT) {
            object_error(ob, "syntax error %s", start);
            return 1;
        }
        if (num.ex_cont.v_int < 1 || num.ex_cont.v_int > EX_NVARS) {
            object_error(ob, "inlet out of range: %s", start);
            return 1;
        }
        // The text counts variables from 1 and exp_var from 0, so $f3 has index 2.
        long index = (long)num.ex_cont.v_int - 1;
        t_ex_ex* var = &x->exp_var[index];
        // The first use fixes a variable's kind: $i1 * $i1 compiles, $i1 + $f1 is refused. The
        // kinds stay in x, where c_expr_new reads them to choose the inlets, so unused entries
        // must be ET_END before lexing starts.
        if (var->ex_type == ET_END)
            var->ex_type = kind;
        else if (var->ex_type != kind) {
            object_error(ob, "inlets can only have one type: %s", start);
            return 1;
        }
        tok->ex_type = kind;
        tok->ex_cont.v_index = index;
        return 0;
    }
    case '"': {
        // Looks ahead without moving the cursor. Without this test the nested call would take a
        // closing quote as the start of another quoted symbol.
        const char* after_quote = s_cursor;
        while (*after_quote == ' ' || *after_quote == '\t')
            after_quote++;
        if (*after_quote == '"' || !*after_quote) {
            object_error(ob, "empty symbol: %s", start);
            return 1;
        }
        t_ex_ex inner = {};
        const char* inner_start = after_quote;
        // The nested call reads one token, which limits what can stand in quotes: "foo" gives
        // ET_SYM, "$s2" gives ET_VSYM with index 1, "12" is a bad symbol name, and "a b" stops at
        // the missing quote.
        if (getoken(x, &inner))
            return 1;
        if (inner.ex_type == ET_STR) {
            tok->ex_type = ET_SYM;
            tok->ex_cont.v_sym = inner.ex_cont.v_sym;
        }
        else if (inner.ex_type == ET_SI) {
            tok->ex_type = ET_VSYM;
            tok->ex_cont.v_index = inner.ex_cont.v_index;
        }
        else {
            object_error(ob, "bad symbol name: %s", inner_start);
            return 1;
        }
        while (*s_cursor == ' ' || *s_cursor == '\t')
            s_cursor++;
        if (*s_cursor != '"') {
            object_error(ob, "missing '\"'");
            return 1;
        }
        s_cursor++;
        return 0;
    }
    default:
        break;
    }
    if (is_name_char(c)) {
        const char* end = s_cursor;
        while (is_name_char(*end))
            end++;
        char name[256];
        // A name is cut to 255 characters, but the cursor moves past its full length, so the tail
        // is not read as a second name. Long names that agree in their first 255 characters become
        // the same symbol.
        size_t len = std::min((size_t)(end - start), sizeof(name) - 1);
        memcpy(name, start, len);
        name[len] = 0;
        s_cursor = end;
        tok->ex_type = ET_STR;
        tok->ex_cont.v_sym = gensym(name);
        if (!tok->ex_cont.v_sym) {
            object_error(ob, "getoken: problms with ex_getsym");
            return 1;
        }
        return 0;
    }
    object_error(ob, "syntax error %s", start);
    return 1;
}

}  // namespace

// Each piece ends in a space, so neighbouring atoms cannot run together into one token. The buffer
// is terminated again after each piece and len stays at or below limit.
extern "C" void argstostr(long argc, t_atom* argv, char* buf, long size)
{
    if (size <= 0) {
        error("argstostr: bad size");
        return;
    }
    long limit = size - 1;
    long len = 0;
    buf[0] = 0;
    char piece[512];
    for (long i = 0; i < argc; i++) {
        t_atom* a = &argv[i];
        bool whole = false;  // pieces that are never cut
        switch (a->type) {
        case A_NOTHING:
            continue;
        case A_LONG:
            snprintf(piece, sizeof(piece), "%lld ", (long long)a->value.w_long);
            break;
        case A_FLOAT:
            // %f writes no exponent, which atoif would refuse, but it keeps six decimals only:
            // 0.0000001 turns into 0.000000.
            snprintf(piece, sizeof(piece), "%f ", a->value.w_float);
            break;
        case A_SYM:
            snprintf(piece, sizeof(piece), "%s ", a->value.w_sym ? a->value.w_sym->name : "");
            break;
        case A_SEMI:
            strcpy(piece, "; ");
            whole = true;
            break;
        case A_COMMA:
            strcpy(piece, ", ");
            whole = true;
            break;
        case A_DOLLAR:
            strcpy(piece, "$ ");
            whole = true;
            break;
        default:
            post("argstostr: wrong type %ld", (long)a->type);
            continue;
        }
        long n = (long)strlen(piece);
        // With size 8 the limit is 7: after "12345 " the piece "678 " would reach 10, so only its
        // 6 is copied. A separator that does not fit is dropped whole. Either way the remaining
        // atoms are skipped.
        if (len + n > limit) {
            if (!whole) {
                memcpy(buf + len, piece, (size_t)(limit - len));
                len = limit;
            }
            buf[len] = 0;
            error("expr: args truncated");
            return;
        }
        memcpy(buf + len, piece, (size_t)n);
        len += n;
        buf[len] = 0;
    }
}

extern "C" t_ex_ex* ex_lex(t_expr* x, long* count)
{
    long room = kTokenChunk;
    t_ex_ex* tokens = (t_ex_ex*)sysmem_newptrclear((unsigned long)(room * sizeof(t_ex_ex)));
    if (!tokens) {
        object_error((t_object*)x, "out of memory");
        return nullptr;
    }
    long n = 0;
    for (;;) {
        // Growing before the read guarantees a free slot for the next token, the closing ET_END
        // included.
        if (n == room) {
            t_ex_ex* grown = (t_ex_ex*)sysmem_resizeptr(
                tokens, (unsigned long)((room + kTokenChunk) * sizeof(t_ex_ex)));
            if (!grown) {
                object_error((t_object*)x, "out of memory");
                sysmem_freeptr(tokens);
                return nullptr;
            }
            tokens = grown;
            room += kTokenChunk;
        }
        // On failure the array is freed here and *count is left untouched; on success the caller
        // owns the array.
        if (getoken(x, &tokens[n])) {
            sysmem_freeptr(tokens);
            return nullptr;
        }
        if (tokens[n++].ex_type == ET_END)
            break;
    }
    *count = n;
    return tokens;
}

extern "C" long ex_new(t_expr* x, const char* text)
{
    if (!text)
        return 1;
    std::lock_guard<std::mutex> hold(s_compile_lock);
    s_cursor = text;
    long count = 0;
    t_ex_ex* tokens = ex_lex(x, &count);
    s_cursor = nullptr;
    if (!tokens)
        return 1;
    long failed = 1;
    // At the top level ex_match stops at the ET_END token, which then serves as the exclusive end
    // for ex_parse.
    t_ex_ex* end = ex_match(x, tokens, 0);
    if (end) {
        // count nodes are enough: the parser writes a token at most once and writes no group
        // tokens or commas, which leaves room for the closing ET_END.
        x->exp_stack = (t_ex_ex*)sysmem_newptrclear((unsigned long)(count * sizeof(t_ex_ex)));
        if (!x->exp_stack)
            object_error((t_object*)x, "out of memory");
        else if (t_ex_ex* last = ex_parse(x, tokens, end, x->exp_stack, nullptr)) {
            last->ex_type = ET_END;
            last->ex_cont.v_int = 0;
            failed = 0;
        }
    }
    // Covers a parse that failed halfway, so after a failed match or parse exp_stack is null and
    // expr_bang does nothing.
    if (failed && x->exp_stack) {
        sysmem_freeptr(x->exp_stack);
        x->exp_stack = nullptr;
    }
    // The nodes are copies, and the group tokens that point into this array are not among them, so
    // nothing in exp_stack refers to it.
    sysmem_freeptr(tokens);
    return failed;
}
