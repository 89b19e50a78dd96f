// key_listeners.cpp: where the patcher view reports every key press and
// release. A published hook sees each key first; then the shared outlets of
// `key` and `keyup` carry it to every such object at once.

#include "builtins/patcher_control.h"
#include "kiv/application.h"
#include "kiv/outlets.h"
#include "kiv/symbols.h"

namespace {

// The system modifier bits and the old key-event layout the objects report.
constexpr long kModCommand = 1;
constexpr long kModShift = 2;
constexpr long kModControl = 4;
constexpr long kModOption = 8;
constexpr long kModExtra = 256;
// Events the view marks so: the hook sees them, the objects do not.
constexpr long kModSuppress = 512;

long key_oldmodifiers(long modifiers)
{
    long old = 0;
    if (modifiers & kModCommand)
        old += 256;
    if (modifiers & kModShift)
        old += 512;
    if (modifiers & kModExtra)
        old += 1024;
    if (modifiers & kModOption)
        old += 2048;
    if (modifiers & kModControl)
        old += 4096;
    return old;
}

typedef void (*t_keylistener)(long character, long nativekey, long modifiers, long keycode);

long key_report(long up, t_symbol** hook, const char* hookname, long character, long nativekey,
                long modifiers, long keycode)
{
    // Main thread only, so remembering the symbol needs no lock.
    if (!*hook)
        *hook = gensym(hookname);
    if (auto fn = reinterpret_cast<t_keylistener>((*hook)->thing))
        fn(character, nativekey, modifiers, keycode);
    void* out[4];
    bool any = false;
    for (long k = 0; k < 4; k++)
        any |= (out[k] = key_sharedoutlet(up, k)) != nullptr;
    if (!any)
        return 0;
    if (modifiers & kModSuppress)
        return 1;
    // Right to left, as every object sends.
    if (out[3])
        outlet_int(out[3], keycode);
    if (out[2])
        outlet_int(out[2], key_oldmodifiers(modifiers));
    if (out[1] && nativekey != -1)
        outlet_int(out[1], nativekey);
    if (out[0] && character != 0)
        outlet_int(out[0], character);
    return 1;
}

t_symbol* s_keylistener = nullptr;
t_symbol* s_keyuplistener = nullptr;

}  // namespace

extern "C" KIV_API long kiv_unicodekeydown(long character, long nativekey, long modifiers,
                                           long keycode)
{
    return key_report(0, &s_keylistener, "##keylistener##", character, nativekey, modifiers,
                      keycode);
}

extern "C" KIV_API long kiv_unicodekeyup(long character, long nativekey, long modifiers,
                                         long keycode)
{
    return key_report(1, &s_keyuplistener, "##keyuplistener##", character, nativekey, modifiers,
                      keycode);
}
