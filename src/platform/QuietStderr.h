#pragma once

// While an instance lives, the process's standard error goes to /dev/null:
// for libraries that print their diagnostics there and offer no way to turn
// them off. Instances may overlap, on any thread; the last one to end gives
// the stream back.
class TPxQuietStderr {
 public:
  TPxQuietStderr();
  ~TPxQuietStderr();
  TPxQuietStderr(const TPxQuietStderr&) = delete;
  TPxQuietStderr& operator=(const TPxQuietStderr&) = delete;
};
