#pragma once
// Internal: the one place navigation touches physics. An enabled agent owns its object's
// position, so a rigid body on the same object is switched to being driven from outside
// while the agent is enabled, and handed back when it is disabled.

namespace engine {

class GameObject;

void SetBodyDrivenByAgent(GameObject& go, bool driven);
// Called every frame for an enabled agent, so a body added after the agent is taken over.
void KeepBodyDrivenByAgent(GameObject& go);

}  // namespace engine
