wavelith_add_benchmark(processor_bench
    SOURCES processor_bench.cpp
    LIBRARIES wavelith_shared)
