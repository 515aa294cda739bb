# The minimum-phase oversampling path: our half-band cascades against the framework's polyphase
# IIR oversampler and a plain scalar cascade, round trips at orders 1 to 5.
wavelith_add_benchmark(iir_oversampling_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/IirOversamplingBench.cpp"
    LIBRARIES wavelith_shared)

# The plain cascade, the response measurement and the noise are shared with the tests.
target_include_directories(iir_oversampling_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests/polyrate" "${PROJECT_SOURCE_DIR}/tests")
