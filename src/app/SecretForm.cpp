/*
 * Builds the main window in a fixed order, then handles its life cycle, file drops, status line,
 * dialogs and the help strip. The constructor creates the controls, wires their events and adds
 * shortcuts before it runs the creation handler, since each step needs the widgets the step before
 * it made. Button clicks and dropped files run through RunHandler with the messages service. The
 * help strip is refilled from HelpText whenever the pointer enters or leaves a control.
 */
#include "app/SecretForm.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QShowEvent>
#include <QUrl>

#include "app/AboutBox.h"
#include "app/AppSettings.h"
#include "app/ErrorHandler.h"
#include "app/HelpDocument.h"
#include "app/SplashDelay.h"
#include "platform/UiServices.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"
#include "widgets/Panel.h"
#include "widgets/RichTextView.h"

TSecretForm::TSecretForm(TUiServices& services, QString executableDir, QWidget* parent)
    : QWidget(parent), services_(services), executableDir_(std::move(executableDir)) {
  CreateControls();
  WireEvents();
  CreateShortcuts();
  FormCreate();
}

TSecretForm::~TSecretForm() = default;

void TSecretForm::Run(void (TSecretForm::*handler)()) {
  // Binds the member-function pointer to this inside a lambda, so RunHandler can call any
  // parameterless handler.
  RunHandler(services_.messages, this, [this, handler] { (this->*handler)(); });
}

// ---- Life cycle -------------------------------------------------------------

void TSecretForm::FormCreate() {
  SplashDelay(services_.ticks);
  ApplyCreationSettings();
}

void TSecretForm::FormShow() { ClearView(); }

void TSecretForm::FormCloseQuery(bool& /*canClose*/) {
  for (int i = 0; i < ImageMView1->EntryCount(); ++i) ImageMView1->DropCachedImage(i);
  ImageMView1->RemoveAll();
}

void TSecretForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window;
  // only a show the program triggers clears the view.
  if (!event->spontaneous()) FormShow();
}

void TSecretForm::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  // FormCloseQuery as shown leaves canClose at true, so the window size is saved and the close is
  // accepted.
  FormCloseQuery(canClose);
  if (canClose) {
    SaveWindowSize(*this);
    event->accept();
  } else {
    event->ignore();
  }
}

void TSecretForm::ClearView() {
  // The view is emptied, so it no longer holds guarded pixels or text.
  viewGuarded_ = false;
  ImageView1->FillBackground();
  ImageView1->ResetView();
  ImageView1->Update();
  ShowTextRoom(false);
}

void TSecretForm::ShowInView(const TPxBitmap& bitmap) {
  ImageView1->ViewBitmap().Assign(bitmap);
  ImageView1->Update();
  ShowTextRoom(false);
}

// ---- Dropped files ------------------------------------------------------------

namespace {

// The local files among dropped addresses; folders and remote addresses
// are left out.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

void TSecretForm::AcceptFileDrops(QWidget* target) {
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

bool TSecretForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Drag enter and drag move are both handled as QDragMoveEvent, the base of the enter event;
      // ignoring a drag with no local files shows the no-drop cursor, and returning true keeps the
      // event from the target widget.
      if (DroppedFiles(drag->mimeData()).isEmpty()) {
        drag->ignore();
      } else {
        drag->acceptProposedAction();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList files = DroppedFiles(drop->mimeData());
      if (files.isEmpty()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      RunHandler(services_.messages, this, [this, &files] { LoadInputFiles(files); });
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TSecretForm::SetStatus(const QString& text) {
  Panel5->SetCaption(text);
  // repaint paints at once, so the text shows even while a long task keeps the event loop busy.
  Panel5->repaint();
}

// ---- About, help, exit --------------------------------------------------------

void TSecretForm::bt_AboutClick() {
  if (aboutBox_ != nullptr) aboutBox_->exec();
}

void TSecretForm::bt_HelpClick() {
  OpenHelpDocument(services_.shell, services_.messages, this, HelpDocumentPath(executableDir_));
}

void TSecretForm::bt_ExitClick() { close(); }

// ---- Help panel -------------------------------------------------------------

void TSecretForm::ShowHelp(THelpTopic topic) {
  HelpTextView->ClearText();
  for (const THelpPiece& piece : HelpText(topic)) {
    if (piece.sameLine) {
      HelpTextView->AddSameLine(piece.text, piece.style);
    } else {
      HelpTextView->AddNewLine(piece.text, piece.style);
    }
  }
  HelpTextView->FormatText();
  HelpTextView->update();
}

void TSecretForm::ShowDefaultHelp() { ShowHelp(THelpTopic::Default); }
