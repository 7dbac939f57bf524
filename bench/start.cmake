# From exec to the main window painted with its first screenful over tables of 100,000,
# 1,000,000 and 4,000,000 contacts, the peak resident set, and a key answered while the rows
# arrive, against a QTableView over a QSqlTableModel (QMYSQL) and against the program's own
# smaller start. The two programs it starts live in bin/startup, where the program finds the
# configuration file the benchmark writes.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
add_executable(velmor_start ${CMAKE_CURRENT_LIST_DIR}/start/velmor_start.cpp)
target_link_libraries(velmor_start PRIVATE velmor_app benchmark::benchmark)
add_executable(qt_start ${CMAKE_CURRENT_LIST_DIR}/start/qt_start.cpp)
target_link_libraries(qt_start PRIVATE Qt6::Sql Qt6::Widgets benchmark::benchmark)
# Both report their first paint as BenchSupport.h says (which links the benchmark library).
target_include_directories(velmor_start PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(qt_start PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(velmor_start qt_start PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                       ${CMAKE_BINARY_DIR}/bin/startup)
add_executable(bench_start ${CMAKE_CURRENT_LIST_DIR}/start_bench.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/ContactTable.cpp)
target_link_libraries(bench_start PRIVATE velmor_app PkgConfig::MARIADB Qt6::Sql benchmark::benchmark)
add_dependencies(bench_start velmor_start qt_start)
