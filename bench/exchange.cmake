# Contacts in and out of files: importing 100,000 contacts from CSV against LOAD DATA
# LOCAL INFILE of the same rows, and exporting 1,000,000 to CSV against a plain
# client-library loop writing the same file.
add_executable(bench_exchange ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_exchange PRIVATE velmor_exchange velmor_mariadb PkgConfig::MARIADB
                                             Qt6::Sql benchmark::benchmark)
