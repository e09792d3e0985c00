#pragma once
// The registry tool's query ("reg query KEY /ve" or "/v NAME", optionally "/t TYPE"), answered from
// the emulated registry in the tool's own output shape, so that code parsing the tool's output runs
// unchanged:
//
//   (empty line)
//   HKEY_LOCAL_MACHINE\SOFTWARE\...\App Paths\code.exe
//       (Default)    REG_SZ    C:\Tools\code.exe
//   (empty line)
//
// with CRLF line ends. A key or value that is not there, a value of another type than "/t" asks
// for, or arguments the tool would refuse give no output and exit code 1.
#include <span>
#include <string>

#include "platform/process.h"

namespace quelto::platform {

// `arguments` are the tool's arguments after its name, starting with "query".
CapturedRun reg_query(std::span<const std::string> arguments);

}  // namespace quelto::platform
