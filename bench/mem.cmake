# Sorting, filtering and locating in a memory dataset of a million rows, against the same
# work written directly in C++.
add_executable(bench_mem ${CMAKE_CURRENT_LIST_DIR}/mem_bench.cpp)
target_link_libraries(bench_mem PRIVATE velmor_mem velmor_expr benchmark::benchmark)
