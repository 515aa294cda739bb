# The editor's drawing: the three panels that repaint at 20 Hz and the whole window, beside the
# framework's generic editor for the same processor.
wavelith_add_benchmark(editor_paint_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/EditorPaintBench.cpp"
    LIBRARIES wavelith_shared)
