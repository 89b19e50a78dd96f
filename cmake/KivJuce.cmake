# JUCE is built into a shared library of its own, libkivjuce.so, so that its
# references to glibc keep their symbol versions and never bind to libkiv's
# exported names that glibc also defines (error, clock_gettime).
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KIV_CODECS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg libjpeg libpng zlib)

set(KIV_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_CURL=0
    # Web pages show through a program of our own (docs/ARCHITECTURE.md).
    JUCE_WEB_BROWSER=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_cryptography=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    # The web view box embeds its program's window; only with this module
    # named does gui_basics pass the embedding's X events on.
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1)

add_library(kivjuce SHARED)
# The GUI modules bring the message loop, windows, menus and alerts; X11 and
# the other display libraries are opened by JUCE at run time.
target_link_libraries(kivjuce PRIVATE juce::juce_core juce::juce_cryptography
    juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra
    PUBLIC PkgConfig::KIV_CODECS)
# The window layer reads JUCE's X11 table (juce::X11Symbols), declared only
# with the X headers; the library is built with the same declarations.
target_compile_definitions(kivjuce PRIVATE ${KIV_JUCE_DEFINITIONS}
    JUCE_GUI_BASICS_INCLUDE_XHEADERS=1)
# The audio modules read and write sound files beside the file layer's own
# header code; FLAC and Ogg Vorbis come from the system's codecs. Nothing
# outside these modules tests their availability on Linux, so the rest of the
# tree keeps its definitions.
target_link_libraries(kivjuce PRIVATE juce::juce_audio_basics juce::juce_audio_formats
    juce::juce_audio_devices juce::juce_audio_processors)
# The audio glue for externals (src/params/audio_*.cpp) also plays files
# through the toolkit's transport, opens its devices (ALSA only) and hosts
# plug-ins (VST3 only: Linux has no other format of the glue's).
set(KIV_JUCE_AUDIO_DEFINITIONS JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1 JUCE_MODULE_AVAILABLE_juce_audio_devices=1
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1
    JUCE_INCLUDE_FLAC_CODE=0 JUCE_INCLUDE_OGGVORBIS_CODE=0 JUCE_ALSA=1 JUCE_JACK=0
    JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=0 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0)
target_compile_definitions(kivjuce PRIVATE ${KIV_JUCE_AUDIO_DEFINITIONS})
# The toolkit's shared window images are the user's own and go with the
# process that made them (src/kivjuce/shared_images.cpp).
target_sources(kivjuce PRIVATE ${CMAKE_SOURCE_DIR}/src/kivjuce/shared_images.cpp)
target_link_options(kivjuce PRIVATE -Wl,--wrap=shmget -Wl,--wrap=shmat)
set_target_properties(kivjuce PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${KIV_BIN_DIR}
    CXX_VISIBILITY_PRESET default)
# Under the sanitizers a bounds finding in the toolkit's own sources carries
# on, so that tests/ubsan.supp may list one (the toolkit's GIF decoder reads
# before its code table when it makes the dragging-hand cursor); unlisted,
# it stops the run as every other finding does. So do a shift of a negative
# sample (its FLAC reader scales samples up by shifting) and a channel type
# out of its enumeration (its WAV reader's channel mask).
if(KIV_SANITIZE OR KIV_FUZZ)
    target_compile_options(kivjuce PRIVATE -fsanitize-recover=bounds,shift-base,enum)
endif()

# What code of ours needs to include JUCE headers and link the library,
# without compiling JUCE's sources a second time.
add_library(kivjuce_headers INTERFACE)
target_include_directories(kivjuce_headers SYSTEM INTERFACE ${JUCE_MODULES_DIR})
# JUCE's own targets define DEBUG in debug builds; code that includes its
# headers must agree, or its debug/release link check fails.
target_compile_definitions(kivjuce_headers INTERFACE ${KIV_JUCE_DEFINITIONS}
    $<$<CONFIG:Debug>:DEBUG=1> $<$<CONFIG:Debug>:_DEBUG=1>)
target_link_libraries(kivjuce_headers INTERFACE kivjuce)
