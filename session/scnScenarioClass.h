// A scenario class as the session manager sees it: class operations callable
// without an instance, and the virtual constructor.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "session/scnHostCallback.h"

class tAutoScenarioSession;

class tAutoScenarioClass {
 public:
  virtual ~tAutoScenarioClass() = default;
  virtual std::string GetScenarioName() const = 0;
  virtual std::string GetScenarioDefaults() const = 0;
  virtual std::string GetScenarioDebugData() const = 0;
  // Yields a session of this class, or null.
  virtual tAutoScenarioSession* Create(int32_t sessionNumber, const std::string& params,
                                       tAutoHostCallback callback) const = 0;

  // GetScenarioName, asked once: every change of state of every session
  // shows it in the debug text.
  const std::string& CachedScenarioName() const {
    std::call_once(fNameOnce, [this] { fName = GetScenarioName(); });
    return fName;
  }

 private:
  mutable std::once_flag fNameOnce;
  mutable std::string fName;
};

// The class description of a session type T: T supplies static
// GetScenarioName, GetScenarioDefaults, GetScenarioDebugData and a
// constructor (number, params, callback).
template <class T>
class tScenarioClassOf final : public tAutoScenarioClass {
 public:
  std::string GetScenarioName() const override { return T::GetScenarioName(); }
  std::string GetScenarioDefaults() const override { return T::GetScenarioDefaults(); }
  std::string GetScenarioDebugData() const override { return T::GetScenarioDebugData(); }
  tAutoScenarioSession* Create(int32_t sessionNumber, const std::string& params,
                               tAutoHostCallback callback) const override {
    return new T(sessionNumber, params, callback);
  }
  static const tScenarioClassOf& Instance() {
    static const tScenarioClassOf instance;
    return instance;
  }
};
