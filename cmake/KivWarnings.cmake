# Warnings every target of ours builds with. Methods are stored as one generic
# function-pointer type and cast back at the call, which is the plug-in
# interface's idiom, so that cast is not warned about.
add_library(kiv_warnings INTERFACE)
target_compile_options(kiv_warnings INTERFACE
    -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
    -Wno-cast-function-type
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-class-memaccess>
    # A variadic walk started after a promoted parameter is undefined; clang
    # sees it (GCC does not), so under clang it stops the build.
    $<$<COMPILE_LANG_AND_ID:C,Clang>:-Werror=varargs>
    $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Werror=varargs>)
