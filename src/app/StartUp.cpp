/*
 * Runs start-up: settings, then the windows built in a fixed order while the splash shows, then
 * the Qt event loop. TAppWindows owns each window through a unique pointer; its moves let
 * CreateAppWindows return it by value, and its destructor frees the windows in a set order.
 */
#include "app/StartUp.h"

#include <QApplication>

#include "app/AboutBox.h"
#include "app/AppSettings.h"
#include "app/KeyForm.h"
#include "app/SecretForm.h"
#include "app/SplashForm.h"
#include "app/WindowPlacement.h"

TAppWindows::TAppWindows() = default;
TAppWindows::TAppWindows(TAppWindows&&) noexcept = default;
TAppWindows& TAppWindows::operator=(TAppWindows&&) noexcept = default;

TAppWindows::~TAppWindows() {
  // Dialogs first: they are children of the main window.
  KeyForm.reset();
  AboutBox.reset();
  SecretForm.reset();
  SplashForm.reset();
}

TAppWindows CreateAppWindows(TUiServices& services, const QString& executableDir) {
  TAppWindows windows;
  windows.SplashForm = std::make_unique<TSplashForm>();
  windows.SplashForm->show();
  windows.SplashForm->repaint();
  QCoreApplication::processEvents();  // the picture is up before the long work
  windows.SecretForm = std::make_unique<TSecretForm>(services, executableDir);
  windows.AboutBox = std::make_unique<TAboutBox>(services, windows.SecretForm.get());
  windows.KeyForm = std::make_unique<TKeyForm>(services, windows.SecretForm.get());
  // The dialogs receive the main window at construction, so it learns of them only afterwards,
  // through these setters.
  windows.SecretForm->SetAboutBox(windows.AboutBox.get());
  windows.SecretForm->SetKeyForm(windows.KeyForm.get());
  windows.SplashForm->close();
  return windows;
}

int RunApplication(QApplication& app, TUiServices& services) {
  SetUpSettings();
  QGuiApplication::setDesktopFileName(QStringLiteral("veilpix"));
  TAppWindows windows = CreateAppWindows(services, QCoreApplication::applicationDirPath());
  // The size is restored before centring, because centring uses the frame's current size.
  RestoreWindowSize(*windows.SecretForm);
  CenterOnScreen(*windows.SecretForm);
  windows.SecretForm->show();
  return app.exec();
}
