# Sanitizer and fuzzing builds, each in a build folder of its own.
#
# KIV_SANITIZE: every target of the tree (library, JUCE's library, bundles,
#   frameworks, tests) builds with AddressSanitizer and UndefinedBehavior-
#   Sanitizer under clang. The memory blocks switch to a form ASan can watch
#   (KIV_SANITIZE_BLOCKS, memory_blocks.cpp).
# KIV_FUZZ: the same instrumentation plus libFuzzer's coverage, and the fuzz
#   targets under fuzz/.
# KIV_TSAN: every target builds with ThreadSanitizer instead; the memory
#   blocks keep their own caches, whose hand-over between threads the
#   sanitizer sees through their locks. scripts/test builds only the
#   thread-heavy test binaries there (KIV_TSAN_TESTS, tests/CMakeLists.txt).
option(KIV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
option(KIV_FUZZ "Build the libFuzzer targets under fuzz/ (clang; implies the sanitizers)" OFF)
option(KIV_TSAN "Build with ThreadSanitizer (clang)" OFF)

if(NOT KIV_SANITIZE AND NOT KIV_FUZZ AND NOT KIV_TSAN)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KIV_SANITIZE, KIV_FUZZ and KIV_TSAN need clang "
        "(configure with -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)")
endif()
if(KIV_TSAN AND (KIV_SANITIZE OR KIV_FUZZ))
    message(FATAL_ERROR "KIV_TSAN builds in a folder of its own, without KIV_SANITIZE or KIV_FUZZ")
endif()

# Findings stop the test that made them, so the suite fails instead of
# scrolling a report past. "function" is left out: methods travel as one
# generic function-pointer type and are called through it with the words the
# dispatcher holds (docs/ARCHITECTURE.md), which that check reports by design.
set(KIV_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize=function
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(_kiv_sanitizers address,undefined)
set(_kiv_runtime asan)
if(KIV_TSAN)
    set(KIV_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    set(_kiv_sanitizers thread)
    set(_kiv_runtime tsan)
endif()
if(KIV_FUZZ)
    list(APPEND KIV_SANITIZE_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${KIV_SANITIZE_FLAGS})
# The shared warning set is written for g++; clang need not list the
# options it does not know on every file.
add_compile_options(-Wno-unknown-warning-option)
if(KIV_TSAN)
    add_compile_definitions(KIV_TSAN=1)
else()
    add_compile_definitions(KIV_SANITIZE=1 KIV_SANITIZE_BLOCKS=1)
endif()

# One shared runtime for the process, which every executable needs first and
# finds through its run path. The thread sanitizer's shared runtime faults
# before main here, so its runtime is linked into each executable, which
# exports the interceptors for the libraries and bundles it loads; the
# version script keeps them visible (cmake/KivExports.cmake).
if(KIV_TSAN)
    add_link_options(-fsanitize=thread)
else()
    add_link_options(-fsanitize=${_kiv_sanitizers} -shared-libsan)
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.${_kiv_runtime}-x86_64.so
    OUTPUT_VARIABLE KIV_SANITIZE_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_kiv_asan_rt_dir "${KIV_SANITIZE_RUNTIME}" DIRECTORY)
add_link_options(-Wl,-rpath,${_kiv_asan_rt_dir})

# Every target of the tree, subfolders included.
function(kiv_sanitize_collect dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        kiv_sanitize_collect(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every link step goes through kiv-needed-order, which loads the C library
# right after the sanitizer runtime in every executable, whatever it links
# and in what order (cmake/needed_order.cpp says why). It is built here, at
# configure time and without the sanitizers, because every link of the tree
# needs it first.
set(KIV_NEEDED_ORDER ${CMAKE_BINARY_DIR}/tools/kiv-needed-order)
set(_kiv_needed_order_source ${CMAKE_SOURCE_DIR}/cmake/needed_order.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_kiv_needed_order_source})
if(NOT EXISTS ${KIV_NEEDED_ORDER} OR "${_kiv_needed_order_source}" IS_NEWER_THAN ${KIV_NEEDED_ORDER})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -O2 -Wall -Werror
        -o ${KIV_NEEDED_ORDER} ${_kiv_needed_order_source} RESULT_VARIABLE _kiv_rc)
    if(NOT _kiv_rc EQUAL 0)
        message(FATAL_ERROR "cannot build ${KIV_NEEDED_ORDER}")
    endif()
endif()
set(CMAKE_C_LINKER_LAUNCHER ${KIV_NEEDED_ORDER})
set(CMAKE_CXX_LINKER_LAUNCHER ${KIV_NEEDED_ORDER})

# Shared libraries and bundles do not link the runtime. The driver puts it
# ahead of the C library, and its unversioned clock_gettime would then take
# the library's references: JUCE's would reach libkiv's clock_gettime, the
# name clash the version script exists to prevent (docs/ARCHITECTURE.md).
# Left out, references keep glibc's or libkiv's version, and the runtime's
# symbols come from the executable's copy at load time, so --no-undefined
# is relaxed for these alone.
function(kiv_sanitize_shared_libraries)
    kiv_sanitize_collect(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            get_target_property(options ${target} LINK_OPTIONS)
            if(options)
                list(REMOVE_ITEM options -shared-libsan)
            else()
                set(options)
            endif()
            list(APPEND options -Wl,-z,undefs)
            set_property(TARGET ${target} PROPERTY LINK_OPTIONS ${options})
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kiv_sanitize_shared_libraries)

# Benchmarks measure the normal build; instrumented figures mean nothing and
# building them only slows the sanitizer run.
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark TRUE)

if(KIV_FUZZ)
    # Read before the library's folder; the targets it links are resolved
    # when the build is generated.
    add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
