# Reading a million contacts: velmor's Execute, the bare client library, Qt's QSqlQuery
# and the mariadb command-line client.
add_executable(bench_fetch ${CMAKE_CURRENT_LIST_DIR}/fetch_bench.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_fetch PRIVATE velmor_mariadb PkgConfig::MARIADB Qt6::Sql benchmark::benchmark)
