# qv_add_tests(<folder label> <target> SOURCES ... [LIBS ...] [ENV NAME=value ...] [TIMEOUT s])
# One GoogleTest executable, registered with CTest and labelled with the
# folder it tests, so `ctest -L <folder>` runs one library's tests.
function(qv_add_tests label target)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  if(QV_SANITIZE)
    # Sanitizer trees keep the release optimisation for the libraries and
    # programs under test; the test code itself is built unoptimised, which
    # halves its build time and changes nothing it checks.
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(QV_SHARED_PCH)
    # The test programs' shared precompiled header (cmake/SharedPch.cmake);
    # with Qt's flags, as most test programs have, so it fits them all.
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    target_precompile_headers(${target} REUSE_FROM qv_test_pch)
  endif()
  if(T_ENV)
    # Extra environment for this program, set by the test main.
    set(entries "")
    foreach(e ${T_ENV})
      string(APPEND entries "\"${e}\", ")
    endforeach()
    set(envsrc ${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cpp)
    file(GENERATE OUTPUT ${envsrc} CONTENT "extern const char* const qv_test_env[] = {${entries}nullptr};\n")
    target_sources(${target} PRIVATE ${envsrc})
  endif()
  target_link_libraries(${target} PRIVATE ${T_LIBS} qv_testsupport GTest::gtest GTest::gmock Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The test main (platform/testsupport) sets the rest of the environment;
  # CTest gives Qt offscreen to programs that start Qt early. One CTest test
  # per suite, named <program>.<suite> (cmake/ListSuites.cmake).
  # A suite's time limit: twice a test's.
  math(EXPR suite_timeout "${T_TIMEOUT} * 2")
  set(leaks OFF)
  if(target IN_LIST QV_LEAK_CHECKED)
    set(leaks ON)
  endif()
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D OUT=${suites} -D PREFIX=${target}.
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D LABEL=${label} -D TIMEOUT=${suite_timeout} -D LEAKS=${leaks}
            -P ${PROJECT_SOURCE_DIR}/cmake/ListSuites.cmake
    BYPRODUCTS ${suites} VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\nelse()\n"
       "  add_test([=[${target}_NOT_BUILT]=] ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# qv_add_fuzz_target(<folder label> <target> <source> <rounds> [LIBS ...])
# A reader under random input: a libFuzzer target with clang
# (-DQV_LIBFUZZER=ON), otherwise the source's own main runs <rounds>
# mutations of its seed, kept as the CTest test <label>.<target>.
function(qv_add_fuzz_target label target source rounds)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport)
  if(QV_LIBFUZZER)
    target_compile_definitions(${target} PRIVATE QV_LIBFUZZER)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
  else()
    add_test(NAME ${label}.${target} COMMAND ${target} ${rounds})
    set_tests_properties(${label}.${target} PROPERTIES LABELS ${label}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
    if(target IN_LIST QV_LEAK_CHECKED)
      set_tests_properties(${label}.${target} PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=1")
    endif()
  endif()
endfunction()

# qv_embed_resources(<target> <TYPE> <id> <file> [<TYPE> <id> <file> ...])
# Embeds files into a library as its built-in resources, found later by
# module, type and id (types: RCDATA, PNG, JPG, BMP or any other word).
function(qv_embed_resources target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(args ${ARGN})
  set(body "// Generated: built-in resources of ${target}.\n#include <win32/resources.h>\n\nnamespace {\n")
  set(table "")
  set(n 0)
  list(LENGTH args len)
  while(n LESS len)
    list(GET args ${n} type)
    math(EXPR i1 "${n} + 1")
    math(EXPR i2 "${n} + 2")
    list(GET args ${i1} id)
    list(GET args ${i2} file)
    if(NOT IS_ABSOLUTE ${file})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND body "const unsigned char res_${n}[] = {${bytes} 0};\n")
    string(APPEND table "  {u\"${type}\", ${id}, res_${n}, ${size}},\n")
    math(EXPR n "${n} + 3")
  endwhile()
  string(APPEND body "const win32::EmbeddedResource table[] = {\n${table}};\n")
  string(APPEND body "const win32::EmbeddedResourceRegistration reg(&reg, table, sizeof(table) / sizeof(table[0]));\n}\n")
  file(GENERATE OUTPUT ${out} CONTENT "${body}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# qv_add_exports_test(<folder label> <library target> <list file> [<flat count>])
# Checks that the library exports every name the list file holds (see
# cmake/check_exports.sh for the list's form).
function(qv_add_exports_test label lib list)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${label}.exports
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/check_exports.sh $<TARGET_FILE:${lib}> ${CMAKE_CURRENT_SOURCE_DIR}/${list} ${ARGN})
  set_tests_properties(${label}.exports PROPERTIES LABELS ${label})
endfunction()
