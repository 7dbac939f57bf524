# The main window over 1,000,000 contacts holding 2,000,000 details, against the same
# contacts without details.
add_executable(bench_details ${CMAKE_CURRENT_LIST_DIR}/details_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_details PRIVATE velmor_ui velmor_mariadb PkgConfig::MARIADB Qt6::Sql
                                            Qt6::Widgets benchmark::benchmark)
