/*
 * Provides a view and a platform that the application can drive without a window or a real
 * machine. FakeView passes the flash-view calls to the RecordingView it inherits and keeps every
 * other call in public fields that tests read afterwards. Question boxes take their answers from a
 * queue, and file dialogs return preset paths. FakePlatform counts restart requests and records
 * single-instance names, drive locks, unlocks and shutdown-inhibitor changes. Two flags make it
 * act as if another instance were running or a drive were held elsewhere, and its settings go to a
 * folder store under the root it is given.
 */
#pragma once
// A recording view with scripted answers and a fake platform, for driving the application.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/view.h"
#include "recording_view.h"
#include "system/folder_store.h"
#include "system/platform.h"

namespace yfs::test {

// Serves as both the recorder and the application's IView, so a single object collects the log
// lines and the control state.
class FakeView : public RecordingView, public IView {
 public:
  // IFlashView through the recorder.
  void AddLine(const std::string& line) override { RecordingView::AddLine(line); }
  void DeleteFirstLine() override { RecordingView::DeleteFirstLine(); }
  int LineCount() const override { return RecordingView::LineCount(); }
  int ProgressPosition() const override { return RecordingView::ProgressPosition(); }
  void SetProgressPosition(int p) override { RecordingView::SetProgressPosition(p); }
  void ProcessMessages() override { RecordingView::ProcessMessages(); }
  void ShowMessage(const std::string& text) override { RecordingView::ShowMessage(text); }

  void SetCaption(const std::string& c) override { caption = c; }
  void SetEnabled(EControl c, bool e) override { enabled[c] = e; }
  void SetFileAreaVisible(bool v) override { fileAreaVisible = v; }
  // Empties the lines recorded by the recorder and counts how many times the list was cleared.
  void ClearList() override {
    lines.clear();
    ++clears;
  }
  void SetListIndex(int i) override { listIndex = i; }
  void RepaintList() override { ++repaints; }
  // Resets the index to -1, the same value it has before any selector call.
  void ClearSelector() override {
    selector.clear();
    selectorIndex = -1;
  }
  void AddSelectorItem(const std::string& item) override { selector.push_back(item); }
  void SetSelectorIndex(int i) override { selectorIndex = i; }
  int SelectorIndex() const override { return selectorIndex; }
  int SelectorCount() const override { return static_cast<int>(selector.size()); }
  // Uses at(): an index past the end, or a negative one that becomes a huge size_t, throws
  // std::out_of_range.
  std::string SelectorItem(int i) const override { return selector.at(static_cast<size_t>(i)); }
  void SetEditText(EEdit e, const std::string& t) override { edits[e] = t; }
  // An edit that was never set reads as an empty string.
  std::string EditText(EEdit e) const override {
    auto it = edits.find(e);
    return it == edits.end() ? std::string() : it->second;
  }
  void SetStatusText(const std::string& t) override { status = t; }
  void SetMenuVisible(EMenu m, bool v) override { menuVisible[m] = v; }
  void SetMenuChecked(EMenu m, bool c) override { menuChecked[m] = c; }
  void SetMenuTag(EMenu m, int t) override { menuTag[m] = t; }
  void SetVerifyChecked(bool c) override { verifyChecked = c; }
  bool VerifyChecked() const override { return verifyChecked; }
  void ErrorBox(const std::string& t) override { errors.push_back(t); }
  // Records every question, even when no answer is queued; an empty queue answers false, which
  // acts as Cancel.
  bool Question(const std::string& t) override {
    questions.push_back(t);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  // Records "open" or "save" in call order; an unset answer returns no path.
  std::optional<std::string> OpenFileDialog() override {
    dialogs.emplace_back("open");
    return openAnswer;
  }
  std::optional<std::string> SaveFileDialog() override {
    dialogs.emplace_back("save");
    return saveAnswer;
  }
  void CloseWindow() override { closed = true; }

  // Starts as "unset", so a test can tell a caption that was never set from an empty one.
  std::string caption = "unset";
  std::map<EControl, bool> enabled;
  bool fileAreaVisible = true;
  int clears = 0, repaints = 0, listIndex = 0, selectorIndex = -1;
  std::vector<std::string> selector;
  std::map<EEdit, std::string> edits;
  std::string status;
  std::map<EMenu, bool> menuVisible, menuChecked;
  std::map<EMenu, int> menuTag;
  bool verifyChecked = false;
  std::vector<std::string> errors, questions, dialogs;
  std::deque<bool> answers;  // scripted answers to question boxes; Cancel when none are left
  std::optional<std::string> openAnswer, saveAnswer;
  bool closed = false;
};

// Stands in for the platform layer; tests set the public flags before a run and read the recorded
// calls afterwards.
class FakePlatform : public IPlatform {
 public:
  explicit FakePlatform(std::filesystem::path storeRoot) : store(std::move(storeRoot)) {}
  void RequestRestart() override { ++restarts; }
  // Records every name asked for and refuses only when otherInstanceRunning is set.
  bool AcquireSingleInstance(const std::string& name) override {
    instanceNames.push_back(name);
    return !otherInstanceRunning;
  }
  ISettingsStore& Settings() override { return store; }
  // While driveHeldElsewhere is set, returns a refusal text and leaves locked unchanged; otherwise
  // it records the drive and returns no text, which means success.
  std::optional<std::string> LockDrive(uint8_t drive) override {
    if (driveHeldElsewhere) return "Drive " + std::to_string(drive) + " is in use by process 4242";
    locked.push_back(drive);
    return std::nullopt;
  }
  void UnlockDrive(uint8_t drive) override { unlocked.push_back(drive); }
  // Keeps the current state and also the full sequence of holds and releases.
  void HoldShutdownInhibitor(bool hold) override {
    inhibited = hold;
    inhibitorChanges.push_back(hold);
  }

  // Settings persist as files under the root given to the constructor.
  TFolderStore store;
  int restarts = 0;
  bool otherInstanceRunning = false;
  bool inhibited = false;
  bool driveHeldElsewhere = false;
  std::vector<uint8_t> locked, unlocked;
  std::vector<bool> inhibitorChanges;
  std::vector<std::string> instanceNames;
};

}  // namespace yfs::test
