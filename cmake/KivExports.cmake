# The plug-in interface: every name in src/libkiv.exports is exported from
# libkiv.so under the single version node KIV_1; everything else is local.
# Names of C++ functions (the toolkit interop) are listed by their symbol
# names and given to the linker demangled, in an extern "C++" block.
set(KIV_EXPORTS_FILE ${CMAKE_SOURCE_DIR}/src/libkiv.exports)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KIV_EXPORTS_FILE})
file(STRINGS ${KIV_EXPORTS_FILE} _kiv_export_lines)
set(_kiv_map "KIV_1 {\n  global:\n")
set(_kiv_cxx_names "")
foreach(_line IN LISTS _kiv_export_lines)
    string(STRIP "${_line}" _name)
    if(_name STREQUAL "" OR _name MATCHES "^#")
        continue()
    endif()
    if(_name MATCHES "^_Z")
        string(APPEND _kiv_cxx_names "${_name}\n")
        continue()
    endif()
    string(APPEND _kiv_map "    ${_name};\n")
endforeach()
if(_kiv_cxx_names)
    find_program(KIV_CXXFILT c++filt REQUIRED)
    file(WRITE ${CMAKE_BINARY_DIR}/libkiv.cxxnames "${_kiv_cxx_names}")
    execute_process(COMMAND ${KIV_CXXFILT} INPUT_FILE ${CMAKE_BINARY_DIR}/libkiv.cxxnames
        OUTPUT_VARIABLE _kiv_demangled RESULT_VARIABLE _kiv_demangle_rc)
    if(NOT _kiv_demangle_rc EQUAL 0)
        message(FATAL_ERROR "c++filt could not read ${CMAKE_BINARY_DIR}/libkiv.cxxnames")
    endif()
    string(APPEND _kiv_map "    extern \"C++\" {\n")
    string(REPLACE "\n" ";" _kiv_demangled "${_kiv_demangled}")
    foreach(_name IN LISTS _kiv_demangled)
        if(NOT _name STREQUAL "")
            string(APPEND _kiv_map "      \"${_name}\";\n")
        endif()
    endforeach()
    string(APPEND _kiv_map "    };\n")
endif()
# Under the thread sanitizer each executable holds the sanitizer's runtime,
# whose interceptors it must export unversioned for glibc, the toolkit and
# the bundles to reach them; "local: *" would hide them. The interface's
# names keep their version, so they still never answer for glibc's.
if(KIV_TSAN)
    string(APPEND _kiv_map "};\n")
else()
    string(APPEND _kiv_map "  local:\n    *;\n};\n")
endif()
set(KIV_VERSION_SCRIPT ${CMAKE_BINARY_DIR}/libkiv.map)
file(WRITE ${KIV_VERSION_SCRIPT}.tmp "${_kiv_map}")
file(COPY_FILE ${KIV_VERSION_SCRIPT}.tmp ${KIV_VERSION_SCRIPT} ONLY_IF_DIFFERENT)
