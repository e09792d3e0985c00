#pragma once
// At start, while the user has a custom icon: its shell icon is rebuilt when missing, and the shell's
// references are re-pointed on a thread of their own when the marker says they may be stale.
namespace quelto {

void ensure_shell_icon_and_sync();

}  // namespace quelto
