// Enhanced Metafiles played by our own code: the common drawing records
// (mapping, pens and brushes, lines, rectangles, ellipses, polygons and
// device-independent pictures) on a white raster of the file's frame at
// 96 dpi. Other records are skipped. Every record's size is checked against
// the data, the raster's size is capped and the drawing has a deadline.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteCursor.h"
#include "codecs/metafile/Metafile.h"
#include "codecs/metafile/MetafileCanvas.h"

namespace {

// Input over this size is refused before reading; the side and pixel caps bound the raster the
// header may ask for, and the drawing time bounds the work the records may cause.
constexpr std::int64_t kMaxFileBytes = std::int64_t{64} << 20;
constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{32} << 20;
constexpr auto kMaxDrawingTime = std::chrono::seconds(20);
constexpr double kHundredthsOfMmPerInch = 2540;
// Every record starts with a 4-byte type and a 4-byte size that includes these 8 bytes.
constexpr std::size_t kRecordHeader = 8;
// The smallest header record accepted; ReadHeader takes all its fields from within these bytes.
constexpr std::size_t kHeaderSize = 88;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
// A handle with this bit set names a stock object by its low bits rather than a slot of objects_.
constexpr std::uint32_t kStockObject = 0x80000000;
// objects_ is capped at this many slots whatever handle count the header gives.
constexpr std::uint32_t kMaxHandles = 65535;
constexpr TColor kWhite = 0xFFFFFF;
constexpr int kRgbBytes = 3;

// The record types Draw acts on, plus the header and end-of-file records handled by ReadHeader and
// Play; any other type is skipped.
enum Record : std::uint32_t {
  emrHeader = 1,
  emrPolygon = 3,
  emrPolyline = 4,
  emrSetWindowExtEx = 9,
  emrSetWindowOrgEx = 10,
  emrSetViewportExtEx = 11,
  emrSetViewportOrgEx = 12,
  emrEof = 14,
  emrSetMapMode = 17,
  emrSetPolyFillMode = 19,
  emrMoveToEx = 27,
  emrSelectObject = 37,
  emrCreatePen = 38,
  emrCreateBrushIndirect = 39,
  emrDeleteObject = 40,
  emrEllipse = 42,
  emrRectangle = 43,
  emrLineTo = 54,
  emrBitBlt = 76,
  emrStretchDIBits = 81,
  emrPolygon16 = 86,
  emrPolyline16 = 87,
};

// Only the isotropic and anisotropic modes apply the window-to-viewport scaling in Map; every
// other mode maps logical units one to one.
constexpr std::uint32_t kMapText = 1;
constexpr std::uint32_t kMapIsotropic = 7;
constexpr std::uint32_t kMapAnisotropic = 8;
constexpr std::uint32_t kWindingFill = 2;
constexpr std::uint32_t kNullStyle = 5;  // PS_NULL of a pen, BS_NULL of a brush is 1
constexpr std::uint32_t kBrushNull = 1;
// Raster operations that BitBlt turns into a plain fill when its record carries no picture.
constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;
constexpr std::uint32_t kPatCopy = 0x00F00021;

// A pen or a brush; a null one draws nothing.
struct GdiObject {
  // Tells Select whether the object replaces the current pen or the current brush.
  bool pen = false;
  bool null = false;
  TColor colour = 0;
  // In reference device pixels, clamped to 1..1024 for created pens; brushes leave it unused.
  int width = 1;
};

// Indices 0 to 4 are solid brushes, 5 a null brush, 6 and 7 solid pens and 8 a null pen; any other
// index yields nothing, which Select treats as no change.
std::optional<GdiObject> StockObject(std::uint32_t index) {
  switch (index) {
    case 0: return GdiObject{false, false, 0xFFFFFF, 0};
    case 1: return GdiObject{false, false, 0xC0C0C0, 0};
    case 2: return GdiObject{false, false, 0x808080, 0};
    case 3: return GdiObject{false, false, 0x404040, 0};
    case 4: return GdiObject{false, false, 0x000000, 0};
    case 5: return GdiObject{false, true, 0, 0};
    case 6: return GdiObject{true, false, 0xFFFFFF, 1};
    case 7: return GdiObject{true, false, 0x000000, 1};
    case 8: return GdiObject{true, true, 0, 1};
    default: return std::nullopt;
  }
}

// Serves for both origins and extents; the default of 1 keeps Map's division by the window extent
// defined before any extent record.
struct Extent {
  double x = 1;
  double y = 1;
};

class EmfPlayer {
 public:
  EmfPlayer(TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : bitmap_(bitmap), params_(params), progress_(progress), canvas_(bitmap) {}

  // Records are walked from the end of the header: each size is checked before its body is parsed,
  // Draw works on a cursor limited to that body, and the deadline is tested after every record.
  // The loop ends at the end-of-file record, the end of the data or an abort.
  void Play(std::span<const std::uint8_t> data) {
    data_ = data;
    if (!ReadHeader() || !Allocate()) return;
    canvas_.SetDeadline(std::chrono::steady_clock::now() + kMaxDrawingTime);
    std::size_t at = header_;
    // Counting starts at 2 because the header is record 1, so messages give the record's place in
    // the file.
    for (int index = 2; at < data_.size() && !progress_.IsAborting(); ++index) {
      TPxByteCursor head(data_.subspan(at));
      const std::uint32_t type = head.U32LE();
      const std::uint32_t size = head.U32LE();
      // The size must cover the 8-byte header, keep 4-byte alignment and fit in what is left: with
      // 40 bytes left, a record claiming 44 is refused. As at is below data_.size(), the
      // subtraction cannot wrap.
      if (!head.Ok() || size < kRecordHeader || size % 4 != 0 || size > data_.size() - at) {
        Fail("record " + std::to_string(index) + " is damaged");
        return;
      }
      if (type == emrEof) break;
      // Draw gets both the body after type and size and the whole record, because the picture
      // offsets of StretchDIBits and BitBlt records count from the record's start.
      TPxByteCursor record(data_.subspan(at + kRecordHeader, size - kRecordHeader));
      if (!Draw(type, record, data_.subspan(at, size))) {
        Fail("record " + std::to_string(index) + " (type " + std::to_string(type) + ") is damaged");
        return;
      }
      // Turns an expired deadline into a failure rather than going on to the next record.
      if (canvas_.Late()) {
        Fail("drawing took too long");
        return;
      }
      at += size;
    }
    // Reached when the loop ends by the end-of-file record, the end of the data or an abort.
    FillMetafileParams(params_, width_, height_);
  }

 private:
  bool ReadHeader();
  bool Allocate();
  bool Draw(std::uint32_t type, TPxByteCursor& r, std::span<const std::uint8_t> whole);
  bool Points(TPxByteCursor& r, bool shortPoints, bool closed);
  bool Shape(TPxByteCursor& r, bool ellipse);
  bool CreateObject(TPxByteCursor& r, bool pen);
  bool Select(TPxByteCursor& r);
  bool Delete(TPxByteCursor& r);
  bool StretchDib(TPxByteCursor& r, std::span<const std::uint8_t> whole);
  bool BitBlt(TPxByteCursor& r, std::span<const std::uint8_t> whole);
  bool Dib(std::span<const std::uint8_t> whole, std::uint32_t offInfo, std::uint32_t infoSize,
           std::uint32_t offBits, std::uint32_t bitsSize, std::vector<std::uint8_t>& bgr,
           int& width, int& height);
  void Outline(const std::vector<TPxCanvasPoint>& points, bool closed);
  void FillAndOutline(const std::vector<TPxCanvasPoint>& points);
  TPxCanvasPoint Map(double x, double y) const;
  TPxCanvasPoint MapSize(double cx, double cy) const;
  void Fail(const std::string& why) { progress_.Fail("Enhanced Metafile: " + why); }

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  TPxMetafileCanvas canvas_;
  std::span<const std::uint8_t> data_;
  // Play starts reading records at this offset.
  std::size_t header_ = 0;  // bytes of the header record
  int width_ = 0;
  int height_ = 0;
  // Reference device pixels to raster pixels.
  double scaleX_ = 1;
  double scaleY_ = 1;
  // In reference device pixels: the top-left corner of the frame or bounds, subtracted in Map
  // before scaling.
  double originX_ = 0;
  double originY_ = 0;
  // Starting in text mode means window and viewport extents are ignored until a map-mode record
  // selects isotropic or anisotropic.
  std::uint32_t mapMode_ = kMapText;
  Extent windowOrg_{0, 0};
  Extent windowExt_;
  Extent viewportOrg_{0, 0};
  Extent viewportExt_;
  // True for winding fill, false for alternate (even-odd) fill; passed on to FillPolygon.
  bool winding_ = false;
  // Already in raster pixels, set by MoveToEx and advanced by LineTo.
  TPxCanvasPoint position_;
  // Slots indexed by the handle numbers of create, select and delete records; an empty slot is one
  // never created or already deleted.
  std::vector<std::optional<GdiObject>> objects_;
  // Before any selection: a solid black pen one unit wide and a solid white brush.
  GdiObject pen_{true, false, 0, 1};
  GdiObject brush_{false, false, kWhite, 0};
};

// Reads the fixed fields through a cursor that records whether any read ran past the data, then
// checks everything once.
bool EmfPlayer::ReadHeader() {
  TPxByteCursor h(data_);
  const std::uint32_t type = h.U32LE();
  const std::uint32_t size = h.U32LE();
  const std::int32_t bounds[4] = {h.I32LE(), h.I32LE(), h.I32LE(), h.I32LE()};
  const std::int32_t frame[4] = {h.I32LE(), h.I32LE(), h.I32LE(), h.I32LE()};
  const std::uint32_t signature = h.U32LE();
  h.Skip(12);  // version, bytes, records
  const std::uint32_t handles = h.U16LE();
  h.Skip(14);  // reserved, description, palette entries
  const std::int32_t device[2] = {h.I32LE(), h.I32LE()};
  const std::int32_t millimetres[2] = {h.I32LE(), h.I32LE()};
  // Requiring the size to fit in the data keeps header_, the first record offset, inside data_.
  if (!h.Ok() || type != emrHeader || signature != kSignature || size < kHeaderSize ||
      size % 4 != 0 || size > data_.size()) {
    Fail("the header is damaged");
    return false;
  }
  header_ = size;
  // Handle numbers past this cap make CreateObject fail the record, while Select and Delete ignore
  // them.
  objects_.resize(std::min(handles, kMaxHandles));
  // Reference device pixels per hundredth of a millimetre.
  const double perX = device[0] > 0 && millimetres[0] > 0 ? device[0] / (millimetres[0] * 100.0)
                                                          : kMetafileDpi / kHundredthsOfMmPerInch;
  const double perY = device[1] > 0 && millimetres[1] > 0 ? device[1] / (millimetres[1] * 100.0)
                                                          : kMetafileDpi / kHundredthsOfMmPerInch;
  // The frame (hundredths of a millimetre, inclusive) at 96 dpi; else the
  // bounds (reference pixels, inclusive) as they are.
  const double frameWidth = static_cast<double>(frame[2]) - frame[0];
  const double frameHeight = static_cast<double>(frame[3]) - frame[1];
  if (frameWidth > 0 && frameHeight > 0) {
    // A frame 2540 hundredths of a millimetre wide, one inch, gives w = 96.
    const double w = std::round(frameWidth * kMetafileDpi / kHundredthsOfMmPerInch);
    const double h2 = std::round(frameHeight * kMetafileDpi / kHundredthsOfMmPerInch);
    // Clamping just past kMaxSide keeps the int conversion defined and still lets the size check
    // below refuse the drawing with its size.
    width_ = static_cast<int>(std::clamp(w, 0.0, double{kMaxSide} + 1));
    height_ = static_cast<int>(std::clamp(h2, 0.0, double{kMaxSide} + 1));
    originX_ = frame[0] * perX;
    originY_ = frame[1] * perY;
    // With the examples above, frameWidth * perX is 96 reference pixels spread over 96 raster
    // pixels, so scaleX_ is 1.
    scaleX_ = width_ / (frameWidth * perX);
    scaleY_ = height_ / (frameHeight * perY);
  } else {
    // Bounds are inclusive, hence the + 1: bounds 0 to 99 give 100 pixels, the scale stays 1 and
    // only the origin moves.
    const double w = static_cast<double>(bounds[2]) - bounds[0] + 1;
    const double h2 = static_cast<double>(bounds[3]) - bounds[1] + 1;
    width_ = static_cast<int>(std::clamp(w, 0.0, double{kMaxSide} + 1));
    height_ = static_cast<int>(std::clamp(h2, 0.0, double{kMaxSide} + 1));
    originX_ = bounds[0];
    originY_ = bounds[1];
  }
  // Bounds with right before left clamp to 0 and end here.
  if (width_ <= 0 || height_ <= 0) {
    Fail("the drawing has no size");
    return false;
  }
  // 8000 × 5000 is 40 million pixels, over the 32 Mi cap though each side is within 16384.
  if (width_ > kMaxSide || height_ > kMaxSide || std::int64_t{width_} * height_ > kMaxPixels) {
    Fail("a drawing of " + std::to_string(width_) + " x " + std::to_string(height_) +
         " pixels is too large");
    return false;
  }
  return true;
}

bool EmfPlayer::Allocate() {
  if (!bitmap_.Allocate(width_, height_, px24RGB)) {
    progress_.FailAllocation("Enhanced Metafile", width_, height_);
    return false;
  }
  bitmap_.RemoveAlphaChannel();
  // Each row's pixel bytes are set to 0xFF, so drawing starts on white.
  for (int y = 0; y < height_; ++y) std::fill_n(bitmap_.Scanline(y), width_ * kRgbBytes, 0xFF);
  return true;
}

// Logical units to raster pixels through the window, the viewport and the
// reference device.
TPxCanvasPoint EmfPlayer::Map(double x, double y) const {
  // The window origin is subtracted in logical units, the extent ratio applies only in the scaling
  // modes, then the viewport origin is added, the reference origin subtracted and the raster scale
  // applied. In text mode with zero origins, originX_ 0 and scaleX_ 1, x = 10 maps to 10.
  double dx = x - windowOrg_.x;
  double dy = y - windowOrg_.y;
  if (mapMode_ == kMapIsotropic || mapMode_ == kMapAnisotropic) {
    // The window extent is never zero here: its default is 1 and zero extents are rejected when
    // set.
    dx = dx * viewportExt_.x / windowExt_.x;
    dy = dy * viewportExt_.y / windowExt_.y;
  }
  return {(dx + viewportOrg_.x - originX_) * scaleX_, (dy + viewportOrg_.y - originY_) * scaleY_};
}

// The difference of two mapped points, so origins cancel and only scaling remains; a negative
// result flips the picture.
TPxCanvasPoint EmfPlayer::MapSize(double cx, double cy) const {
  const TPxCanvasPoint a = Map(0, 0);
  const TPxCanvasPoint b = Map(cx, cy);
  return {b.x - a.x, b.y - a.y};
}

bool EmfPlayer::Draw(std::uint32_t type, TPxByteCursor& r, std::span<const std::uint8_t> whole) {
  switch (type) {
    case emrSetWindowExtEx:
    case emrSetViewportExtEx: {
      const Extent e{static_cast<double>(r.I32LE()), static_cast<double>(r.I32LE())};
      if (!r.Ok()) return false;
      // A zero in either component is ignored for both extents; for the window extent it would
      // divide by zero in Map.
      if (e.x != 0 && e.y != 0) (type == emrSetWindowExtEx ? windowExt_ : viewportExt_) = e;
      return true;
    }
    case emrSetWindowOrgEx:
    case emrSetViewportOrgEx: {
      const Extent e{static_cast<double>(r.I32LE()), static_cast<double>(r.I32LE())};
      (type == emrSetWindowOrgEx ? windowOrg_ : viewportOrg_) = e;
      return r.Ok();
    }
    case emrSetMapMode:
      // Any mode value is stored; only the two scaling modes change Map.
      mapMode_ = r.U32LE();
      return r.Ok();
    case emrSetPolyFillMode:
      winding_ = r.U32LE() == kWindingFill;
      return r.Ok();
    case emrMoveToEx: {
      const double x = r.I32LE();
      const double y = r.I32LE();
      // The position is kept in raster pixels so LineTo draws from it without remapping.
      position_ = Map(x, y);
      return r.Ok();
    }
    case emrLineTo: {
      const double x = r.I32LE();
      const double y = r.I32LE();
      if (!r.Ok()) return false;
      const TPxCanvasPoint to = Map(x, y);
      // The pen width, in reference pixels, scales by the horizontal raster scale only; the
      // position advances even with a null pen.
      if (!pen_.null) canvas_.Line(position_, to, pen_.width * std::abs(scaleX_), pen_.colour);
      position_ = to;
      return true;
    }
    case emrRectangle:
      return Shape(r, false);
    case emrEllipse:
      return Shape(r, true);
    case emrPolygon:
      return Points(r, false, true);
    case emrPolyline:
      return Points(r, false, false);
    case emrPolygon16:
      return Points(r, true, true);
    case emrPolyline16:
      return Points(r, true, false);
    case emrCreatePen:
      return CreateObject(r, true);
    case emrCreateBrushIndirect:
      return CreateObject(r, false);
    case emrSelectObject:
      return Select(r);
    case emrDeleteObject:
      return Delete(r);
    case emrStretchDIBits:
      return StretchDib(r, whole);
    case emrBitBlt:
      return BitBlt(r, whole);
    default:
      // Any type not listed above is skipped without failing the drawing.
      return true;  // not drawn
  }
}

// Draws consecutive segments; a closed outline adds the segment back to the first point.
void EmfPlayer::Outline(const std::vector<TPxCanvasPoint>& points, bool closed) {
  if (pen_.null || points.empty()) return;
  const double width = pen_.width * std::abs(scaleX_);
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    canvas_.Line(points[i], points[i + 1], width, pen_.colour);
  // With two points the closing segment would only retrace the one already drawn.
  if (closed && points.size() > 2) canvas_.Line(points.back(), points.front(), width, pen_.colour);
}

void EmfPlayer::FillAndOutline(const std::vector<TPxCanvasPoint>& points) {
  // The fill goes first so the outline stays on top of it.
  if (!brush_.null) canvas_.FillPolygon(points, brush_.colour, winding_);
  Outline(points, true);
}

// The two corners are mapped separately, so the shape follows any flip in the mapping.
bool EmfPlayer::Shape(TPxByteCursor& r, bool ellipse) {
  const double left = r.I32LE();
  const double top = r.I32LE();
  const double right = r.I32LE();
  const double bottom = r.I32LE();
  if (!r.Ok()) return false;
  const TPxCanvasPoint a = Map(left, top);
  const TPxCanvasPoint b = Map(right, bottom);
  if (ellipse) {
    FillAndOutline(EllipsePoints(a, b));
  } else {
    // The corners are listed around the rectangle so the fill sees the four edges of one closed
    // polygon.
    FillAndOutline({a, {b.x, a.y}, b, {a.x, b.y}});
  }
  return true;
}

// Bounds, the point count, then the points (16- or 32-bit coordinates).
bool EmfPlayer::Points(TPxByteCursor& r, bool shortPoints, bool closed) {
  // Bounds are skipped; the points themselves give the shape.
  r.Skip(16);
  const std::uint32_t count = r.U32LE();
  const std::size_t bytes = shortPoints ? 4 : 8;
  // The count must fit in the remaining bytes before memory is reserved: 100 bytes left hold at
  // most 25 16-bit points or 12 32-bit points.
  if (!r.Ok() || count > r.Remaining() / bytes) return false;
  std::vector<TPxCanvasPoint> points;
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    double x = 0;
    double y = 0;
    if (shortPoints) {
      // Reading unsigned and casting keeps the sign of 16-bit coordinates.
      x = static_cast<std::int16_t>(r.U16LE());
      y = static_cast<std::int16_t>(r.U16LE());
    } else {
      x = r.I32LE();
      y = r.I32LE();
    }
    points.push_back(Map(x, y));
  }
  if (closed) FillAndOutline(points);
  else Outline(points, false);
  return r.Ok();
}

// A pen: index, style, width (x, y), colour. A brush: index, style,
// colour, hatch.
bool EmfPlayer::CreateObject(TPxByteCursor& r, bool pen) {
  const std::uint32_t index = r.U32LE();
  const std::uint32_t style = r.U32LE();
  GdiObject object{pen, false, 0, 1};
  if (pen) {
    // Width is clamped to 1..1024 before any scaling, so a width of 0 draws one unit wide.
    object.width = std::max(1, std::min(r.I32LE(), 1024));
    r.Skip(4);
    // The top byte of the colour is dropped.
    object.colour = r.U32LE() & 0xFFFFFF;
    // Only the low four bits of the style are compared, so flag bits above them do not hide a null
    // pen.
    object.null = (style & 0xF) == kNullStyle;
  } else {
    object.colour = r.U32LE() & 0xFFFFFF;
    object.null = style == kBrushNull;
  }
  // A handle beyond objects_ fails the record, unlike Select and Delete, which ignore it.
  if (!r.Ok() || index >= objects_.size()) return false;
  objects_[index] = object;
  return true;
}

bool EmfPlayer::Select(TPxByteCursor& r) {
  const std::uint32_t index = r.U32LE();
  if (!r.Ok()) return false;
  // Stock handles go through StockObject; others read their slot, which may be empty.
  const std::optional<GdiObject> object =
      (index & kStockObject) != 0 ? StockObject(index & ~kStockObject)
      : index < objects_.size()   ? objects_[index]
                                  : std::nullopt;
  // An empty slot or a handle past objects_ also leaves pen and brush as they were.
  if (!object) return true;  // a font, palette or unknown stock object
  (object->pen ? pen_ : brush_) = *object;
  return true;
}

bool EmfPlayer::Delete(TPxByteCursor& r) {
  const std::uint32_t index = r.U32LE();
  // Deleting empties the slot; a pen or brush already selected was copied into pen_ or brush_ and
  // stays in use.
  if (r.Ok() && index < objects_.size()) objects_[index].reset();
  return r.Ok();
}

// A device-independent picture: an info header of at least 40 bytes, its
// colour table, and rows of 1, 4, 8, 24 or 32 bits without compression.
bool EmfPlayer::Dib(std::span<const std::uint8_t> whole, std::uint32_t offInfo,
                    std::uint32_t infoSize, std::uint32_t offBits, std::uint32_t bitsSize,
                    std::vector<std::uint8_t>& bgr, int& width, int& height) {
  // Every offset and size is checked against the whole record, in a form that cannot overflow,
  // before any cursor or pointer is made from them.
  if (offInfo > whole.size() || infoSize > whole.size() - offInfo || offBits > whole.size() ||
      bitsSize > whole.size() - offBits)
    return false;
  TPxByteCursor info(whole.subspan(offInfo, infoSize));
  const std::uint32_t headerSize = info.U32LE();
  const std::int32_t w = info.I32LE();
  const std::int32_t h = info.I32LE();
  // Skips the planes field to reach the bit count.
  info.Skip(2);
  const int bits = info.U16LE();
  const std::uint32_t compression = info.U32LE();
  // Skips the image size and the two resolutions to reach the used-colours count.
  info.Skip(12);
  const std::uint32_t used = info.U32LE();
  // A height of INT32_MIN is refused because its absolute value does not fit in int.
  if (!info.Ok() || headerSize < 40 || headerSize > infoSize || w <= 0 || h == 0 ||
      h == INT32_MIN || compression != 0)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  width = w;
  height = std::abs(h);
  // The same pixel cap as the raster bounds the size of bgr.
  if (std::int64_t{width} * height > kMaxPixels) return false;
  // Rows are padded to 4 bytes: 10 pixels at 4 bits take 5 bytes, giving a stride of 8.
  const std::uint64_t stride =
      (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
  // All rows must fit in the declared bits size, already checked against the record.
  if (stride * height > bitsSize) return false;
  std::vector<std::uint8_t> palette;
  if (bits <= 8) {
    // A used-colours count of 0 means a full table; a larger count is cut to 2^bits entries, so 8
    // bits give at most 256.
    const std::uint32_t entries = used != 0 ? std::min(used, 1u << bits) : 1u << bits;
    // The table follows the header's headerSize bytes and must lie within infoSize, else the
    // cursor fails.
    info.Seek(headerSize);
    const auto table = info.Bytes(std::size_t{entries} * 4);
    if (!info.Ok()) return false;
    palette.assign(table.begin(), table.end());
  }
  bgr.resize(static_cast<std::size_t>(width) * height * kRgbBytes);
  const std::uint8_t* bitsData = whole.data() + offBits;
  for (int y = 0; y < height; ++y) {
    const int fileRow = h > 0 ? height - 1 - y : y;  // bottom-up unless the height is negative
    const std::uint8_t* row = bitsData + stride * fileRow;
    std::uint8_t* out = &bgr[static_cast<std::size_t>(y) * width * kRgbBytes];
    for (int x = 0; x < width; ++x, out += kRgbBytes) {
      if (bits >= 24) {
        // 24- and 32-bit pixels are already stored blue, green, red; the fourth byte of 32-bit
        // pixels is dropped.
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
        std::copy(p, p + kRgbBytes, out);
        continue;
      }
      // Pixels pack from the most significant bits: at 4 bits, pixel 0 is the high nibble with
      // shift 4 and pixel 1 the low one with shift 0.
      const int perByte = 8 / bits;
      const int shift = (perByte - 1 - x % perByte) * bits;
      const std::size_t entry = (row[x / perByte] >> shift) & ((1 << bits) - 1);
      // An index past a short table leaves the pixel at 0, black, as resize filled it.
      if (entry * 4 + 3 > palette.size()) continue;
      std::copy(&palette[entry * 4], &palette[entry * 4] + kRgbBytes, out);
    }
  }
  return true;
}

// Bounds, destination x y, source x y cx cy, the picture's places,
// usage, raster operation, destination cx cy.
bool EmfPlayer::StretchDib(TPxByteCursor& r, std::span<const std::uint8_t> whole) {
  r.Skip(16);
  const double x = r.I32LE();
  const double y = r.I32LE();
  r.Skip(16);
  const std::uint32_t offInfo = r.U32LE();
  const std::uint32_t infoSize = r.U32LE();
  const std::uint32_t offBits = r.U32LE();
  const std::uint32_t bitsSize = r.U32LE();
  // Skips usage and raster operation, so the picture is copied whatever the operation.
  r.Skip(8);
  const double cx = r.I32LE();
  const double cy = r.I32LE();
  if (!r.Ok()) return false;
  std::vector<std::uint8_t> bgr;
  int width = 0;
  int height = 0;
  if (!Dib(whole, offInfo, infoSize, offBits, bitsSize, bgr, width, height)) return false;
  // The destination size goes through MapSize, so it follows the mapping's scale but not its
  // origins.
  canvas_.Picture(bgr, width, height, Map(x, y), MapSize(cx, cy));
  return true;
}

// Bounds, destination x y cx cy, raster operation, source x y, its
// transform and colour, usage, the picture's places. Without a picture the
// operation paints the rectangle.
bool EmfPlayer::BitBlt(TPxByteCursor& r, std::span<const std::uint8_t> whole) {
  r.Skip(16);
  const double x = r.I32LE();
  const double y = r.I32LE();
  const double cx = r.I32LE();
  const double cy = r.I32LE();
  const std::uint32_t operation = r.U32LE();
  // Skips source x and y, the 24-byte transform, background colour and usage.
  r.Skip(8 + 24 + 4 + 4);
  const std::uint32_t offInfo = r.U32LE();
  const std::uint32_t infoSize = r.U32LE();
  const std::uint32_t offBits = r.U32LE();
  const std::uint32_t bitsSize = r.U32LE();
  if (!r.Ok()) return false;
  const TPxCanvasPoint a = Map(x, y);
  // The opposite corner is mapped from x + cx and y + cy, so fill and picture cover the same
  // rectangle.
  const TPxCanvasPoint b = Map(x + cx, y + cy);
  // With no picture info only blackness, whiteness and a pattern copy with a non-null brush paint;
  // other operations draw nothing.
  if (infoSize == 0) {
    std::optional<TColor> colour;
    if (operation == kBlackness) colour = 0;
    if (operation == kWhiteness) colour = kWhite;
    if (operation == kPatCopy && !brush_.null) colour = brush_.colour;
    if (colour)
      canvas_.FillPolygon(std::vector<TPxCanvasPoint>{a, {b.x, a.y}, b, {a.x, b.y}}, *colour,
                          false);
    return true;
  }
  std::vector<std::uint8_t> bgr;
  int width = 0;
  int height = 0;
  if (!Dib(whole, offInfo, infoSize, offBits, bitsSize, bgr, width, height)) return false;
  // The picture is stretched over the destination rectangle; source x and y are not used.
  canvas_.Picture(bgr, width, height, a, {b.x - a.x, b.y - a.y});
  return true;
}

}  // namespace

void ReadEmfStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                   std::int64_t sizeLimit, TPxIOProgress& progress) {
  const std::int64_t length = stream.Readable(sizeLimit);
  // The whole file is read into memory, so its length is checked first.
  if (length > kMaxFileBytes) {
    progress.Fail("Enhanced Metafile: files over 64 MiB are not read");
    return;
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
  // A short read shrinks the buffer, and Play sees only the bytes that arrived.
  data.resize(stream.Read(data.data(), data.size()));
  EmfPlayer(bitmap, params, progress).Play(data);
}
