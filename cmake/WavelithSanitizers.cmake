# Sanitizer builds (a separate build folder each, see scripts/test.sh). The flags go on every
# target, JUCE's module sources included, so that containers and callbacks crossing the framework
# are instrumented on both sides.
if(WAVELITH_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(WAVELITH_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT WAVELITH_SANITIZE STREQUAL "")
    message(FATAL_ERROR "WAVELITH_SANITIZE must be empty, address or thread")
endif()
