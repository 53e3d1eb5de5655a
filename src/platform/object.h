// The root of the object style: senders of events and their callbacks.
#pragma once

#include <functional>

namespace ie {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace ie
