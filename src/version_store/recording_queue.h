#pragma once
// Recordings nobody waits for (a document opened or closed) run one at a time on one thread of their
// own, in the order posted. The process finishes those still queued before it ends: a close version
// is not cut off by the exit that follows it, and no recording thread is still winding down while
// the process tears down its libraries.
#include <functional>

namespace quelto {

void post_recording(std::function<void()> job);

// Runs the recordings still queued and returns once they are done: the exit calls it, since it ends
// the process without running destructors.
void finish_recordings();

}  // namespace quelto
