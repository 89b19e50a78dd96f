/* kiv_audio_api.c: the outside audio engine, as far as the application
   reaches it. No engine runs here: initialising does nothing and audio
   processing is always off. */

#define KIVAUDIO_EXPORT __attribute__((visibility("default")))

KIVAUDIO_EXPORT long z_sysinit(long unused)
{
    (void)unused;
    return 0;
}

KIVAUDIO_EXPORT long sys_getdspstate(void)
{
    return 0;
}
