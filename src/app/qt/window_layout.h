#pragma once
// The main window's controls as data: the window builds itself from this table, and the layout
// test holds the built window to it. Rows below the file area follow from its height.

#include <array>
#include <string_view>

namespace yfs::qt {

constexpr int kClientWidth = 386;
constexpr int kClientHeight = 554;

// The file area (Panel2) and what stands below it; hidden, the rows below move up by its height.
constexpr int kFileAreaTop = 80;
constexpr int kFileAreaHeight = 113;
constexpr int kButtonsTop = kFileAreaTop + kFileAreaHeight;
constexpr int kButtonsHeight = 64;
constexpr int kListTop = kButtonsTop + kButtonsHeight;
constexpr int kListHeight = 276;
constexpr int kStatusTop = kListTop + kListHeight;
constexpr int kStatusHeight = 20;
static_assert(kStatusTop + kStatusHeight <= kClientHeight);

// The file dialogs' filters, as "description|patterns|description|patterns".
constexpr const char* kOpenFilter = "YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*";
constexpr const char* kSaveFilter = "INI file(*.ini)|*.ini|All File (*.*)|*.*";

struct SControlLayout {
  const char* name;
  const char* parent;  // "ClientArea": the window's client area
  int x, y, width, height;
  const char* caption;  // nullptr: none
  int pixels;           // font height
  bool bold;
  // Moves up with the rows below the file area when it is hidden.
  bool belowFileArea;
};

inline constexpr std::array<SControlLayout, 15> kWindowLayout = {{
    {"GroupBox1", "ClientArea", 0, 0, kClientWidth, kFileAreaTop, "Selected Source : ", 13, true, false},
    {"SelDevice", "GroupBox1", 16, 31, 353, 24, nullptr, 14, false, false},
    {"Panel2", "ClientArea", 0, kFileAreaTop, kClientWidth, kFileAreaHeight, nullptr, 14, false, false},
    {"GroupBox2", "Panel2", 0, 0, kClientWidth, kFileAreaHeight, "Selected File : ", 13, true, false},
    {"Edit1", "GroupBox2", 16, 20, 350, 24, nullptr, 14, false, false},
    {"BitBtn1", "GroupBox2", 18, 59, 135, 38, "&Load YFS/CVT", 13, true, false},
    {"check_verify", "GroupBox2", 184, 72, 65, 17, "Verify", 13, true, false},
    {"Label1", "GroupBox2", 280, 56, 74, 16, "CheckSum", 13, true, false},
    {"Edit2", "GroupBox2", 288, 72, 57, 28, nullptr, 17, true, false},
    {"Panel1", "ClientArea", 0, kButtonsTop, kClientWidth, kButtonsHeight, nullptr, 14, false, true},
    {"BitBtn2", "Panel1", 57, 18, 92, 31, "&Start", 13, true, false},
    {"BitBtn4", "Panel1", 226, 18, 93, 31, "&Exit", 13, true, false},
    {"ListBox1", "ClientArea", 0, kListTop, kClientWidth, kListHeight, nullptr, 17, false, true},
    {"StatusBar1", "ClientArea", 0, kStatusTop, kClientWidth, kStatusHeight, nullptr, 14, false, true},
    {"ProgressBar1", "StatusBar1", 256, 2, 129, 16, nullptr, 14, false, false},
}};

constexpr const SControlLayout* ControlLayout(std::string_view name) {
  for (const auto& c : kWindowLayout) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace yfs::qt
