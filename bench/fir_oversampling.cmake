# The linear-phase oversampling path: our engine (and our converters with the plain kernels)
# against libsoxr at its very-high-quality linear-phase recipe and the framework's FIR
# equiripple oversampler at maximum quality, round trips at orders 1 to 5, plus the steadiness of
# the cost from block to block. libsoxr is linked into this benchmark only.
find_package(PkgConfig QUIET)

if(PkgConfig_FOUND)
    pkg_check_modules(SOXR QUIET IMPORTED_TARGET soxr)
endif()

if(TARGET PkgConfig::SOXR)
    wavelith_add_benchmark(fir_oversampling_bench
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/FirOversamplingBench.cpp"
        LIBRARIES wavelith_shared PkgConfig::SOXR)

    # The response measurement and the noise are shared with the tests.
    target_include_directories(fir_oversampling_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests/polyrate" "${PROJECT_SOURCE_DIR}/tests")
else()
    message(WARNING "libsoxr not found (scripts/install-deps.sh installs libsoxr-dev): fir_oversampling_bench is not built")
endif()
