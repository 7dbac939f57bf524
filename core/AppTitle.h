#pragma once
// The program's title: the default caption of every message box and the base name of
// the configuration file. The application object's cTitle reads and writes it.

#include <string>

namespace velmor {

const std::string& AppTitle();
void SetAppTitle(std::string cTitle);

}  // namespace velmor
