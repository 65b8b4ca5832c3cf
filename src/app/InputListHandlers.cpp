// The input list: open, paste, remove, and showing the selected entry.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/FileFilters.h"
#include "app/SecretForm.h"
#include "app/SystemText.h"
#include "platform/UiServices.h"
#include "widgets/BitmapImage.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

const QString kLoadingText = QStringLiteral("Loading Images...");
constexpr TColor kPlainCaption = 0xFFFFFF;
constexpr TColor kFrameCaption = 0xC0DCC0;  // pale green: one frame of several
constexpr std::string_view kFrameWord = "frame";

// Top captions of the entries a file added: its name, or one per frame.
void AppendFileNames(std::vector<std::string>& names, const std::string& fileName, int added) {
  if (added == 1) {
    names.push_back(fileName);
    return;
  }
  for (int frame = 1; frame <= added; ++frame) names.push_back(fileName + " - frame " + std::to_string(frame));
}

}  // namespace

void TSecretForm::bt_OpenImageClick() {
  TFileDialogRequest request = OpenImageRequest();
  request.directory = LastFolder(TDialogFolder::Open);
  const std::optional<QString> chosen = ChooseFile(services_.dialogs, this, request);
  if (!chosen) return;
  RememberFolder(TDialogFolder::Open, *chosen);
  LoadInputFiles({*chosen});
}

void TSecretForm::LoadInputFiles(const QStringList& files) {
  SetStatus(kLoadingText);
  std::vector<std::string> names;
  for (int i = 0; i < ImageMView1->EntryCount(); ++i) names.push_back(ImageMView1->TopCaption(i).Text);

  ProgressBar2->setMaximum(static_cast<int>(files.size()));
  ProgressBar2->show();
  int k = 0;
  for (const QString& file : files) {
    ++k;
    if (file.isEmpty()) continue;
    const int before = ImageMView1->EntryCount();
    ProgressBar2->setValue(k);
    ImageMView1->ClearSelection();
    TImageMIO& io = ImageMView1->MultiIO();
    io.LoadFile(file.toStdString());
    const int added = ImageMView1->EntryCount() - before;
    // A file that gave nothing at all is an error of the loader.
    if (added == 0 && io.Aborting && !io.LastError().empty()) throw std::runtime_error(io.LastError());
    QCoreApplication::processEvents();
    AppendFileNames(names, QFileInfo(file).fileName().toStdString(), added);
  }

  ImageMView1->SetShowCaptions(true);
  for (int i = 0; i < ImageMView1->EntryCount() && i < static_cast<int>(names.size()); ++i) {
    TPxMText& top = ImageMView1->TopCaption(i);
    top.Text = names[static_cast<std::size_t>(i)];
    top.BackColor = top.Text.find(kFrameWord) != std::string::npos ? kFrameCaption : kPlainCaption;
    TPxMText& bottom = ImageMView1->BottomCaption(i);
    bottom.Text = std::to_string(ImageMView1->EntryWidth(i)) + " x " + std::to_string(ImageMView1->EntryHeight(i));
    bottom.BackColor = kPlainCaption;
  }
  ImageMView1->Update();
  ImageMView1->SelectLast();
  ImageView1->update();
  ImageMView1ImageSelect(ImageMView1->SelectedIndex());

  ProgressBar2->hide();
  ProgressBar2->setValue(0);
  SetStatus(QString());
}

void TSecretForm::bt_PasteToInputPaletteClick() {
  if (!services_.clipboard.HasImage()) return;
  TPxBitmap image;
  if (!ImageToBitmap(services_.clipboard.Image(), image)) return;
  ImageMView1->ClearSelection();
  const int index = ImageMView1->AppendEntry();
  ImageMView1->SetEntryImage(index, image);
  TPxMText& top = ImageMView1->TopCaption(index);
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
  ClearView();
  if (ImageMView1->EntryCount() > 0) ImageMView1ImageSelect(ImageMView1->SelectedIndex());
}

void TSecretForm::ImageMView1ImageSelect(int /*index*/) {
  const std::unique_ptr<TPxBitmap> selected = ImageMView1->SelectedBitmap();
  if (!selected) return;
  ShowInView(*selected);
  Edit1->setText(FromSystemText(ImageView1->ViewProc().ReadHiddenText()));
  viewGuarded_ = !Edit1->text().isEmpty();
}
