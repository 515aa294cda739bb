# Time per frame and peak memory against the host's block length, 16 to 65536 frames, both
# paths at 8x and 32x; with --peer, beside another build of the same program (today's tree).
wavelith_add_benchmark(block_size_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/BlockSizeBench.cpp"
    LIBRARIES wavelith_shared)
