/*
 * Declares the undo source kinds and the callback type that receives a sender and one of them.
 */
#pragma once

#include <functional>

#include "base/Events.h"

enum TPxUndoSource {
  pxuUnknown,
  pxuImage,
  pxuSelection,
  pxuObject,
  pxuLayer,
  pxuFullLayer,
  pxuObjectsAndLayers,
};

using TPxSaveUndoEvent = std::function<void(TPxObject* sender, TPxUndoSource source)>;
