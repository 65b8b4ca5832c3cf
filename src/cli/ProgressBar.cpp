/*
 * Redraws a 40-column percentage bar in place with a carriage return, and only when the stream is
 * a terminal. The destructor calls Finish, so a drawn bar's line is always ended.
 */
#include "cli/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kBarWidth = 40;

}  // namespace

TProgressBar::TProgressBar(std::FILE* stream)
    : stream_(stream), enabled_(isatty(fileno(stream)) != 0) {}

TProgressBar::~TProgressBar() { Finish(); }

void TProgressBar::Show(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (!enabled_ || percent == shown_) return;
  shown_ = percent;
  drawn_ = true;
  // 37 percent fills 37 * 40 / 100 = 14 columns, because integer division rounds down.
  const int filled = percent * kBarWidth / 100;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), ' ');
  std::fprintf(stream_, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(stream_);
}

void TProgressBar::Finish() {
  if (!drawn_) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
  drawn_ = false;
  shown_ = -1;
}
