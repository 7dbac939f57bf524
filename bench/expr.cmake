# The expression language alone: a compiled condition over a million rows against a
# plain loop doing the same comparison.
add_executable(bench_expr ${CMAKE_CURRENT_LIST_DIR}/expr_bench.cpp)
target_link_libraries(bench_expr PRIVATE velmor_expr benchmark::benchmark)
