#pragma once

#include <functional>

// Base of objects that raise events; events pass the raising object.
class TPxObject {
 public:
  virtual ~TPxObject() = default;
};

using TPxProgressEvent = std::function<void(TPxObject* sender, int per)>;
using TNotifyEvent = std::function<void(TPxObject* sender)>;
using TPxIndexEvent = std::function<void(TPxObject* sender, int index)>;
