// brokenext_bundle.cpp: an external that the dynamic loader refuses: it
// needs a function nobody defines, whose name is long enough that the
// loader's complaint runs past one 255-byte line.

#include "kiv/kernel.h"

extern "C" int kiv_test_missing_function_whose_name_is_deliberately_far_too_long_to_fit_in_one_line_of_the_console_capture_buffer_so_that_the_loader_message_is_split_into_several_pieces_when_it_is_read_back_from_the_standard_error_capture_file_after_the_failed_load_of_this_bundle(void);

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    return kiv_test_missing_function_whose_name_is_deliberately_far_too_long_to_fit_in_one_line_of_the_console_capture_buffer_so_that_the_loader_message_is_split_into_several_pieces_when_it_is_read_back_from_the_standard_error_capture_file_after_the_failed_load_of_this_bundle();
}
