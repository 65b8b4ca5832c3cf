#pragma once

// Undo captions shown to the user; one place so they can be translated.
inline constexpr const char* kUndoCaptionEncrypt = "Encrypt";
inline constexpr const char* kUndoCaptionDecrypt = "Decrypt";
inline constexpr const char* kUndoCaptionWriteHiddenData = "WriteHiddenData";
