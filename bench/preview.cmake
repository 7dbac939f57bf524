# The print preview over the listing of a million contacts against one of three pages:
# opening it on page 1 and paging, each side by side in one run.
add_executable(bench_preview ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
target_link_libraries(bench_preview PRIVATE velmor_report velmor_mem velmor_mariadb benchmark::benchmark)
