#pragma once
// The window as text: list lines on standard output, the progress bar on standard error when
// that is a terminal, message boxes as text and question boxes asked on the terminal.

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/view.h"

namespace yfs::tool {

struct SCliAnswers {
  bool yes = false;            // OK to every question but the restart question
  std::optional<bool> reboot;  // the restart question's answer
  bool interactive = false;    // a terminal can answer
};

// A typed answer to a question: OK, Cancel, or nothing recognised (ask again).
std::optional<bool> ParseAnswer(std::string answer);

class TCliView final : public IView {
 public:
  explicit TCliView(SCliAnswers answers, std::istream& terminal = std::cin);

  void AddLine(const std::string& line) override;
  void DeleteFirstLine() override;
  int LineCount() const override { return lines_; }
  int ProgressPosition() const override { return progress_; }
  void SetProgressPosition(int position) override;
  void ProcessMessages() override {}
  void ShowMessage(const std::string& text) override;

  void SetCaption(const std::string&) override {}
  void SetEnabled(EControl, bool) override {}
  void SetFileAreaVisible(bool) override {}
  void ClearList() override { lines_ = 0; }
  void SetListIndex(int) override {}
  void RepaintList() override {}
  void ClearSelector() override { selector_.clear(); }
  void AddSelectorItem(const std::string& item) override { selector_.push_back(item); }
  void SetSelectorIndex(int index) override { selectorIndex_ = index; }
  int SelectorIndex() const override { return selectorIndex_; }
  int SelectorCount() const override { return static_cast<int>(selector_.size()); }
  std::string SelectorItem(int index) const override { return selector_.at(static_cast<size_t>(index)); }
  void SetEditText(EEdit edit, const std::string& text) override { edits_[edit] = text; }
  std::string EditText(EEdit edit) const override;
  void SetStatusText(const std::string&) override {}
  void SetMenuVisible(EMenu, bool) override {}
  void SetMenuChecked(EMenu, bool) override {}
  void SetMenuTag(EMenu, int) override {}
  void SetVerifyChecked(bool checked) override { verify_ = checked; }
  bool VerifyChecked() const override { return verify_; }
  void ErrorBox(const std::string& text) override;
  bool Question(const std::string& text) override;
  std::optional<std::string> OpenFileDialog() override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog() override { return std::nullopt; }
  void CloseWindow() override {}

  int Errors() const { return errors_; }

 private:
  void EndProgressLine();
  bool AskTerminal(const std::string& text);

  SCliAnswers answers_;
  std::istream& terminal_;
  bool progressOnTerminal_;
  bool progressShown_ = false;
  int lastDrawn_ = -1;
  int progress_ = 0;
  int lines_ = 0;
  int discQuestions_ = 0;
  int errors_ = 0;
  bool verify_ = false;
  int selectorIndex_ = -1;
  std::vector<std::string> selector_;
  std::map<EEdit, std::string> edits_;
};

}  // namespace yfs::tool
