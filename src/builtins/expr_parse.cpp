// expr_parse.cpp: the matcher (groups, names, unary minus), the parser that
// rewrites tokens into prefix order, and the token printer for parse errors.

#include <cstring>

#include "builtins/expr_internal.h"
#include "kiv/kernel.h"

namespace {

// A larger value binds tighter: OP_ADD, 0xb0011, gives 0xb and OP_MUL gives 0xc. Operators that
// share the upper half, such as + and -, rank equally.
long op_precedence(long op) { return op >> 16; }

// The kind is tested first because v_op shares its storage with the other members of the union.
bool is_op(const t_ex_ex* tok, long op) { return tok->ex_type == ET_OP && tok->ex_cont.v_op == op; }

bool is_unary(long op) { return op == OP_UMINUS || op == OP_NOT || op == OP_LNOT; }

const char* op_text(long op)
{
    switch (op) {
    case OP_SEMI: return ";";
    case OP_COMMA: return ",";
    case OP_LOR: return "||";
    case OP_LAND: return "&&";
    case OP_OR: return "|";
    case OP_XOR: return "^";
    case OP_AND: return "&";
    case OP_NE: return "!=";
    case OP_EQ: return "==";
    case OP_GE: return ">=";
    case OP_GT: return ">";
    case OP_LE: return "<=";
    case OP_LT: return "<";
    case OP_SR: return ">>";
    case OP_SL: return "<<";
    case OP_SUB: return "-";
    case OP_ADD: return "+";
    case OP_MOD: return "%";
    case OP_DIV: return "/";
    case OP_MUL: return "*";
    case OP_UMINUS: return "-";
    case OP_NOT: return "~";
    case OP_LNOT: return "!";
    case OP_RB: return "] ";
    case OP_LB: return "[";
    case OP_RP: return ") ";
    case OP_LP: return "(";
    default: return nullptr;
    }
}

// The token after the top-level item that starts at tok: a group, or a
// function, table or $sN together with the group that follows it, counts as
// one item.
t_ex_ex* item_end(t_ex_ex* tok)
{
    // v_ptr is the closing token, set by ex_match, so this works only on matched tokens. For
    // f(1,2)+3, starting at f, the result is the plus.
    if (tok->ex_type == ET_LP || tok->ex_type == ET_LB)
        return tok->ex_cont.v_ptr + 1;
    if (tok->ex_type == ET_FUNC || tok->ex_type == ET_TBL || tok->ex_type == ET_SI) {
        t_ex_ex* next = tok + 1;
        // Reading the next token stays inside the array, since the list ends in an ET_END that is
        // not itself an item.
        if (next->ex_type == ET_LP || next->ex_type == ET_LB)
            return next->ex_cont.v_ptr + 1;
    }
    return tok + 1;
}

// Prints the tokens from the failing one onward, so the user sees where the parse stopped, and
// hands back the null that callers pass up.
t_ex_ex* parse_fail(t_ex_ex* at)
{
    ex_print(at);
    return nullptr;
}

// Emits one item: a value, a group's inside, or a function or table with its
// group.
t_ex_ex* parse_item(t_expr* x, t_ex_ex* tok, t_ex_ex* out, long* argc)
{
    t_object* ob = (t_object*)x;
    switch (tok->ex_type) {
    case ET_INT:
    case ET_FLT:
    case ET_II:
    case ET_FI:
    case ET_VI:
        *out = *tok;
        return out + 1;
    case ET_SYM:
    case ET_VSYM:
        // argc is non-null only while parsing a function's arguments, so elsewhere, as in "foo" +
        // 1, a symbol is refused.
        if (!argc) {
            object_error(ob, "symbols allowed for functions only");
            return parse_fail(tok);
        }
        *out = *tok;
        return out + 1;
    case ET_LP:
    case ET_LB:
        if (tok->ex_cont.v_ptr == tok + 1) {
            object_error(ob, "empty \"%s\"", tok->ex_type == ET_LP ? "()" : "[]");
            return parse_fail(tok);
        }
        // The parentheses leave no node, as prefix order already fixes the grouping. Passing null
        // for argc means commas and symbols directly inside a plain group are refused, even within
        // a function's arguments.
        return ex_parse(x, tok + 1, tok->ex_cont.v_ptr, out, nullptr);
    case ET_TBL:
    case ET_SI: {
        t_ex_ex* group = tok + 1;
        if (group->ex_type != ET_LB) {
            object_error(ob, "tables need left bracket");
            return parse_fail(tok);
        }
        if (group->ex_cont.v_ptr == group + 1) {
            object_error(ob, "empty \"%s\"", "[]");
            return parse_fail(group);
        }
        *out = *tok;
        // The table node comes first and its index expression follows: tab[2+1] becomes tab, +, 2,
        // 1.
        return ex_parse(x, group + 1, group->ex_cont.v_ptr, out + 1, nullptr);
    }
    case ET_FUNC: {
        t_ex_funcs* f = tok->ex_cont.v_func;
        t_ex_ex* group = tok + 1;
        if (group->ex_type != ET_LP) {
            object_error(ob, "ex_parse: no parenthesis\n");
            return nullptr;
        }
        if (group->ex_cont.v_ptr == group + 1) {
            object_error(ob, "missing argument");
            return parse_fail(group);
        }
        *out = *tok;
        // Starts at 1 because commas are what gets counted: f(1,2,3) has two of them and yields 3.
        // Each call has its own counter, so the commas of a nested call do not add to the outer
        // one.
        long count = 1;
        t_ex_ex* next = ex_parse(x, group + 1, group->ex_cont.v_ptr, out + 1, &count);
        if (!next)
            return nullptr;
        // The evaluator is handed a node without an argument count, so the number must agree with
        // the table entry before the expression is accepted.
        if (count != f->f_argc) {
            object_error(ob, "function \"%s\" needs %ld arguments", f->f_name, f->f_argc);
            return nullptr;
        }
        return next;
    }
    case ET_OP:
        object_error(ob, "missing operand");
        return parse_fail(tok);
    default:
        object_error(ob, "ex_parse: type = 0x%lx\n", tok->ex_type);
        return parse_fail(tok);
    }
}

}  // namespace

// Changes the tokens in place, in one pass from left to right, and calls itself for each group. It
// must run once before ex_parse, which relies on the group links and the resolved names.
extern "C" t_ex_ex* ex_match(t_expr* x, t_ex_ex* from, long closing_op)
{
    t_object* ob = (t_object*)x;
    // The last token seen at this level. It starts as null in each group too, which is how the
    // minus in (-3) is known to be a sign.
    t_ex_ex* prev = nullptr;
    for (t_ex_ex* tok = from;; tok++) {
        switch (tok->ex_type) {
        case ET_END:
            if (closing_op) {
                object_error(ob, "open %s not matched",
                             closing_op == OP_RP ? "parenthesis" : "bracket");
                return nullptr;
            }
            return tok;
        case ET_OP: {
            long op = tok->ex_cont.v_op;
            if (op == OP_LP || op == OP_LB) {
                // The nested call returns the closing token, having resolved everything between,
                // including inner groups.
                t_ex_ex* close = ex_match(x, tok + 1, op == OP_LP ? OP_RP : OP_RB);
                if (!close)
                    return nullptr;
                // op was copied earlier because storing the link overwrites the operator word.
                // Only the opener changes kind; the closer remains an operator token.
                tok->ex_type = op == OP_LP ? ET_LP : ET_LB;
                tok->ex_cont.v_ptr = close;
                // The loop's own step then moves past the closer, so the inside is not matched a
                // second time.
                tok = close;
                prev = close;
                continue;
            }
            if (op == OP_RP || op == OP_RB) {
                if (op == closing_op)
                    return tok;
                // Inside a group the wrong closer is an error, as in (1].
                if (closing_op) {
                    object_error(ob, "parenthesis or brackets not matched");
                    return nullptr;
                }
                // A stray closer stays an operator and fails when evaluated.
            }
            else if (op == OP_SUB) {
                // A minus is a sign at the start or after an operator, so 2*-3 and f(1,-3) get
                // OP_UMINUS. A closer is an operator token too, yet it ends an operand, so the
                // minus in (1)-2 remains a subtraction.
                if (!prev || (prev->ex_type == ET_OP && prev->ex_cont.v_op != OP_RP &&
                              prev->ex_cont.v_op != OP_RB))
                    tok->ex_cont.v_op = OP_UMINUS;
            }
            break;
        }
        case ET_STR: {
            t_ex_ex* next = tok + 1;
            // The following token has not been visited yet, so its bracket is still a plain
            // operator. A name must be followed by [ as a table or by ( as a function; alone it is
            // an error.
            if (is_op(next, OP_LB)) {
                tok->ex_type = ET_TBL;
            }
            else if (is_op(next, OP_LP)) {
                // The table ends with an entry whose name is null. The comparison is exact, so
                // case matters.
                t_ex_funcs* f = g_ex_funcs;
                while (f->f_name && strcmp(f->f_name, tok->ex_cont.v_sym->name) != 0)
                    f++;
                if (!f->f_name) {
                    object_error(ob, "function %s not found", tok->ex_cont.v_sym->name);
                    return nullptr;
                }
                tok->ex_type = ET_FUNC;
                tok->ex_cont.v_func = f;
            }
            else {
                object_error(ob, "bad string \"%s\"", tok->ex_cont.v_sym->name);
                return nullptr;
            }
            break;
        }
        case ET_INT:
        case ET_FLT:
        case ET_SYM:
        case ET_VSYM:
        case ET_II:
        case ET_FI:
        case ET_SI:
        case ET_VI:
            break;
        // These kinds are assigned by this function itself, so meeting one means the list has
        // already been through it.
        case ET_TBL:
        case ET_FUNC:
        case ET_LP:
        case ET_LB:
            object_error(ob, "ex_match: unexpected type, %ld", tok->ex_type);
            return nullptr;
        default:
            object_error(ob, "ex_match: bad type\n");
            return nullptr;
        }
        prev = tok;
    }
}

// Finds the operator that must be applied last, writes it, then does the same for the left and
// right sides. 2+3*4 splits at the plus and gives +, 2, *, 3, 4. Each call returns the next free
// node, where the next part begins.
extern "C" t_ex_ex* ex_parse(t_expr* x, t_ex_ex* from, t_ex_ex* to, t_ex_ex* out, long* argc)
{
    t_object* ob = (t_object*)x;
    if (!from || !to || !out) {
        object_error(ob, "ex_parse: input is null, iptr = 0x%lx", (long)(t_ptr_int)from);
        return nullptr;
    }
    long items = 0;
    t_ex_ex* first = from;
    t_ex_ex* split = nullptr;   // operator of lowest precedence, the last among equals
    t_ex_ex* before = nullptr;  // the item before the split
    t_ex_ex* prev_item = nullptr;
    // Steps over whole items, so operators inside groups and argument lists are not considered for
    // the split.
    for (t_ex_ex* tok = from; tok < to; tok = item_end(tok)) {
        items++;
        t_ex_ex* next = item_end(tok);
        if (tok->ex_type == ET_OP) {
            long op = tok->ex_cont.v_op;
            // A comma needs a function's argument list around it and something on both sides.
            // f(1,,2) is caught on the recursion into its left part, where the first comma comes
            // last.
            if (op == OP_COMMA && (!argc || tok == first || next >= to)) {
                object_error(ob, "illegal comma");
                return parse_fail(tok);
            }
            if (next >= to) {
                object_error(ob, "missing operand");
                return parse_fail(tok);
            }
            // <= moves the split to the later of two equals, which makes operators group from the
            // left: 8-3-2 splits at the second minus and evaluates as (8-3)-2 = 3.
            if (!split || op_precedence(op) <= op_precedence(split->ex_cont.v_op)) {
                split = tok;
                before = prev_item;
            }
        }
        prev_item = tok;
    }
    if (items == 0) {
        object_error(ob, "missing operand");
        return parse_fail(from);
    }
    if (items == 1)
        return parse_item(x, from, out, argc);
    if (!split) {
        object_error(ob, "missing operation");
        return parse_fail(from);
    }
    // Two items can only be a unary operator and its operand. -2*3 has four items, splits at the
    // times sign and reaches this point with -2 as its left side.
    if (items == 2) {
        if (from->ex_type != ET_OP) {
            object_error(ob, "ex_parse: unary operator should be first");
            return parse_fail(from);
        }
        if (!is_unary(from->ex_cont.v_op)) {
            object_error(ob, "not a uniary operator");
            return parse_fail(from);
        }
        *out = *from;
        return ex_parse(x, item_end(from), to, out + 1, argc);
    }
    if (split == first) {
        object_error(ob, "missing operand");
        return parse_fail(split);
    }
    if (is_unary(split->ex_cont.v_op)) {
        // A unary operator reached as a split has nothing binary on its left:
        // two unary operators in a row, or two operands without an operator.
        object_error(ob, before && before->ex_type == ET_OP ? "missing operand"
                                                             : "missing operation");
        return parse_fail(split);
    }
    // A comma leaves no node: the arguments follow one another directly. It has the lowest
    // precedence of the operators the lexer produces, so arguments are separated before anything
    // inside them is split.
    if (split->ex_cont.v_op == OP_COMMA) {
        (*argc)++;
        t_ex_ex* next = ex_parse(x, from, split, out, argc);
        if (!next)
            return nullptr;
        return ex_parse(x, split + 1, to, next, argc);
    }
    *out = *split;
    t_ex_ex* next = ex_parse(x, from, split, out + 1, argc);
    if (!next)
        return nullptr;
    return ex_parse(x, split + 1, to, next, argc);
}

// Works on tokens before and after matching. Closers remain operators, so a matched group still
// prints its closing bracket through op_text.
extern "C" void ex_print(t_ex_ex* token)
{
    for (t_ex_ex* tok = token; tok && tok->ex_type != ET_END; tok++) {
        switch (tok->ex_type) {
        case ET_INT:
            post("%lld ", (long long)tok->ex_cont.v_int);
            break;
        case ET_FLT:
            post("%f ", tok->ex_cont.v_flt);
            break;
        case ET_OP: {
            const char* text = op_text(tok->ex_cont.v_op);
            // op_text gives null for a word it does not know, which must not reach %s.
            if (text)
                post("%s", text);
            else
                error("ex_print: bad op 0x%lx", tok->ex_cont.v_op);
            break;
        }
        case ET_STR:
        case ET_TBL:
            post("%s ", tok->ex_cont.v_sym->name);
            break;
        case ET_FUNC:
            post("%s ", tok->ex_cont.v_func->f_name);
            break;
        case ET_SYM:
            post("\"%s\" ", tok->ex_cont.v_sym->name);
            break;
        case ET_VSYM:
            post("\"$s%ld\" ", tok->ex_cont.v_index);
            break;
        case ET_LP:
            post("(");
            break;
        case ET_LB:
            post("[");
            break;
        case ET_II:
            post("$i%ld ", tok->ex_cont.v_index);
            break;
        case ET_FI:
            post("$f%ld ", tok->ex_cont.v_index);
            break;
        case ET_SI:
            post("$s%ld ", tok->ex_cont.v_index);
            break;
        case ET_VI:
            post("$~%ld ", tok->ex_cont.v_index);
            break;
        default:
            error("ex_print: bad type 0x%lx", tok->ex_type);
            break;
        }
    }
    post("%s", "");
}
