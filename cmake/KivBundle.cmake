# kiv_add_bundle(NAME OUTPUT_DIR dir SOURCES ...): builds a plug-in bundle
#   dir/NAME.kvo/Contents/Linux/NAME.so with Contents/Info.plist and an empty
#   Contents/Resources. The bundle links against libkiv only, so its interface
#   names carry libkiv's version and bind to the running library.
function(kiv_add_bundle name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;IDENTIFIER" "SOURCES" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${KIV_APP_DIR}/extensions)
    endif()
    if(NOT ARG_IDENTIFIER)
        set(ARG_IDENTIFIER "org.kiv.${name}")
    endif()
    set(contents ${ARG_OUTPUT_DIR}/${name}.kvo/Contents)
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kiv kiv_warnings)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${contents}/Linux
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    set(KIV_BUNDLE_NAME ${name})
    set(KIV_BUNDLE_IDENTIFIER ${ARG_IDENTIFIER})
    set(KIV_BUNDLE_EXECUTABLE ${name})
    set(KIV_BUNDLE_PACKAGE_TYPE iLaX)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${contents}/Info.plist @ONLY)
    file(MAKE_DIRECTORY ${contents}/Resources)
endfunction()
