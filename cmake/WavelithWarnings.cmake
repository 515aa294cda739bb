# Warning and floating-point flags for our own sources only (JUCE's module sources are compiled
# in the same library and keep the framework's flags).
#
# No fused multiply-adds: the two-lane and the one-lane evaluations of the curve must round alike,
# so none may be fused behind our back, also not in kernels compiled for FMA targets. MSVC fuses
# only under /fp:contract or /fp:fast; /fp:precise says so explicitly.
if(MSVC)
    set(WAVELITH_WARNING_FLAGS /W4)
    set(WAVELITH_FP_FLAGS /fp:precise)
else()
    set(WAVELITH_WARNING_FLAGS -Wall -Wextra)
    set(WAVELITH_FP_FLAGS -ffp-contract=off)
endif()

function(wavelith_our_sources)
    set_source_files_properties(${ARGN} PROPERTIES
        COMPILE_OPTIONS "${WAVELITH_WARNING_FLAGS};${WAVELITH_FP_FLAGS}")
endfunction()

function(wavelith_our_target target)
    target_compile_options(${target} PRIVATE ${WAVELITH_WARNING_FLAGS} ${WAVELITH_FP_FLAGS})
endfunction()
