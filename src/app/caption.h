#pragma once
// The caption and the menu table that start-up derives from the parameter set.

#include <string>
#include <vector>

#include "app/view.h"
#include "parameters/parameters.h"

namespace yfs {

std::string BuildCaption(const SMainParameter& main);

struct SMenuSetting {
  EMenu item;
  const char* name;  // the command's object name in the window
  const char* caption;
  bool visible;
  bool hasCheckMark;
  bool checked;
};

// The eighteen commands in menu order, with visibility and check marks from the parameters.
std::vector<SMenuSetting> MenuSettings(const SParameter& p);

}  // namespace yfs
