# The contact listing as "Imprimir" makes it over the contact table of 1,000,000 contacts
# (page 1 in the preview, the whole layout, the PDF and the peak resident set), against a
# raw QPainter loop over the same rows held in plain C++ laying out the same pages.
add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_report PRIVATE velmor_report velmor_mem velmor_mariadb PkgConfig::MARIADB
                                           Qt6::Sql benchmark::benchmark)
