# The command line as players type it: --name=value and --name value alike, the short forms, and
# every malformed word refused with the usage (exit 2). Included by tests/CMakeLists.txt.
set(menu ${app_data}/menu.muatan)
set(usage "usage: muatan")
muatan_run_test(an_option_takes_its_value_after_an_equals_sign 0 "" --headless --temp-data --script=${menu})
muatan_run_test(an_empty_value_after_an_equals_sign_is_a_value 0 "warning: --data-dir is empty"
                --headless --data-dir= --script ${menu})
muatan_run_test(short_v_prints_the_version 0 "^muatan ${PROJECT_VERSION}\n$" -v)
# The main menu shows the same version.
configure_file(${app_data}/version_label.muatan.in ${CMAKE_CURRENT_BINARY_DIR}/version_label.muatan @ONLY)
muatan_run_test(the_main_menu_shows_the_version 0 "" --headless --temp-data --script ${CMAKE_CURRENT_BINARY_DIR}/version_label.muatan)
muatan_run_test(short_h_prints_the_usage 0 "^${usage}.*-s, --screensize WxH" -h)
muatan_run_test(short_f_and_w_are_taken 0 "" -f -w --headless --temp-data --script ${menu})
muatan_run_test(a_flag_given_a_value_is_a_usage_error 2 "--fullscreen takes no value\n${usage}"
                --fullscreen=yes --headless --temp-data --script ${menu})
muatan_run_test(a_short_flag_given_a_value_is_a_usage_error 2 "unknown option -fw\n${usage}" -fw)
muatan_run_test(an_unknown_long_option_is_a_usage_error 2 "unknown option --fast\n${usage}" --fast)
muatan_run_test(an_unknown_long_option_with_a_value_is_a_usage_error 2 "unknown option --fast=1\n${usage}" --fast=1)
muatan_run_test(an_unknown_short_option_is_a_usage_error 2 "unknown option -x\n${usage}" -x)
muatan_run_test(a_short_screen_size_without_a_value_is_a_usage_error 2 "--screensize needs a value" -s)
muatan_run_test(an_empty_screen_size_is_a_usage_error 2 "--screensize : expected WIDTHxHEIGHT" --screensize=)
if(MUATAN_FRONTEND)
  # Off screen, the picture is the size the command line asked for, however it was written.
  foreach(row "as_two_words --screensize 640x360" "after_an_equals_sign --screensize=640x360"
              "in_short -s 640x360" "in_short_joined -s640x360")
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row how)
    muatan_run_test(the_screen_size_is_taken_${how} 0 "" PICTURE_SIZE 640x360
                    ${row} --offscreen --temp-data --script ${app_data}/screenshot.muatan)
  endforeach()
endif()
