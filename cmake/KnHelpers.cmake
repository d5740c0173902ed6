# Uniform targets for the subsystem libraries, tests and benchmarks.
#
# What a first build costs (scripts/buildcost.sh measures it) is mostly the
# parsing of Qt's headers and, per compiler run, the first touch of the
# memory it fills. So the libraries are shared (two hundred tests and
# benchmarks link them without copying them) and compiled in unity batches
# (the headers parsed once per batch), with no precompiled header: loading
# one of Qt's whole modules costs about as much as parsing what a source
# really includes.

option(KN_UNITY "Compile the libraries in unity batches" ON)
set(KN_UNITY_BATCH 12 CACHE STRING "Sources per unity batch")

function(kn_apply_defaults target)
    target_compile_definitions(${target} PRIVATE
        QT_USE_QSTRINGBUILDER
        QT_NO_URL_CAST_FROM_STRING
        QT_NO_FOREACH
        QT_DEPRECATED_WARNINGS)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# The fuzz harnesses want their code under test linked in statically.
if(KN_FUZZ)
    set(KN_LIBRARY_TYPE STATIC)
else()
    set(KN_LIBRARY_TYPE SHARED)
endif()

# kn_add_library(NAME SOURCES a.cpp a.h ... DEPENDS <public libs> [PRIVATE_DEPENDS <libs>])
# A source that does not fit in a batch (a clash of file-local names that
# cannot be renamed) gets the SKIP_UNITY_BUILD_INCLUSION property.
function(kn_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} ${KN_LIBRARY_TYPE} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    kn_apply_defaults(${name})
    # Calls inside a library stay direct and may be inlined, as in a static
    # library; nothing interposes the project's own functions.
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    set_target_properties(${name} PROPERTIES
        UNITY_BUILD ${KN_UNITY}
        UNITY_BUILD_BATCH_SIZE ${KN_UNITY_BATCH})
    # The installed program finds its libraries beside itself. The headers
    # of the library's folder are checked once the folder has added all its
    # sources (KnHeaderCheck.cmake).
    set_property(GLOBAL APPEND PROPERTY KN_LIBRARIES ${name})
    get_directory_property(folder_libraries KN_FOLDER_LIBRARIES)
    if(NOT folder_libraries)
        cmake_language(DEFER CALL kn_check_headers)
    endif()
    set_property(DIRECTORY APPEND PROPERTY KN_FOLDER_LIBRARIES ${name})
endfunction()

# Sanitizer builds: every test runs with the sanitizer's options and the
# suppression files of tests/support (leaks inside Qt's platform plugins,
# races inside Qt's own threads), so a plain ctest in the build folder is the
# whole run. The sanitizers slow the tests down; their time limits grow (by
# the factors that TestSupport::sanitizerSlowdown repeats for the limits the
# tests set themselves).
# A refused allocation returns null, as in a plain build, instead of ending the
# test (the script engine's tests run scripts out of memory on purpose).
set(KN_SANITIZER_TEST_ENV)
set(KN_TEST_TIMEOUT_FACTOR 1)
if(KN_ASAN)
    set(KN_TEST_TIMEOUT_FACTOR 3)
    list(APPEND KN_SANITIZER_TEST_ENV
        "ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1:allocator_may_return_null=1"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-qt.supp"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(KN_TSAN)
    set(KN_TEST_TIMEOUT_FACTOR 6)
    list(APPEND KN_SANITIZER_TEST_ENV
        "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan-qt.supp:allocator_may_return_null=1")
endif()
# The suite runs one test per processor, often beside other builds: every
# limit that only guards against a hang (CTest's per test, QtTest's per test
# function, the tests' waits for events through TestSupport::eventWait) is
# this many times what a quiet machine needs. No verdict depends on it.
set(KN_TEST_LOAD_FACTOR 4 CACHE STRING "How many times longer tests may wait on a busy machine")
math(EXPR KN_TEST_TIMEOUT_FACTOR "${KN_TEST_TIMEOUT_FACTOR} * ${KN_TEST_LOAD_FACTOR}")
list(APPEND KN_SANITIZER_TEST_ENV "KN_TEST_LOAD_FACTOR=${KN_TEST_LOAD_FACTOR}")
# QtTest's own limit per test function (five minutes) grows alike.
math(EXPR KN_FUNCTION_TIMEOUT_MS "300000 * ${KN_TEST_TIMEOUT_FACTOR}")
list(APPEND KN_SANITIZER_TEST_ENV "QTEST_FUNCTION_TIMEOUT=${KN_FUNCTION_TIMEOUT_MS}")

# The tests' moc runs through a wrapper that leaves out the system's include
# folders (see kn_moc.sh.in): a test's class needs nothing from them, and
# following every include into Qt's headers cost moc nearly all its time.
# (The libraries' moc reads Qt's headers: whether an argument type is a
# registered meta type, QWidget * for one, is known only from them.)
get_target_property(KN_REAL_MOC Qt5::moc IMPORTED_LOCATION)
set(KN_TEST_MOC ${CMAKE_BINARY_DIR}/kn_moc.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kn_moc.sh.in ${KN_TEST_MOC} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)

# Tests share one precompiled header, built once; the moc output of a test
# (usually empty: a test includes its own) is compiled without it.
add_library(kn_test_pch STATIC ${PROJECT_SOURCE_DIR}/tests/support/testpch.cpp)
target_link_libraries(kn_test_pch PUBLIC Qt5::Test Qt5::Network Qt5::Widgets Qt5::Gui Qt5::Core)
kn_apply_defaults(kn_test_pch)
# The code under test is optimised in its library; a test's own code is
# compiled for debugging, which costs a quarter less.
target_compile_options(kn_test_pch PRIVATE -Og)
if(NOT KN_FUZZ)
    target_precompile_headers(kn_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/testpch.h)
endif()

# kn_add_test(NAME SOURCES tst_x.cpp DEPENDS libs [GUI] [XVFB] [TIMEOUT s])
# GUI tests get the offscreen platform; the rest use QTEST_GUILESS_MAIN.
# XVFB tests need a real display (web views): they run under xvfb-run on the
# xcb platform.
function(kn_add_test name)
    cmake_parse_arguments(ARG "GUI;XVFB" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} kn_test_support
        Qt5::Test Qt5::Network Qt5::Widgets Qt5::Gui Qt5::Core)
    # Scripts run in the helper program beside the test.
    add_dependencies(${name} knscripthost)
    kn_apply_defaults(${name})
    target_compile_options(${name} PRIVATE -Og)
    set_target_properties(${name} PROPERTIES AUTOMOC_EXECUTABLE ${KN_TEST_MOC})
    if(NOT KN_FUZZ)
        target_precompile_headers(${name} REUSE_FROM kn_test_pch)
        set_source_files_properties(
            ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${KN_TEST_TIMEOUT_FACTOR}")
    if(ARG_XVFB)
        find_program(KN_XVFB_RUN xvfb-run)
        add_test(NAME ${name} COMMAND ${KN_XVFB_RUN} -a -s "-screen 0 1600x1200x24"
            $<TARGET_FILE:${name}>)
        set(env "QT_QPA_PLATFORM=xcb" "QTWEBENGINE_DISABLE_SANDBOX=1")
        if(KN_ASAN)
            target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/keepdriversloaded.cpp)
            target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
        endif()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(env "QT_QPA_PLATFORM=offscreen" "QTWEBENGINE_DISABLE_SANDBOX=1")
    endif()
    list(APPEND env ${KN_SANITIZER_TEST_ENV})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# kn_add_bench(NAME SOURCES b.cpp DEPENDS libs): built by default, run by hand.
function(kn_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} kn_test_support)
    add_dependencies(${name} knscripthost)
    kn_apply_defaults(${name})
    # AUTOMOC (on for every target) follows the sources at build time: moc
    # runs for a benchmark that declares a class of its own, also one that
    # gained it since the last configure, and costs the others a scan.
endfunction()
