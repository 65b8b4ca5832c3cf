#pragma once

#include <QUrl>

// The shell's "open" action on a file or a web address.
class TShell {
 public:
  virtual ~TShell() = default;
  // False when no program could be started for it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

class TDesktopShell : public TShell {
 public:
  bool OpenUrl(const QUrl& url) override;
};
