#pragma once
// Where the tests' temporary folders live, and how they go.
#include <string>

namespace testsupport {

// Removes the folder and everything in it, also what a test left read-only.
// Links are removed, never followed.
void removeFolder(const std::string& path);

// The test process's own scratch root, made as main starts below $TMPDIR
// (else /tmp): TMPDIR then names it, so what the tests, the libraries they
// call and the processes they start make there goes with it. The process
// that made it removes it at exit; one whose process ended otherwise (a
// crash, a kill) holds no lock any more, and the next start or the test
// launcher's sweep (tests/support/scratch-root) removes it. A test binary
// started by a test, or by that launcher, keeps to their root.
void makeScratchRoot();
// Removes the root now; only in the process that made it, so a forked child
// that exits leaves its parent's folders alone.
void removeScratchRoot();

} // namespace testsupport
