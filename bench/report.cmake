# The listing of a million contacts: laid out into page images and printed to a PDF file,
# against a plain QPainter loop drawing the same page content.
add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(bench_report PRIVATE velmor_report velmor_mem velmor_mariadb benchmark::benchmark)
