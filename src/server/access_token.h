#pragma once
// The per-process access token that every changing request and every non-public read must carry.
#include <string>

namespace quelto {

// 64 lowercase hexadecimal digits: SHA-256 of the time in nanoseconds, the process id and two keyed
// hashes of the time, joined by "|". Made once at start-up; never fails.
std::string make_access_token();

}  // namespace quelto
