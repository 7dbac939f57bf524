#pragma once
// What the benchmarks of the main window share: a data source with the benchmark server's
// settings on one database, and the window built and first painted over its contacts.

#include <chrono>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace velmor::bench {

// A source with the benchmark's connection settings and cDatabase, not yet connected.
inline std::unique_ptr<TMariaDBDataSource> BenchSource(const std::string& cDatabase) {
  auto source = std::make_unique<TMariaDBDataSource>();
  UseBenchServer(*source);
  static_cast<void>(source->SetDatabase(cDatabase));
  return source;
}

// Seconds to build the main window over cDatabase's contacts and paint all of it once; a
// failure unless the grid holds nWanted rows.
inline Side WindowFirstPaint(const std::string& cDatabase, long long nWanted) {
  auto source = BenchSource(cDatabase);
  const auto t0 = std::chrono::steady_clock::now();
  auto window = std::make_unique<frmVelmor>(*source);
  bool quit = false;
  window->bQuit = [&quit] { quit = true; };
  window->New();
  window->Show();
  window->repaint();
  const double seconds = SecondsSince(t0);
  if (quit) return {0, "the window could not connect: " + source->cLastError};
  const long long rows = window->oDBVelmor->nLen;
  window.reset();
  return Measured(seconds, rows, nWanted);
}

}  // namespace velmor::bench
