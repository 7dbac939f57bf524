# The whole main window built and first painted over a 1,000,000-contact table, against
# opening that table alone.
add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_window PRIVATE velmor_ui velmor_mariadb PkgConfig::MARIADB Qt6::Sql Qt6::Widgets
                                           benchmark::benchmark)
