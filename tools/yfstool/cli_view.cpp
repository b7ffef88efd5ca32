/*
 * Implements the view for a command line: list lines go to standard output and are only counted,
 * errors are printed and counted, and the progress bar is drawn on standard error only when that
 * is a terminal. Every other output first ends a drawn bar with a newline. Questions are answered
 * from the command line's preset answers or typed at the terminal.
 */
#include "cli_view.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "app/mainflash.h"

namespace yfs::tool {

namespace {
// A disc that is still in the drive after this many passes is not going to be taken out by
// anybody: the question is answered Cancel.
constexpr int kMaxUnattendedDiscPasses = 3;
constexpr int kBarWidth = 40;
}  // namespace

TCliView::TCliView(SCliAnswers answers, std::istream& terminal)
    : answers_(answers), terminal_(terminal), progressOnTerminal_(::isatty(STDERR_FILENO) == 1) {}

void TCliView::EndProgressLine() {
  if (progressShown_) {
    std::cerr << '\n';
    progressShown_ = false;
    // Forgetting the drawn width makes the next position redraw the bar on its new line.
    lastDrawn_ = -1;
  }
}

void TCliView::AddLine(const std::string& line) {
  EndProgressLine();
  ++lines_;
  std::cout << line << std::endl;
}

void TCliView::DeleteFirstLine() {
  if (lines_ > 0) --lines_;
}

void TCliView::SetProgressPosition(int position) {
  progress_ = position;
  if (!progressOnTerminal_) return;
  // Maps the position to 0 to 40 cells, so half of kProgressMax fills 20; the bar is redrawn only
  // when that count changes.
  const int filled = std::clamp(position, 0, kProgressMax) * kBarWidth / kProgressMax;
  if (filled == lastDrawn_) return;
  lastDrawn_ = filled;
  progressShown_ = true;
  std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] " << std::flush;
}

// During a run the message box only ever tells why it stopped: that is an error's place.
void TCliView::ShowMessage(const std::string& text) {
  EndProgressLine();
  std::cout << std::flush;
  std::cerr << text << std::endl;
}

void TCliView::ErrorBox(const std::string& text) {
  EndProgressLine();
  ++errors_;
  std::cerr << "Error: " << text << std::endl;
}

std::string TCliView::EditText(EEdit edit) const {
  const auto it = edits_.find(edit);
  return it == edits_.end() ? std::string() : it->second;
}

std::optional<bool> ParseAnswer(std::string answer) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!answer.empty() && blank(answer.back())) answer.pop_back();
  // Leading blanks are cut too; an all-blank line gives npos, which the min turns into erasing
  // everything, so "  Yes\r" becomes "yes".
  answer.erase(0, std::min(answer.size(), answer.find_first_not_of(" \t")));
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (answer == "y" || answer == "yes" || answer == "ok") return true;
  // Enter gives the safe answer: nothing is written, nothing restarts.
  if (answer.empty() || answer == "n" || answer == "no" || answer == "cancel") return false;
  return std::nullopt;
}

bool TCliView::AskTerminal(const std::string& text) {
  std::cout << text << "\n[yes/ok = OK, no/Enter = Cancel] " << std::flush;
  std::string line;
  // An unrecognised line asks again; end of input ends the loop.
  while (std::getline(terminal_, line)) {
    if (const auto answer = ParseAnswer(line)) return *answer;
    std::cout << "Please answer yes or no: " << std::flush;
  }
  return false;  // nobody left to answer
}

bool TCliView::Question(const std::string& text) {
  EndProgressLine();
  if (text == kRestartQuestion) {
    // The restart question ignores --yes and takes only its own preset answer.
    if (answers_.reboot) {
      std::cout << text << "\n" << (*answers_.reboot ? "OK" : "Cancel") << std::endl;
      return *answers_.reboot;
    }
    if (answers_.interactive) return AskTerminal(text);
    std::cout << text << "\nCancel (no terminal to ask)" << std::endl;
    return false;
  }
  // The counter moves only for the disc question; past three passes, a run without a terminal
  // cancels it.
  if (text == kRemoveDiscQuestion && ++discQuestions_ > kMaxUnattendedDiscPasses && !answers_.interactive) {
    std::cout << text << "\nCancel (the disc is still in the drive)" << std::endl;
    return false;
  }
  // Once the disc question has come more than three times, --yes answers nothing more, so an
  // interactive run asks the terminal instead.
  if (answers_.yes && discQuestions_ <= kMaxUnattendedDiscPasses) {
    std::cout << text << "\nOK" << std::endl;
    return true;
  }
  if (answers_.interactive) return AskTerminal(text);
  std::cout << text << "\nCancel (no terminal to ask)" << std::endl;
  return false;
}

}  // namespace yfs::tool
