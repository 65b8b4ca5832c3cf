#pragma once

#include <QString>
#include <string>

// 8-bit texts of the system code page (keyword, hidden text) to and from
// the boxes: UTF-8, and Windows-1252 for bytes that are not UTF-8, so that
// text hidden elsewhere stays readable.
QString FromSystemText(const std::string& bytes);
std::string ToSystemText(const QString& text);
