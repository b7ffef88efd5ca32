#pragma once
// Pictures of our own drawing: the program's icon and the three buttons'.

#include <QIcon>

namespace yfs::qt {

QIcon ProgramIcon();
enum class EButtonPicture { Load, Start, Exit };
QIcon ButtonIcon(EButtonPicture picture);

}  // namespace yfs::qt
