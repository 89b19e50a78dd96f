# Warnings every target of ours builds with.
add_library(kiv_warnings INTERFACE)
target_compile_options(kiv_warnings INTERFACE
    -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-class-memaccess>)
