#pragma once
// A view that records what the logic did to the window.

#include <deque>
#include <string>
#include <vector>

#include "flash/flash_view.h"

namespace yfs::test {

class RecordingView : public IFlashView {
 public:
  void AddLine(const std::string& line) override {
    lines.push_back(line);
    added.push_back(line);
  }
  void DeleteFirstLine() override {
    if (!lines.empty()) lines.pop_front();
  }
  int LineCount() const override { return static_cast<int>(lines.size()); }
  int ProgressPosition() const override { return progress; }
  void SetProgressPosition(int position) override {
    progress = position;
    progressHistory.push_back(position);
  }
  void ProcessMessages() override { ++processed; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  std::deque<std::string> lines;   // what the list shows now
  std::vector<std::string> added;  // every line ever added, in order
  std::vector<int> progressHistory;
  std::vector<std::string> messages;
  int progress = 0;
  int processed = 0;
};

}  // namespace yfs::test
