#pragma once
// An empty title that stays empty. Qt names a window whose title is empty after the program
// (on X, WM_NAME and _NET_WM_NAME), so a window whose caption is switched off would still carry
// the program's name; on X the names are cleared on the window itself.

#include <QString>
#include <QWidget>
#include <optional>

namespace yfs::qt {

// Clears the window's title properties when the program runs on X; elsewhere nothing.
void ClearNativeTitle(QWidget& window);
// The title properties as the X server holds them, or nothing when not on X (for tests).
std::optional<QString> NativeTitle(const QWidget& window);

}  // namespace yfs::qt
