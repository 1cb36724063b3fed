// The system's own counting semaphore, under the user-space count of
// platform::Semaphore; platform/ only.
#pragma once

namespace platform::detail {

// Initial count 0, maximum 0x7FFFFFFF.
class OsSemaphore {
 public:
  OsSemaphore();
  ~OsSemaphore();
  OsSemaphore(const OsSemaphore&) = delete;
  OsSemaphore& operator=(const OsSemaphore&) = delete;

  void Release();                    // by one
  bool Wait(unsigned milliseconds);  // 0 only polls; true when a count was taken

 private:
  struct Impl;
  Impl* fImpl;
};

}  // namespace platform::detail
