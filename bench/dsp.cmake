# The waveshaper's two-lane code beside a one-lane scalar peer that runs the two channels one
# after the other; the peer of the curve is the tests' scalar reference.
wavelith_add_benchmark(dsp_benchmarks
    SOURCES
        "${CMAKE_CURRENT_SOURCE_DIR}/dsp/DspBenchmarks.cpp"
    LIBRARIES
        wavelith_shared)
target_include_directories(dsp_benchmarks PRIVATE "${PROJECT_SOURCE_DIR}/tests")
