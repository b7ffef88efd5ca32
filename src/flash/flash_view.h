#pragma once
// What the flash methods do to the window: the message list, the progress bar, the pending
// messages and the simple message box. The window, the command-line tool and the tests each
// implement it.

#include <string>
#include "flash/flash_texts.h"

namespace yfs {

constexpr int kProgressMax = 65536;

class IFlashView {
 public:
  virtual ~IFlashView() = default;
  // Appends a line, selects it and repaints the list at once.
  virtual void AddLine(const std::string& line) = 0;
  virtual void DeleteFirstLine() = 0;
  virtual int LineCount() const = 0;
  virtual int ProgressPosition() const = 0;
  virtual void SetProgressPosition(int position) = 0;
  // Lets the window handle its pending messages, so that it repaints during long sequences.
  virtual void ProcessMessages() = 0;
  // The simple modal message box.
  virtual void ShowMessage(const std::string& text) = 0;
};

// A view that shows nothing: for reading a ROM outside an update run, and for benchmarks.
class TNullFlashView final : public IFlashView {
 public:
  void AddLine(const std::string&) override {}
  void DeleteFirstLine() override {}
  int LineCount() const override { return 0; }
  int ProgressPosition() const override { return position_; }
  void SetProgressPosition(int position) override { position_ = position; }
  void ProcessMessages() override {}
  void ShowMessage(const std::string&) override {}

 private:
  int position_ = 0;
};

// The common step of the progress bar: at the maximum it starts again at the step.
inline void AdvanceProgress(IFlashView& view, int step) {
  const int position = view.ProgressPosition();
  view.SetProgressPosition(position == kProgressMax ? step : position + step);
}

// The three lines the ALI and MTK methods add before writing, silent or not.
inline void AddWarningLines(IFlashView& view, const SFlashTexts& texts) {
  view.AddLine(texts.warningLine);
  view.AddLine(texts.waitOneMinuteLine);
  view.AddLine(texts.flashingLine);
}

}  // namespace yfs
