#pragma once
// ApplicationStart: the application frame's boot hook. Before the first scene loads it
// registers the message router in the service registry and ties both to the scene-unloaded
// event, so that message subscriptions and service registrations made for one scene do not
// outlive it.
//
// "Once per process start" means once per engine runtime here: the engine runs boot hooks
// once for each runtime it creates (engine::RunBootHooks), and tests and headless runs may
// create several runtimes, one after another, in one process. Each gets its own registry,
// router and boot.

class ApplicationStart {
 public:
  ApplicationStart() = delete;

  // The boot hook (registered with ENGINE_BEFORE_SCENE_LOAD). Calls RegisterSceneEvent().
  static void OnStartBeforeSceneLoad();
  // Registers the router type, then subscribes the handler that, on every scene unload,
  // resets the router (creating it first if no one has used it yet) and then the registry.
  static void RegisterSceneEvent();
};
