// The input list: open, paste, remove, and showing the selected entry.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/AppTitle.h"
#include "app/FileFilters.h"
#include "app/SecretForm.h"
#include "app/SystemText.h"
#include "platform/UiServices.h"
#include "widgets/BitmapImage.h"
#include "widgets/FileTypeIcon.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

const QString kLoadingText = QStringLiteral("Loading Images...");
const QString kUnreadText = QStringLiteral("These files could not be opened:\n");
const QString kPartlyReadText = QStringLiteral("Not every frame of these files was opened:\n");
// Top-caption backgrounds: entries whose caption contains kFrameWord get the pale green one, all
// others white.
constexpr TColor kPlainCaption = 0xFFFFFF;
constexpr TColor kFrameCaption = 0xC0DCC0;  // pale green: one frame of several
constexpr std::string_view kFrameWord = "frame";

// Top captions of the entries a file added: its name, or one per frame.
void AppendFileNames(std::vector<std::string>& names, const std::string& fileName, int added) {
  // One entry keeps the plain file name. Several entries get numbered frames: three entries from
  // clip.gif become "clip.gif - frame 1" to "clip.gif - frame 3". Zero added pushes no name, which
  // keeps names aligned with entries.
  if (added == 1) {
    names.push_back(fileName);
    return;
  }
  for (int frame = 1; frame <= added; ++frame) names.push_back(fileName + " - frame " + std::to_string(frame));
}

// Why a file failed, naming it.
QString FailureLine(const QString& file, const std::string& error) {
  // An empty error becomes a generic reason. The file's name is prefixed only when the reason does
  // not already contain the full path.
  const QString why = FromSystemText(error.empty() ? "no image found" : error);
  return why.contains(file) ? why : QFileInfo(file).fileName() + QStringLiteral(": ") + why;
}

}  // namespace

// A file that gave one empty entry shows the icon of an unreadable file.
void TSecretForm::MarkUnreadEntry(int index, const QString& file) {
  // Only an entry of zero width counts as empty; a decoded image keeps its pixels.
  if (ImageMView1->EntryWidth(index) > 0) return;
  TPxBitmap icon;
  // If the icon does not convert, the empty entry is left as it is.
  if (ImageToBitmap(UnreadableFileIcon(QFileInfo(file).suffix()), icon)) {
    ImageMView1->SetEntryImage(index, icon);
  }
}

void TSecretForm::bt_OpenImageClick() {
  TFileDialogRequest request = OpenImageRequest();
  request.directory = LastFolder(TDialogFolder::Open);
  const std::vector<QString> chosen = ChooseFiles(services_.dialogs, this, request);
  // A cancelled dialog changes nothing, not even the remembered folder.
  if (chosen.empty()) return;
  RememberFolder(TDialogFolder::Open, chosen.front());
  LoadInputFiles(QStringList(chosen.begin(), chosen.end()));
}

void TSecretForm::LoadInputFiles(const QStringList& files) {
  SetStatus(kLoadingText);
  std::vector<std::string> names;
  // Existing captions are gathered first because the caption loop below rewrites every entry from
  // this list.
  for (int i = 0; i < ImageMView1->EntryCount(); ++i) names.push_back(ImageMView1->TopCaption(i).Text);

  QStringList failures;
  QStringList notices;  // frames left out of a video
  ProgressBar2->setMaximum(static_cast<int>(files.size()));
  ProgressBar2->show();
  int k = 0;
  for (const QString& file : files) {
    ++k;
    // An empty name is skipped after k is bumped, so the bar still counts it.
    if (file.isEmpty()) continue;
    const int before = ImageMView1->EntryCount();
    ProgressBar2->setValue(k);
    ImageMView1->ClearSelection();
    TImageMIO& io = ImageMView1->MultiIO();
    io.LoadFile(file.toStdString());
    // The entries this file added, found by comparing counts; a multi-frame file can add several.
    const int added = ImageMView1->EntryCount() - before;
    // A file fails when the loader aborted or added nothing. An abort that still added one entry
    // is both listed here and given the icon below.
    if (io.Aborting || added == 0) failures << FailureLine(file, io.LastError());
    if (!io.LastNotice().empty()) notices << FailureLine(file, io.LastNotice());
    // The icon goes to index before, the first entry this file added.
    if (io.Aborting && added == 1) MarkUnreadEntry(before, file);
    // Lets the window and the progress bar repaint between files of a long batch.
    QCoreApplication::processEvents();
    AppendFileNames(names, QFileInfo(file).fileName().toStdString(), added);
  }

  ImageMView1->SetShowCaptions(true);
  // Both bounds are checked, so a length mismatch between names and entries cannot index past
  // either.
  for (int i = 0; i < ImageMView1->EntryCount() && i < static_cast<int>(names.size()); ++i) {
    TPxMText& top = ImageMView1->TopCaption(i);
    top.Text = names[static_cast<std::size_t>(i)];
    // The colour is chosen by substring, so any caption containing "frame", including a plain file
    // name, gets the pale green.
    top.BackColor = top.Text.find(kFrameWord) != std::string::npos ? kFrameCaption : kPlainCaption;
    TPxMText& bottom = ImageMView1->BottomCaption(i);
    bottom.Text = std::to_string(ImageMView1->EntryWidth(i)) + " x " + std::to_string(ImageMView1->EntryHeight(i));
    bottom.BackColor = kPlainCaption;
  }
  ImageMView1->Update();
  ImageMView1->SelectLast();
  ImageView1->update();
  // Shows the selected entry in the central view and loads its hidden text into the box.
  ImageMView1ImageSelect(ImageMView1->SelectedIndex());

  ProgressBar2->hide();
  ProgressBar2->setValue(0);
  SetStatus(QString());
  // Failures and partial reads are reported after the bar is hidden, each in its own box.
  if (!failures.isEmpty()) {
    services_.messages.Show(this, kUnreadText + failures.join(QLatin1Char('\n')), kAppTitle,
                            TMessageIcon::Warning);
  }
  if (!notices.isEmpty()) {
    services_.messages.Show(this, kPartlyReadText + notices.join(QLatin1Char('\n')), kAppTitle,
                            TMessageIcon::Warning);
  }
}

void TSecretForm::bt_PasteToInputPaletteClick() {
  // No clipboard image, or one that does not convert, adds nothing.
  if (!services_.clipboard.HasImage()) return;
  TPxBitmap image;
  if (!ImageToBitmap(services_.clipboard.Image(), image)) return;
  ImageMView1->ClearSelection();
  const int index = ImageMView1->AppendEntry();
  ImageMView1->SetEntryImage(index, image);
  TPxMText& top = ImageMView1->TopCaption(index);
  // Numbered by position; the fourth entry becomes "Input Image 4".
  top.Text = "Input Image " + std::to_string(index + 1);
  top.BackColor = kPlainCaption;
  TPxMText& bottom = ImageMView1->BottomCaption(index);
  bottom.Text = "Clipboard";
  bottom.BackColor = kPlainCaption;
  ImageMView1->SelectLast();
  ImageMView1ImageSelect(index);
}

void TSecretForm::bt_DeleteInputImagesClick() {
  if (ImageMView1->EntryCount() == 0) return;
  ImageMView1->DeleteSelected();
  // The view is cleared even if nothing was selected. It is refilled from the remaining selection
  // only when entries are left.
  ClearView();
  if (ImageMView1->EntryCount() > 0) ImageMView1ImageSelect(ImageMView1->SelectedIndex());
}

void TSecretForm::ImageMView1ImageSelect(int /*index*/) {
  // Works from the list's current selection; the index argument is not used.
  const std::unique_ptr<TPxBitmap> selected = ImageMView1->SelectedBitmap();
  if (!selected) return;
  ShowInView(*selected);
  Edit1->setText(FromSystemText(ImageView1->ViewProc().ReadHiddenText()));
  // An image that carries hidden text starts out guarded, so its output copy goes through the
  // protection check when saved.
  viewGuarded_ = !Edit1->text().isEmpty();
}
