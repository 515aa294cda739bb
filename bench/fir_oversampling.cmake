# The linear-phase oversampling path: our engine (and our converters with the plain kernels)
# against libsoxr at its very-high-quality linear-phase recipe, r8brain (when its tree is given)
# and the framework's FIR equiripple oversampler at maximum quality, round trips at orders 1 to 5,
# plus the steadiness of the cost from block to block. libsoxr and r8brain are linked into this
# benchmark only.
find_package(PkgConfig QUIET)

if(PkgConfig_FOUND)
    pkg_check_modules(SOXR QUIET IMPORTED_TARGET soxr)
endif()

# r8brain is not packaged: give its source tree (avaneev/r8brain-free-src at 1ad3b37, outside
# the checkout) as WAVELITH_R8BRAIN_DIR, in the environment or the cache. It is built with its
# double-precision PFFFT, as its README advises for that precision, and for AVX2/FMA, the
# instructions our own kernels select at run time; contraction into FMAs is left to the compiler
# there, since its code spells none of them out as ours does.
# The environment is read at every configure, so that it also reaches a build folder configured
# without it before.
set(WAVELITH_R8BRAIN_DIR "" CACHE PATH "r8brain-free-src tree for fir_oversampling_bench (optional)")

if(NOT WAVELITH_R8BRAIN_DIR AND DEFINED ENV{WAVELITH_R8BRAIN_DIR})
    set(WAVELITH_R8BRAIN_DIR "$ENV{WAVELITH_R8BRAIN_DIR}")
endif()

if(TARGET PkgConfig::SOXR)
    wavelith_add_benchmark(fir_oversampling_bench
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/FirOversamplingBench.cpp"
        LIBRARIES wavelith_shared PkgConfig::SOXR)

    # The response measurement and the noise are shared with the tests.
    target_include_directories(fir_oversampling_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests/polyrate" "${PROJECT_SOURCE_DIR}/tests")

    if(WAVELITH_R8BRAIN_DIR)
        if(NOT EXISTS "${WAVELITH_R8BRAIN_DIR}/CDSPResampler.h" OR NOT EXISTS "${WAVELITH_R8BRAIN_DIR}/fft/pffft_double.c")
            message(FATAL_ERROR "WAVELITH_R8BRAIN_DIR=${WAVELITH_R8BRAIN_DIR} is not an r8brain-free-src tree")
        endif()

        add_library(r8brain_peer STATIC "${CMAKE_CURRENT_LIST_DIR}/support/R8brainPeer.cpp"
                                        "${WAVELITH_R8BRAIN_DIR}/fft/pffft_double.c")
        target_include_directories(r8brain_peer PRIVATE "${CMAKE_CURRENT_LIST_DIR}" "${WAVELITH_R8BRAIN_DIR}")
        target_compile_definitions(r8brain_peer PRIVATE R8B_PFFFT_DOUBLE=1)
        target_compile_options(r8brain_peer PRIVATE -mavx2 -mfma)
        target_link_libraries(fir_oversampling_bench PRIVATE r8brain_peer)
        target_compile_definitions(fir_oversampling_bench PRIVATE WAVELITH_HAVE_R8BRAIN=1)
        message(STATUS "fir_oversampling_bench: r8brain from ${WAVELITH_R8BRAIN_DIR}")
    else()
        message(STATUS "fir_oversampling_bench: r8brain skipped (WAVELITH_R8BRAIN_DIR is not set)")
    endif()
else()
    message(WARNING "libsoxr not found (scripts/install-deps.sh installs libsoxr-dev): fir_oversampling_bench is not built")
endif()
