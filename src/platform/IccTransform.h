#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Pixel layouts a colour transform reads.
enum class TIccSource {
  Rgb8,          // red, green, blue bytes
  Bgr8,          // blue, green, red bytes
  InverseCmyk8,  // C, M, Y, K bytes, 255 for no ink
};

// Profiles larger than this are not opened.
constexpr std::size_t kMaxIccProfileBytes = std::size_t{8} << 20;

// A LittleCMS transform, perceptual intent, from one ICC profile to another
// (sRGB when none is given), writing blue, green, red bytes. LittleCMS
// reports nothing on the terminal, and no allocation of its own may exceed
// a fixed bound whatever the profile asks for.
class TIccTransform {
 public:
  // Null when a profile does not open or does not describe the layout's
  // colour space.
  static std::unique_ptr<TIccTransform> Create(std::span<const std::uint8_t> source,
                                               TIccSource layout,
                                               std::span<const std::uint8_t> target = {});
  ~TIccTransform();
  TIccTransform(const TIccTransform&) = delete;
  TIccTransform& operator=(const TIccTransform&) = delete;

  // `count` pixels from `in` to `out`; the two may be the same buffer.
  void Apply(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const;

 private:
  TIccTransform(void* handle, std::size_t sourceBytes);

  void* handle_;
  std::size_t sourceBytes_;  // per pixel
};
