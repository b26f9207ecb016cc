#include "game/frame/application_start.h"

#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/frame/message_router.h"
#include "game/frame/service_factory.h"

using engine::Runtime;
using engine::Scene;

void ApplicationStart::OnStartBeforeSceneLoad() { RegisterSceneEvent(); }

void ApplicationStart::RegisterSceneEvent() {
  // No router exists yet: the first Resolve makes it.
  ServiceFactory::Instance().RegisterSingleton<MessageRouter>();
  Runtime::Current().scenes().sceneUnloaded.Subscribe([](Scene&) {
    // Whichever scene went away. The router is resolved (and so made) before the registry
    // resets, so it is always there to survive the reset as a multi-scene singleton.
    std::shared_ptr<MessageRouter> router = ServiceFactory::Instance().Resolve<MessageRouter>();
    if (!router) throw engine::MissingReferenceException(engine::TypeName<MessageRouter>(), false);
    router->Reset();
    ServiceFactory::Instance().Reset();
  });
}

ENGINE_BEFORE_SCENE_LOAD(ApplicationStart::OnStartBeforeSceneLoad);
