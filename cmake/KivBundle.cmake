# The application's own version, which bundles' versions are compared with
# and the version word is made from.
set(KIV_APP_VERSION 6.1.8)

# kiv_bundle_module(NAME CONTENTS BUNDLE_NAME IDENTIFIER PACKAGE_TYPE SOURCES...):
#   the part bundles and frameworks share: a module CONTENTS/Linux/NAME.so
#   with hidden symbols and nothing left undefined, CONTENTS/Info.plist and an
#   empty CONTENTS/Resources. The caller's KIV_BUNDLE_ENTRIES, when set, go
#   into the property list after the common keys.
function(kiv_bundle_module name contents bundle_name identifier package_type)
    add_library(${name} MODULE ${ARGN})
    target_link_libraries(${name} PRIVATE kiv_warnings)
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${contents}/Linux
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    set(KIV_BUNDLE_NAME ${bundle_name})
    set(KIV_BUNDLE_IDENTIFIER ${identifier})
    set(KIV_BUNDLE_EXECUTABLE ${name})
    set(KIV_BUNDLE_PACKAGE_TYPE ${package_type})
    set(KIV_BUNDLE_VERSION_ENTRY "${KIV_BUNDLE_ENTRIES}")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${contents}/Info.plist @ONLY)
    file(MAKE_DIRECTORY ${contents}/Resources)
endfunction()

# Every bundle binds its calls to the interface's clock_gettime within
# itself (cmake/bundle_clock.c says why), as libkiv binds its own calls.
add_library(kiv_bundle_clock OBJECT ${CMAKE_CURRENT_LIST_DIR}/bundle_clock.c)
target_include_directories(kiv_bundle_clock PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(kiv_bundle_clock PRIVATE kiv_warnings)

# kiv_add_bundle(NAME OUTPUT_DIR dir SOURCES ...): builds a plug-in bundle
#   dir/NAME.kvo/Contents/Linux/NAME.so with Contents/Info.plist and an empty
#   Contents/Resources. The bundle links against libkiv only, so its interface
#   names carry libkiv's version and bind to the running library; the one
#   name glibc also defines that a caller could reach by mistake is bound
#   inside the bundle. A bundle in the application's extensions folder ships
#   with the application: its list says so ("wbtfactoryexternal") and gives
#   the application's version, which the loader holds it to.
function(kiv_add_bundle name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;IDENTIFIER" "SOURCES" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${KIV_APP_DIR}/extensions)
    endif()
    if(NOT ARG_IDENTIFIER)
        set(ARG_IDENTIFIER "org.kiv.${name}")
    endif()
    set(KIV_BUNDLE_ENTRIES "")
    if(ARG_OUTPUT_DIR STREQUAL "${KIV_APP_DIR}/extensions")
        string(CONCAT KIV_BUNDLE_ENTRIES
            "\n\t<key>CFBundleVersion</key>\n\t<string>${KIV_APP_VERSION}</string>"
            "\n\t<key>WbtObjectProperties</key>\n\t<dict>"
            "\n\t\t<key>wbtfactoryexternal</key>\n\t\t<string>yes</string>\n\t</dict>")
    endif()
    kiv_bundle_module(${name} ${ARG_OUTPUT_DIR}/${name}.kvo/Contents ${name} ${ARG_IDENTIFIER}
        iLaX ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kiv kiv_bundle_clock)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
endfunction()

# kiv_add_framework(NAME [OUTPUT_DIR dir] [BUNDLE_NAME folder] [IDENTIFIER id]
#   SOURCES ...): builds an outside framework dir/NAME.framework/Contents/
#   Linux/NAME.so with Contents/Info.plist, by default among the
#   application's private frameworks. BUNDLE_NAME names the folder when it
#   differs from the target (the executable keeps the target's name, as the
#   property list says). Frameworks stand for components outside the system,
#   so they link against nothing of ours.
function(kiv_add_framework name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;BUNDLE_NAME;IDENTIFIER" "SOURCES" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${KIV_BUNDLE_DIR}/Contents/Frameworks)
    endif()
    if(NOT ARG_BUNDLE_NAME)
        set(ARG_BUNDLE_NAME ${name})
    endif()
    if(NOT ARG_IDENTIFIER)
        set(ARG_IDENTIFIER "org.kiv.${name}")
    endif()
    kiv_bundle_module(${name} ${ARG_OUTPUT_DIR}/${ARG_BUNDLE_NAME}.framework/Contents
        ${ARG_BUNDLE_NAME} ${ARG_IDENTIFIER} FMWK ${ARG_SOURCES})
endfunction()

# kiv_add_mididriver(NAME SOURCES ...): a MIDI driver bundle in the maker
#   folder's mididrivers/. Its Info.plist carries "KivMIDIDriver", the mark
#   the MIDI system looks for before it creates a bundle's class.
function(kiv_add_mididriver name)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    kiv_add_bundle(${name} OUTPUT_DIR ${KIV_APP_DIR}/mididrivers SOURCES ${ARG_SOURCES})
    set(KIV_BUNDLE_NAME ${name})
    set(KIV_BUNDLE_IDENTIFIER "org.kiv.${name}")
    set(KIV_BUNDLE_EXECUTABLE ${name})
    set(KIV_BUNDLE_PACKAGE_TYPE iLaX)
    set(KIV_BUNDLE_VERSION_ENTRY "\n\t<key>KivMIDIDriver</key>\n\t<string>${name}</string>")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in
        ${KIV_APP_DIR}/mididrivers/${name}.kvo/Contents/Info.plist @ONLY)
endfunction()
