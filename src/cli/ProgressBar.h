#pragma once

#include <cstdio>

// A percentage bar on a terminal; silent when the stream is not one.
class TProgressBar {
 public:
  explicit TProgressBar(std::FILE* stream);
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Show(int percent);
  // Ends the bar's line.
  void Finish();

 private:
  std::FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  int shown_ = -1;
};
