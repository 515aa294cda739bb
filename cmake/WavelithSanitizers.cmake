# Sanitizer builds (a separate build folder each, see scripts/test.sh). The flags go on every
# target, JUCE's module sources included, so that containers and callbacks crossing the framework
# are instrumented on both sides. Undefined-behaviour checks stay recoverable so that the
# suppression file (tests/sanitizers/ubsan.supp, for reports inside JUCE) applies; the test
# scripts run with halt_on_error=1, so any other report still stops the run.
#
#   address  AddressSanitizer + UndefinedBehaviorSanitizer (GCC or Clang)
#   thread   ThreadSanitizer
#   fuzzer   libFuzzer with AddressSanitizer + UndefinedBehaviorSanitizer (Clang); builds the
#            fuzz targets in tests/fuzz
if(WAVELITH_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(WAVELITH_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(WAVELITH_SANITIZE STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need Clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT WAVELITH_SANITIZE STREQUAL "")
    message(FATAL_ERROR "WAVELITH_SANITIZE must be empty, address, thread or fuzzer")
endif()
