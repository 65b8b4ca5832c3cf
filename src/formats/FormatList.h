#pragma once

#include <span>
#include <string_view>

#include "io/FormatDeclaration.h"

// Every declared format: the registry's in registry order, then the ones
// that have no registry record.
std::span<const TPxFormatDeclaration* const> FormatDeclarations();
// Null when no format has that identifier.
const TPxFormatDeclaration* DeclarationFor(TPxFileType id);
// The first format one of whose extensions is `extension` (any case, with or
// without its dot); null when none is.
const TPxFormatDeclaration* DeclarationForExtension(std::string_view extension);
// The same over the extensions that choose a writer on save.
const TPxFormatDeclaration* DeclarationForSaveExtension(std::string_view extension);
// Whether `extension` (any case, with or without its dot) is one of a
// ";"-separated list.
bool ExtensionListHas(std::string_view list, std::string_view extension);
