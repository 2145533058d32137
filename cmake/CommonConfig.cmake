# One interface target carries language level, warnings and sanitizer flags for every target.
add_library(tarnwell_common INTERFACE)
target_compile_features(tarnwell_common INTERFACE cxx_std_20)
target_compile_options(tarnwell_common INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Wshadow)
# The build type's optimisation and debug flags apply to the program's code. Test code (targets
# marked TARNWELL_TEST_CODE) is compiled alike in every build, so that a compiler cache serves
# the second build's tests from the first (scripts/test.sh).
string(TOUPPER "${CMAKE_BUILD_TYPE}" tarnwell_build_type)
if(tarnwell_build_type)
  separate_arguments(tarnwell_type_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS_${tarnwell_build_type}}")
  set(CMAKE_CXX_FLAGS_${tarnwell_build_type} "")
  target_compile_options(tarnwell_common INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TARNWELL_TEST_CODE>>>:${tarnwell_type_flags}>")
endif()
target_compile_definitions(tarnwell_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT
  TARNWELL_VERSION="${PROJECT_VERSION}")
# Tables computed at compile time (the AES S-box) need more constant-evaluation steps than
# clang allows by default.
target_compile_options(tarnwell_common INTERFACE $<$<CXX_COMPILER_ID:Clang>:-fconstexpr-steps=100000000>)
if(TARNWELL_WERROR)
  target_compile_options(tarnwell_common INTERFACE -Werror)
endif()
if(TARNWELL_FUZZ)
  # Coverage instrumentation everywhere; the fuzz targets themselves link the libFuzzer driver.
  target_compile_options(tarnwell_common INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tarnwell_common INTERFACE -fsanitize=address,undefined)
endif()
if(TARNWELL_SANITIZE)
  # The program's code is instrumented; the tests and their fixtures (targets marked
  # TARNWELL_TEST_CODE) are only linked with the runtime: what they check is the program.
  target_compile_options(tarnwell_common INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TARNWELL_TEST_CODE>>>:-fsanitize=address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer>")
  target_link_options(tarnwell_common INTERFACE -fsanitize=address,undefined)
endif()
