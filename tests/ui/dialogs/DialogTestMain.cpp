#include <gtest/gtest.h>

#include <QApplication>

#include "data/mariadb/SqlTable.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  velmor::InstallSqlDataSets();
  return RUN_ALL_TESTS();
}
