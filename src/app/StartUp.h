#pragma once

#include <QString>
#include <memory>

class QApplication;
class TAboutBox;
class TKeyForm;
class TSecretForm;
class TSplashForm;
struct TUiServices;

// The program's windows, one each, kept for the whole run.
struct TAppWindows {
  std::unique_ptr<TSplashForm> SplashForm;
  std::unique_ptr<TSecretForm> SecretForm;
  std::unique_ptr<TAboutBox> AboutBox;
  std::unique_ptr<TKeyForm> KeyForm;

  TAppWindows();
  TAppWindows(TAppWindows&&) noexcept;
  TAppWindows& operator=(TAppWindows&&) noexcept;
  ~TAppWindows();
};

// Shows the splash, creates the main window (its creation handler holds
// the splash up), the About box and the key dialog, then hides the splash.
TAppWindows CreateAppWindows(TUiServices& services, const QString& executableDir);

// The whole start-up: the settings' names, the windows (at the size of the
// last run), then the event loop until the main window closes.
int RunApplication(QApplication& app, TUiServices& services);
