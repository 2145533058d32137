# One interface target carries language level, warnings and sanitizer flags for every target.
add_library(tarnwell_common INTERFACE)
target_compile_features(tarnwell_common INTERFACE cxx_std_20)
target_compile_options(tarnwell_common INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Wshadow)
target_compile_definitions(tarnwell_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT
  TARNWELL_VERSION="${PROJECT_VERSION}")
if(TARNWELL_WERROR)
  target_compile_options(tarnwell_common INTERFACE -Werror)
endif()
if(TARNWELL_SANITIZE)
  target_compile_options(tarnwell_common INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tarnwell_common INTERFACE -fsanitize=address,undefined)
endif()
