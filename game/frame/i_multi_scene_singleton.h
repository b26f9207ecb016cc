#pragma once
// IMultiSceneSingleton: marks a shared service of the ServiceFactory that outlives scene
// changes. Its instance and registration survive ServiceFactory::Reset(); everything else
// the registry holds is dropped at every scene unload. The message router is the only
// such class.

#include "game/frame/step_sequence.h"

class IMultiSceneSingleton {
 public:
  virtual ~IMultiSceneSingleton() = default;
  // Called once, when the registry creates the instance. The registry does not run the
  // returned sequence.
  virtual StepSequence HandleNewSceneLoaded() = 0;
};
