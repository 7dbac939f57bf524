# The contact table dataset over a million rows: open, bytes per row, a server-side
# locate and a sort, against the client library and Qt's QSqlQuery.
add_executable(bench_sql ${CMAKE_CURRENT_LIST_DIR}/sql_bench.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_sql PRIVATE velmor_mariadb PkgConfig::MARIADB Qt6::Sql benchmark::benchmark)
