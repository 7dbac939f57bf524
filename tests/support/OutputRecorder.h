#pragma once
// Records every message box and every debug-log line for the life of the object, instead
// of showing or writing them.

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Platform.h"

namespace velmor::testing {

class OutputRecorder {
 public:
  // Each box is answered with the next of `answers`, or with 1 (OK) once they run out.
  OutputRecorder()
      : box_(Platform().messageBox,
             [this](const MessageBoxRequest& r) {
               boxes.push_back(r);
               if (answers.empty()) return 1;
               const int answer = answers.front();
               answers.pop_front();
               return answer;
             }),
        debug_(Platform().debugOutput,
               [this](std::string_view line) { lines.emplace_back(line); }) {}

  // Whether cLine was written to the debug log, as a whole line.
  bool Logged(std::string_view cLine) const {
    return std::find(lines.begin(), lines.end(), cLine) != lines.end();
  }

  std::vector<MessageBoxRequest> boxes;
  std::vector<std::string> lines;
  std::deque<int> answers;

 private:
  HookOverride<std::function<int(const MessageBoxRequest&)>> box_;
  HookOverride<std::function<void(std::string_view)>> debug_;
};

}  // namespace velmor::testing
