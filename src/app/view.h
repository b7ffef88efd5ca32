#pragma once
// Everything the application logic does to its window. The Qt window, the command-line tool
// and the tests' recording view implement it.

#include <optional>
#include <string>

#include "flash/flash_view.h"

namespace yfs {

enum class EControl { MainForm, SelDevice, BitBtn1, BitBtn2, BitBtn4 };

enum class EMenu {
  Silent1,
  CheckYFSFile1,
  CheckYFSBuffer1,
  Help1,
  VersionInformation1,
  EraseFlashROM1,
  IDEFlash1,
  Drive1,
  OverwriteReservedBlocks1,
  KeepUnusedBlocks1,
  RepeatIDEFlashTimes1,
  OutputDefaultParameterFile1,
  OutputParameterBuffer1,
  OutputYFSBuffer1,
  GetFixDataCheckSum1,
  GetTestParameterFile1,
  IgnoreAskingQuestions1,
  Disable98MEAutoDetectDrive1,
};
constexpr int kMenuCount = 18;

enum class EEdit { Edit1, Edit2 };

class IView : public IFlashView {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetEnabled(EControl control, bool enabled) = 0;
  // Hides or shows the file area (Panel2); hidden, the window is that much lower.
  virtual void SetFileAreaVisible(bool visible) = 0;

  virtual void ClearList() = 0;
  virtual void SetListIndex(int index) = 0;  // -1: no line selected
  virtual void RepaintList() = 0;

  virtual void ClearSelector() = 0;
  virtual void AddSelectorItem(const std::string& item) = 0;
  virtual void SetSelectorIndex(int index) = 0;
  virtual int SelectorIndex() const = 0;
  virtual int SelectorCount() const = 0;
  virtual std::string SelectorItem(int index) const = 0;

  virtual void SetEditText(EEdit edit, const std::string& text) = 0;
  virtual std::string EditText(EEdit edit) const = 0;
  virtual void SetStatusText(const std::string& text) = 0;

  virtual void SetMenuVisible(EMenu item, bool visible) = 0;
  virtual void SetMenuChecked(EMenu item, bool checked) = 0;
  virtual void SetMenuTag(EMenu item, int tag) = 0;

  virtual void SetVerifyChecked(bool checked) = 0;
  virtual bool VerifyChecked() const = 0;

  // The application's message box captioned "Error" with one OK button.
  virtual void ErrorBox(const std::string& text) = 0;
  // The question box captioned "Check" with OK and Cancel; true for OK.
  virtual bool Question(const std::string& text) = 0;
  // The container file to load, or none when the user cancels.
  virtual std::optional<std::string> OpenFileDialog() = 0;
  // Where to save a parameter file, or none when the user cancels.
  virtual std::optional<std::string> SaveFileDialog() = 0;
  virtual void CloseWindow() = 0;
};

}  // namespace yfs
