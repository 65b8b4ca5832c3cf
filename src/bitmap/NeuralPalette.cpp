/*
 * Learns a palette with a self-organising map. The constructor spreads the neurons evenly along
 * the gray diagonal. Learn then walks the pixels at a prime stride. For each sample, Contest picks
 * a winner, and the winner and its neighbours in the array move towards the sample while the
 * learning rate and radius shrink in steps. Unbias turns the x16 channels back into bytes.
 * SortByGreen orders the neurons by green and fills greenIndex_, where ColourIndex starts a search
 * in both directions. Each neuron keeps its position before sorting in index, which WritePalette
 * and ColourIndex report.
 */
#include "bitmap/NeuralPalette.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "bitmap/RgbPixels.h"

namespace {

constexpr int kChannelShift = 4;  // channels are kept x 16
constexpr int kCycles = 100;      // decays over the learning pass
constexpr int kInitialAlpha = 1024;
constexpr int kRadiusShift = 6;   // radius is kept x 64
constexpr int kRadiusDecrease = 30;
constexpr int kFrequencyShift = 10;
constexpr int kBiasShift = 12;    // bias to channel units
constexpr int kNearestFrequencyGain = 64;
constexpr int kNearestBiasLoss = 65536;
// The largest neighbour weight: kInitialAlpha 1024 times the weight factor 256. A weight equal to
// this scale would move a neighbour onto the pixel; the weights used stay below it.
constexpr std::int64_t kNeighbourScale = 1 << 18;

// Moves v towards the pixel by weight / scale.
void Move(std::array<int, 3>& v, const std::array<int, 3>& pixel, std::int64_t weight,
          std::int64_t scale) {
  // The division truncates towards zero. Example: v 160, pixel 0, weight 512, scale 1024 gives v
  // -= 80, so v becomes 80.
  for (int c = 0; c < 3; ++c) v[c] -= static_cast<int>((v[c] - pixel[c]) * weight / scale);
}

int CityBlock(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Weights of the neighbours at distance 0 .. rad - 1; none when rad <= 1.
std::vector<int> NeighbourWeights(int alpha, int radius) {
  int rad = radius >> kRadiusShift;
  if (rad <= 1) rad = 0;
  std::vector<int> weights(static_cast<std::size_t>(rad));
  // The weight falls off quadratically with distance. Example: alpha 1024 and rad 4 give 1024 *
  // 240 = 245760 at k 1, and 1024 * 112 = 114688 at k 3.
  for (int k = 0; k < rad; ++k) weights[k] = alpha * (((rad * rad - k * k) * 256) / (rad * rad));
  return weights;
}

// A prime that does not divide the byte count 3 x pixels.
std::int64_t PrimeStep(std::int64_t pixels) {
  // With these primes, the test is whether the prime divides 3 x pixels. Example: for 4990 pixels,
  // 499 divides, so 491 is returned. 503 is returned without any test.
  for (int prime : {499, 491, 487}) {
    if (3 * (pixels % prime) % prime != 0) return prime;
  }
  return 503;
}

}  // namespace

int NeuralSamplingFactor(std::int64_t pixelCount, int quality) {
  // Example: quality 100 gives 1, 50 gives 14 + 1 = 15, and 0 gives 30. Qualities above 100 count
  // as 100.
  if (quality >= 0) return (100 - std::min(quality, 100)) * 29 / 100 + 1;
  if (pixelCount < 2000) return 1;
  // The factor is linear in the pixel count. Example: 2000 pixels give 2, and 150000 give 13 + 2 =
  // 15. The result is kept within 1 .. 30.
  const double factor = std::nearbyint(static_cast<double>(pixelCount - 2000) * 13 / 148000 + 2);
  return static_cast<int>(std::clamp(factor, 1.0, 30.0));
}

NeuralPalette::NeuralPalette(const TPxBitmap& source, int colours, int samplingFactor) {
  network_.resize(static_cast<std::size_t>(colours));
  for (int i = 0; i < colours; ++i) {
    // Neuron i starts at gray level i * 256 / colours, kept x 16. Example: 256 colours put neuron
    // 128 at 2048, which is level 128.
    const int v = (i << (kChannelShift + 8)) / colours;
    network_[i] = Neuron{{v, v, v}, 65536 / colours, 0, i};
  }
  Learn(source, samplingFactor);
  Unbias();
  SortByGreen();
}

void NeuralPalette::Learn(const TPxBitmap& source, int samplingFactor) {
  const int width = source.Width();
  const std::int64_t pixels = std::int64_t{width} * source.Height();
  if (pixels <= 0) return;
  // The rate decays more slowly for higher sampling factors: factors 1 .. 3 give 30, and 30 gives
  // 39.
  const int alphaDecrement = 30 + (samplingFactor - 1) / 3;
  const std::int64_t samples = pixels / samplingFactor;
  // The samples are split into about kCycles phases, each ending with a decay step. The max keeps
  // delta at least 1, so the modulo below never divides by zero.
  const std::int64_t delta = std::max<std::int64_t>(samples / kCycles, 1);
  const std::int64_t step = PrimeStep(pixels);
  int alpha = kInitialAlpha;
  // The radius starts at colours / 8 neurons, in x64 units. Example: 256 colours give 32 << 6 =
  // 2048.
  int radius = (static_cast<int>(network_.size()) >> 3) << kRadiusShift;
  std::vector<int> weights = NeighbourWeights(alpha, radius);
  std::int64_t p = 0;
  for (std::int64_t i = 1; i <= samples; ++i) {
    const TPxRGB c = RgbPixelAt(source, static_cast<int>(p % width), static_cast<int>(p / width));
    // Blue goes first to match the blue, green, red order of Channels.
    const Channels pixel{c.b << kChannelShift, c.g << kChannelShift, c.r << kChannelShift};
    const int chosen = Contest(pixel);
    Move(network_[chosen].bgr, pixel, alpha, kInitialAlpha);
    MoveNeighbours(chosen, pixel, weights);
    p = (p + step) % pixels;
    if (i % delta == 0) {
      // Example: with alphaDecrement 30, alpha goes 1024 to 990, and the radius 2048 goes to 1981.
      alpha -= alpha / alphaDecrement;
      radius -= radius / kRadiusDecrease;
      weights = NeighbourWeights(alpha, radius);
    }
  }
}

// Updates frequencies and biases; returns the neuron with the smallest
// distance less bias.
int NeuralPalette::Contest(const Channels& pixel) {
  // Two winners are tracked: the nearest neuron by plain distance, and the chosen one by distance
  // less bias. Only the nearest neuron gains frequency and loses bias. Neurons that rarely win
  // therefore gather bias and win later samples.
  int bestDistance = INT_MAX;
  int bestBiasDistance = INT_MAX;
  int nearest = 0;
  int chosen = 0;
  for (int i = 0; i < static_cast<int>(network_.size()); ++i) {
    Neuron& n = network_[i];
    const int distance = CityBlock(n.bgr, pixel);
    if (distance < bestDistance) {
      bestDistance = distance;
      nearest = i;
    }
    // The bias is shifted into channel units. Example: distance 40 and bias 131072 (32 units) give
    // 8.
    const int biasDistance = distance - (n.bias >> kBiasShift);
    if (biasDistance < bestBiasDistance) {
      bestBiasDistance = biasDistance;
      chosen = i;
    }
    // Each neuron gives up 1/1024 of its frequency. The same amount, scaled back by 1024, is added
    // to its bias.
    const int loss = n.frequency >> kFrequencyShift;
    n.frequency -= loss;
    n.bias += loss << kFrequencyShift;
  }
  // This runs after the loop, so the nearest neuron also paid its share of the decay above before
  // this gain.
  network_[nearest].frequency += kNearestFrequencyGain;
  network_[nearest].bias -= kNearestBiasLoss;
  return chosen;
}

void NeuralPalette::MoveNeighbours(int centre, const Channels& pixel,
                                   const std::vector<int>& weights) {
  const int count = static_cast<int>(network_.size());
  // k starts at 1 because the centre was already moved with alpha. Weight lists of size 0 or 1
  // move no neighbours. Neighbours past either end of the array are skipped.
  for (int k = 1; k < static_cast<int>(weights.size()); ++k) {
    if (centre + k < count) Move(network_[centre + k].bgr, pixel, weights[k], kNeighbourScale);
    if (centre - k >= 0) Move(network_[centre - k].bgr, pixel, weights[k], kNeighbourScale);
  }
}

void NeuralPalette::Unbias() {
  for (Neuron& n : network_) {
    // Rounds the x16 value to the nearest byte and caps it at 255. Example: 4095 becomes (4095 +
    // 8) >> 4 = 256, then 255.
    for (int& v : n.bgr) v = std::min((v + (1 << (kChannelShift - 1))) >> kChannelShift, 255);
  }
}

void NeuralPalette::WritePalette(TPxRGB* palette) const {
  for (const Neuron& n : network_) {
    // Writes to the neuron's position before sorting, so the palette order matches the indexes
    // ColourIndex returns.
    palette[n.index] = TPxRGB{static_cast<std::uint8_t>(n.bgr[0]), static_cast<std::uint8_t>(n.bgr[1]),
                              static_cast<std::uint8_t>(n.bgr[2])};
  }
}

// Selection sort by green, then the first neuron to search for each green
// value: midpoints between successive distinct greens.
void NeuralPalette::SortByGreen() {
  // Trace for greens 10, 10, 20: greenIndex_[0 .. 9] = 0, greenIndex_[10] = (0 + 2) >> 1 = 1,
  // greenIndex_[11 .. 19] = 2, and greenIndex_[20 .. 255] = 2. A first green of 0 never differs
  // from previous, so entry 0 is set at the next change or at the end.
  const int count = static_cast<int>(network_.size());
  const int last = count - 1;
  int previous = 0;
  int start = 0;
  for (int i = 0; i < count; ++i) {
    int smallest = i;
    for (int j = i + 1; j < count; ++j) {
      if (network_[j].bgr[1] < network_[smallest].bgr[1]) smallest = j;
    }
    std::swap(network_[i], network_[smallest]);
    const int green = network_[i].bgr[1];
    if (green != previous) {
      greenIndex_[previous] = (start + i) >> 1;
      for (int g = previous + 1; g < green; ++g) greenIndex_[g] = i;
      previous = green;
      start = i;
    }
  }
  greenIndex_[previous] = (start + last) >> 1;
  for (int g = previous + 1; g < 256; ++g) greenIndex_[g] = last;
}

int NeuralPalette::ColourIndex(TPxRGB colour) const {
  const Channels wanted{colour.b, colour.g, colour.r};
  const int count = static_cast<int>(network_.size());
  // 1000 is larger than the largest city-block distance, 3 x 255 = 765, so the first neuron looked
  // at always becomes best.
  int bestDistance = 1000;
  int best = 0;
  // Looks at one neuron; false when the walk in its direction (+1 up, -1
  // down) ends there.
  auto consider = [&](int i, int direction) {
    const Neuron& n = network_[i];
    // The green gap is a lower bound of the city-block distance. Neurons further along the sorted
    // array lie further away in green, so the walk in that direction can stop.
    if ((n.bgr[1] - wanted[1]) * direction >= bestDistance) return false;
    const int distance = CityBlock(n.bgr, wanted);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = n.index;
    }
    return true;
  };
  // Starts at the entry for the wanted green and alternates one step up and one step down until
  // both walks have stopped.
  int up = greenIndex_[colour.g];
  int down = up - 1;
  while (up < count || down >= 0) {
    if (up < count) up = consider(up, 1) ? up + 1 : count;
    if (down >= 0) down = consider(down, -1) ? down - 1 : -1;
  }
  return best;
}
