# The data-aware grid over a 1,000,000-contact table beside the same grid over 1,000
# contacts (painting, paging, dropping the scroll box, binding), and a QTableView over a
# table model holding the same million rows in memory.
add_executable(bench_grid ${CMAKE_CURRENT_LIST_DIR}/grid_bench.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_grid PRIVATE velmor_ui velmor_mariadb PkgConfig::MARIADB Qt6::Sql Qt6::Widgets
                                         benchmark::benchmark)
