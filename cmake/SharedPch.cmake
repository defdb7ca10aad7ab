# Precompiled headers for the sanitizer trees CI builds (GCC). Most of a
# file's build there is reading the standard library, Qt and GoogleTest;
# two shared headers are read once instead: one for the test programs
# (built unoptimised, see qv_add_tests) and one for every other C++ target.
# GCC takes a precompiled header only where the flags match; a target whose
# flags differ (no Qt, say) reads the header as text, as before.
set(QV_SHARED_PCH OFF)
if(QV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QV_SHARED_PCH ON)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()

# The holder of one shared header: an object library built with the flags
# of the targets that reuse it, less their own definitions (GCC refuses a
# header built with a definition the reader lacks).
function(qv_pch_holder name header)
  cmake_parse_arguments(H "" "" "OPTIONS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
  target_compile_options(${name} PRIVATE ${H_OPTIONS})
  foreach(qt Core Gui Widgets)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${qt},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
endfunction()

# Every C++ library and program of the tree reuses the shared header; the
# test programs reuse theirs (set in qv_add_tests).
function(qv_share_precompiled_headers)
  if(NOT QV_SHARED_PCH)
    return()
  endif()
  qv_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(t MATCHES "^qv_(lib|test)_pch$" OR reuse OR NOT type MATCHES "LIBRARY|EXECUTABLE" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    # Without Qt's flags the header would not fit: such targets read their
    # own headers as before.
    qv_links_qt(${t} qt)
    if(NOT qt)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM qv_lib_pch)
  endforeach()
endfunction()

# Whether the target links Qt, itself or through the project's libraries.
function(qv_links_qt target out)
  get_property(known GLOBAL PROPERTY qv_links_qt_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY qv_links_qt_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set(result OFF)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "^Qt6::")
      set(result ON)
    elseif(TARGET ${lib} AND NOT lib MATCHES "::")
      qv_links_qt(${lib} sub)
      if(sub)
        set(result ON)
      endif()
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY qv_links_qt_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qv_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qv_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(QV_SHARED_PCH)
  qv_pch_holder(qv_lib_pch lib_pch.h)
  qv_pch_holder(qv_test_pch test_pch.h OPTIONS -O0)
  target_compile_definitions(qv_test_pch PRIVATE GTEST_HAS_PTHREAD=1)
endif()
