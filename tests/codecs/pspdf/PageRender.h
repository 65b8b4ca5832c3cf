#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "support/CommandOutput.h"

// Pages of our PostScript and PDF files as Ghostscript and poppler render
// and list them.

constexpr const char* kGhostscript = "/usr/bin/gs";
constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";
constexpr const char* kPdfInfo = "/usr/bin/pdfinfo";
constexpr const char* kPdfImages = "/usr/bin/pdfimages";

inline bool HaveGhostscript() { return access(kGhostscript, X_OK) == 0; }
inline bool HavePoppler() {
  return access(kPdfToPpm, X_OK) == 0 && access(kPdfInfo, X_OK) == 0 &&
         access(kPdfImages, X_OK) == 0;
}

// A PNM picture (P5 gray or P6 colour) as red, green, blue bytes.
struct RenderedPage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool gray = false;  // read from a P5 file
};

inline RenderedPage ReadPnm(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> file = ReadFile(path);
  RenderedPage page;
  std::size_t pos = 0;
  auto token = [&]() {
    std::string text;
    while (pos < file.size()) {
      const char c = static_cast<char>(file[pos]);
      if (c == '#') {
        while (pos < file.size() && file[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!text.empty()) break;
        ++pos;
      } else {
        text += c;
        ++pos;
      }
    }
    return text;
  };
  const std::string magic = token();
  if (magic != "P5" && magic != "P6") return page;
  page.gray = magic == "P5";
  page.width = std::stoi(token());
  page.height = std::stoi(token());
  token();  // maximum value, 255
  ++pos;    // the one white-space byte before the samples
  const std::size_t samples = static_cast<std::size_t>(page.width) * page.height * (page.gray ? 1 : 3);
  if (file.size() < pos + samples) return RenderedPage{};
  for (std::size_t i = 0; i < samples; ++i) {
    const std::uint8_t v = file[pos + i];
    if (page.gray) {
      page.rgb.insert(page.rgb.end(), {v, v, v});
    } else {
      page.rgb.push_back(v);
    }
  }
  return page;
}

// Every page of a PostScript or PDF file as Ghostscript renders it.
inline std::vector<RenderedPage> GhostscriptPages(const std::filesystem::path& file, int dpiX,
                                                  int dpiY) {
  const std::filesystem::path dir = file.parent_path() / (file.filename().string() + "-gs");
  std::filesystem::create_directories(dir);
  const std::string command = std::string(kGhostscript) +
                              " -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" +
                              std::to_string(dpiX) + "x" + std::to_string(dpiY) +
                              " -sOutputFile=" + (dir / "page-%d.ppm").string() + " " +
                              file.string() + " 2>&1";
  const CommandOutput output = RunCommand(command);
  EXPECT_EQ(output.status, 0) << command << "\n" << output.text;
  std::vector<RenderedPage> pages;
  for (int n = 1; std::filesystem::exists(dir / ("page-" + std::to_string(n) + ".ppm")); ++n) {
    pages.push_back(ReadPnm(dir / ("page-" + std::to_string(n) + ".ppm")));
  }
  return pages;
}

// Page `number` (from 1) of a PDF file as poppler renders it.
inline RenderedPage PopplerPage(const std::filesystem::path& file, int number, int dpiX, int dpiY) {
  const std::filesystem::path out = file.parent_path() / "poppler";
  const std::string n = std::to_string(number);
  const std::string command = std::string(kPdfToPpm) + " -f " + n + " -l " + n + " -singlefile -rx " +
                              std::to_string(dpiX) + " -ry " + std::to_string(dpiY) + " " +
                              file.string() + " " + out.string() + " 2>&1";
  const CommandOutput output = RunCommand(command);
  EXPECT_EQ(output.status, 0) << command << "\n" << output.text;
  return ReadPnm(out.string() + ".ppm");
}

// What pdfinfo says of a PDF file: its page count and each page's size in
// points, and whether it complained.
struct PdfInfo {
  int pages = 0;
  std::vector<std::pair<double, double>> sizes;
  std::string text;
};

inline PdfInfo ReadPdfInfo(const std::filesystem::path& file) {
  const std::string command = std::string(kPdfInfo) + " -f 1 -l 100000 " + file.string() + " 2>&1";
  const CommandOutput output = RunCommand(command);
  EXPECT_EQ(output.status, 0) << command << "\n" << output.text;
  PdfInfo info;
  info.text = output.text;
  std::istringstream lines(output.text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::stoi(line.substr(6));
    const std::size_t size = line.find(" size: ");
    if (line.rfind("Page ", 0) == 0 && size != std::string::npos) {
      std::istringstream values(line.substr(size + 7));
      double w = 0;
      double h = 0;
      std::string x;
      values >> w >> x >> h;
      info.sizes.emplace_back(w, h);
    }
  }
  return info;
}

// The images that pdfimages takes out of a PDF file, in file order, as
// their samples (soft masks are gray images of their own).
inline std::vector<RenderedPage> PdfImages(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path() / (file.filename().string() + "-images");
  std::filesystem::create_directories(dir);
  const std::string command =
      std::string(kPdfImages) + " " + file.string() + " " + (dir / "image").string() + " 2>&1";
  const CommandOutput output = RunCommand(command);
  EXPECT_EQ(output.status, 0) << command << "\n" << output.text;
  std::vector<RenderedPage> images;
  for (int n = 0;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "image-%03d", n);
    const std::filesystem::path ppm = dir / (std::string(name) + ".ppm");
    const std::filesystem::path pgm = dir / (std::string(name) + ".pgm");
    if (std::filesystem::exists(ppm)) {
      images.push_back(ReadPnm(ppm));
    } else if (std::filesystem::exists(pgm)) {
      images.push_back(ReadPnm(pgm));
    } else {
      break;
    }
  }
  return images;
}
