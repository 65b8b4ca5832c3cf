/*
 * Fake services for the windows that record each call and answer from scripts. AppHarness builds
 * the program's windows on them and shows the main form. Tests queue answers in the fakes before
 * acting and then inspect what was recorded.
 */
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/AboutBox.h"
#include "app/KeyForm.h"
#include "app/SecretForm.h"
#include "app/SplashForm.h"
#include "app/StartUp.h"
#include "platform/UiServices.h"

// A tick counter that moves `step` milliseconds per reading.
class FakeTicks : public TTickSource {
 public:
  std::uint32_t now = 0;
  std::uint32_t step = 1000;
  std::vector<std::uint32_t> sleeps;
  std::function<void()> onRead;  // runs at every reading

  // Returns the current reading, then advances: 0, 1000, 2000 with the default step. onRead runs
  // first, so it can change now or step before the reading.
  std::uint32_t Ticks() override {
    if (onRead) onRead();
    const std::uint32_t tick = now;
    now += step;
    return tick;
  }
  // Only records the length of the sleep; it does not advance now.
  void Sleep(std::uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
};

class FakeShell : public TShell {
 public:
  bool succeeds = true;
  std::vector<QUrl> opened;
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    // The URL is recorded whether or not the open succeeds.
    return succeeds;
  }
};

class FakeClipboard : public TClipboard {
 public:
  QImage image;
  // A null image counts as an empty clipboard.
  bool HasImage() override { return !image.isNull(); }
  QImage Image() override { return image; }
  void SetImage(const QImage& value) override { image = value; }
};

// Answers file dialogs from a script; an empty answer is a cancel.
class FakeDialogs : public TFileDialogs {
 public:
  std::deque<TFileDialogAnswer> answers;
  std::vector<TFileDialogRequest> requests;

  void Answer(const QString& fileName, int filterIndex = 0) {
    answers.push_back(TFileDialogAnswer{fileName, filterIndex});
  }
  void Cancel() { answers.push_back(TFileDialogAnswer{}); }

  // Every request is recorded, even when no answer is queued; an empty queue behaves like a
  // cancel.
  std::optional<TFileDialogAnswer> Run(QWidget*, const TFileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    TFileDialogAnswer answer = answers.front();
    answers.pop_front();
    if (answer.fileName.isEmpty()) return std::nullopt;
    return answer;
  }
};

struct ShownMessage {
  QString text;
  QString caption;
  TMessageIcon icon;
};

// Questions are answered from a script; with none left, the user cancels.
class FakeMessages : public TMessageBoxes {
 public:
  std::vector<ShownMessage> shown;
  std::vector<ShownMessage> asked;
  std::deque<bool> answers;
  void Show(QWidget*, const QString& text, const QString& caption, TMessageIcon icon) override {
    shown.push_back({text, caption, icon});
  }
  bool Confirm(QWidget*, const QString& text, const QString& caption, const QString&) override {
    // Recorded with the Warning icon whatever is asked; the last parameter is ignored.
    asked.push_back({text, caption, TMessageIcon::Warning});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// The program's windows over fake services.
class AppHarness {
 public:
  // By default the temporary directory stands in for the executable's directory.
  explicit AppHarness(const QString& executableDir = QDir::tempPath()) {
    windows = CreateAppWindows(services, executableDir);
    form().show();
  }

  TSecretForm& form() { return *windows.SecretForm; }
  TKeyForm& keyForm() { return *windows.KeyForm; }
  TAboutBox& aboutBox() { return *windows.AboutBox; }

  FakeTicks ticks;
  FakeShell shell;
  FakeClipboard clipboard;
  FakeDialogs dialogs;
  FakeMessages messages;
  // The fakes are declared before services, so they are constructed before it is initialised from
  // them. windows comes last, so it is destroyed before them.
  TUiServices services{ticks, shell, clipboard, dialogs, messages};
  TAppWindows windows;
};
