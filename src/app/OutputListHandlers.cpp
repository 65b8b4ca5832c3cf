// The output list: add, delete, copy, save and the save's progress.

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <string>

#include "app/AppSettings.h"
#include "app/FileFilters.h"
#include "app/SecretForm.h"
#include "formats/FileFormats.h"
#include "formats/ListFileNames.h"
#include "platform/UiServices.h"
#include "proc/ProtectionSurvival.h"
#include "widgets/BitmapImage.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

// Only this extension, compared case-sensitively, saves one multi-page file.
const QString kSaveFailedCaption = QStringLiteral("Save failed");
const QString kProtectionLossCaption = QStringLiteral("Protection would be lost");

// An extension that no format knows writes nothing and says nothing.
bool HasKnownExtension(const std::string& path) {
  // The extension of the path is looked up among known formats. A failed save is reported only
  // when one is found.
  return FormatInfoByExtension(ExtractLowerExt(path, false)) != nullptr;
}

}  // namespace

void TSecretForm::bt_AddToOutputClick() {
  // An empty view adds nothing.
  if (ImageView1->IsViewEmpty()) return;
  ImageMView2->ClearSelection();
  ImageMView2->AppendBitmapEntry(ImageView1->ViewBitmap());
  // Pads the flags with false up to the entries before the new one, so flag i always belongs to
  // entry i.
  outputGuarded_.resize(static_cast<std::size_t>(ImageMView2->EntryCount() - 1), false);
  // The new entry takes the view's guard state as it was at this moment.
  outputGuarded_.push_back(viewGuarded_);
  // Every caption is renumbered. After deleting entry 2 of 3, the old third entry becomes "Output
  // Image 2".
  for (int i = 0; i < ImageMView2->EntryCount(); ++i) {
    TPxMText& caption = ImageMView2->BottomCaption(i);
    caption.Text = "Output Image " + std::to_string(i + 1);
    caption.Transparent = true;
  }
  ImageMView2->Update();
}

void TSecretForm::SpeedButton5Click() {
  if (ImageMView2->EntryCount() == 0) return;
  std::vector<bool> kept;
  for (int i = 0; i < ImageMView2->EntryCount(); ++i) {
    // Flags of unselected entries are kept in order, matching the entries DeleteSelected leaves.
    if (!ImageMView2->IsSelected(i)) kept.push_back(IsGuardedOutput(i));
  }
  ImageMView2->DeleteSelected();
  outputGuarded_ = std::move(kept);
}

bool TSecretForm::IsGuardedOutput(int index) const {
  // An index outside the flag list counts as unguarded.
  return index >= 0 && static_cast<std::size_t>(index) < outputGuarded_.size() &&
         outputGuarded_[static_cast<std::size_t>(index)];
}

// Every selected entry is written in the format of the path's extension.
bool TSecretForm::ConfirmProtectionLoss(const std::string& path) {
  TImageMIO& io = ImageMView2->MultiIO();
  for (int i = 0; i < ImageMView2->EntryCount(); ++i) {
    // Only selected, guarded entries are checked.
    if (!ImageMView2->IsSelected(i) || !IsGuardedOutput(i)) continue;
    const std::string why = ProtectionLossReasonForFile(path, *io.ParamsAt(i), ImageMView2->List().EntryImage(i));
    // An empty reason means this format keeps the entry's bytes.
    if (why.empty()) continue;
    // The first entry that would lose protection asks once, and the answer decides the whole save;
    // later entries are not checked.
    return services_.messages.Confirm(
        this,
        QStringLiteral("Output Image %1 holds encrypted pixels or hidden text, and this format would change its "
                       "bytes (%2): it could never be decrypted or read again.\n\nSave to BMP, TIFF or PNG to "
                       "keep it, or save anyway?")
            .arg(i + 1)
            .arg(QString::fromStdString(why)),
        kProtectionLossCaption, QStringLiteral("Save anyway"));
  }
  return true;
}

void TSecretForm::bt_CopyFromOutputPaletteClick() {
  // Needs a selection; only the entry at the current selected index is copied.
  if (ImageMView2->EntryCount() == 0 || ImageMView2->SelectedIndex() < 0) return;
  services_.clipboard.SetImage(BitmapToImage(*ImageMView2->EntryBitmap(ImageMView2->SelectedIndex())));
}

void TSecretForm::ImageMView2Progress(int percent) { ProgressBar2->setValue(percent); }

void TSecretForm::ReportSaveFailure(const std::string& why) {
  services_.messages.Show(this, QString::fromStdString(why), kSaveFailedCaption, TMessageIcon::Error);
}

void TSecretForm::bt_SaveAsClick() {
  if (ImageMView2->EntryCount() == 0) return;
  // The bar is shown before the dialog, so every early return below hides it again.
  ProgressBar2->show();
  TFileDialogRequest request = SaveImageRequest();
  request.directory = LastFolder(TDialogFolder::Save);
  const std::optional<QString> chosen = ChooseFile(services_.dialogs, this, request);
  if (!chosen) {
    ProgressBar2->hide();
    return;
  }
  // The folder is remembered even if the protection question then cancels the save.
  RememberFolder(TDialogFolder::Save, *chosen);
  const QFileInfo target(*chosen);
  const std::string path = chosen->toStdString();
  if (!ConfirmProtectionLoss(path)) {
    ProgressBar2->hide();
    return;
  }
  // A multi-page format writes all pages into one file; any other extension saves entries one by
  // one.
  if (const TPxFormatDeclaration* format = MultiPageFormatOfName(path)) {
    TImageMIO& io = ImageMView2->MultiIO();
    io.SavePagesFile(path, true, *format);  // throws when the file cannot be created
    // An aborted multi-page save reports the writer's last error.
    if (io.Aborting) ReportSaveFailure(io.LastError());
  } else {
    auto save = [this](int index, const std::string& file) {
      std::string error;
      // A failed write whose extension no format knows stays silent.
      if (!ImageMView2->SaveEntryToFile(index, file, &error) && HasKnownExtension(file)) ReportSaveFailure(error);
    };
    // A single selected entry is written to the chosen path as it is.
    if (ImageMView2->SelectedCount() == 1) {
      save(ImageMView2->SelectedIndex(), path);
    } else {
      // With nothing selected, this branch runs but writes no file.
      const QString dir = target.path();
      const QString name = target.fileName();
      int n = 0;
      for (int i = 0; i < ImageMView2->EntryCount(); ++i) {
        if (!ImageMView2->IsSelected(i)) continue;
        ++n;
        // Several selections get numbered names in the chosen folder. Choosing pic.png with
        // entries 2 and 5 selected writes 1_pic.png and 2_pic.png.
        save(i, QDir(dir).filePath(QString::number(n) + QLatin1Char('_') + name).toStdString());
      }
    }
  }
  ProgressBar2->hide();
}
