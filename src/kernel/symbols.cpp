// symbols.cpp: the symbol table. Every name is interned once and never freed,
// so two names are equal exactly when their pointers are. Built-in names live
// in a static open-addressed table; names made at run time in chained buckets
// that readers walk without a lock.

#include "kernel/symbols_internal.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/common_symbols_internal.h"
#include "kernel/post_internal.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/systhread.h"

t_symbol* ps_int;
t_symbol* ps_bang;
t_symbol* ps_float;
t_symbol* ps_list;
t_symbol* ps_set;
t_symbol* ps_in1;
t_symbol* ps_in2;
t_symbol* ps_ft1;
t_symbol* ps_ft2;
t_symbol* ps_assist;
t_symbol* ps_anything;
t_symbol* ps_dblclick;
t_symbol* ps_click;
t_symbol* ps_enable;
t_symbol* ps_update;
t_symbol* ps_symbol;
t_symbol* ps_monitor;
t_symbol* ps_;

namespace {

constexpr unsigned long kStaticSlots = 1973;
constexpr unsigned long kBucketCount = 32768;
constexpr unsigned long kBucketModulus = 32749;
constexpr long kRecordsPerBlock = 160;
constexpr long kTextBlockSize = 32768;
constexpr size_t kLongestName = kTextBlockSize - 1;

// A symbol made at run time: the public two words, then its bucket link.
struct symbol_rt {
    t_symbol sym;
    symbol_rt* next;
};

t_symbol** s_mess_sym_stat;
// Bucket heads are published with a release store once the record is whole,
// so an unlocked reader sees either the old head or a complete record.
std::atomic<symbol_rt*>* s_mess_sym_hash;

char* s_mess_stringspace;
char* s_text_block;
long s_text_used;
symbol_rt* s_first_records;
symbol_rt* s_record_block;
long s_records_used;

t_systhread_mutex g_symtab_critical;

std::atomic<bool> s_mess_context_inuse{false};
std::atomic<int> s_mess_context_sn{0};

// The first eight characters as the names of the kernel have always been
// hashed; past them the rest of the name (up to the longest name kept) is
// mixed in too. Paths and other long names often share far more than eight
// leading characters, and hashing those alone put them all in one chain,
// making every intern of such a name a walk over all the others.
uint64_t symbol_hash(const char* text)
{
    const signed char* c = reinterpret_cast<const signed char*>(text);
    if (c[0] == 0)
        return 1;
    uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(c[0])) *
                 static_cast<uint64_t>(static_cast<int64_t>(c[0]) + 1);
    size_t i = 1;
    for (; i < 8 && c[i]; ++i) {
        uint64_t ci = static_cast<uint64_t>(static_cast<int64_t>(c[i]));
        h = (h + ci) * ci;
    }
    // A cut name hashes as the whole one: only the kept characters count.
    for (; i < kLongestName && c[i]; ++i)
        h = (h ^ static_cast<uint8_t>(c[i])) * 0x100000001b3ULL;
    return h;
}

// Most probes meet a different name: the first character settles it without
// a call.
inline bool names_equal(const char* a, const char* b)
{
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

t_symbol* static_find(const char* text, uint64_t h)
{
    for (unsigned long slot = h % kStaticSlots;; slot = (slot + 1) % kStaticSlots) {
        t_symbol* s = s_mess_sym_stat[slot];
        if (!s)
            return nullptr;
        if (names_equal(s->name, text))
            return s;
    }
}

t_symbol* bucket_find(const char* text, unsigned long bucket)
{
    for (symbol_rt* r = s_mess_sym_hash[bucket].load(std::memory_order_acquire); r; r = r->next)
        if (names_equal(r->sym.name, text))
            return &r->sym;
    return nullptr;
}

t_symbol* find(const char* text, uint64_t h, unsigned long* bucket)
{
    if (t_symbol* s = static_find(text, h))
        return s;
    *bucket = h % kBucketModulus;
    return bucket_find(text, *bucket);
}

// Makes the record for a name known to be absent; called under the lock.
t_symbol* symbol_make(const char* name, unsigned long bucket)
{
    if (s_records_used >= kRecordsPerBlock) {
        auto* block = reinterpret_cast<symbol_rt*>(
            sysmem_newptrclear(sizeof(symbol_rt) * kRecordsPerBlock));
        if (!block) {
            hate("no space for new symbol");
            return nullptr;
        }
        s_record_block = block;
        s_records_used = 0;
    }
    size_t length = std::strlen(name);
    long n = static_cast<long>(length) + 1;
    if (n > kTextBlockSize - s_text_used) {
        char* block = sysmem_newptrclear(kTextBlockSize);
        if (!block) {
            hate("no space for new string");
            return nullptr;
        }
        s_text_block = block;
        s_text_used = 0;
    }
    char* stored = s_text_block + s_text_used;
    std::memcpy(stored, name, length + 1);

    symbol_rt* r = &s_record_block[s_records_used];
    r->sym.name = stored;
    r->sym.thing = nullptr;
    r->next = s_mess_sym_hash[bucket].load(std::memory_order_relaxed);
    s_mess_sym_hash[bucket].store(r, std::memory_order_release);
    s_records_used += 1;
    s_text_used += n;
    return &r->sym;
}

// Per thread, so rewriting and cutting never allocate.
thread_local char t_name_buffer[kTextBlockSize];

// Three leading dashes become the context prefix when rewriting is on. The
// rewritten name always fits a text block. Returns the text itself otherwise.
const char* symbol_rewrite(const char* text)
{
    bool rewrite = s_mess_context_inuse.load(std::memory_order_relaxed) && text[0] == '-' &&
                   text[1] == '-' && text[2] == '-' && text[3] != '-';
    if (!rewrite)
        return text;
    int context = s_mess_context_sn.load(std::memory_order_relaxed);
    t_name_buffer[0] = static_cast<char>('0' + context / 100);
    t_name_buffer[1] = static_cast<char>('0' + context / 10 % 10);
    t_name_buffer[2] = static_cast<char>('0' + context % 10);
    strncpy_zero(t_name_buffer + 3, text + 3, kTextBlockSize - 3);
    return t_name_buffer;
}

// A name longer than a text block holds is stored cut. Looking the cut name
// up as well keeps a long text to one symbol however often it is interned;
// the hash reads only the first characters, so it is the same for both.
const char* symbol_cut(const char* name)
{
    if (std::strlen(name) <= kLongestName)
        return name;
    std::memcpy(t_name_buffer, name, kLongestName);
    t_name_buffer[kLongestName] = 0;
    return t_name_buffer;
}

}  // namespace

extern "C" t_symbol* lookupsym(const char* text, unsigned long* bucket)
{
    unsigned long where = 0;
    t_symbol* s = find(text, symbol_hash(text), &where);
    if (!s && bucket)
        *bucket = where;
    return s;
}

extern "C" KIV_API t_symbol* gensym(const char* text)
{
    const char* name = symbol_rewrite(text);
    uint64_t h = symbol_hash(name);
    unsigned long bucket = 0;
    if (t_symbol* s = find(name, h, &bucket))
        return s;
    const char* cut = symbol_cut(name);
    if (cut != name) {
        name = cut;
        if (t_symbol* s = find(name, h, &bucket))
            return s;
    }

    systhread_mutex_newlock(&g_symtab_critical, 0);
    // Another thread may have made it between the two lookups.
    t_symbol* s = bucket_find(name, bucket);
    if (!s)
        s = symbol_make(name, bucket);
    systhread_mutex_unlock(g_symtab_critical);
    return s;
}

extern "C" KIV_API void utils_setcontext(void* obj, long context)
{
    long digits = context % 1000;
    if (digits < 0)
        digits = -digits;
    s_mess_context_sn.store(static_cast<int>(digits), std::memory_order_relaxed);
}

extern "C" KIV_API long utils_usecontext(short on)
{
    return s_mess_context_inuse.exchange(on != 0) ? 1 : 0;
}

extern "C" void symbols_init(void)
{
    // The empty symbol is the last static record.
    ps_ = &__st[kiv_static_symbol_count - 1];
    t_symbol** wanted[] = {&ps_int, &ps_bang, &ps_float, &ps_list, &ps_set, &ps_in1,
                           &ps_in2, &ps_ft1, &ps_ft2, &ps_assist, &ps_anything, &ps_dblclick,
                           &ps_click, &ps_enable, &ps_update, &ps_symbol, &ps_monitor};
    const char* texts[] = {"int", "bang", "float", "list", "set", "in1",
                           "in2", "ft1", "ft2", "assist", "anything", "dblclick",
                           "click", "enable", "update", "symbol", "monitor"};
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        for (long j = 0; j < kiv_static_symbol_count; ++j) {
            if (std::strcmp(__st[j].name, texts[i]) == 0) {
                *wanted[i] = &__st[j];
                break;
            }
        }
    }
}

extern "C" void mess_init(void)
{
    s_mess_stringspace = sysmem_newptrclear(kTextBlockSize);
    if (!s_mess_stringspace)
        hate("no space for symtab");
    s_first_records =
        reinterpret_cast<symbol_rt*>(sysmem_newptrclear(sizeof(symbol_rt) * kRecordsPerBlock));
    if (!s_first_records)
        hate("no space for symtab 2");
    s_mess_sym_hash = reinterpret_cast<std::atomic<symbol_rt*>*>(
        sysmem_newptr(sizeof(std::atomic<symbol_rt*>) * kBucketCount));
    if (!s_mess_sym_hash) {
        hate("no space for symtab 3");
        return;
    }
    for (unsigned long i = 0; i < kBucketCount; ++i)
        new (&s_mess_sym_hash[i]) std::atomic<symbol_rt*>(nullptr);
    s_text_block = s_mess_stringspace;
    s_text_used = 0;
    s_record_block = s_first_records;
    s_records_used = s_first_records ? 0 : kRecordsPerBlock;
    if (!s_text_block)
        s_text_used = kTextBlockSize;

    symbols_init();

    s_mess_sym_stat = reinterpret_cast<t_symbol**>(sysmem_newptrclear(sizeof(t_symbol*) * kStaticSlots));
    for (long i = 0; i < kiv_static_symbol_count; ++i) {
        t_symbol* s = &__st[i];
        unsigned long slot = symbol_hash(s->name) % kStaticSlots;
        while (s_mess_sym_stat[slot])
            slot = (slot + 1) % kStaticSlots;
        s_mess_sym_stat[slot] = s;
    }

    common_symbols_init();
}

extern "C" void mess_free(void)
{
    sysmem_freeptr(s_mess_stringspace);
    sysmem_freeptr(s_first_records);
    sysmem_freeptr(s_mess_sym_hash);
    sysmem_freeptr(s_mess_sym_stat);
    s_mess_stringspace = nullptr;
    s_first_records = nullptr;
    s_mess_sym_hash = nullptr;
    s_mess_sym_stat = nullptr;
}

extern "C" long symtab_total(void)
{
    systhread_mutex_newlock(&g_symtab_critical, 0);
    long statics = 0;
    for (unsigned long i = 0; i < kStaticSlots; ++i)
        if (s_mess_sym_stat[i])
            statics += 1;
    long total = statics;
    for (unsigned long b = 0; b < kBucketModulus; ++b)
        for (symbol_rt* r = s_mess_sym_hash[b].load(std::memory_order_acquire); r; r = r->next)
            total += 1;
    systhread_mutex_unlock(g_symtab_critical);
    // Posted with the table unlocked: a post reaches the console and its
    // watchers, which make symbols.
    post("%lld static symbols", static_cast<long long>(statics));
    return total;
}

extern "C" void sym_hash_stats(long small, long large, long verbose)
{
    if (small == 0)
        small = 16;
    if (large == 0)
        large = 256;
    if (large < small)
        large = small + 1;
    const char* banner = "____________SYS_HASH_STATS____________\n";
    cpost("%s", banner);

    long total = 0, shortest = 1073741824, longest = 0, first = -1, last = 0;
    long empty = 0, smalls = 0, mediums = 0, larges = 0;
    for (unsigned long b = 0; b < kBucketModulus; ++b) {
        long len = 0;
        for (symbol_rt* r = s_mess_sym_hash[b].load(std::memory_order_acquire); r; r = r->next)
            len += 1;
        if (verbose)
            cpost("sym_hash[%d] len:%d\n", static_cast<int>(b), static_cast<int>(len));
        total += len;
        if (len == 0) {
            empty += 1;
            continue;
        }
        if (len < shortest)
            shortest = len;
        if (len > longest)
            longest = len;
        if (first < 0)
            first = static_cast<long>(b);
        last = static_cast<long>(b);
        if (len < small)
            smalls += 1;
        else if (len <= large)
            mediums += 1;
        else
            larges += 1;
    }
    if (first < 0)
        first = 0;
    const double slots = static_cast<double>(kBucketModulus);
    cpost("%s", banner);
    cpost("total symbols:%d\n", static_cast<int>(total));
    cpost("min slot len:%d\n", static_cast<int>(shortest));
    cpost("max slot len:%d\n", static_cast<int>(longest));
    cpost("average slot len:%f\n", total / slots);
    cpost("first non-empty slot:%d\n", static_cast<int>(first));
    cpost("last non-empty slot:%d\n", static_cast<int>(last));
    cpost("total empty slots:%d\n", static_cast<int>(empty));
    cpost("total small (<%d) slots:%d\n", static_cast<int>(small), static_cast<int>(smalls));
    cpost("total medium (>%d,<%d) slots:%d\n", static_cast<int>(small), static_cast<int>(large),
          static_cast<int>(mediums));
    cpost("total large (>%d) slots:%d\n", static_cast<int>(large), static_cast<int>(larges));
    cpost("percent: empty=%f; small=%f; medium=%f; large=%f\n", empty / slots, smalls / slots,
          mediums / slots, larges / slots);
}

extern "C" t_symbol* gensym_join(const char* head, const char* tail)
{
    size_t h = strlen(head), t = strlen(tail);
    char fixed[512];
    // Long words are joined on the heap rather than cut: a cut name could
    // name another symbol.
    char* text = h + t + 1 <= sizeof fixed ? fixed : sysmem_newptr((long)(h + t + 1));
    if (!text)
        return nullptr;
    memcpy(text, head, h);
    memcpy(text + h, tail, t + 1);
    t_symbol* joined = gensym(text);
    if (text != fixed)
        sysmem_freeptr(text);
    return joined;
}
