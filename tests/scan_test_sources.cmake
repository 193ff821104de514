# The sources of the scanning tests: scan_tests on Linux (tests/CMakeLists.txt), and on
# Windows windows_unit_tests (tests/windows/CMakeLists.txt), which takes all but the
# desktop ones. Paths are relative to tests/.
set(SCAN_TEST_SOURCES
    app/command_line_test.cpp
    app/scan_controller_test.cpp
    scan/desktop_capture_test.cpp
    scan/desktop_recognition_test.cpp
    scan/desktop_scan_worker_test.cpp
    scan/desktop_soak_test.cpp
    scan/engine_location_test.cpp
    scan/engine_shelf_test.cpp
    scan/find_text_test.cpp
    platform/desktop_eight_bit_test.cpp
    platform/desktop_x11_faults_test.cpp
    platform/monitor_grid_test.cpp
    platform/own_window_pixels_test.cpp
    scan/image_test.cpp
    scan/recogniser_test.cpp
    scan/region_image_test.cpp
    scan/region_test.cpp
    scan/settings_test.cpp
    scan/system_clock_test.cpp
    scan/text_test.cpp
    scan/utf8_test.cpp
    scan/tsv_words_test.cpp
)
