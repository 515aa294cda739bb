# Test programs that open windows run each of their processes on an X display of its own
# (scripts/with-display.sh): on one shared display a parallel test's window takes the keyboard
# focus, lies under the pointer a test moves, or goes away in the middle of a request about it.
# Their main() installs an X error handler, as hosts do (tests/support/JuceTestMain.cpp).
function(wavelith_test_display target)
    if(WIN32)
        return() # under wine, whose own display the emulator brings
    endif()
    find_package(X11 REQUIRED)
    target_link_libraries(${target} PRIVATE X11::X11)
    set_target_properties(${target} PROPERTIES
        CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/with-display.sh")
endfunction()
