# Warning and floating-point flags for our own sources only (JUCE's module sources are compiled
# in the same library and keep the framework's flags).
#
# -ffp-contract=off: the two-lane and the one-lane evaluations of the curve must round alike, so
# no multiply-add may be fused behind our back, also not in kernels compiled for FMA targets.
set(WAVELITH_WARNING_FLAGS -Wall -Wextra)
set(WAVELITH_FP_FLAGS -ffp-contract=off)

function(wavelith_our_sources)
    set_source_files_properties(${ARGN} PROPERTIES
        COMPILE_OPTIONS "${WAVELITH_WARNING_FLAGS};${WAVELITH_FP_FLAGS}")
endfunction()

function(wavelith_our_target target)
    target_compile_options(${target} PRIVATE ${WAVELITH_WARNING_FLAGS} ${WAVELITH_FP_FLAGS})
endfunction()
