# 1,000 contacts added one by one against a three-node cluster and against one server.
# The program starts both itself, in a network namespace of its own (cluster_bench.sh).
add_executable(bench_cluster ${CMAKE_CURRENT_LIST_DIR}/cluster_bench.cpp)
target_link_libraries(bench_cluster PRIVATE velmor_mariadb benchmark::benchmark)
target_compile_definitions(bench_cluster PRIVATE VELMOR_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
