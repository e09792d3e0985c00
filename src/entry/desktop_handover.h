#pragma once
// The settings routes reach the shell's desktop operations (context-menu verb, .md association)
// through the server, which sits below the shell: the entry hands them over before anything starts.

namespace quelto {

void hand_desktop_operations_to_server();

}  // namespace quelto
