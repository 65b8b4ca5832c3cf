// The commands on the central view's image.

#include <QLineEdit>
#include <algorithm>

#include "app/KeyForm.h"
#include "app/SecretForm.h"
#include "app/SystemText.h"
#include "platform/UiServices.h"
#include "proc/HiddenData.h"
#include "proc/ImageSeal.h"
#include "proc/SealKey.h"
#include "widgets/ImageView.h"

namespace {

const QString kWarningCaption = QStringLiteral("Warning");
const QString kTextBoxTip = QStringLiteral("Write or Read Hidden Text");
const QString kDecryptCaption = QStringLiteral("Decrypt");

}  // namespace

// Room comes from HiddenDataRoom of the view's size, and usage is the byte count after
// ToSystemText, so encoded bytes are counted, not characters. An empty view or a negative room
// counts as 0. For example, a room of 100 and a 120-byte text adds the "too long" note.
QString TSecretForm::TextRoomText() const {
  const TPxBitmap& image = ImageView1->ViewBitmap();
  const std::int32_t room = ImageView1->IsViewEmpty() ? 0 : std::max(0, HiddenDataRoom(image.Width(), image.Height()));
  const auto used = static_cast<qint64>(ToSystemText(Edit1->text()).size());
  QString text = QStringLiteral("Room for hidden text: %1 bytes; this text takes %2").arg(room).arg(used);
  if (used > room) text += QStringLiteral(" - too long for this image");
  return text;
}

// The tooltip is refreshed on every call; the status line changes only when asked.
void TSecretForm::ShowTextRoom(bool onStatusLine) {
  const QString room = TextRoomText();
  Edit1->setToolTip(kTextBoxTip + QLatin1Char('\n') + room);
  if (onStatusLine) SetStatus(room);
}

// Without a key dialog, every command works with an empty keyword.
std::string TSecretForm::Keyword() const { return keyForm_ != nullptr ? keyForm_->Keyword() : std::string(); }

void TSecretForm::bt_CryptClick() {
  // Sealing needs both a key dialog and its checked box. Otherwise the compatible cipher runs with
  // whatever Keyword gives, which may be empty.
  if (keyForm_ != nullptr && keyForm_->Seal()) {
    TPxSealKeyring keys(Keyword());
    ImageView1->ViewProc().Seal(keys.SealingKey());
  } else {
    ImageView1->ViewProc().Encrypt(Keyword());
  }
  // Either branch leaves protected pixels in the view; bt_AddToOutputClick copies this flag into
  // the output entry it adds.
  viewGuarded_ = true;
}

void TSecretForm::bt_DecryptImageClick() {
  // A refused outcome returns early, leaving the text box and the guard flag untouched.
  TPxSealKeyring keys(Keyword());
  const TPxDecryptOutcome outcome = ImageView1->ViewProc().DecryptAny(keys);
  if (outcome == TPxDecryptOutcome::Refused) {
    services_.messages.Show(this, QStringLiteral("The image was not decrypted: %1.").arg(QString::fromUtf8(kSealRefusedText)),
                            kDecryptCaption, TMessageIcon::Warning);
    return;
  }
  // The hidden text is read only after decrypting, so the box shows what the opened image carries.
  Edit1->setText(FromSystemText(ImageView1->ViewProc().ReadHiddenText()));
  // Plain pixels again after a seal opened; the compatible cipher cannot
  // tell, so what it gives stays guarded.
  viewGuarded_ = (outcome == TPxDecryptOutcome::Compatible && viewGuarded_) || !Edit1->text().isEmpty();
}

void TSecretForm::bt_AddHiddenClick() {
  if (Edit1->text().isEmpty()) return;
  if (ImageView1->IsViewEmpty()) return;  // no room at all; nothing the user made is lost
  const std::string text = ToSystemText(Edit1->text());
  // Capacity and text size are both in bytes. For example, a capacity of 50 with a 60-byte text
  // shows the warning, and a negative capacity is shown as 0.
  const std::int64_t room = ImageView1->ViewProc().HiddenDataCapacity();
  if (static_cast<std::int64_t>(text.size()) > room) {
    // A cut-off text would be lost without a word: refuse it instead.
    services_.messages.Show(this,
                            QStringLiteral("The text is too long for this image: it holds at most %1 bytes of text, "
                                           "the text takes %2. Nothing was hidden.")
                                .arg(std::max<std::int64_t>(room, 0))
                                .arg(text.size()),
                            kWarningCaption, TMessageIcon::Warning);
    return;
  }
  ImageView1->ViewProc().WriteHiddenText(text);
  viewGuarded_ = true;
}

void TSecretForm::bt_RemoveHiddenTextClick() {
  // The box is cleared as well, so it does not keep showing removed text. viewGuarded_ is left as
  // it was.
  ImageView1->ViewProc().RemoveHiddenText();
  Edit1->clear();
}

void TSecretForm::bt_KeyClick() {
  // The dialog is modal and returns nothing; the keyword and the seal choice are read from it
  // later.
  if (keyForm_ != nullptr) keyForm_->exec();
}
