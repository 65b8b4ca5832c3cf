#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/Stream.h"

// What adding a page to a PDF file this writer made needs to know of it.
struct TPxPdfDocument {
  // Offset of every object from the file's start, by object number; entry 0
  // is the head of the free list.
  std::vector<std::int64_t> offsets;
  std::vector<int> pages;  // object numbers of the pages, in order
};

constexpr int kPdfCatalogObject = 1;
constexpr int kPdfPagesObject = 2;  // written last, after every page

// Reads the cross-reference table and the page list of the file that starts
// at `start`; nullopt with `why` set when they are not as this writer writes
// them.
std::optional<TPxPdfDocument> ReadPdfDocument(TPxStream& stream, std::int64_t start,
                                              std::string& why);
